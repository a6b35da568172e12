#pragma once
// Sends the process log to a scratch folder for the life of the object, so a
// test can read the lines written meanwhile, and puts the log back as it was
// however the test ends. A capture that does not take effect fails the test:
// a check that a line is absent would pass without looking.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/foundation/log_echo.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace kelo_test {

class log_capture {
 public:
  // `quiet`: the lines go to the file only, not to standard output as well.
  explicit log_capture(bool quiet = true)
      : m_log(Kelo::KeloGetSysLog()), m_flags(m_log.get_flags()), m_pattern(m_log.get_pattern()) {
    using Kelo::syslog;
    if (m_flags & syslog::daily_files) ADD_FAILURE() << "the process log is daily: it could not be put back";
    const unsigned flags = (quiet ? unsigned(syslog::quiet) : 0u) | syslog::keep_single_file;
    if (!m_log.init_path(m_tree.path(), flags, u"test", u".log"))
      ADD_FAILURE() << "the process log could not be sent to " << m_tree.root();
    m_log.set_quiet_mode(quiet);
    {
      Kelo::log_echo_off silent;
      m_log.format(Kelo::syslog_alert, "log capture probe\n");
    }
    if (text().find("log capture probe") == std::string::npos)
      ADD_FAILURE() << "the process log writes nothing (disabled?), so nothing can be read from it";
    std::error_code ec;
    std::filesystem::remove(m_tree.at("test.log"), ec);
  }
  ~log_capture() { restore(); }
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  std::string text() const {
    std::string all;
    for (auto& e : std::filesystem::directory_iterator(m_tree.root())) all += m_tree.read(e.path().filename());
    return all;
  }

 private:
  using syslog = Kelo::syslog;

  // The program's log is one file (the start-up builds it so); init_path
  // adds flags and never takes one away, so a daily log could not be put back.
  void restore() {
    m_log.set_quiet_mode(m_flags & syslog::quiet);
    // A log that had no file keeps pointing into the removed scratch folder,
    // where its lines go nowhere, as before.
    if (!(m_flags & syslog::paths_set)) return;
    const Kelo::pathname file(m_pattern);
    const unsigned flags = (m_flags & (syslog::thread_id | syslog::quiet)) | syslog::keep_single_file;
    m_log.init_path(file.dirname(), flags, file.filename().c_str(), u"");
  }

  temp_tree m_tree;
  syslog& m_log;
  unsigned m_flags;
  CKeloString m_pattern;
};

}  // namespace kelo_test
