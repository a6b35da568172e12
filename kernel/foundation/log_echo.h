#pragma once
// While an object of this class lives, the lines its thread writes to a log
// go to the log file only and are not echoed to standard output: what work in
// the background reports (downloads) is no concern of a terminal.
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API log_echo_off {
 public:
  log_echo_off() noexcept;
  ~log_echo_off();
  log_echo_off(const log_echo_off&) = delete;
  log_echo_off& operator=(const log_echo_off&) = delete;

 private:
  bool m_previous;
};

}  // namespace Kelo
