#pragma once
// The writers CreateMovie and CreateImage drive: H.264 in MP4, and series
// of still images.
#include "ui/map/movie_writer.h"

namespace Kelo {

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
