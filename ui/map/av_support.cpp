/*
 * Turns the media libraries' error codes into text, logs each failure before throwing it, and
 * lowers the libraries' own logging once per process.
 */
#include "ui/map/av_support.h"

#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "kernel/foundation/syslog.h"

namespace Kelo::av {

std::string error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

void raise(const char* what, int error) {
  // Zero is no library error, so the message then ends in "failed".
  const std::string text = error ? error_text(error) : std::string("failed");
  KeloSysLog(syslog_error, "%s: %s\n", what, text.c_str());
  throw movie_error(std::string(what) + ": " + text);
}

void quiet_library_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace Kelo::av
