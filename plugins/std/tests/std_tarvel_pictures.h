#pragma once
// Pictures of Tarvel's windows as the X server shows them, kept with the
// test's screenshots and compared with their reviewed references
// in the plug-in's golden/ folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "app/tests/tarvel_run.h"
#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"

namespace tarvel_test {

// A window as the X server shows it (a part of it: "WxH+X+Y"), kept as
// <name>.png in the test's screenshots; null when it cannot be read. It is
// read from a file of this process's own and then put in place.
inline std::unique_ptr<kwin::image_canvas> picture_of(const std::string& window, const std::string& name,
                                                      const std::string& part = "") {
  const std::string folder = kelo_test::screenshot_folder();
  const std::string file = folder + "/" + name + ".png";
  const std::string own = folder + "/" + name + "." + std::to_string(::getpid()) + ".png";
  const std::string crop = part.empty() ? std::string() : " -crop " + part + " +repage";
  if (run("import -window " + window + crop + " '" + own + "' 2>/dev/null") != 0) return nullptr;
  std::unique_ptr<kwin::image_canvas> picture = kv_test::load_png_canvas(own);
  std::error_code error;
  fs::rename(own, file, error);
  return picture;
}

// The window's picture once two looks in a row agree: a repaint or a layout
// may still be on its way.
inline std::unique_ptr<kwin::image_canvas> steady_picture_of(const std::string& window, const std::string& name,
                                                             const std::string& part = "") {
  std::unique_ptr<kwin::image_canvas> last = picture_of(window, name, part);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000 * wait_scale);
  while (last && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * wait_scale));
    std::unique_ptr<kwin::image_canvas> now = picture_of(window, name, part);
    if (now && kv_test::same_pixels(*now, *last)) return now;
    last = std::move(now);
  }
  return last;
}

// The window's picture against its reviewed reference golden/<name>.png (kept
// as screenshots/std_<name>.png). A loaded program may leave a stale picture
// on the screen for a while (a box it has just closed, fields it has not yet
// redrawn) that two looks in a row agree on: it is looked at again until it
// matches or 10 s have passed.
inline ::testing::AssertionResult picture_matches(const std::string& window, const std::string& name, double share,
                                                  const std::string& part = "") {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000 * wait_scale);
  for (;;) {
    const std::unique_ptr<kwin::image_canvas> shot = steady_picture_of(window, "std_" + name, part);
    if (!shot) return ::testing::AssertionFailure() << "no picture of " << name;
    ::testing::AssertionResult same = kv_test::matches_golden(*shot, KELO_STD_GOLDEN, name, 24, share);
    if (same || std::chrono::steady_clock::now() >= end) return same;
  }
}

}  // namespace tarvel_test
