#pragma once
// Rainfall product fixtures: tiles and archives written by Pillow and
// zipfile (product_tiles.py), the pixel formula they use, and the local time
// of Tokyo for the tests of file names and headers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "kernel/foundation/systime.h"

namespace product_test {

// The index the fixture script gives pixel (x, y), y = 0 the top row.
inline int TileIndex(int x, int y, int seed) { return (7 * x + 13 * y + seed) % 256; }

// Runs the fixture script over the command lines; false when it failed.
inline bool MakeFixtures(const std::string& folder, const std::string& commands) {
  const std::string list = folder + "/fixture-commands.txt";
  std::ofstream(list) << commands;
  const std::string cmd = "/usr/bin/python3 " KELO_TEST_DATA_DIR "/../product_tiles.py < '" + list + "'";
  return std::system(cmd.c_str()) == 0;
}

// The whole output of a shell command.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Seconds since 1970 of a kernel time.
inline int64_t UnixSeconds(int64_t t) { return (t - Kelo::systime::unix_epoch) / 1000; }

// Local time follows TZ: the tests run in Tokyo, and put the zone back after.
class TokyoTime {
 public:
  TokyoTime() {
    if (const char* old = getenv("TZ")) m_old = old, m_had = true;
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    Kelo::systime::reset_timezone();
  }
  ~TokyoTime() {
    if (m_had) setenv("TZ", m_old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    Kelo::systime::reset_timezone();
  }
  TokyoTime(const TokyoTime&) = delete;
  TokyoTime& operator=(const TokyoTime&) = delete;

  // `date`'s text of a kernel time in Tokyo.
  static std::string Date(int64_t t, const char* format) {
    std::string text = Capture("TZ=Asia/Tokyo date -d @" + std::to_string(UnixSeconds(t)) + " '+" + format + "'");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  std::string m_old;
  bool m_had = false;
};

}  // namespace product_test
