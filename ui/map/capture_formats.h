#pragma once
// The names and keys of capture formats, and the recording table of 90
// frame-size and rate rows the video capture encodes by.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo {

// A video format as a device offers it: frame time in 100-ns units.
struct capture_video_format {
  int bitCount = 0;
  int width = 0, height = 0;
  std::int64_t frameTime = 0;
  friend bool operator==(const capture_video_format&, const capture_video_format&) = default;
};

// A sound format: the wave format tag (1 PCM), channels, samples and
// average bytes per second, bits per sample.
struct capture_audio_format {
  int formatTag = 1;
  int channels = 0;
  int samplesPerSec = 0;
  int avgBytesPerSec = 0;
  int bitsPerSample = 0;
};

// "NTSC - 8 bit 4:2:2 YUV", "HD 1080i 59.94 - ...", "W:1280p x H:1024p 24bit", ...
KELOVIEW_API CKeloString CaptureVideoFormatName(const capture_video_format& format);
// "bit count:width:height:frame time".
KELOVIEW_API CKeloString CaptureVideoFormatKey(const capture_video_format& format);
// "2 channels, 44.1kHz, 16-bit".
KELOVIEW_API CKeloString CaptureAudioFormatName(const capture_audio_format& format);
// "tag:channels:rate:bytes per second".
KELOVIEW_API CKeloString CaptureAudioFormatKey(const capture_audio_format& format);

// One row of the recording table.
struct capture_size_scale {
  const char16_t* name;
  int width, height;
  // 0: variable rate (the coarsest fixed quantiser); else bits per second.
  std::uint32_t bitRate;
};
inline constexpr int capture_size_scale_count = 90;
// Row index (0 to 89); null outside.
KELOVIEW_API const capture_size_scale* CaptureSizeScale(int index);

}  // namespace Kelo
