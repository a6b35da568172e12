/*
 * Converts decoded sound to planar floats, collects it per channel and encodes it in frames of one
 * fixed size. Samples wait in pending until a whole frame is there; encode_front sends it and
 * drain passes the finished packets to the output file. The calls go in order: construct, attach,
 * let the file write its header, write_samples as often as needed, then flush once at the end.
 */
#include "ui/map/av_audio_encoder.h"

#include <cerrno>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace Kelo::av {

struct audio_encoder::state {
  AVCodecContext* encoder = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  output_file* file = nullptr;
  AVStream* stream = nullptr;
  int channels = 0;
  // Converted samples waiting for a whole encoder frame, per channel.
  std::vector<std::vector<float>> pending;
  std::int64_t next = 0;  // the time stamp of the next frame, in samples

  // The free functions accept null, so this also cleans up after a constructor that raised
  // halfway. The file and stream are borrowed and stay.
  ~state() {
    avcodec_free_context(&encoder);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  void drain(const char* what) {
    for (;;) {
      const int r = avcodec_receive_packet(encoder, packet);
      // Both codes are normal ends: the encoder wants more input, or it has been flushed and is
      // empty.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      check(r, what);
      file->write_packet(packet, stream, encoder);
    }
  }

  // Encodes one frame of n samples from the front of pending (silence after them).
  void encode_front(int n) {
    // The encoder may still hold a reference to the buffers of the last frame sent; this gives the
    // frame its own copy before it is overwritten.
    check(av_frame_make_writable(frame), "av_frame_make_writable");
    const int size = frame->nb_samples;
    for (int c = 0; c < channels; ++c) {
      auto* out = reinterpret_cast<float*>(frame->data[c]);
      // With a frame size of 1024 and n = 300, samples 300 to 1023 become silence. n must not
      // exceed the frame size or what is pending.
      for (int i = 0; i < size; ++i) out[i] = i < n ? pending[c][std::size_t(i)] : 0.0f;
      pending[c].erase(pending[c].begin(), pending[c].begin() + n);
    }
    frame->pts = next;
    // Advances by the whole frame, padding included, so samples_written() counts the closing
    // silence too.
    next += size;
    check(avcodec_send_frame(encoder, frame), "avcodec_send_frame (audio)");
    drain("avcodec_receive_packet (audio)");
  }
};

audio_encoder::audio_encoder(const char* name, int sampleRate, int channels, std::int64_t bitRate)
    : m(std::make_unique<state>()) {
  quiet_library_log();
  if (sampleRate <= 0 || channels < 1 || channels > 2) raise("audio format", AVERROR(EINVAL));
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) raise((std::string("avcodec_find_encoder_by_name (") + name + ")").c_str(), AVERROR_ENCODER_NOT_FOUND);
  m->encoder = avcodec_alloc_context3(codec);
  if (!m->encoder) raise("avcodec_alloc_context3", AVERROR(ENOMEM));
  AVCodecContext* c = m->encoder;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = sampleRate;
  av_channel_layout_default(&c->ch_layout, channels);
  c->bit_rate = bitRate;
  c->time_base = AVRational{1, sampleRate};
  check(avcodec_open2(c, codec, nullptr), "avcodec_open2 (audio)");
  m->channels = channels;
  m->pending.resize(std::size_t(channels));
  m->frame = av_frame_alloc();
  m->packet = av_packet_alloc();
  if (!m->frame || !m->packet) raise("av_frame_alloc", AVERROR(ENOMEM));
  m->frame->format = AV_SAMPLE_FMT_FLTP;
  // The encoder sets frame_size when it is opened, so this must follow avcodec_open2. Zero means
  // it takes frames of any length, and 1024 is used.
  m->frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
  m->frame->sample_rate = sampleRate;
  check(av_channel_layout_copy(&m->frame->ch_layout, &c->ch_layout), "av_channel_layout_copy");
  check(av_frame_get_buffer(m->frame, 0), "av_frame_get_buffer (audio)");
}

audio_encoder::~audio_encoder() = default;

void audio_encoder::attach(output_file& file) {
  m->file = &file;
  m->stream = file.add_stream(m->encoder);
}

void audio_encoder::write_samples(const AVFrame* samples) {
  // The header has to come first because the muxer may change the stream's time base while writing
  // it, and packets are rescaled to that base.
  if (!m->file || !m->file->header_written()) raise("write samples", AVERROR(EINVAL));
  const auto format = static_cast<AVSampleFormat>(samples->format);
  const int inChannels = samples->ch_layout.nb_channels;
  if (inChannels < 1) raise("audio channels", AVERROR(EINVAL));
  const bool planar = av_sample_fmt_is_planar(format);
  const int n = samples->nb_samples;
  for (int c = 0; c < m->channels; ++c) {
    // A mono source feeds both channels of a stereo stream.
    const int from = c < inChannels ? c : inChannels - 1;
    std::vector<float>& out = m->pending[std::size_t(c)];
    for (int i = 0; i < n; ++i) {
      const int plane = planar ? from : 0;
      // Interleaved stereo, i = 3, right channel: 3 * 2 + 1 = 7. Planar data has a plane per
      // channel, so i is enough.
      const int index = planar ? i : i * inChannels + from;
      const std::uint8_t* data = samples->extended_data[plane];
      float v = 0;
      // Mapping to the packed format lets planar and interleaved input share the cases. Integers
      // are scaled to -1 up to 1: 16-bit -32768 becomes -1, 8-bit 128 becomes 0.
      switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_S16: v = float(reinterpret_cast<const std::int16_t*>(data)[index]) / 32768.0f; break;
        case AV_SAMPLE_FMT_S32: v = float(reinterpret_cast<const std::int32_t*>(data)[index]) / 2147483648.0f; break;
        case AV_SAMPLE_FMT_FLT: v = reinterpret_cast<const float*>(data)[index]; break;
        case AV_SAMPLE_FMT_U8: v = (float(data[index]) - 128.0f) / 128.0f; break;
        default: raise("audio sample format", AVERROR(EINVAL));
      }
      out.push_back(v);
    }
  }
  const int size = m->frame->nb_samples;
  while (int(m->pending[0].size()) >= size) m->encode_front(size);
}

void audio_encoder::flush() {
  // write_samples leaves less than a whole frame, so a single padded one takes the rest.
  if (!m->pending.empty() && !m->pending[0].empty()) m->encode_front(int(m->pending[0].size()));
  // A null frame starts the flush; after it the encoder accepts no more frames.
  check(avcodec_send_frame(m->encoder, nullptr), "avcodec_send_frame (audio flush)");
  m->drain("avcodec_receive_packet (audio flush)");
}

std::int64_t audio_encoder::samples_written() const { return m->next; }

}  // namespace Kelo::av
