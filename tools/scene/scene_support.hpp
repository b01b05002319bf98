// What the screenshot scenes (tools/*_scene) share: writing their files,
// letting the window paint, and the hand-shake with tools/scene/run: the
// window's place on the screen in "ready", then pumping until "done" appears
// (or two minutes pass).
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qlws::scene {

inline void write(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void pump_for(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Lets `window` paint, says where it is ("{w}x{h}+{x}+{y}", for the
// screenshot to cut it out) and serves it until the script is done.
inline void show_until_done(const std::filesystem::path& dir, HWND window) {
  pump_for(std::chrono::seconds(2));
  RECT frame{};
  GetWindowRect(window, &frame);
  write(dir / "ready", std::to_string(frame.right - frame.left) + "x" + std::to_string(frame.bottom - frame.top) +
                           "+" + std::to_string(frame.left) + "+" + std::to_string(frame.top));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!std::filesystem::exists(dir / "done") && std::chrono::steady_clock::now() < give_up) {
    pump_for(std::chrono::milliseconds(200));
  }
}

}  // namespace qlws::scene
