/*
 * Answers the app core's dialogs from a script and turns its raw log output into lines a test can
 * compare. A dialog call first records the question, then runs `during_dialog`, and only then
 * looks at the front of `answers`, so the callback can still see the question and add its answer.
 * Log runs are stored as they came and joined afresh on each request.
 */
#include "support/fake_ui.hpp"

#include <gtest/gtest.h>

#include "common/paths.hpp"

namespace qlws::test {

// Joins runs until one ends in a line break; the line takes the colour of its first run. Text
// still waiting for its break is left out.
std::vector<LoggedLine> FakeUi::lines() const {
  std::vector<LoggedLine> out;
  std::string current;
  Rgb colour{};
  for (const auto& run : runs) {
    if (current.empty()) colour = run.colour;
    current += run.text;
    if (!current.ends_with("\r\n")) continue;
    // With the break gone, "[01-02 03:04:05] hi" has 19 bytes and gives "hi".
    current.resize(current.size() - 2);
    // "[MM-DD hh:mm:ss] " is 17 bytes.
    out.push_back({current.size() >= 17 && current[0] == '[' ? current.substr(17) : current, colour});
    current.clear();
  }
  return out;
}

std::vector<std::string> FakeUi::line_texts() const {
  std::vector<std::string> out;
  for (const auto& line : lines()) out.push_back(line.text);
  return out;
}

std::vector<std::string> FakeUi::dialog_texts() const {
  std::vector<std::string> out;
  for (const auto& dialog : dialogs) out.push_back(dialog.content);
  return out;
}

// A missing answer or one of another type fails the test without stopping it; the mismatched
// answer stays at the front of the queue.
template <class T>
std::optional<T> FakeUi::next_answer(const std::string& what) {
  if (answers.empty() || !std::holds_alternative<T>(answers.front())) {
    ADD_FAILURE() << "unexpected " << what;
    return std::nullopt;
  }
  T answer = std::get<T>(answers.front());
  answers.pop_front();
  return answer;
}

int FakeUi::show_task_dialog(const TaskDialog& dialog) {
  dialogs.push_back(dialog);
  if (during_dialog) during_dialog();
  // One button leaves nothing to choose, so no scripted answer is used up.
  if (dialog.buttons.size() == 1) return dialog.buttons.front().id;
  auto answer = next_answer<Button>("question: " + dialog.content);
  return answer ? answer->id : kDialogCancelId;
}

std::optional<std::string> FakeUi::ask_text(std::string_view title, std::string_view prompt,
                                            std::string_view initial) {
  text_prompts.push_back({std::string(title), std::string(prompt), std::string(initial)});
  if (during_dialog) during_dialog();
  auto answer = next_answer<Text>("text prompt");
  return answer ? answer->answer : std::nullopt;
}

std::optional<LoginInput> FakeUi::ask_login(std::string_view username) {
  login_prompts.emplace_back(username);
  if (during_dialog) during_dialog();
  auto answer = next_answer<Login>("login dialog");
  return answer ? answer->answer : std::nullopt;
}

void FakeUi::set_cell(ViewMode view, std::size_t row, std::size_t column, std::string_view text) {
  const bool lists = view == ViewMode::Lists;
  cells.emplace_back(lists ? 'l' : 's', row, column, std::string(text));
  auto& rows = lists ? list_rows : site_rows;
  // A cell outside the current rows is still recorded in `cells`, but changes no row.
  if (row < rows.size() && column < rows[row].size()) rows[row][column] = text;
}

void FakeUi::open_in_editor(const std::filesystem::path& file) { edited.push_back(path_to_utf8(file)); }

void FakeUi::open_in_explorer(const std::filesystem::path& folder) {
  explored.push_back(path_to_utf8(folder));
}

}  // namespace qlws::test
