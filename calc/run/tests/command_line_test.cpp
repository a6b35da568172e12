// The second pass: every option's effect, bad values, the handle and
// process-id options, the positional project path and the time step.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "calc/run/services/messages.h"
#include "calc/run/shell/command_line.h"
#include "calc/run/tests/run_fixture.h"

namespace command_line_test {

using namespace calc_test;

// Drives the one application object of the process. Values set by one Parse stay for the next, so
// tests that go through rows reset the application before each of them. err and out hold only what
// the last Parse printed.
class CommandLine : public ShellTest {
 protected:
  // The second pass over args (without the program name).
  bool Parse(const std::vector<std::string>& args) {
    wide.clear();
    // Takes the place of the program name, which the parser skips.
    wide.push_back(u"hydrorun");
    for (const auto& a : args) wide.push_back(W(a));
    argv.clear();
    // Pointers are taken only once wide is full, since growing it could move the strings.
    for (const auto& w : wide) argv.push_back(w.GetString());
    argv.push_back(nullptr);
    const auto long_options = VelLongOptions();
    const std::u16string short_options = VelShortOptions();
    Kelo::CGetOptions options(int(wide.size()), argv.data(), short_options.c_str(), long_options.data());
    // gtest allows one capture per stream at a time, so both are ended below before Parse returns.
    // Nothing between may leave the function early.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool ok = TheCalcApp().ParseCommandLine(options);
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
    return ok;
  }
  CVelCalcSettings& S() { return TheCalcApp().Settings(); }

  std::vector<CKeloString> wide;
  std::vector<const char16_t*> argv;
  std::string err, out;
};

std::string Text(const Kelo::pathname& p) { return N(p.string()); }

TEST_F(CommandLine, EveryOptionSetsItsValue) {
  struct Row {
    std::vector<std::string> args;
    std::function<bool(CVelCalcSettings&)> check;
  };
  // The time steps go to the power of two with the nearest exponent: for 0.3, log2(1 / 0.3) is
  // 1.74, which rounds to 2 and gives 0.25; for 0.7 it is 0.51, which rounds to 1 and gives 0.5.
  // "-r" sets both terrain resolutions, and a later option for one axis replaces only that one.
  // The largest calculation time here, 4294967294, needs all 32 unsigned bits.
  const Row rows[] = {
      {{"-d", "/d/set.db"}, [](auto& s) { return Text(s.dataSet) == "/d/set.db"; }},
      {{"--dataset=http://host/x"}, [](auto& s) { return Text(s.dataSet) == "http://host/x"; }},
      {{"--data-folder", "/data/"}, [](auto& s) { return Text(s.dataFolder) == "/data/"; }},
      {{"-l", "pre"}, [](auto& s) { return N(s.appLogPrefix) == "pre"; }},
      {{"-L/logs"}, [](auto& s) { return Text(s.appLogFolder) == "/logs"; }},
      {{"-o", "case/run1"}, [](auto& s) { return N(s.simLogFileName) == "case/run1"; }},
      {{"-O", "/sim"}, [](auto& s) { return Text(s.simLogFolder) == "/sim"; }},
      {{"--terrain-cache-folder=/tc"}, [](auto& s) { return Text(s.terrainCacheFolder) == "/tc"; }},
      {{"--source-log-folder=/src"}, [](auto& s) { return Text(s.sourceLogFolder) == "/src"; }},
      {{"-I", "30"}, [](auto& s) { return s.logInterval == 30; }},
      {{"--log-interval=-5"}, [](auto& s) { return s.logInterval == -5; }},  // clamped later
      {{"-t", "4294967294"}, [](auto& s) { return s.calcTime == 4294967294u; }},
      {{"--mesh-size= 250"}, [](auto& s) { return s.meshSize == 250.0f; }},
      {{"--calc-limit-minutes=45"}, [](auto& s) { return s.calcLimitMinutes == 45; }},
      {{"-r", "20"}, [](auto& s) { return s.terrainResolX == 20.0f && s.terrainResolY == 20.0f; }},
      {{"-r", "20", "--terrain-resolution-y=40"},
       [](auto& s) { return s.terrainResolX == 20.0f && s.terrainResolY == 40.0f; }},
      {{"--terrain-resolution-x=30"}, [](auto& s) { return s.terrainResolX == 30.0f && s.terrainResolY == 50.0f; }},
      {{"--timestep=0.3"}, [](auto& s) { return s.timestep == 0.25f; }},
      {{"--timestep=0.7"}, [](auto& s) { return s.timestep == 0.5f; }},
      {{"--timestep=1"}, [](auto& s) { return s.timestep == 1.0f; }},
      {{"--timestep=1e-5"}, [](auto& s) { return s.timestep == std::ldexp(1.0f, -17); }},
      {{"--save-project=/o/p.xml"}, [](auto& s) { return Text(s.outputFileName) == "/o/p.xml"; }},
      {{"--reference-time=202607150930"},
       [](auto& s) { return s.referenceTime.value() == Kelo::systime(2026, 7, 15, 9, 30).value(); }},
      {{"--reference-time=2026/07/15 09:30"},
       [](auto& s) { return s.referenceTime.value() == Kelo::systime(2026, 7, 15, 9, 30).value(); }},
      {{"--reference-time=2026-07-15 09:30:20"},
       [](auto& s) { return s.referenceTime.value() == Kelo::systime(2026, 7, 15, 9, 30, 20).value(); }},
      {{"--forecast-hours=0"}, [](auto& s) { return s.forecastHours == 0u; }},
      {{"--forecast-hours=12"}, [](auto& s) { return s.forecastHours == 12u; }},
      {{"--alert-file=/a.log"}, [](auto& s) { return Text(s.alertFileName) == "/a.log"; }},
      {{"--ombrix-folder=/om"}, [](auto& s) { return Text(s.ombrixFolder) == "/om"; }},
      {{"--ombrix-hours=6"}, [](auto& s) { return s.nHours == 6u; }},
      {{"--work-data-folder=/w"}, [](auto& s) { return Text(s.workDataFolder) == "/w"; }},
      {{"--ravlon-folder=/rv"}, [](auto& s) { return Text(s.ravlonFolder) == "/rv"; }},
      {{"--config-file=/ignored.xml", "--invoke-debugger"}, [](auto& s) { return s.dataSet.empty(); }},
      {{"/p/project.xml"}, [](auto& s) { return Text(s.projectFileName) == "/p/project.xml"; }},
      {{"--", "-project.xml"}, [](auto& s) { return Text(s.projectFileName) == "-project.xml"; }},
      {{"-", "/p/x.xml"}, [](auto& s) { return Text(s.projectFileName) == "/p/x.xml"; }},  // "-" ends the options
      {{"-t", "5", "--", "-m"}, [](auto& s) { return Text(s.projectFileName) == "-m" && s.meshSize == 50.0f; }},
  };
  for (const Row& row : rows) {
    // Without the reset, values would carry over: the row with --terrain-resolution-y=40 comes
    // just before the one that expects y to be still at its default of 50.
    TheCalcApp().ResetForTest();
    EXPECT_TRUE(Parse(row.args)) << row.args[0] << "\n" << err;
    EXPECT_TRUE(row.check(S())) << row.args[0];
  }
}

TEST_F(CommandLine, HandleAndProcessOptions) {
  // Handles are read as hexadecimal with or without "0x", so 1F4 is 500 and 2a is 42. The process
  // id is decimal and is given here at its largest, 2^32 - 1. The drawing handle fills all 64
  // bits.
  ASSERT_TRUE(Parse({"--parent-process-id=4294967295", "--abort-event-handle=1F4", "--resume-event-handle", "0x2a",
                     "--drawing-event-handle=ffffffffffffffff", "--no-buffering"}));
  CVelCalcApp& app = TheCalcApp();
  EXPECT_EQ(app.ParentProcessId(), 4294967295u);
  EXPECT_EQ(app.AbortEvent(), 0x1F4u);
  EXPECT_EQ(app.ResumeEvent(), 0x2Au);
  EXPECT_EQ(app.DrawingEvent(), uintptr_t(0xFFFFFFFFFFFFFFFFull));
  EXPECT_TRUE(app.NoBuffering());

  struct Bad {
    std::string arg, line;
  };
  // 4294967296 is one past the largest process id, and the last handle has 17 hexadecimal digits,
  // which is 2^64 and one past the largest handle. An empty value is refused too, so its message
  // ends right after the blank.
  const Bad bad[] = {
      {"--parent-process-id=4294967296", "Invalid process id: 4294967296\n"},
      {"--parent-process-id=-1", "Invalid process id: -1\n"},
      {"--parent-process-id=12x", "Invalid process id: 12x\n"},
      {"--abort-event-handle=1G4", "Invalid abort event: 1G4\n"},
      {"--resume-event-handle=", "Invalid resume event: \n"},
      {"--drawing-event-handle=10000000000000000", "Invalid drawing event: 10000000000000000\n"},
  };
  for (const Bad& b : bad) {
    TheCalcApp().ResetForTest();
    EXPECT_FALSE(Parse({b.arg})) << b.arg;
    // Comparing the whole text, not searching in it, is what proves that no usage text follows.
    EXPECT_EQ(err, b.line);  // the error stream only, no usage text
  }
  EXPECT_EQ(Log().find("Invalid"), std::string::npos);
}

// Unlike the handle options, a bad value here puts its message in the log and the usage text on
// the error stream.
TEST_F(CommandLine, BadSettingsValuesLogTheirMessage) {
  struct Bad {
    std::string arg;
    unsigned id;
  };
  // Several rows sit just outside a range: 2147483648 is one past a signed 32-bit number,
  // 4294967296 one past an unsigned one, and the time step 1e-6 is itself excluded. 1e999 is too
  // large for a double. Trailing text such as "10s" spoils the whole number. Zero is refused for
  // --ombrix-hours, though --forecast-hours takes it.
  const Bad bad[] = {
      {"--log-interval=1.5", VelMsg::invalidLogInterval},
      {"--log-interval=2147483648", VelMsg::invalidLogInterval},
      {"--calc-time=-1", VelMsg::invalidCalcTime},
      {"--calc-time=4294967296", VelMsg::invalidCalcTime},
      {"--calc-time=10s", VelMsg::invalidCalcTime},
      {"--mesh-size=50m", VelMsg::invalidMeshSize},
      {"--mesh-size=1e999", VelMsg::invalidMeshSize},
      {"--mesh-size=nan", VelMsg::invalidMeshSize},
      {"--terrain-resolution=inf", VelMsg::invalidTerrainResol},
      {"--terrain-resolution-x=-inf", VelMsg::invalidTerrainResol},
      {"--terrain-resolution=", VelMsg::invalidTerrainResol},
      {"--terrain-resolution-x=abc", VelMsg::invalidTerrainResol},
      {"--terrain-resolution-y=1,5", VelMsg::invalidTerrainResol},
      {"--calc-limit-minutes=9999999999", VelMsg::invalidCalcLimitMinutes},
      {"--reference-time=2026/07/15", VelMsg::invalidReferenceTime},
      {"--reference-time=yesterday", VelMsg::invalidReferenceTime},
      {"--forecast-hours=-3", VelMsg::invalidForecastHours},
      {"--ombrix-hours=0", VelMsg::invalidOmbrixHours},
      {"--ombrix-hours=x", VelMsg::invalidOmbrixHours},
      {"--timestep=1e-6", VelMsg::invalidTimestep},
      {"--timestep=1.0000001", VelMsg::invalidTimestep},
      {"--timestep=0", VelMsg::invalidTimestep},
      {"--timestep=-0.5", VelMsg::invalidTimestep},
      {"--timestep=nan", VelMsg::invalidTimestep},
      {"--timestep=inf", VelMsg::invalidTimestep},
      {"--timestep=0.5x", VelMsg::invalidTimestep},
  };
  for (const Bad& b : bad) {
    TheCalcApp().ResetForTest();
    EXPECT_FALSE(Parse({b.arg})) << b.arg;
    EXPECT_NE(err.find("Usage: " + N(TheCalcApp().ProgramName().string())), std::string::npos) << b.arg << ": " << err;
    // The line break in the searched text makes sure the message ends there, with nothing added.
    EXPECT_NE(Log().find("Error: " + N(VelMessageText(b.id)) + "\n"), std::string::npos) << b.arg << "\n" << Log();
  }
}

TEST_F(CommandLine, HelpVersionAndExtraArguments) {
  // Help returns false like an error does, so the result alone doesn't tell the two apart. Its
  // text goes to the error stream and leaves the output stream empty.
  EXPECT_FALSE(Parse({"--help"}));
  EXPECT_NE(err.find("Usage: " + N(TheCalcApp().ProgramName().string()) + " [options]"), std::string::npos) << err;
  EXPECT_TRUE(out.empty());

  // Options act in their order: --version ends the pass before --help is reached, so the error
  // stream stays empty.
  EXPECT_FALSE(Parse({"-d", "x", "--version", "--help"}));
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix.
  EXPECT_EQ(out.rfind("Build ", 0), 0u) << out;
  EXPECT_NE(out.find(" ("), std::string::npos);
  EXPECT_TRUE(err.empty()) << err;

  // An option after the project path is a second positional argument.
  EXPECT_FALSE(Parse({"/p/project.xml", "--mesh-size=100"}));
  EXPECT_NE(Log().find("Error: Too many arguments.\n"), std::string::npos) << Log();
  EXPECT_NE(err.find("Usage:"), std::string::npos);
  // Still the default, so the --mesh-size=100 after the project path was not applied as an option.
  EXPECT_EQ(S().meshSize, 50.0f);

  // The parser's error values fall through to the settings options and stop.
  EXPECT_FALSE(Parse({"--bogus"}));
  EXPECT_NE(err.find("unrecognized option"), std::string::npos);
  EXPECT_NE(err.find("Usage:"), std::string::npos);
}

TEST(Timestep, RoundsLikePythonRound) {
  // Python's round() ties to even; it decides the exponent of every value.
  std::vector<double> values = {1.0, 0.75, 0.7, 0.5, 0.3, 0.25, 0.1, 1e-5, 1.000001e-6, 2e-6};
  // Stops at 19 because 2^-20 is about 9.5e-7, below the accepted range. The smallest value made
  // here, about 1.35e-6 from the tie line, is still inside it.
  for (int k = 1; k <= 19; ++k) {
    values.push_back(std::ldexp(1.0, -k));                    // exact powers
    values.push_back(1.0 / std::ldexp(std::sqrt(2.0), k));    // near the tie between k and k+1
    values.push_back(std::ldexp(1.0, -k) * 0.9);
    values.push_back(std::ldexp(1.0, -k) * 1.1);
  }
  std::string program = "import math\nfor v in [";
  for (double v : values) {
    char buf[64];
    // Seventeen significant digits bring a double back exactly, so Python works on the same
    // values, which matters next to a tie.
    std::snprintf(buf, sizeof buf, "%.17g,", v);
    program += buf;
  }
  program += "]:\n  print(round(math.log2(1.0 / v)))\n";
  const std::string script = "/tmp/hydrorun-timestep-oracle.py";
  FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs(program.c_str(), f);
  // Closing writes out the buffered text; Python must find the whole script when it starts.
  std::fclose(f);
  FILE* pipe = popen(("python3 " + script).c_str(), "r");
  ASSERT_TRUE(pipe);
  for (double v : values) {
    // Python prints a line for every value, so each value in the list must be above 1e-6 and at
    // most 1. One skipped here would leave its line unread, and every later value would be
    // compared with the wrong exponent.
    if (v > 1.0 || v <= 1e-6) continue;
    int k = 0;
    ASSERT_EQ(std::fscanf(pipe, "%d", &k), 1);
    float step = 0;
    ASSERT_TRUE(RoundTimestep(v, step)) << v;
    // Powers of two of this size are exact in a float, so plain equality is right. The step can
    // fall below the input limit: 1.000001e-6 has an exponent of 19.93, which rounds to 20 and
    // gives 2^-20.
    EXPECT_EQ(step, std::ldexp(1.0f, -k)) << v;
  }
  pclose(pipe);
  std::remove(script.c_str());
  float step = 0;
  // The lower limit itself is refused, while 1.0 is accepted.
  EXPECT_FALSE(RoundTimestep(1e-6, step));
  // As a float this value would be exactly 1.0 and pass, so the range has to be checked in double.
  EXPECT_FALSE(RoundTimestep(1.0 + 1e-12, step));
  // NaN compares false with everything, so a check written only as "too small or too large" would
  // let it through.
  EXPECT_FALSE(RoundTimestep(std::nan(""), step));
  // log2(1e5) is 16.61, which rounds to 17.
  ASSERT_TRUE(RoundTimestep(1e-5, step));
  EXPECT_EQ(step, std::ldexp(1.0f, -17));
}

}  // namespace command_line_test
