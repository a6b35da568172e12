/*
 * Muxes encoded packets into a temporary file beside the target and renames it into place once it
 * is complete. libavformat writes and seeks through write_io and seek_io on the file descriptor.
 * The calls go in order: construct, add_stream, write_header, write_packet for the packets,
 * finalize. Without a successful finalize the destructor removes the temporary file and the target
 * stays as it was.
 */
#include "ui/map/av_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace Kelo::av {

namespace {

constexpr int io_buffer_size = 64 * 1024;

ssize_t posix_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
// Set by tests before a file is written, read on the writing thread.
output_file::write_function g_write = &posix_write;

int write_io(void* opaque, std::uint8_t* data, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = g_write(fd, data + done, static_cast<std::size_t>(size - done));
    // An interrupted call is repeated. A write of 0 bytes is reported as an error below, or the
    // loop could spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? AVERROR(errno) : AVERROR(EIO);
    done += static_cast<int>(n);
  }
  return size;
}

std::int64_t seek_io(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // The muxer asks for the size here and expects the position unchanged, so it is saved and put
  // back.
  if (whence & AVSEEK_SIZE) {
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end < 0 ? AVERROR(errno) : end;
  }
  // AVSEEK_FORCE is a libavformat flag that lseek does not know, so it is masked out.
  const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

struct output_file::state {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  int fd = -1;
  std::string temporary;
  std::string target;
  bool header = false;
  bool finalized = false;

  ~state() {
    if (io) {
      // The buffer is freed through io because libavformat may have replaced the one first given
      // to it, and avio_context_free leaves it alone.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (format) avformat_free_context(format);
    if (fd >= 0) ::close(fd);
    if (!finalized && !temporary.empty()) ::unlink(temporary.c_str());
  }

  // Writes are buffered, so a muxer call can succeed although the data failed to reach the disk;
  // the error stays in the context and is picked up here.
  void check_io(const char* what) {
    if (io->error < 0) raise(what, io->error);
  }
};

output_file::output_file(const pathname& target, const char* muxer) : m(std::make_unique<state>()) {
  quiet_library_log();
  m->target = target.native();
  pathname folder, name;
  target.split(folder, name);
  std::string dir = folder.native();
  if (dir.empty()) dir = ".";
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string pattern = dir + "/." + name.native() + ".XXXXXX";
  // mkostemp writes the chosen name into its argument, hence the writable copy with its closing
  // zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  m->fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (m->fd < 0) raise(("create a temporary file beside " + m->target).c_str(), AVERROR(errno));
  m->temporary = buffer.data();
  // The new file gets the usual permissions, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(m->fd, 0666 & ~mask);

  check(avformat_alloc_output_context2(&m->format, nullptr, muxer, nullptr), "avformat_alloc_output_context2");
  auto* buf = static_cast<std::uint8_t*>(av_malloc(io_buffer_size));
  if (!buf) raise("av_malloc", AVERROR(ENOMEM));
  // The callbacks get the address of fd inside the state, which stays put on the heap for as long
  // as io lives.
  m->io = avio_alloc_context(buf, io_buffer_size, 1, &m->fd, nullptr, &write_io, &seek_io);
  if (!m->io) {
    av_free(buf);
    raise("avio_alloc_context", AVERROR(ENOMEM));
  }
  m->format->pb = m->io;
  m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
}

output_file::~output_file() = default;

AVStream* output_file::add_stream(const AVCodecContext* encoder) {
  AVStream* stream = avformat_new_stream(m->format, nullptr);
  if (!stream) raise("avformat_new_stream", AVERROR(ENOMEM));
  stream->time_base = encoder->time_base;
  if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    stream->avg_frame_rate = encoder->framerate;
    stream->r_frame_rate = encoder->framerate;
    stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
  }
  check(avcodec_parameters_from_context(stream->codecpar, encoder), "avcodec_parameters_from_context");
  return stream;
}

void output_file::write_header() {
  check(avformat_write_header(m->format, nullptr), "avformat_write_header");
  m->header = true;
  m->check_io("avio_write");
}

bool output_file::header_written() const { return m->header; }

void output_file::write_packet(AVPacket* packet, AVStream* stream, const AVCodecContext* encoder) {
  packet->stream_index = stream->index;
  // Time stamps go from the encoder's units to the stream's: 48000 at 1/48000 becomes 1000 at
  // 1/1000.
  av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
  const int w = av_interleaved_write_frame(m->format, packet);
  // Unreferenced before the check, so the caller's packet is empty again even when the write
  // raises.
  av_packet_unref(packet);
  check(w, "av_interleaved_write_frame");
  m->check_io("avio_write");
}

void output_file::finalize() {
  if (!m->header) raise("finalize", AVERROR(EINVAL));
  check(av_write_trailer(m->format), "av_write_trailer");
  avio_flush(m->io);
  m->check_io("avio_flush");
  // EINVAL means the target does not support syncing, which is no reason to fail.
  if (::fsync(m->fd) != 0 && errno != EINVAL) raise("fsync", AVERROR(errno));
  const int fd = m->fd;
  // Cleared before closing, so that the destructor does not close the same descriptor again if
  // close or rename fails.
  m->fd = -1;
  if (::close(fd) != 0) raise("close", AVERROR(errno));
  if (::rename(m->temporary.c_str(), m->target.c_str()) != 0)
    raise(("rename the movie to " + m->target).c_str(), AVERROR(errno));
  // Set last: until the rename has succeeded, the destructor must still delete the temporary file.
  m->finalized = true;
}

// Returns the function in use before, so a test can put it back; null restores the plain write.
output_file::write_function output_file::SetWriteFunctionForTesting(write_function write) {
  write_function previous = g_write;
  g_write = write ? write : &posix_write;
  return previous;
}

}  // namespace Kelo::av
