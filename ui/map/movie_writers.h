#pragma once
// The writers CreateMovie and CreateImage drive: H.264 in MP4, and series
// of still images.
#include <utility>

#include "ui/map/movie_thread_adapter.h"
#include "ui/map/movie_writer.h"

namespace Kelo {

// WMV ("wmv2" in ASF, video only) with an encoder thread that asks the UI
// thread for each frame through the thread adapter (every file type but
// MPEG-4). A cancel keeps the frames so far as a complete file; an encoder
// failure or a frame not served in time fails the output and leaves no file.
class KELOVIEW_API CDXShowMakeMovieImpl : public CMakeMovieImpl {
 public:
  using CMakeMovieImpl::CMakeMovieImpl;
  bool Output(const KeloMakeMovieSettings& settings, bool& cancelled) override;
  // Tests: the encoder thread's wait for each frame (null: the real one).
  static void SetWaitForTesting(CKeloMakeMovieThreadAdapter::wait_function wait) {
    s_waitForTesting = std::move(wait);
  }

 private:
  static CKeloMakeMovieThreadAdapter::wait_function s_waitForTesting;
};

// H.264 MP4 through the media libraries (file type MPEG-4).
class KELOVIEW_API CMFMakeMovieImpl : public CMakeMovieImpl {
 public:
  using CMakeMovieImpl::CMakeMovieImpl;
  // Frames at output times 0, interval, ... until the sampler stops; a
  // cancel keeps the frames so far as a complete file.
  bool Output(const KeloMakeMovieSettings& settings, bool& cancelled) override;
};

// One image file per frame, named by the sampler; JPEG (quality 80), PNG,
// or BMP for any other file type.
class KELOVIEW_API COutputImageImpl : public CMakeMovieImpl {
 public:
  using CMakeMovieImpl::CMakeMovieImpl;
  bool Output(const KeloMakeMovieSettings& settings, bool& cancelled) override;
};

}  // namespace Kelo
