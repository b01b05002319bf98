#include "platform/console_text.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "common/text/utf8.hpp"

namespace qlws {

std::vector<std::string> command_line_words(int, char**) {
  std::vector<std::string> words;
  int count = 0;
  if (wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) words.push_back(wide_to_utf8(args[i]));
    LocalFree(args);
  }
  return words;
}

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A line as the console hands it over, "\r\n" at its end; a long one comes
// in several reads, and so may the two halves of a surrogate pair, which is
// why the text is turned into UTF-8 only once the line is whole.
std::optional<std::string> read_console_line(HANDLE console) {
  std::wstring line;
  wchar_t buffer[512];
  while (line.empty() || line.back() != L'\n') {
    DWORD read = 0;
    if (!ReadConsoleW(console, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) || read == 0) {
      if (line.empty()) return std::nullopt;  // Ctrl-C, or the console is gone
      break;
    }
    line.append(buffer, read);
  }
  if (line.front() == L'\x1a') return std::nullopt;
  if (line.back() == L'\n') line.pop_back();
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  return wide_to_utf8(line);
}

}  // namespace

std::optional<std::string> read_stdin_line() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (is_console(input)) return read_console_line(input);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// The length of the part of `bytes` that ends on a whole character: a
// character cut by the end of a write waits for its other bytes.
std::size_t whole_characters(std::string_view bytes) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

// A stream buffer that hands UTF-8 to a console as UTF-16, on every flush
// and whenever 4 KiB are pending.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}
  ~ConsoleBuffer() override { write_whole(); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char byte = traits_type::to_char_type(c);
      append(std::string_view(&byte, 1));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    append(std::string_view(text, static_cast<std::size_t>(n)));
    return n;
  }
  int sync() override {
    write_whole();
    return 0;
  }

 private:
  void append(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= 4096) write_whole();
  }
  void write_whole() {
    const std::size_t whole = whole_characters(pending_);
    if (whole == 0) return;
    const std::wstring text = utf8_to_wide(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    for (std::size_t done = 0; done < text.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
          written == 0) {
        return;  // the console is gone; what was to be shown with it too
      }
      done += written;
    }
  }

  HANDLE console_;
  std::string pending_;
};

}  // namespace

struct ConsoleText::Redirect {
  Redirect(std::ostream& stream, HANDLE console) : stream(stream), buffer(console) {
    stream.flush();
    previous = stream.rdbuf(&buffer);
  }
  ~Redirect() {
    stream.flush();
    stream.rdbuf(previous);
  }
  std::ostream& stream;
  ConsoleBuffer buffer;
  std::streambuf* previous = nullptr;
};

ConsoleText::ConsoleText() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (is_console(output)) out_ = std::make_unique<Redirect>(std::cout, output);
  if (is_console(error)) err_ = std::make_unique<Redirect>(std::cerr, error);
  DWORD mode = 0;
  if (out_ && GetConsoleMode(output, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    previous_mode_ = mode;
    mode_changed_ = true;
  }
}

ConsoleText::~ConsoleText() {
  out_.reset();
  err_.reset();
  if (mode_changed_) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), previous_mode_);
}

bool stdout_shows_colours() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace qlws
