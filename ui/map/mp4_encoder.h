#pragma once
// Kelo::CKeloMFEncodeSession: writes an H.264 stream into an MP4 file with
// the media libraries. Frames arrive as bottom-up 32-bit pixels (blue,
// green, red, unused) and are converted to 4:2:0 with BT.709 coefficients in
// limited range; the stream is tagged BT.709. The file is written beside
// the target under a temporary name and renamed over it when it is
// finalised; a session that ends otherwise removes it, so an existing file
// is never lost. Every failure is logged and raised as movie_error.
#include <cstdint>
#include <memory>

#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"
#include "ui/map/av_output_file.h"
#include "ui/map/make_movie.h"

namespace Kelo {

class KELOVIEW_API CKeloMFEncodeSession {
 public:
  // The constant rate factor of the three quality choices.
  static int CRFOf(CKeloMakeMovie::BitRate rate);

  // Opens the encoder for the frame size and rate choice.
  CKeloMFEncodeSession(CKeloMakeMovie::BitRate bitRate, CKeloMakeMovie::MovieSize size, unsigned fps);
  CKeloMFEncodeSession(const CKeloMFEncodeSession&) = delete;
  CKeloMFEncodeSession& operator=(const CKeloMFEncodeSession&) = delete;
  ~CKeloMFEncodeSession();

  // Creates the temporary file beside fileName and writes the header.
  void InitializeSinkWriter(const pathname& fileName);
  // One frame of width x height x 4 bytes, rows bottom-up; times in ms.
  void WriteFrame(const std::uint8_t* bits, std::int64_t sampleTime, std::int64_t sampleDuration);
  // Drains the encoder, writes the trailer and renames the file into place.
  void Finalize();

  int frames_written() const;
  // Whether an H.264 encoder opens here.
  static bool H264EncoderOpens();

  // The file seam of every movie file (av::output_file's).
  using write_function = av::output_file::write_function;
  static write_function SetWriteFunctionForTesting(write_function write) {
    return av::output_file::SetWriteFunctionForTesting(write);
  }

 private:
  struct state;
  std::unique_ptr<state> m;
};

}  // namespace Kelo
