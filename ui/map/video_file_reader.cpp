/*
 * Opens a video from a path or from bytes in memory with FFmpeg, steps to the frame shown at a
 * given time, and hands it out as 32-bit pixels. Both ways of opening end in open_stream, which
 * picks the stream, starts the decoder and decodes the first frame, so a picture is ready at once.
 * Positions are milliseconds from the stream's start. seek and advance_to move a pair of decoded
 * frames, the current one and one read ahead, and picture converts the current one only when
 * asked, keeping the result until the frame changes. A failure while opening closes everything but
 * keeps the error text.
 */
#include "ui/map/video_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "ui/map/av_support.h"

namespace Kelo {

namespace {

constexpr int io_buffer_size = 32 * 1024;
// Frames decoded at most to reach one position (a broken index must not
// make a seek decode the whole file).
constexpr int max_frames_per_seek = 100000;

}  // namespace

// Lives on the heap behind the reader, so the address of its memory member, which the I/O context
// holds while open_bytes data is in use, does not change.
struct video_file_reader::state {
  // The bytes of open_bytes, read through the I/O callbacks.
  struct memory_source {
    // Borrowed, not copied: the caller's bytes must stay alive and unchanged until the reader is
    // closed, reopened or destroyed.
    const std::uint8_t* data = nullptr;
    std::int64_t size = 0;
    // Stays between 0 and size: read clamps to what is left and seek rejects targets outside.
    std::int64_t at = 0;

    // With 100 bytes and at = 90, a request for 32768 copies 10 and returns 10; the next call
    // returns AVERROR_EOF, because the end must be reported as that code and not as a count of 0.
    static int read(void* opaque, std::uint8_t* buffer, int size) {
      auto* s = static_cast<memory_source*>(opaque);
      const std::int64_t n = std::min<std::int64_t>(size, s->size - s->at);
      if (n <= 0) return AVERROR_EOF;
      std::memcpy(buffer, s->data + s->at, std::size_t(n));
      s->at += n;
      return int(n);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
      auto* s = static_cast<memory_source*>(opaque);
      // The force flag may be or-ed into whence; it has to be removed before the comparisons below
      // can match.
      whence &= ~AVSEEK_FORCE;
      // A query for the length, not a move: the position stays as it is.
      if (whence == AVSEEK_SIZE) return s->size;
      std::int64_t to = offset;
      if (whence == SEEK_CUR) to += s->at;
      else if (whence == SEEK_END) to += s->size;
      // A target equal to size is allowed and makes the next read report the end.
      if (to < 0 || to > s->size) return AVERROR(EINVAL);
      s->at = to;
      return to;
    }
  };

  std::string name;
  std::string error;
  memory_source memory;
  // Set only by open_bytes; for a file path the format context owns its own I/O.
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* current = nullptr;    // the frame shown
  AVFrame* ahead = nullptr;      // decoded past the last position asked
  // eof means the packets have run out and the decoder was told to drain; it may still hold frames
  // to give out.
  bool hasCurrent = false, hasAhead = false, eof = false;
  std::int64_t currentTime = -1, aheadTime = -1;
  std::int64_t start = 0;        // stream time of position 0
  std::int64_t durationMs = 0, frames = 0;
  double fps = 0;
  SwsContext* scaler = nullptr;
  std::vector<std::uint8_t> pixels;
  // True while pixels holds the converted current frame; whatever changes current has to clear it.
  bool pixelsValid = false;

  ~state() { close(); }

  void close() {
    sws_freeContext(scaler);
    scaler = nullptr;
    av_frame_free(&current);
    av_frame_free(&ahead);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    // The format goes before the I/O context, since it still points to that context while it is
    // being closed.
    if (format) avformat_close_input(&format);
    if (io) {
      // The buffer is freed through the context because the library may have replaced the one that
      // open_bytes allocated.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    stream = nullptr;
    hasCurrent = hasAhead = eof = false;
    pixelsValid = false;
  }

  // Builds the text before closing, and close leaves error alone, so the reason outlives the
  // released stream. A code of 0 adds no library text. Returning false lets callers write "return
  // fail(...)".
  bool fail(const std::string& what, int code = 0) {
    error = name + ": " + what;
    if (code) error += " (" + av::error_text(code) + ")";
    close();
    return false;
  }

  // Takes the stream's start off, so position 0 is its first instant even when timestamps begin
  // later. With a time base of 1/90000 and start = 9000, ts 99000 gives 90000 ticks, or 1000 ms;
  // ts_of(1000) leads back to 99000.
  std::int64_t ms_of(std::int64_t ts) const {
    return av_rescale_q(ts - start, stream->time_base, AVRational{1, 1000});
  }
  std::int64_t ts_of(std::int64_t ms) const {
    return av_rescale_q(ms, AVRational{1, 1000}, stream->time_base) + start;
  }

  // The next decoded frame of the stream into f; false at the end or on a
  // read error.
  bool decode_next(AVFrame* f) {
    for (;;) {
      // Frames already in the decoder are taken first. Only EAGAIN, meaning it needs more input,
      // leads to reading another packet; any other error, the end included, stops here.
      const int r = avcodec_receive_frame(decoder, f);
      if (r >= 0) return true;
      if (r != AVERROR(EAGAIN)) return false;
      if (eof) return false;
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        eof = true;
        // A null packet starts draining, so frames the decoder held back for reordering still come
        // out on the next turns. After this it takes no more input until seek_to flushes it.
        avcodec_send_packet(decoder, nullptr);
        continue;
      }
      if (packet->stream_index == stream->index) {
        // A packet the decoder refuses is skipped; the stream goes on.
        avcodec_send_packet(decoder, packet);
      }
      // Needed for packets of other streams too, as av_read_frame hands over a new reference each
      // time.
      av_packet_unref(packet);
    }
  }

  std::int64_t frame_time(const AVFrame* f) const {
    std::int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f->pts;
    // Without any timestamp a frame is placed 1 ms after the current one, which keeps times rising
    // so that decode_until can move on.
    if (ts == AV_NOPTS_VALUE) return currentTime < 0 ? 0 : currentTime + 1;
    return ms_of(ts);
  }

  // Decodes on from here until the frame after ms; the last one that starts
  // at or before ms (or the first one, when all start later) is current.
  bool decode_until(std::int64_t ms) {
    for (int n = 0; n < max_frames_per_seek; ++n) {
      if (!hasAhead) {
        if (!decode_next(ahead)) break;
        hasAhead = true;
        aheadTime = frame_time(ahead);
      }
      if (hasCurrent && aheadTime > ms) break;
      std::swap(current, ahead);
      currentTime = aheadTime;
      hasCurrent = true;
      hasAhead = false;
      pixelsValid = false;
      // After the swap, ahead holds the former current frame; its buffers are released before the
      // next decode.
      av_frame_unref(ahead);
    }
    return hasCurrent;
  }

  bool seek_to(std::int64_t ms) {
    // Lands on a key frame at or before ms, from which decode_until decodes forward. If that
    // fails, the second try goes to the stream's start and accepts any frame there; if both fail,
    // the current frame is left as it was.
    if (av_seek_frame(format, stream->index, ts_of(ms), AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format, stream->index, ts_of(0), AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
      return false;
    // Drops frames and references from the old position and ends a drain, so the decoder accepts
    // packets again. Both held frames are discarded below for the same reason.
    avcodec_flush_buffers(decoder);
    eof = false;
    hasCurrent = hasAhead = false;
    currentTime = aheadTime = -1;
    av_frame_unref(current);
    av_frame_unref(ahead);
    pixelsValid = false;
    return decode_until(ms);
  }

  bool open_stream() {
    // Dimensions the header gives are checked before anything is decoded.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVCodecParameters* p = format->streams[i]->codecpar;
      if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->width > max_side || p->height > max_side))
        return fail("the picture is larger than " + std::to_string(max_side) + " pixels on a side");
    }
    format->probesize = 5 * 1024 * 1024;
    format->max_analyze_duration = 5 * AV_TIME_BASE;
    int r = avformat_find_stream_info(format, nullptr);
    if (r < 0) return fail("cannot read the stream information", r);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return fail("no video stream");
    stream = format->streams[index];
    const AVCodecParameters* p = stream->codecpar;
    // Checked again because the header may have given no size, and the stream probing above can
    // fill it in or change it.
    if (p->width <= 0 || p->height <= 0 || p->width > max_side || p->height > max_side)
      return fail("unusable picture size " + std::to_string(p->width) + "x" + std::to_string(p->height));
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    if (!codec) return fail("no decoder for the video stream");
    decoder = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    current = av_frame_alloc();
    ahead = av_frame_alloc();
    // One check is enough for all four: fail calls close, whose free functions accept null for
    // those that were not allocated.
    if (!decoder || !packet || !current || !ahead) return fail("out of memory");
    r = avcodec_parameters_to_context(decoder, p);
    if (r < 0) return fail("cannot set up the decoder", r);
    decoder->thread_count = 1;
    // Bounds the picture size inside the decoder as well, since a stream can announce new
    // dimensions after the header was checked.
    decoder->max_pixels = std::int64_t(max_side) * max_side;
    r = avcodec_open2(decoder, codec, nullptr);
    if (r < 0) return fail("cannot open the decoder", r);

    start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The stream's own duration comes first, then the container's, which is counted in
    // AV_TIME_BASE units rather than the stream's time base.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
      durationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
      durationMs = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 1000});
    AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                        : stream->r_frame_rate;
    fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (stream->nb_frames > 0)
      frames = stream->nb_frames;
    else
      frames = std::llround(double(durationMs) * fps / 1000.0);
    // Proves that the stream decodes and makes the first frame current, even if it starts after 0.
    if (!decode_until(0)) return fail("no frame decodes");
    // With no duration known, the first frame's time plus one frame length is used: 0 + 40 ms at
    // 25 frames per second.
    if (durationMs <= 0) durationMs = currentTime + (fps > 0 ? std::llround(1000.0 / fps) : 0);
    if (frames <= 0) frames = 1;
    return true;
  }
};

video_file_reader::video_file_reader() : m(std::make_unique<state>()) { av::quiet_library_log(); }

video_file_reader::~video_file_reader() = default;

bool video_file_reader::open(const pathname& path) {
  m->close();
  m->error.clear();
  m->name = path.native();
  const int r = avformat_open_input(&m->format, m->name.c_str(), nullptr, nullptr);
  if (r < 0) {
    m->format = nullptr;
    return m->fail("cannot open the file", r);
  }
  return m->open_stream();
}

bool video_file_reader::open_bytes(const void* data, std::size_t size, const std::string& name) {
  // The old stream is closed before memory is overwritten below, because its I/O context reads
  // through that same member.
  m->close();
  m->error.clear();
  m->name = name;
  m->memory = {static_cast<const std::uint8_t*>(data), std::int64_t(size), 0};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(io_buffer_size));
  if (!buffer) return m->fail("out of memory");
  m->io = avio_alloc_context(buffer, io_buffer_size, 0, &m->memory, &state::memory_source::read, nullptr,
                              &state::memory_source::seek);
  if (!m->io) {
    // Until the context exists nothing else owns the buffer, so close would not free it.
    av_free(buffer);
    return m->fail("out of memory");
  }
  m->format = avformat_alloc_context();
  if (!m->format) return m->fail("out of memory");
  m->format->pb = m->io;
  // Marks the I/O context as the caller's, so closing the format leaves it for close to free.
  m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  const int r = avformat_open_input(&m->format, nullptr, nullptr, nullptr);
  if (r < 0) {
    m->format = nullptr;  // freed by the failed open
    return m->fail("cannot open the data", r);
  }
  return m->open_stream();
}

bool video_file_reader::is_open() const { return m->stream != nullptr; }
const std::string& video_file_reader::error() const { return m->error; }
int video_file_reader::width() const { return m->stream ? m->stream->codecpar->width : 0; }
int video_file_reader::height() const { return m->stream ? m->stream->codecpar->height : 0; }
std::int64_t video_file_reader::duration_ms() const { return m->stream ? m->durationMs : 0; }
std::int64_t video_file_reader::frame_count() const { return m->stream ? m->frames : 0; }
double video_file_reader::frame_rate() const { return m->stream ? m->fps : 0; }

bool video_file_reader::seek(std::int64_t ms) { return m->stream && m->seek_to(ms); }

// Meant for playback, where ms mostly grows: small steps decode on from the current frame, and
// going back seeks.
bool video_file_reader::advance_to(std::int64_t ms) {
  if (!m->stream) return false;
  if (!m->hasCurrent || ms < m->currentTime) return m->seek_to(ms);
  // Far ahead: a seek is cheaper than decoding everything between.
  if (ms - m->currentTime > 5000) return m->seek_to(ms);
  return m->decode_until(ms);
}

// The result has width() * 4 bytes per row, top row first, in the order blue, green, red, unused.
// It points into pixels, so it holds only until a later conversion or the reader's end.
const std::uint8_t* video_file_reader::picture() {
  if (!m->stream || !m->hasCurrent) return nullptr;
  if (m->pixelsValid) return m->pixels.data();
  const AVFrame* f = m->current;
  const int w = width(), h = height();
  if (f->width <= 0 || f->height <= 0 || f->width > max_side || f->height > max_side) return nullptr;
  // The output keeps the stream's size even if a frame's own size differs, so callers can rely on
  // width() and height(). The context is reused while sizes and format stay the same.
  m->scaler = sws_getCachedContext(m->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                   AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m->scaler) return nullptr;
  // The stream's own coefficients (BT.601 when untagged) and range (the
  // scaler knows the full-range formats; a tag may say so too).
  int* inverse = nullptr;
  int* table = nullptr;
  int sourceRange = 0, range = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(m->scaler, &inverse, &sourceRange, &table, &range, &brightness, &contrast,
                               &saturation) >= 0) {
    // A damaged stream can leave values outside both enumerations in these
    // tags: read them as the integers they are stored as.
    int space = 0, tagged_range = 0;
    static_assert(sizeof space == sizeof f->colorspace && sizeof tagged_range == sizeof f->color_range);
    std::memcpy(&space, &f->colorspace, sizeof space);
    std::memcpy(&tagged_range, &f->color_range, sizeof tagged_range);
    if (space == AVCOL_SPC_UNSPECIFIED || space < 0 || space >= AVCOL_SPC_NB) space = SWS_CS_ITU601;
    // The tag can only switch full range on; otherwise the range the scaler derived from the pixel
    // format stands.
    if (tagged_range == AVCOL_RANGE_JPEG) sourceRange = 1;
    sws_setColorspaceDetails(m->scaler, sws_getCoefficients(space), sourceRange, table, range, brightness, contrast,
                             saturation);
  }
  // The scaler's vector code writes a little past the last row.
  m->pixels.resize(std::size_t(w) * std::size_t(h) * 4 + av::scaler_slack);
  std::uint8_t* out[4] = {m->pixels.data(), nullptr, nullptr, nullptr};
  const int stride[4] = {w * 4, 0, 0, 0};
  sws_scale(m->scaler, f->data, f->linesize, 0, f->height, out, stride);
  m->pixelsValid = true;
  return m->pixels.data();
}

// The time of the frame itself, not the position asked for: after seeking to 50 with frames at 40
// and 80 it is 40. It is -1 when no frame is held.
std::int64_t video_file_reader::picture_time() const { return m->hasCurrent ? m->currentTime : -1; }

}  // namespace Kelo
