#pragma once
// libjpeg's standard error manager with a fatal-error handler that throws a
// copy of the error record, so that every library error unwinds to the
// caller (inside the kernel only).
#include <cstdio>

#include <jpeglib.h>

namespace Kelo {

inline jpeg_error_mgr* throwing_jpeg_errors(jpeg_error_mgr* err) {
  jpeg_std_error(err);
  err->error_exit = [](j_common_ptr c) { throw *c->err; };
  return err;
}

}  // namespace Kelo
