#pragma once
// netpbm as the oracle of the decoders: a tool's PNM output parsed into
// width, height and the raw samples (8-bit maxval only).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/imaging/tests/image_test_support.h"

namespace kelo_test {

struct pnm_image {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 grey, 3 RGB
  bytes samples;
};

inline bool parse_pnm(const std::string& out, pnm_image& img) {
  std::istringstream in(out);
  std::string magic;
  int maxval = 0;
  in >> magic >> img.width >> img.height >> maxval;
  if ((magic != "P6" && magic != "P5") || maxval < 1 || maxval > 65535) return false;
  in.get();
  img.channels = magic == "P6" ? 3 : 1;
  const size_t n = static_cast<size_t>(img.width) * img.height * img.channels;
  const size_t width = maxval > 255 ? 2 : 1;
  std::string raw(n * width, '\0');
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  if (static_cast<size_t>(in.gcount()) != raw.size()) return false;
  // 16-bit samples give their high byte; fewer levels than 256 are scaled.
  img.samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned v = static_cast<unsigned char>(raw[width * i]);
    img.samples[i] = static_cast<unsigned char>(width == 2 ? v : v * 255 / static_cast<unsigned>(maxval));
  }
  return true;
}

// Runs `command` (its standard output a PNM image); skips when `tool` is missing.
inline pnm_image run_pnm(const std::string& tool, const std::string& command) {
  pnm_image img;
  if (!tool_present(tool.c_str())) return img;
  tool_result r = run_tool(command, false);
  EXPECT_EQ(r.status, 0) << command;
  EXPECT_TRUE(parse_pnm(r.output, img)) << command;
  return img;
}

inline std::string data_file(const char* name) { return std::string(KELO_TEST_DATA_DIR) + "/" + name; }
inline Kelo::pathname data_path(const char* name) { return Kelo::pathname(Kelo::from_utf8(data_file(name))); }

}  // namespace kelo_test
