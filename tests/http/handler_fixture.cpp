/*
 * Turns the body of an answer, in whichever form it is held, into one string a test can compare; a
 * failed file read yields a marker text instead.
 */
#include "handler_fixture.hpp"

namespace qlws::test {

std::string body_of(HttpAnswer& answer) {
  if (answer.head) return {};  // nothing of the body goes out
  if (auto* bytes = std::get_if<std::string>(&answer.body)) return *bytes;
  if (auto* view = std::get_if<std::string_view>(&answer.body)) return std::string(*view);
  if (auto* shared = std::get_if<SharedBytes>(&answer.body)) return **shared;
  auto& file = std::get<InputFile>(answer.body);
  auto all = file.read_up_to(file.size());
  return all ? *all : std::string("<read failed>");
}

}  // namespace qlws::test
