#pragma once
// The files a benchmark program measures on: a scratch folder of its own
// under /tmp, made at the first use and removed when the program is done,
// and the main of such a console program (the fixtures written, the
// benchmarks with the ratio reporter, the folder gone); xvfb_rerun.h has
// the same for programs that need a display.
#include <errno.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "kernel/foundation/pathname.h"

namespace kelo_bench {

// /tmp/<program>_XXXXXX; /tmp itself when it cannot be made.
inline const std::string& fixture_folder() {
  static const std::string dir = [] {
    std::string pattern = std::string("/tmp/") + program_invocation_short_name + "_XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

inline std::string fixture_path(const std::string& name) { return fixture_folder() + "/" + name; }
inline Kelo::pathname fixture_pathname(const std::string& name) {
  return Kelo::pathname(Kelo::from_utf8(fixture_path(name)));
}

// Writes the bytes as the named fixture; a fixture that cannot be written
// ends the program, which would otherwise measure nothing.
inline void write_fixture(const std::string& name, const std::string& bytes) {
  FILE* f = std::fopen(fixture_path(name).c_str(), "wb");
  const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (!f || std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "%s: could not write the fixture %s\n", program_invocation_short_name, name.c_str());
    std::exit(1);
  }
}

inline std::string read_fixture(const std::string& name) {
  std::string bytes;
  if (FILE* f = std::fopen(fixture_path(name).c_str(), "rb")) {
    char piece[1 << 16];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) bytes.append(piece, n);
    std::fclose(f);
  }
  return bytes;
}

inline void remove_fixtures() {
  std::error_code ec;
  if (fixture_folder() != "/tmp") std::filesystem::remove_all(fixture_folder(), ec);
}

// A console benchmark program: prepare() writes the fixtures, summary(reporter)
// prints the figures beside their references.
template <class Prepare, class Summary>
int run_with_fixtures(int argc, char** argv, Prepare prepare, Summary summary) {
  prepare();
  const int result = run_benchmarks(argc, argv, summary);
  remove_fixtures();
  return result;
}

}  // namespace kelo_bench
