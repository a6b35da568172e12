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
  if ((magic != "P6" && magic != "P5") || maxval != 255) return false;
  in.get();
  img.channels = magic == "P6" ? 3 : 1;
  const size_t n = static_cast<size_t>(img.width) * img.height * img.channels;
  img.samples.resize(n);
  in.read(reinterpret_cast<char*>(img.samples.data()), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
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
