#include "ui/map/mp4_encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "kernel/foundation/syslog.h"

namespace Kelo {

namespace {

constexpr const char* encoder_name = "libx264";
constexpr int io_buffer_size = 64 * 1024;

ssize_t posix_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
CKeloMFEncodeSession::write_function g_write = &posix_write;

std::string av_error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

[[noreturn]] void raise(const char* what, int error) {
  const std::string text = error ? av_error_text(error) : std::string("failed");
  KeloSysLog(syslog_error, "%s: %s\n", what, text.c_str());
  throw movie_error(std::string(what) + ": " + text);
}

void check(int result, const char* what) {
  if (result < 0) raise(what, result);
}

int write_packet(void* opaque, std::uint8_t* data, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = g_write(fd, data + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? AVERROR(errno) : AVERROR(EIO);
    done += static_cast<int>(n);
  }
  return size;
}

std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end < 0 ? AVERROR(errno) : end;
  }
  const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// The libraries report progress and statistics on stderr; only their
// errors matter here (failures are logged by the calls that see them).
void quiet_library_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace

struct CKeloMFEncodeSession::state {
  int width = 0, height = 0;
  unsigned fps = 0;
  const AVCodec* codec = nullptr;
  AVCodecContext* encoder = nullptr;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVIOContext* io = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int fd = -1;
  std::string temporary;
  std::string target;
  bool header = false;
  bool finalized = false;
  int frames = 0;
  std::int64_t duration = 0;

  ~state() {
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (format) avformat_free_context(format);
    avcodec_free_context(&encoder);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (fd >= 0) ::close(fd);
    if (!finalized && !temporary.empty()) ::unlink(temporary.c_str());
  }

  // Writes every packet the encoder has ready (all of them when draining).
  void drain_packets(const char* what) {
    for (;;) {
      const int r = avcodec_receive_packet(encoder, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      check(r, what);
      if (packet->duration <= 0) packet->duration = duration;
      packet->stream_index = stream->index;
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      const int w = av_interleaved_write_frame(format, packet);
      av_packet_unref(packet);
      check(w, "av_interleaved_write_frame");
      if (io->error < 0) raise("avio_write", io->error);
    }
  }
};

int CKeloMFEncodeSession::CRFOf(CKeloMakeMovie::BitRate rate) {
  switch (rate) {
    case 1: return 26;
    case 2: return 22;
    default: return 18;
  }
}

CKeloMFEncodeSession::CKeloMFEncodeSession(CKeloMakeMovie::BitRate bitRate, CKeloMakeMovie::MovieSize size,
                                           unsigned fps)
    : m(std::make_unique<state>()) {
  quiet_library_log();
  const kwin::SIZE frameSize = CKeloMakeMovie::GetSize(size);
  m->width = frameSize.cx;
  m->height = frameSize.cy;
  m->fps = fps;
  // 4:2:0 needs even sides.
  if (m->width <= 0 || m->height <= 0 || (m->width & 1) || (m->height & 1)) raise("frame size", AVERROR(EINVAL));
  if (fps < 1 || fps > 30) raise("frame rate", AVERROR(EINVAL));
  m->codec = avcodec_find_encoder_by_name(encoder_name);
  if (!m->codec) raise("avcodec_find_encoder_by_name (libx264)", AVERROR_ENCODER_NOT_FOUND);
  m->encoder = avcodec_alloc_context3(m->codec);
  if (!m->encoder) raise("avcodec_alloc_context3", AVERROR(ENOMEM));
  AVCodecContext* c = m->encoder;
  c->width = m->width;
  c->height = m->height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 1000};
  c->framerate = AVRational{static_cast<int>(fps), 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  if (CKeloMakeMovie::IsVBR(bitRate)) {
    check(av_opt_set_int(c->priv_data, "crf", CRFOf(bitRate), 0), "av_opt_set (crf)");
  } else {
    // An average rate with no maximum.
    c->bit_rate = bitRate;
  }
  // MP4 keeps the parameter sets in the stream header.
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(c, m->codec, nullptr), "avcodec_open2");

  m->scaler = sws_getContext(m->width, m->height, AV_PIX_FMT_BGRA, m->width, m->height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  if (!m->scaler) raise("sws_getContext", AVERROR(EINVAL));
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  check(sws_setColorspaceDetails(m->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16), "sws_setColorspaceDetails");
  m->frame = av_frame_alloc();
  m->packet = av_packet_alloc();
  if (!m->frame || !m->packet) raise("av_frame_alloc", AVERROR(ENOMEM));
  m->frame->format = AV_PIX_FMT_YUV420P;
  m->frame->width = m->width;
  m->frame->height = m->height;
  m->frame->colorspace = AVCOL_SPC_BT709;
  m->frame->color_range = AVCOL_RANGE_MPEG;
  check(av_frame_get_buffer(m->frame, 0), "av_frame_get_buffer");
}

CKeloMFEncodeSession::~CKeloMFEncodeSession() = default;

void CKeloMFEncodeSession::InitializeSinkWriter(const pathname& fileName) {
  m->target = fileName.native();
  pathname folder, name;
  fileName.split(folder, name);
  std::string dir = folder.native();
  if (dir.empty()) dir = ".";
  std::string pattern = dir + "/." + name.native() + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  m->fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (m->fd < 0) raise(("create a temporary file beside " + m->target).c_str(), AVERROR(errno));
  m->temporary = buffer.data();
  // The new file gets the usual permissions, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(m->fd, 0666 & ~mask);

  check(avformat_alloc_output_context2(&m->format, nullptr, "mp4", nullptr), "avformat_alloc_output_context2");
  auto* buf = static_cast<std::uint8_t*>(av_malloc(io_buffer_size));
  if (!buf) raise("av_malloc", AVERROR(ENOMEM));
  m->io = avio_alloc_context(buf, io_buffer_size, 1, &m->fd, nullptr, &write_packet, &seek_file);
  if (!m->io) {
    av_free(buf);
    raise("avio_alloc_context", AVERROR(ENOMEM));
  }
  m->format->pb = m->io;
  m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  m->stream = avformat_new_stream(m->format, nullptr);
  if (!m->stream) raise("avformat_new_stream", AVERROR(ENOMEM));
  m->stream->time_base = m->encoder->time_base;
  m->stream->avg_frame_rate = m->encoder->framerate;
  m->stream->r_frame_rate = m->encoder->framerate;
  m->stream->sample_aspect_ratio = m->encoder->sample_aspect_ratio;
  check(avcodec_parameters_from_context(m->stream->codecpar, m->encoder), "avcodec_parameters_from_context");
  check(avformat_write_header(m->format, nullptr), "avformat_write_header");
  m->header = true;
  if (m->io->error < 0) raise("avio_write", m->io->error);
}

void CKeloMFEncodeSession::WriteFrame(const std::uint8_t* bits, std::int64_t sampleTime, std::int64_t sampleDuration) {
  if (!m->header) raise("WriteFrame", AVERROR(EINVAL));
  check(av_frame_make_writable(m->frame), "av_frame_make_writable");
  const int stride = m->width * 4;
  // Bottom-up rows: start at the last row and walk back.
  const std::uint8_t* source[4] = {bits + std::ptrdiff_t(m->height - 1) * stride, nullptr, nullptr, nullptr};
  const int sourceStride[4] = {-stride, 0, 0, 0};
  sws_scale(m->scaler, source, sourceStride, 0, m->height, m->frame->data, m->frame->linesize);
  m->frame->pts = sampleTime;
  m->duration = sampleDuration;
  check(avcodec_send_frame(m->encoder, m->frame), "avcodec_send_frame");
  ++m->frames;
  m->drain_packets("avcodec_receive_packet");
}

void CKeloMFEncodeSession::Finalize() {
  if (!m->header) raise("Finalize", AVERROR(EINVAL));
  check(avcodec_send_frame(m->encoder, nullptr), "avcodec_send_frame (flush)");
  m->drain_packets("avcodec_receive_packet (flush)");
  check(av_write_trailer(m->format), "av_write_trailer");
  avio_flush(m->io);
  if (m->io->error < 0) raise("avio_flush", m->io->error);
  if (::fsync(m->fd) != 0 && errno != EINVAL) raise("fsync", AVERROR(errno));
  const int fd = m->fd;
  m->fd = -1;
  if (::close(fd) != 0) raise("close", AVERROR(errno));
  if (::rename(m->temporary.c_str(), m->target.c_str()) != 0)
    raise(("rename the movie to " + m->target).c_str(), AVERROR(errno));
  m->finalized = true;
}

int CKeloMFEncodeSession::frames_written() const { return m->frames; }

bool CKeloMFEncodeSession::H264EncoderOpens() {
  quiet_library_log();
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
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

CKeloMFEncodeSession::write_function CKeloMFEncodeSession::SetWriteFunctionForTesting(write_function write) {
  write_function previous = g_write;
  g_write = write ? write : &posix_write;
  return previous;
}

}  // namespace Kelo
