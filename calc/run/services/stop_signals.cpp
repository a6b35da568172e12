#include "calc/run/services/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// One set of handlers per process: the handler reaches the pipe through
// these, written before the handlers are put in place.
volatile sig_atomic_t g_stopSignalsWrite = -1;
int g_stopSignalsRead = -1;

extern "C" void VelStopSignalHandler(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // Non-blocking: a full pipe already holds a signal.
  if (g_stopSignalsWrite >= 0) (void)!::write(g_stopSignalsWrite, &byte, 1);
  errno = saved;
}

}  // namespace

bool CVelStopSignals::Install() {
  if (m_installed) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_stopSignalsRead = fds[0];
  g_stopSignalsWrite = fds[1];
  struct sigaction action = {};
  action.sa_handler = &VelStopSignalHandler;
  sigemptyset(&action.sa_mask);
  // Calls that the signal interrupts elsewhere go on; a second signal of the
  // kind finds the default action again.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int k = 0; k < 3; ++k) ::sigaction(kStopSignals[k], &action, &m_previous[k]);
  m_installed = true;
  return true;
}

void CVelStopSignals::Remove() {
  if (!m_installed) return;
  for (int k = 0; k < 3; ++k) ::sigaction(kStopSignals[k], &m_previous[k], nullptr);
  const int writeEnd = g_stopSignalsWrite;
  g_stopSignalsWrite = -1;
  ::close(writeEnd);
  ::close(g_stopSignalsRead);
  g_stopSignalsRead = -1;
  m_installed = false;
}

int CVelStopSignals::Descriptor() const { return m_installed ? g_stopSignalsRead : -1; }

const char16_t* VelSignalName(int signal) {
  switch (signal) {
    case SIGINT: return u"SIGINT";
    case SIGTERM: return u"SIGTERM";
    case SIGHUP: return u"SIGHUP";
    default: return u"a signal";
  }
}
