#pragma once
// Kelo::av::audio_encoder: one audio stream of an output_file. Decoded
// sound of any common sample format arrives in frames of any length; it is
// converted to the encoder's planar floats, cut into the encoder's frame
// size, encoded, and the packets written as they come. Failures are logged
// and raised as movie_error.
#include <cstdint>
#include <memory>

#include "ui/keloview_export.h"
#include "ui/map/av_output_file.h"

struct AVFrame;

namespace Kelo::av {

class KELOVIEW_API audio_encoder {
 public:
  // encoder: the library's name ("wmav2"); bitRate in bits per second.
  audio_encoder(const char* encoder, int sampleRate, int channels, std::int64_t bitRate);
  audio_encoder(const audio_encoder&) = delete;
  audio_encoder& operator=(const audio_encoder&) = delete;
  ~audio_encoder();

  void attach(output_file& file);
  // Decoded samples at the stream's rate and channel count; interleaved or
  // planar 16-bit, 32-bit or float.
  void write_samples(const AVFrame* samples);
  // Encodes what is left (padded with silence) and drains the encoder.
  void flush();
  std::int64_t samples_written() const;

 private:
  struct state;
  std::unique_ptr<state> m;
};

}  // namespace Kelo::av
