#pragma once
// Shared pieces of the movie, capture and playback code on the media
// libraries: error texts, failures logged and raised as movie_error, and
// the libraries' own log kept to errors.
#include <cstddef>
#include <stdexcept>
#include <string>

#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API movie_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace av {

// The library's text for an error code.
KELOVIEW_API std::string error_text(int error);
// Logs "<what>: <text>" at the error priority and throws movie_error.
[[noreturn]] KELOVIEW_API void raise(const char* what, int error);
inline void check(int result, const char* what) {
  if (result < 0) raise(what, result);
}
// Bytes a picture buffer needs past its end for the scaler, whose vector
// code writes whole blocks at the end of the last row.
inline constexpr std::size_t scaler_slack = 64;

// The libraries report progress and statistics on stderr; only their errors
// matter here (failures are logged by the calls that see them). Once.
KELOVIEW_API void quiet_library_log();

}  // namespace av
}  // namespace Kelo
