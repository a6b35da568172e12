/*
 * Decides whether a drawn frame still looks like its kept image. A view draws into the memory that
 * surface() lends out; matches_reference() then loads the kept image, counts the pixels that stray
 * too far and paints a diff image in the same pass. Saving and loading share one layout, BGRA rows
 * without padding, so two pictures compare byte by byte.
 */
#pragma once
// Pictures of the GL tests: a BGRA surface the view renders into, PNG files
// through libpng, and the comparison with a kept reference picture
// (references/<name>.png). KELO_UPDATE_GOLDEN=1 writes the reference
// instead (update_references.sh); whoever does looks at it before it is
// committed. A mismatch leaves <name>.actual.png and <name>.diff.png in the
// working directory.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw/gl_view.h"

namespace draw_test {

struct picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  picture() = default;
  picture(int w, int h) : width(w), height(h), bgra(size_t(w) * h * 4, 0) {}
  // The surface points into bgra, so the picture must outlive it and not be reassigned meanwhile.
  Kelo::view3d_surface surface() { return {bgra.data(), width, height, width * 4}; }
  // 0xRRGGBB
  uint32_t at(int x, int y) const {
    // Needs 0 <= x < width and 0 <= y < height; at width 640, pixel (3, 2) starts at byte (2 * 640
    // + 3) * 4 = 5132.
    const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  int red(int x, int y) const { return int(at(x, y) >> 16 & 0xFF); }
  int green(int x, int y) const { return int(at(x, y) >> 8 & 0xFF); }
  int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
};

inline bool save_png(const picture& p, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(p.width);
  image.height = png_uint_32(p.height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, p.bgra.data(), 0, nullptr) != 0;
}

inline bool load_png(const std::string& path, picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The begin call has filled in the file's own format; replacing it makes the finish call convert
  // to BGRA. The buffer needs its full size before that call writes into it.
  image.format = PNG_FORMAT_BGRA;
  p = picture(int(image.width), int(image.height));
  if (!png_image_finish_read(&image, nullptr, p.bgra.data(), 0, nullptr)) return false;
  return true;
}

// At most `share` of the pixels may differ by more than `levels` in a channel.
inline ::testing::AssertionResult matches_reference(const picture& actual, const std::string& name, int levels,
                                                    double share) {
  const std::string reference = std::string(KELO_DRAW_REFERENCES) + "/" + name + ".png";
  // The variable counts as soon as it is set, even to an empty value. After saving, the code
  // carries on and compares with the file just written.
  if (std::getenv("KELO_UPDATE_GOLDEN") && !save_png(actual, reference))
    return ::testing::AssertionFailure() << "cannot write " << reference;
  picture kept;
  if (!load_png(reference, kept)) return ::testing::AssertionFailure() << "cannot read " << reference;
  if (kept.width != actual.width || kept.height != actual.height)
    return ::testing::AssertionFailure() << reference << ": " << kept.width << "x" << kept.height << ", drawn "
                                         << actual.width << "x" << actual.height;
  picture diff(actual.width, actual.height);
  long beyond = 0;
  for (size_t i = 0; i < actual.bgra.size(); i += 4) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(actual.bgra[i + k]) - int(kept.bgra[i + k])));
    const bool off = worst > levels;
    beyond += off;
    // Matching pixels turn pale grey so the red ones stand out: the sum is at most 765, a sixth of
    // it 127, so g stays within 128 to 255.
    const uint8_t g = uint8_t(128 + (actual.bgra[i] + actual.bgra[i + 1] + actual.bgra[i + 2]) / 6);
    diff.bgra[i] = off ? 0 : g;
    diff.bgra[i + 1] = off ? 0 : g;
    diff.bgra[i + 2] = off ? 255 : g;
    diff.bgra[i + 3] = 255;
  }
  // Rounds down: a share of 0.001 at 640 x 480 is 307.2, so 307 pixels may be off and 308 fail.
  const long allowed = long(share * actual.width * actual.height);
  if (beyond <= allowed) return ::testing::AssertionSuccess();
  save_png(actual, name + ".actual.png");
  save_png(diff, name + ".diff.png");
  return ::testing::AssertionFailure() << name << ": " << beyond << " pixels differ by more than " << levels
                                       << " (allowed " << allowed << "); wrote " << name << ".actual.png and "
                                       << name << ".diff.png";
}

}  // namespace draw_test
