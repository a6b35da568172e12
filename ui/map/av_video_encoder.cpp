/*
 * Turns pictures into the encoded packets of one stream in an output_file. The constructor opens
 * the encoder and allocates one 4:2:0 frame and one packet, which are reused from picture to
 * picture. Both write calls take the same path: stamp the time, scale into the frame, send it, and
 * pass the packets that are ready to the file. The order is attach, the file's write_header,
 * pictures, flush, then the file's finalize.
 */
#include "ui/map/av_video_encoder.h"

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Kelo::av {

struct video_encoder::state {
  video_encoder_setup setup;
  AVCodecContext* encoder = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // Not owned: the file must outlive the writes and the flush.
  output_file* file = nullptr;
  AVStream* stream = nullptr;
  int frames = 0;
  std::int64_t duration = 0;

  ~state() {
    avcodec_free_context(&encoder);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  int sourceWidth = 0, sourceHeight = 0;
  AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;

  // The scaler for a source picture; kept while the source stays the same.
  void prepare_scaler(int width, int height, AVPixelFormat format) {
    if (scaler && width == sourceWidth && height == sourceHeight && format == sourceFormat) return;
    sourceWidth = width;
    sourceHeight = height;
    sourceFormat = format;
    // sws_getCachedContext frees the old scaler when it can't reuse it, so the result must replace
    // the pointer even when it is null.
    scaler = sws_getCachedContext(scaler, width, height, format, setup.width, setup.height, AV_PIX_FMT_YUV420P,
                                  SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scaler) raise("sws_getCachedContext", AVERROR(EINVAL));
    const int* coefficients = sws_getCoefficients(setup.bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // Full-range RGB in, limited-range YUV out.
    check(sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16),
          "sws_setColorspaceDetails");
  }

  std::int64_t lastPts = AV_NOPTS_VALUE;

  // False when the picture falls on the tick of the one before.
  bool stamp(std::int64_t time, std::int64_t frameDuration) {
    // On a 1/30 clock, 33 ms is 0.99 ticks and 40 ms is 1.2; both round to tick 1, so the second
    // picture is dropped and pts keeps rising.
    const std::int64_t pts = av_rescale_q(time, AVRational{1, 1000}, encoder->time_base);
    if (lastPts != AV_NOPTS_VALUE && pts <= lastPts) return false;
    frame->pts = pts;
    lastPts = pts;
    // At least one tick: 10 ms on a 1/30 clock would round to 0.
    duration = std::max<std::int64_t>(av_rescale_q(frameDuration, AVRational{1, 1000}, encoder->time_base), 1);
    return true;
  }

  void send() {
    // A fixed quantiser is read from each picture.
    frame->quality = (encoder->flags & AV_CODEC_FLAG_QSCALE) ? encoder->global_quality : 0;
    check(avcodec_send_frame(encoder, frame), "avcodec_send_frame");
    ++frames;
    drain("avcodec_receive_packet");
  }

  // Writes every packet the encoder has ready (all of them when draining).
  void drain(const char* what) {
    for (;;) {
      const int r = avcodec_receive_packet(encoder, packet);
      // EAGAIN means the encoder wants another picture first; EOF comes once a flush has emptied
      // it. Neither is a failure.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      check(r, what);
      // When the encoder leaves the duration unset, that of the latest stamped picture stands in.
      if (packet->duration <= 0) packet->duration = duration;
      file->write_packet(packet, stream, encoder);
    }
  }
};

// A throw from a check below still frees what was allocated, since m is already built and gets
// destroyed.
video_encoder::video_encoder(const video_encoder_setup& setup) : m(std::make_unique<state>()) {
  quiet_library_log();
  m->setup = setup;
  // 4:2:0 needs even sides.
  if (setup.width <= 0 || setup.height <= 0 || (setup.width & 1) || (setup.height & 1))
    raise("frame size", AVERROR(EINVAL));
  if (setup.fps < 1 || setup.fps > 240) raise("frame rate", AVERROR(EINVAL));
  const AVCodec* codec = avcodec_find_encoder_by_name(setup.encoder);
  if (!codec) raise((std::string("avcodec_find_encoder_by_name (") + setup.encoder + ")").c_str(),
                    AVERROR_ENCODER_NOT_FOUND);
  m->encoder = avcodec_alloc_context3(codec);
  if (!m->encoder) raise("avcodec_alloc_context3", AVERROR(ENOMEM));
  AVCodecContext* c = m->encoder;
  c->width = setup.width;
  c->height = setup.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{setup.tick_num, setup.tick_den};
  c->framerate = AVRational{static_cast<int>(setup.fps), 1};
  c->sample_aspect_ratio = AVRational{setup.pixel_aspect_num, setup.pixel_aspect_den};
  c->color_range = AVCOL_RANGE_MPEG;
  if (setup.bt709) {
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
  }
  // The callback and the header flag must come before avcodec_open2, which reads these settings.
  if (setup.rate_control) setup.rate_control(c);
  if (setup.global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(c, codec, nullptr), "avcodec_open2");

  m->frame = av_frame_alloc();
  m->packet = av_packet_alloc();
  if (!m->frame || !m->packet) raise("av_frame_alloc", AVERROR(ENOMEM));
  m->frame->format = AV_PIX_FMT_YUV420P;
  m->frame->width = setup.width;
  m->frame->height = setup.height;
  m->frame->colorspace = c->colorspace;
  m->frame->color_range = AVCOL_RANGE_MPEG;
  check(av_frame_get_buffer(m->frame, 0), "av_frame_get_buffer");
}

video_encoder::~video_encoder() = default;

void video_encoder::attach(output_file& file) {
  m->file = &file;
  m->stream = file.add_stream(m->encoder);
}

void video_encoder::write_bgra_bottom_up(const std::uint8_t* bits, std::int64_t time, std::int64_t duration) {
  if (!m->file || !m->file->header_written()) raise("write frame", AVERROR(EINVAL));
  // The encoder may still hold the last picture's buffer; this gives the frame one of its own, so
  // scaling can't overwrite a picture being encoded.
  check(av_frame_make_writable(m->frame), "av_frame_make_writable");
  // Stamping comes before scaling, so a dropped picture costs no conversion.
  if (!m->stamp(time, duration)) return;
  m->prepare_scaler(m->setup.width, m->setup.height, AV_PIX_FMT_BGRA);
  // At 640x480 the stride is 2560, so reading starts at byte 479 * 2560 = 1226240 and moves back
  // 2560 a row.
  const int stride = m->setup.width * 4;
  // Bottom-up rows: start at the last row and walk back.
  const std::uint8_t* source[4] = {bits + std::ptrdiff_t(m->setup.height - 1) * stride, nullptr, nullptr, nullptr};
  const int sourceStride[4] = {-stride, 0, 0, 0};
  sws_scale(m->scaler, source, sourceStride, 0, m->setup.height, m->frame->data, m->frame->linesize);
  m->send();
}

// The scaler follows the picture's own size and format, so a source that changes midway gets a new
// one.
void video_encoder::write_picture(const AVFrame* picture, std::int64_t time, std::int64_t duration) {
  if (!m->file || !m->file->header_written()) raise("write frame", AVERROR(EINVAL));
  check(av_frame_make_writable(m->frame), "av_frame_make_writable");
  if (!m->stamp(time, duration)) return;
  m->prepare_scaler(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format));
  sws_scale(m->scaler, picture->data, picture->linesize, 0, picture->height, m->frame->data, m->frame->linesize);
  m->send();
}

// The null frame puts the encoder into draining, after which it takes no more pictures. Call this
// once: a second null frame returns AVERROR_EOF, which raises.
void video_encoder::flush() {
  check(avcodec_send_frame(m->encoder, nullptr), "avcodec_send_frame (flush)");
  m->drain("avcodec_receive_packet (flush)");
}

int video_encoder::frames() const { return m->frames; }

AVCodecContext* video_encoder::context() const { return m->encoder; }

// Tries a real open, because an encoder can be present in the library and still fail to open, for
// instance when its hardware is absent.
bool video_encoder_opens(const char* name) {
  quiet_library_log();
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) return false;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return false;
  c->width = 64;
  c->height = 64;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 1000};
  c->framerate = AVRational{30, 1};
  const bool opens = avcodec_open2(c, codec, nullptr) >= 0;
  avcodec_free_context(&c);
  return opens;
}

}  // namespace Kelo::av
