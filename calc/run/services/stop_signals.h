#pragma once
// SIGINT, SIGTERM and SIGHUP stop a run the way the launcher's abort event
// does: while the handlers are in place, each of these signals writes its
// number into a pipe that the main thread's wait watches, and the loop stops
// at the end of its step with the result set closed. A second signal of the
// same kind takes the default action, so a stuck run can still be ended.
#include <csignal>

class CVelStopSignals {
 public:
  // Puts the handlers in place; false (and none in place) when the pipe
  // cannot be made.
  bool Install();
  // The previous dispositions back; the pipe is closed.
  void Remove();
  ~CVelStopSignals() { Remove(); }

  // The descriptor that becomes readable once a signal arrived, one byte
  // (the signal's number) per signal; -1 when the handlers are not in place.
  int Descriptor() const;

 private:
  bool m_installed = false;
  struct sigaction m_previous[3] = {};
};

// The name of a stop signal ("SIGINT"), for the log.
const char16_t* VelSignalName(int signal);
