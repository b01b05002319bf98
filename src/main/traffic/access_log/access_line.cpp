/*
 * Builds the log text of one answered request. The constructor writes vhost and port once into a
 * prefix; line() then clears its buffer and appends the prefix, client, time, request, status,
 * size and the two header fields in that order. Method, target and header values go through
 * append_access_escaped, which escapes and bounds them, so they cannot close their quotes or start
 * a new line. The buffer and the cached time are used without a lock, so two threads must not
 * share one object.
 */
#include "main/traffic/access_log/access_line.hpp"

#include <algorithm>
#include <charconv>

#include "common/time/utc8.hpp"

namespace qlws {

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// '%' belongs here because it introduces an encoded byte: left bare, a site named "a%20b" would
// read the same as "a b".
bool breaks_vhost(unsigned char c) { return is_control(c) || c == ' ' || c == ':' || c == '"' || c == '%'; }

bool needs_escape(unsigned char c) { return is_control(c) || c == '"' || c == '\\'; }

template <class Number>
void append_number(std::string& out, Number value) {
  // Any 64-bit integer fits: 20 characters at most, sign included.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Keeps the last two digits, padded with a zero: 7 gives "07", 123 gives "23". Returns the place
// after them.
char* put_two_digits(char* at, unsigned value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
  return at + 2;
}

// Must agree with what append_escaped_whole writes for the byte, since limits are checked with
// these sizes: 1 for a plain byte, 2 for a quote or backslash, 4 for a control byte.
std::size_t escaped_size(unsigned char c) {
  if (!needs_escape(c)) return 1;
  return c == '"' || c == '\\' ? 2 : 4;
}

void append_escaped_whole(std::string& out, std::string_view text) {
  // Runs of bytes that need nothing are appended whole: most targets and
  // user agents are one run.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    out += '\\';
    if (c == '"' || c == '\\') {
      out += static_cast<char>(c);
    } else {
      out += 'x';
      out += kHexLower[c >> 4];
      out += kHexLower[c & 0xf];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

// The bytes of `text` that fit in `room` once escaped, ending at the start
// of a UTF-8 character.
std::size_t fitting_prefix(std::string_view text, std::size_t room) {
  // `end` moves only when the text ends or the next byte is not a continuation byte (10xxxxxx).
  // With room 3, "a" and a three-byte character bring `used` to 1, 2, 3, then 4: the loop breaks
  // and 1 is returned.
  std::size_t used = 0, end = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    used += escaped_size(static_cast<unsigned char>(text[i]));
    if (used > room) break;
    if (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80) end = i + 1;
  }
  return end;
}

// A referer or a user agent: "-" when absent, as Apache writes it.
void append_header_field(std::string& out, std::string_view value, std::size_t limit) {
  out += '"';
  if (value.empty()) {
    out += '-';
  } else {
    append_access_escaped(out, value, limit);
  }
  out += '"';
}

}  // namespace

void append_access_vhost(std::string& out, const ServiceId& service) {
  if (service.is_list()) {
    out += "列表";
    return;
  }
  out += "网页/";
  for (const char ch : service.site) {
    const auto c = static_cast<unsigned char>(ch);
    if (breaks_vhost(c)) {
      out += '%';
      out += kHexUpper[c >> 4];
      out += kHexUpper[c & 0xf];
    } else {
      out += ch;
    }
  }
}

void append_access_escaped(std::string& out, std::string_view text, std::size_t limit) {
  // Escaped, a byte takes four at most: the usual field fits without a count.
  std::size_t size = 0;
  // Up to limit / 4 bytes, `size` stays 0 and passes the test below uncounted. For the target's
  // limit of 1536 that is 384 bytes.
  if (text.size() > limit / 4) {
    for (const char c : text) size += escaped_size(static_cast<unsigned char>(c));
  }
  if (size <= limit) {
    append_escaped_whole(out, text);
    return;
  }
  const std::size_t room = limit > kCutMark.size() ? limit - kCutMark.size() : 0;
  append_escaped_whole(out, text.substr(0, fitting_prefix(text, room)));
  out += kCutMark;
}

AccessLineFormat::AccessLineFormat(const ServiceId& service, std::uint16_t port) {
  append_access_vhost(prefix_, service);
  prefix_ += ':';
  append_number(prefix_, port);
  prefix_ += ' ';
}

void AccessLineFormat::append_time(std::int64_t unix_seconds) {
  // Requests within the same second reuse the text. The flag is needed because time_second_ starts
  // at 0, itself a possible time.
  if (!time_valid_ || unix_seconds != time_second_) {
    // A time before 1970 is written as second 0, which is 01/Jan/1970:08:00:00 in UTC+8.
    const std::uint64_t seconds = unix_seconds > 0 ? static_cast<std::uint64_t>(unix_seconds) : 0;
    const CivilTime t = to_utc8(ticks_from_unix_seconds(seconds));
    char* at = time_.data();
    *at++ = '[';
    at = put_two_digits(at, t.day);
    *at++ = '/';
    const std::string_view month = kMonths[(t.month - 1) % 12];
    at = std::copy(month.begin(), month.end(), at);
    *at++ = '/';
    at = std::to_chars(at, time_.data() + time_.size(), t.year).ptr;
    *at++ = ':';
    at = put_two_digits(at, t.hour);
    *at++ = ':';
    at = put_two_digits(at, t.minute);
    *at++ = ':';
    at = put_two_digits(at, t.second);
    const std::string_view zone = " +0800]";
    at = std::copy(zone.begin(), zone.end(), at);
    time_length_ = static_cast<std::size_t>(at - time_.data());
    time_second_ = unix_seconds;
    time_valid_ = true;
  }
  line_.append(time_.data(), time_length_);
}

std::string_view AccessLineFormat::line(const RequestRecord& record) {
  line_.clear();
  line_ += prefix_;
  if (record.client.known) {
    append_address_text(line_, record.client);
  } else {
    line_ += kUnknownAccessClient;
  }
  line_ += " - - ";
  append_time(record.unix_seconds);
  line_ += " \"";
  if (record.method.empty()) {
    // Nothing of the request could be read: Apache writes "-" then too.
    line_ += '-';
  } else {
    append_access_escaped(line_, record.method, kAccessMethodLimit);
    line_ += ' ';
    append_access_escaped(line_, record.target, kAccessTargetLimit);
    line_ += " HTTP/";
    // The version is a two-digit number, major then minor: 11 gives "1.1".
    append_number(line_, record.version / 10);
    line_ += '.';
    append_number(line_, record.version % 10);
  }
  line_ += "\" ";
  append_number(line_, record.status);
  line_ += ' ';
  if (record.body_bytes == 0) {
    line_ += '-';  // as Apache's %b
  } else {
    append_number(line_, record.body_bytes);
  }
  line_ += ' ';
  append_header_field(line_, record.referer, kAccessRefererLimit);
  line_ += ' ';
  append_header_field(line_, record.user_agent, kAccessAgentLimit);
  line_ += '\n';
  return line_;
}

}  // namespace qlws
