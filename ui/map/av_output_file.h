#pragma once
// Kelo::av::output_file: a media file written through a muxer of the media
// libraries into a temporary file beside the target, renamed over it when
// it is finalised. A file that is not finalised is removed, so an existing
// file is never lost. Failures are logged and raised as movie_error.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"
#include "ui/map/av_support.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace Kelo::av {

class KELOVIEW_API output_file {
 public:
  // Creates the temporary file beside target and the muxer's context
  // ("mp4", "asf").
  output_file(const pathname& target, const char* muxer);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file();

  // A stream with the encoder's parameters (before write_header).
  AVStream* add_stream(const AVCodecContext* encoder);
  void write_header();
  bool header_written() const;
  // Rescales the packet from the encoder's time base and writes it.
  void write_packet(AVPacket* packet, AVStream* stream, const AVCodecContext* encoder);
  // Writes the trailer, syncs and renames the file into place.
  void finalize();

  // The file seam: every write of a movie file goes through it.
  using write_function = ssize_t (*)(int fd, const void* data, std::size_t size);
  static write_function SetWriteFunctionForTesting(write_function write);

 private:
  struct state;
  std::unique_ptr<state> m;
};

}  // namespace Kelo::av
