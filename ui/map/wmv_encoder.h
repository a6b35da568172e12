#pragma once
// The WMV writer's encoder settings: Windows Media Video 8 ("wmv2") in an
// ASF file, video only. The three quality choices become fixed quantisers
// and a constant rate becomes the stream's bit rate; the frame takes the
// settings' size.
#include <cstdint>

#include "ui/keloview_export.h"
#include "ui/map/av_video_encoder.h"
#include "ui/map/make_movie.h"

namespace Kelo {

struct KELOVIEW_API wmv_encoder_config {
  int width = 0, height = 0;
  int quantiser = 0;          // 6, 4 or 2 for the quality choices; 0 with a constant rate
  std::uint32_t bitRate = 0;  // bits per second with a constant rate; 0 otherwise
  kwin::SIZE pixelAspect{1, 1};
};

// The fixed quantiser of a quality choice (1, 2, 3); 0 for a constant rate.
KELOVIEW_API int WMVQuantiserOf(CKeloMakeMovie::BitRate rate);
// The bytes of a bottom-up bitmap whose rows are padded to 4 bytes.
KELOVIEW_API std::uint32_t BitmapImageSize(int width, int height, int bitCount);
KELOVIEW_API wmv_encoder_config ConfigureWMEncoder(const KeloMakeMovieSettings& settings);
// The encoder set-up of a configuration at a frame rate. Its rate control
// counts one tick a frame, 1 / fps.
KELOVIEW_API av::video_encoder_setup WMVEncoderSetup(const wmv_encoder_config& config, unsigned fps);

}  // namespace Kelo
