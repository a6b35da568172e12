/*
 * Turns movie settings into a video encoder set-up in two steps: the settings become a plain
 * configuration, which then becomes the set-up with its rate control. A quantiser of 0 is the
 * switch between the two modes, so either the quantiser or the bit rate takes effect.
 */
#include "ui/map/wmv_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Kelo {

int WMVQuantiserOf(CKeloMakeMovie::BitRate rate) {
  switch (rate) {
    case 1: return 6;
    case 2: return 4;
    case 3: return 2;
    // Any other value is itself the bit rate, which ConfigureWMEncoder then copies.
    default: return 0;
  }
}

std::uint32_t BitmapImageSize(int width, int height, int bitCount) {
  // Bits round up to bytes, then to 4: 5 pixels of 24 bits take 15 bytes, padded to 16.
  const std::uint64_t row = ((std::uint64_t(width) * std::uint64_t(bitCount) + 7) / 8 + 3) & ~std::uint64_t(3);
  return static_cast<std::uint32_t>(row * std::uint64_t(height));
}

wmv_encoder_config ConfigureWMEncoder(const KeloMakeMovieSettings& settings) {
  wmv_encoder_config config;
  const kwin::SIZE size = CKeloMakeMovie::GetSize(settings.size);
  config.width = size.cx;
  config.height = size.cy;
  config.quantiser = WMVQuantiserOf(settings.bitRate);
  config.pixelAspect = CKeloMakeMovie::PixelAspect(settings.size);
  if (!config.quantiser) config.bitRate = settings.bitRate;
  return config;
}

av::video_encoder_setup WMVEncoderSetup(const wmv_encoder_config& config, unsigned fps) {
  av::video_encoder_setup setup;
  setup.encoder = "wmv2";
  setup.width = config.width;
  setup.height = config.height;
  setup.fps = fps;
  setup.tick_num = 1;
  setup.tick_den = int(fps);
  setup.pixel_aspect_num = config.pixelAspect.cx;
  setup.pixel_aspect_den = config.pixelAspect.cy;
  // Captures config by value, since the callback can run after this function has returned.
  setup.rate_control = [config](AVCodecContext* c) {
    if (config.quantiser) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      // libavcodec expects the quality in lambda units, hence the factor.
      c->global_quality = config.quantiser * FF_QP2LAMBDA;
    } else {
      c->bit_rate = config.bitRate;
    }
  };
  return setup;
}

}  // namespace Kelo
