// The window program in this process, over a temporary program directory:
// the real main window under Wine, read back and driven by its messages.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "main/win32/toolkit.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"
#include "main/win32/window_program.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"
#include "support/win32/window_driver.hpp"

namespace qlws::test {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto ready = win::init_toolkit();
    ASSERT_TRUE(ready) << ready.error();
  }

  void TearDown() override {
    program_.reset();
    // Nothing of one test's window may reach the next test.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Starts the program (steps from the main window on) with `config`, on a
  // free list port, and waits for discovery's address when there is one.
  win::WindowProgram& start(AppConfig config = {}) {
    make_program(std::move(config));
    auto started = program_->start();
    EXPECT_TRUE(started) << started.error();
    if (discovered_) {
      EXPECT_TRUE(pump_until([&] { return app().address_source() == AddressSource::Discovered; }));
    }
    return *program_;
  }

  // The program made but not started; what it would open outside itself is
  // recorded instead.
  win::WindowProgram& make_program(AppConfig config = {}) {
    auto made = prepare_directories(dir_.path());
    EXPECT_TRUE(made) << made.error();
    paths_ = *made;
    if (config.port == AppConfig{}.port) config.port = free_service_port();
    EXPECT_TRUE(save_config(config, paths_.program_dir));
    AppOptions options;
    options.discover_address = [this](HttpCancel&) { return discovered_; };
    options.check_update = [this](DialogPort& dialogs) {
      if (check_update_) check_update_(dialogs);
    };
    options.check_update_at_start = check_update_at_start_;
    options.offer_update = [this](DialogPort& dialogs, const UpdateInfo& info) {
      if (offer_update_) offer_update_(dialogs, info);
    };
    options.autostart = AutostartPort{[this] { return autostart_on_; },
                                      [this](bool on) -> Status {
                                        autostart_on_ = on;
                                        return {};
                                      }};
    options.is_port_free = slice_port_probe();
    if (steady_now_) options.steady_now = steady_now_;
    program_ = std::make_unique<win::WindowProgram>(paths_, load_startup_config(paths_, options.is_port_free), options);
    program_->ui().shell() = {[this](std::string_view target) { opened_.emplace_back(target); },
                              [this](const std::filesystem::path& file) { edited_.push_back(file); },
                              [this](const std::filesystem::path& folder) { explored_.push_back(folder); }};
    return *program_;
  }

  HWND main() const { return program_->window().handle(); }
  HWND control(win::ControlId id) const { return program_->window().control(id); }
  std::string text(win::ControlId id) const { return win::window_text(control(id)); }
  App& app() { return program_->app(); }

  // Sends a click of a button or the check box as the control reports it.
  void click(win::ControlId id) {
    PostMessageW(main(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control(id)));
  }

  std::filesystem::path list_file(std::string_view rel) const {
    return dir_.path() / path_from_utf8("列表目录") / path_from_utf8(rel);
  }

  TempDir dir_;
  AppPaths paths_;
  std::optional<std::string> discovered_ = std::string("203.0.113.9");
  bool autostart_on_ = false;
  std::vector<std::string> opened_;
  std::vector<std::filesystem::path> edited_, explored_;
  std::function<void(DialogPort&)> check_update_;
  // The update check at start-up (none unless a test sets it) and the offer
  // of what it found.
  BackgroundUpdateChecker check_update_at_start_;
  std::function<void(DialogPort&, const UpdateInfo&)> offer_update_;
  // The clock of the visit counts' save interval; the real one when unset.
  std::function<std::chrono::steady_clock::time_point()> steady_now_;
  std::unique_ptr<win::WindowProgram> program_;
};

// The text of a list view's cell.
std::string cell_text(HWND view, int row, int column);
std::vector<std::string> row_texts(HWND view, int row);

}  // namespace qlws::test
