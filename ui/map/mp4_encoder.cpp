/*
 * Encodes bottom-up BGRA frames as H.264 and stores them in an MP4 file. The constructor turns the
 * rate, size and frame rate choices into an encoder setup and opens the encoder with it.
 * InitializeSinkWriter must come next, since it creates the file and joins the encoder to it; the
 * frames follow, and Finalize ends the sequence.
 */
#include "ui/map/mp4_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "ui/map/av_video_encoder.h"

namespace Kelo {

namespace {

constexpr const char* encoder_name = "libx264";

av::video_encoder_setup h264_setup(CKeloMakeMovie::BitRate bitRate, CKeloMakeMovie::MovieSize size, unsigned fps) {
  const kwin::SIZE frameSize = CKeloMakeMovie::GetSize(size);
  av::video_encoder_setup setup;
  setup.encoder = encoder_name;
  setup.width = frameSize.cx;
  setup.height = frameSize.cy;
  setup.fps = fps;
  // One tick a frame: the rate set, exactly.
  setup.tick_num = 1;
  setup.tick_den = int(fps);
  const kwin::SIZE aspect = CKeloMakeMovie::PixelAspect(size);
  setup.pixel_aspect_num = aspect.cx;
  setup.pixel_aspect_den = aspect.cy;
  setup.bt709 = true;
  // MP4 keeps the parameter sets in the stream header.
  setup.global_header = true;
  // The lambda leaves this function inside the setup, so it holds its own copy of bitRate.
  setup.rate_control = [bitRate](AVCodecContext* c) {
    if (CKeloMakeMovie::IsVBR(bitRate))
      av::check(av_opt_set_int(c->priv_data, "crf", CKeloMFEncodeSession::CRFOf(bitRate), 0), "av_opt_set (crf)");
    else
      c->bit_rate = bitRate;  // an average rate with no maximum
  };
  return setup;
}

}  // namespace

struct CKeloMFEncodeSession::state {
  explicit state(const av::video_encoder_setup& setup) : encoder(setup) {}
  av::video_encoder encoder;
  std::unique_ptr<av::output_file> file;
};

// A lower factor means finer quality and a larger file. Choice 1 gives 26, choice 2 gives 22, and
// other values fall to 18.
int CKeloMFEncodeSession::CRFOf(CKeloMakeMovie::BitRate rate) {
  switch (rate) {
    case 1: return 26;
    case 2: return 22;
    default: return 18;
  }
}

CKeloMFEncodeSession::CKeloMFEncodeSession(CKeloMakeMovie::BitRate bitRate, CKeloMakeMovie::MovieSize size,
                                           unsigned fps)
    : m(std::make_unique<state>(h264_setup(bitRate, size, fps))) {}

CKeloMFEncodeSession::~CKeloMFEncodeSession() = default;

void CKeloMFEncodeSession::InitializeSinkWriter(const pathname& fileName) {
  m->file = std::make_unique<av::output_file>(fileName, "mp4");
  // The muxer must know its streams when the header is written, so the encoder is attached first.
  m->encoder.attach(*m->file);
  m->file->write_header();
}

void CKeloMFEncodeSession::WriteFrame(const std::uint8_t* bits, std::int64_t sampleTime, std::int64_t sampleDuration) {
  m->encoder.write_bgra_bottom_up(bits, sampleTime, sampleDuration);
}

void CKeloMFEncodeSession::Finalize() {
  // Without InitializeSinkWriter there is no file to end, so this raises instead of using a null
  // pointer.
  if (!m->file) av::raise("Finalize", AVERROR(EINVAL));
  // Frames the encoder still holds back must reach the file before its trailer.
  m->encoder.flush();
  m->file->finalize();
}

int CKeloMFEncodeSession::frames_written() const { return m->encoder.frames(); }

bool CKeloMFEncodeSession::H264EncoderOpens() { return av::video_encoder_opens(encoder_name); }

}  // namespace Kelo
