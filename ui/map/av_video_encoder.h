#pragma once
// Kelo::av::video_encoder: one video stream of an output_file. Pictures
// arrive as 32-bit bottom-up frames (blue, green, red, unused) or as
// decoded frames of any format and size; they are scaled and converted to
// 4:2:0, encoded, and the packets written as they come. Failures are logged
// and raised as movie_error.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/keloview_export.h"
#include "ui/map/av_output_file.h"

struct AVFrame;

namespace Kelo::av {

struct video_encoder_setup {
  const char* encoder = nullptr;  // the library's encoder name
  int width = 0, height = 0;
  unsigned fps = 0;
  // BT.709 coefficients, tagged; otherwise BT.601, which untagged streams
  // are taken to be.
  bool bt709 = false;
  // Parameters in the stream header (MP4), not in the stream.
  bool global_header = false;
  // The encoder's clock, num/den seconds a tick. Encoders whose rate
  // control counts frames by it (wmv2) need one tick a frame; times given
  // in milliseconds are rounded to it, and a picture that falls on the
  // tick of the one before is dropped.
  int tick_num = 1, tick_den = 1000;
  // The shape of a pixel, written to the stream so that players show the
  // picture at its aspect.
  int pixel_aspect_num = 1, pixel_aspect_den = 1;
  // Sets the rate control on the context before it opens.
  std::function<void(AVCodecContext*)> rate_control;
};

class KELOVIEW_API video_encoder {
 public:
  // Opens the encoder; times are given in milliseconds.
  explicit video_encoder(const video_encoder_setup& setup);
  video_encoder(const video_encoder&) = delete;
  video_encoder& operator=(const video_encoder&) = delete;
  ~video_encoder();

  // Adds the stream to the file (before its header is written).
  void attach(output_file& file);
  // A frame of width x height x 4 bytes, rows bottom-up.
  void write_bgra_bottom_up(const std::uint8_t* bits, std::int64_t time, std::int64_t duration);
  // A decoded picture of any size and format; scaled to the stream's size.
  void write_picture(const AVFrame* picture, std::int64_t time, std::int64_t duration);
  // Drains the encoder (before the file is finalised).
  void flush();
  int frames() const;
  AVCodecContext* context() const;

 private:
  struct state;
  std::unique_ptr<state> m;
};

// Whether the named encoder opens for a small frame here.
KELOVIEW_API bool video_encoder_opens(const char* name);

}  // namespace Kelo::av
