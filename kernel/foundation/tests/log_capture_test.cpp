// The tests' capture of the process log: it reads what was written, puts the
// log back as it was, and fails when it can capture nothing.
#include "kernel/foundation/tests/log_capture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/scope_end.h"

namespace log_capture_test {

using namespace Kelo;
using kelo_test::log_capture;

namespace {

std::string pattern_of(const syslog& log) { return to_utf8(log.get_pattern()); }

TEST(LogCapture, ReadsTheLinesWrittenMeanwhileAndNothingElse) {
  KeloSysLog(syslog_error, "before the capture\n");
  log_capture log;
  // The capture's constructor writes a probe line of its own and then removes that file, so the
  // text starts empty.
  EXPECT_EQ(log.text(), "");
  KeloSysLog(syslog_error, "during the capture\n");
  EXPECT_NE(log.text().find("during the capture"), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("before the capture"), std::string::npos) << log.text();
}

TEST(LogCapture, PutsTheProcessLogBack) {
  syslog& process = KeloGetSysLog();
  const std::string before = pattern_of(process);
  const unsigned flags = process.get_flags();
  // The capture restores the path only of a log that had one; without this flag the pattern
  // comparison below could not hold.
  ASSERT_TRUE(process.get_flags() & syslog::paths_set);
  // The capture is given the opposite quiet mode in each round, so a mode that was not put back
  // would show.
  for (const bool quiet : {false, true}) {
    process.set_quiet_mode(quiet);
    {
      log_capture log(!quiet);
      EXPECT_NE(pattern_of(process), before);
      EXPECT_EQ(process.get_quiet_mode(), !quiet);
    }
    EXPECT_EQ(pattern_of(process), before);
    EXPECT_EQ(process.get_quiet_mode(), quiet);
  }
  // The loop ends with quiet on, so the mode found at the start is restored for later tests.
  process.set_quiet_mode(flags & syslog::quiet);
  EXPECT_EQ(process.get_flags(), flags);
}

void capture_a_disabled_log() {
  syslog& process = KeloGetSysLog();
  process.set_disable_output(true);
  kelo_test::at_scope_end enabled([&process] { process.set_disable_output(false); });
  // Declared last, the capture is destroyed first and puts the log back while output is still
  // disabled.
  log_capture log;
}

TEST(LogCapture, FailsWhenTheLogWritesNothing) {
  // The macro wants exactly one failure with this text, so the capture's other checks must still
  // pass on a disabled log.
  EXPECT_NONFATAL_FAILURE(capture_a_disabled_log(), "the process log writes nothing");
}

}  // namespace

}  // namespace log_capture_test
