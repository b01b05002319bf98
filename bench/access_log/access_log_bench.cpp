// What the access log costs a serving thread per request: formatting a line
// (AccessLineFormat::line) and handing it over (AccessLog::add), with the
// real writer thread writing to a temporary folder meanwhile. Prints the
// time per line and how many allocations the serving thread made once its
// buffers had grown (the steady state should make none). Run by
// bench/access_log/run; not a test.
//
//   qlws_access_log_bench <folder> [lines]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "main/traffic/access_log/access_line.hpp"
#include "main/traffic/access_log/access_log.hpp"

namespace {

// Allocations of the thread that formats and adds; the writer thread's own
// are not counted.
thread_local std::size_t allocations = 0;

using namespace qlws;
using Clock = std::chrono::steady_clock;

struct Sample {
  std::string target, referer, agent;
  RequestRecord record;
};

std::vector<Sample> samples() {
  std::vector<Sample> out(64);
  for (std::size_t i = 0; i < out.size(); ++i) {
    Sample& s = out[i];
    s.target = "/files/" + std::to_string(i) + "/servers-" + std::to_string(i * 7) + ".txt?v=" + std::to_string(i);
    s.referer = i % 3 == 0 ? "" : "https://example.com/list/" + std::to_string(i);
    s.agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
    RequestRecord& r = s.record;
    if (i % 4 == 0) {
      std::array<std::uint8_t, 16> v6{0x24, 0x08, 0x84, 0x00, 0x12, 0x34};
      v6[15] = static_cast<std::uint8_t>(i);
      r.client = PeerAddress::v6(v6, 50000);
    } else {
      r.client = PeerAddress::v4({203, 0, 113, static_cast<std::uint8_t>(i)}, 50000);
    }
    r.method = i % 10 == 0 ? "HEAD" : "GET";
    r.target = s.target;
    r.status = i % 8 == 0 ? 304 : 200;
    r.body_bytes = r.status == 200 ? 1000 + i * 37 : 0;
    r.referer = s.referer;
    r.user_agent = s.agent;
  }
  return out;
}

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qlws_access_log_bench <folder> [lines]\n");
    return 2;
  }
  const long lines = argc > 2 ? std::atol(argv[2]) : 2'000'000;
  auto data = samples();
  AccessLogOptions options;
  options.folder = argv[1];
  AccessLog log(std::move(options));
  AccessLineFormat format(ServiceId::site_named("首页"), 9590);
  const std::int64_t start_second = 1798952944;

  // Warm-up: the buffers grow to their working size here.
  for (long i = 0; i < 100'000; ++i) {
    Sample& s = data[static_cast<std::size_t>(i) % data.size()];
    s.record.unix_seconds = start_second + i / 10'000;
    log.add(s.record.unix_seconds, format.line(s.record));
  }
  log.flush();

  std::size_t formatted_bytes = 0;
  allocations = 0;
  auto began = Clock::now();
  for (long i = 0; i < lines; ++i) {
    Sample& s = data[static_cast<std::size_t>(i) % data.size()];
    s.record.unix_seconds = start_second + 10 + i / 10'000;  // 10,000 requests a second
    formatted_bytes += format.line(s.record).size();
  }
  const double format_ns = std::chrono::duration<double, std::nano>(Clock::now() - began).count() / lines;
  const std::size_t format_allocations = allocations;

  allocations = 0;
  began = Clock::now();
  for (long i = 0; i < lines; ++i) {
    Sample& s = data[static_cast<std::size_t>(i) % data.size()];
    s.record.unix_seconds = start_second + 10 + i / 10'000;
    log.add(s.record.unix_seconds, format.line(s.record));
  }
  const double add_ns = std::chrono::duration<double, std::nano>(Clock::now() - began).count() / lines;
  const std::size_t add_allocations = allocations;
  log.stop();

  std::printf("lines: %ld, %.0f bytes each\n", lines, static_cast<double>(formatted_bytes) / lines);
  std::printf("format: %.0f ns a line, %zu allocations in all\n", format_ns, format_allocations);
  std::printf("format and add (writer running): %.0f ns a line, %zu allocations in all, %llu dropped\n", add_ns,
              add_allocations, static_cast<unsigned long long>(log.dropped()));
  return 0;
}
