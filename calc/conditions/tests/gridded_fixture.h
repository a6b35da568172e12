#pragma once
// Shared set-up of the gridded-input tests: a scratch data folder, a project
// whose settings read data files from it, the program's log in a file, and
// the independent writer of data files (data_files.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "calc/conditions/project.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/tests/run_fixture.h"

namespace gridded_test {

inline double Rad(double degrees) { return degrees * std::numbers::pi / 180.0; }
// A double as JSON text that reads back to the same value.
inline std::string Num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

class GriddedTest : public calc_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    settings.dataFolder = Kelo::pathname(calc_test::W(scratch.root()));
    project = std::make_unique<CVelProject>(&settings);
  }

  // Writes the files a JSON list describes (see data_files.py).
  void WriteFiles(const std::string& json) {
    const std::string spec = scratch.write("spec.json", json);
    const std::string script = std::string(KELO_TEST_DATA_DIR) + "/../data_files.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + spec + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Several one-file lists in one run of the writer.
  void WriteAll(const std::vector<std::string>& lists) {
    std::string joined = "[";
    for (const std::string& list : lists) joined += (joined.size() > 1 ? "," : "") + list.substr(1, list.size() - 2);
    WriteFiles(joined + "]");
  }
  std::string DataPath(const std::string& name) const { return scratch.path(name); }

  CVelCalcSettings settings;
  std::unique_ptr<CVelProject> project;
};

}  // namespace gridded_test
