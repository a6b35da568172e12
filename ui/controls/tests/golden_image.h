#pragma once
// Comparison of a drawn image with its kept reference picture
// (<dir>/<name>.png). KELO_UPDATE_GOLDEN=1 writes the reference instead; a
// person looks at it once before it is committed. A mismatch writes
// <name>.actual.png and <name>.diff.png (differences in red) into the test's
// screenshots (kelo_test::screenshot_folder), whatever folder it runs in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/imaging/image_buffer.h"
#include "kernel/foundation/tests/screenshot_folder.h"
#include "platform/ui/canvas.h"

namespace kv_test {

// 0x00RRGGBB pixels of a PNG, rows from the top; false when it does not load.
inline bool load_png_pixels(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kelo::image_buffer image;
  if (bytes.empty() || !image.load(bytes.data(), bytes.size(), Kelo::load_no_alpha)) return false;
  width = image.width();
  const int h = image.height();
  height = h < 0 ? -h : h;
  const int bpp = image.bit_count() / 8;
  if (bpp < 3) return false;
  out.resize(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = image.pixels() + std::size_t(image.scanline_bytes()) * (h < 0 ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + x * bpp;
      out[std::size_t(y) * width + x] = (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
  }
  return true;
}

// Writes the screen's rectangle as the X server shows it to a PNG file (with
// ImageMagick's import); false when that fails.
inline bool import_screen(int x, int y, int width, int height, const std::string& png) {
  const std::string command = "import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) +
                              "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage '" + png + "'";
  return std::system(command.c_str()) == 0;
}

// The screen at (x, y), as large as `out`, as the X server shows it (read
// through a scratch file, named apart for each process: test programs of
// other builds may run at the same time); false when it cannot be read.
inline bool grab_screen(int x, int y, kwin::image_canvas& out, std::string scratch) {
  scratch.insert(std::min(scratch.rfind('.'), scratch.size()), "-" + std::to_string(::getpid()));
  if (!import_screen(x, y, out.width(), out.height(), scratch)) return false;
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  const bool ok = load_png_pixels(scratch, width, height, px);
  std::remove(scratch.c_str());
  if (!ok || width != out.width() || height != out.height()) return false;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const std::uint32_t p = px[std::size_t(row) * width + col];
      out.SetPixel(col, row, kwin::RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  return true;
}

// A PNG as a canvas (a screenshot to compare); null when it does not load.
inline std::unique_ptr<kwin::image_canvas> load_png_canvas(const std::string& path) {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  if (!load_png_pixels(path, width, height, px)) return nullptr;
  auto out = std::make_unique<kwin::image_canvas>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = px[std::size_t(y) * width + x];
      out->SetPixel(x, y, kwin::RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  return out;
}

inline bool same_pixels(const kwin::image_canvas& a, const kwin::image_canvas& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

// The screen's rectangle, kept in `png`, once two looks in a row agree: a
// repaint may still be on its way. After `ms` the last look; null when the
// screen cannot be read.
inline std::unique_ptr<kwin::image_canvas> steady_screen(int x, int y, int width, int height, const std::string& png,
                                                         int ms = 10000) {
  if (!import_screen(x, y, width, height, png)) return nullptr;
  std::unique_ptr<kwin::image_canvas> last = load_png_canvas(png);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (last && std::chrono::steady_clock::now() < end) {
    if (!import_screen(x, y, width, height, png)) return nullptr;
    std::unique_ptr<kwin::image_canvas> now = load_png_canvas(png);
    if (now && same_pixels(*now, *last)) return now;
    last = std::move(now);
  }
  return last;
}

// Where a failed comparison leaves its pictures: the test's screenshots.
inline std::string failure_folder() { return kelo_test::screenshot_folder() + "/"; }

// At most `share` of the pixels may differ by more than `levels` in a channel.
inline ::testing::AssertionResult matches_golden(const kwin::image_canvas& c, const std::string& dir,
                                                 const std::string& name, int levels = 2, double share = 0.005) {
  const std::string reference = dir + "/" + name + ".png";
  if (std::getenv("KELO_UPDATE_GOLDEN")) {
    if (!c.save_png(reference)) return ::testing::AssertionFailure() << "cannot write " << reference;
  }
  int w = 0, h = 0;
  std::vector<std::uint32_t> kept;
  if (!load_png_pixels(reference, w, h, kept)) return ::testing::AssertionFailure() << "cannot read " << reference;
  if (w != c.width() || h != c.height())
    return ::testing::AssertionFailure() << reference << ": size " << w << "x" << h << ", drawn " << c.width() << "x"
                                         << c.height();
  kwin::image_canvas diff(w, h);
  long beyond = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t a = c.pixel(x, y), b = kept[std::size_t(y) * w + x];
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((a >> (8 * k)) & 0xFF) - int((b >> (8 * k)) & 0xFF)));
      if (worst > levels) {
        ++beyond;
        diff.SetPixel(x, y, kwin::RGB(255, 0, 0));
      } else {
        const unsigned g = 128 + ((((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF)) / 3) / 2;
        diff.SetPixel(x, y, kwin::RGB(g, g, g));
      }
    }
  if (beyond <= long(share * w * h)) return ::testing::AssertionSuccess();
  const std::string left = failure_folder() + name;
  c.save_png(left + ".actual.png");
  diff.save_png(left + ".diff.png");
  return ::testing::AssertionFailure() << name << ": " << beyond << " of " << w * h << " pixels differ by more than "
                                       << levels << " (allowed " << long(share * w * h) << "); wrote " << left
                                       << ".actual.png and " << left << ".diff.png";
}

}  // namespace kv_test
