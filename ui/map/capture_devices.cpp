/*
 * Finds capture sources and their formats, and reads a chosen source on a thread. Formats of
 * video4linux2 devices come from driver ioctls; other sources are opened briefly by probe and
 * described by their best stream. A chosen format goes back through format_options as a
 * dictionary, which source_reader::open passes to the demuxer. After open, start runs a loop that
 * reads, decodes and calls the frame function until stop or the end of the source. The atomic
 * m_stop is how the controlling thread ends that loop, and stop joins the thread before the
 * contexts are freed.
 */
#include "ui/map/capture_devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "ui/map/av_support.h"

namespace Kelo::capture {

namespace {

void register_devices() {
  static std::once_flag once;
  std::call_once(once, [] {
    av::quiet_library_log();
    avdevice_register_all();
  });
}

// A null pointer gives an empty string. Each byte becomes one character, so a two-byte UTF-8
// letter comes out as two.
CKeloString text_of(const char* utf8) {
  std::u16string out;
  for (const char* p = utf8 ? utf8 : ""; *p;) {
    // Card names are ASCII in practice; other bytes are kept as Latin-1.
    out.push_back(char16_t(static_cast<unsigned char>(*p++)));
  }
  return CKeloString(out.c_str());
}

int xioctl(int fd, unsigned long request, void* arg) {
  // A signal can interrupt the call before it does anything, so EINTR is retried; other errors go
  // back to the caller with errno set.
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// Owns the descriptor, so the early returns of its users close it too. A copy would close it
// twice.
struct fd_guard {
  int fd;
  ~fd_guard() {
    if (fd >= 0) ::close(fd);
  }
};

// The bit count and the libraries' pixel format name of a driver format.
bool v4l2_pixel_format(std::uint32_t fourcc, int& bits, std::string& name) {
  // Bits are an average per pixel: 4:2:0 has 8 of luma and two 8-bit chroma samples for every four
  // pixels, 8 + 16 / 4 = 12. The name is what format_options later passes as input_format. An
  // unlisted format leaves both outputs alone.
  switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: bits = 16; name = "yuyv422"; return true;
    case V4L2_PIX_FMT_UYVY: bits = 16; name = "uyvy422"; return true;
    case V4L2_PIX_FMT_MJPEG: bits = 24; name = "mjpeg"; return true;
    case V4L2_PIX_FMT_RGB24: bits = 24; name = "rgb24"; return true;
    case V4L2_PIX_FMT_BGR24: bits = 24; name = "bgr24"; return true;
    case V4L2_PIX_FMT_NV12: bits = 12; name = "nv12"; return true;
    case V4L2_PIX_FMT_YUV420: bits = 12; name = "yuv420p"; return true;
    case V4L2_PIX_FMT_GREY: bits = 8; name = "gray"; return true;
    default: return false;
  }
}

media_format_info video_format(int bits, int width, int height, std::int64_t frameTime, const std::string& pixel) {
  media_format_info f;
  f.video = {bits, width, height, frameTime};
  f.pixelFormat = pixel;
  f.name = CaptureVideoFormatName(f.video);
  f.key = CaptureVideoFormatKey(f.video);
  return f;
}

// Walks formats, then sizes, then frame intervals, raising each index until the driver refuses it.
// Entries are added only in the innermost loop, so a size without listed intervals adds nothing,
// and the result can be 0 with an empty list.
int v4l2_formats(const std::string& device, std::vector<media_format_info>& formats) {
  fd_guard g{::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
  if (g.fd < 0) return AVERROR(errno);
  for (std::uint32_t i = 0;; ++i) {
    v4l2_fmtdesc desc{};
    desc.index = i;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(g.fd, VIDIOC_ENUM_FMT, &desc) < 0) break;
    int bits = 0;
    std::string name;
    if (!v4l2_pixel_format(desc.pixelformat, bits, name)) continue;
    for (std::uint32_t j = 0;; ++j) {
      v4l2_frmsizeenum size{};
      size.index = j;
      size.pixel_format = desc.pixelformat;
      if (xioctl(g.fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
      std::uint32_t w, h;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        w = size.discrete.width;
        h = size.discrete.height;
      } else {
        // A stepwise or continuous range is one entry, not a list; its largest size stands for it,
        // and the loop ends after it.
        w = size.stepwise.max_width;
        h = size.stepwise.max_height;
      }
      for (std::uint32_t k = 0;; ++k) {
        v4l2_frmivalenum interval{};
        interval.index = k;
        interval.pixel_format = desc.pixelformat;
        interval.width = w;
        interval.height = h;
        if (xioctl(g.fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) < 0) break;
        // The shortest interval of a range is its highest frame rate.
        const v4l2_fract f =
            interval.type == V4L2_FRMIVAL_TYPE_DISCRETE ? interval.discrete : interval.stepwise.min;
        if (f.denominator == 0) break;
        // Frame times are in units of 100 ns: an interval of 1/30 s gives 333333, and 1001/30000 s
        // gives 333667.
        formats.push_back(video_format(bits, int(w), int(h),
                                       std::llround(1e7 * double(f.numerator) / double(f.denominator)), name));
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
      }
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
  }
  return 0;
}

// Opens a source just to read its stream's format.
int probe(const source& s, bool video, std::vector<media_format_info>& formats) {
  register_devices();
  const AVInputFormat* input = av_find_input_format(s.format.c_str());
  if (!input) return AVERROR_DEMUXER_NOT_FOUND;
  AVFormatContext* format = nullptr;
  int r = avformat_open_input(&format, s.url.c_str(), input, nullptr);
  // A failed avformat_open_input has already freed the context, so there is nothing to close.
  if (r < 0) return r;
  r = avformat_find_stream_info(format, nullptr);
  if (r >= 0) {
    const int index = av_find_best_stream(format, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
      r = index;
    } else {
      const AVStream* st = format->streams[index];
      const AVCodecParameters* p = st->codecpar;
      if (video) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(p->format));
        const int bits = d ? av_get_bits_per_pixel(d) : 0;
        // The average rate can be unknown; the stream's base rate is the fallback. If that is
        // unset too, the frame time is 0, meaning unknown.
        AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        const std::int64_t frameTime = rate.num > 0 ? std::llround(1e7 * double(rate.den) / double(rate.num)) : 0;
        formats.push_back(video_format(bits, p->width, p->height, frameTime, d ? d->name : ""));
      } else {
        media_format_info f;
        const int bits = av_get_bytes_per_sample(static_cast<AVSampleFormat>(p->format)) * 8;
        const int channels = p->ch_layout.nb_channels;
        // Bytes per second: 48000 Hz, 2 channels and 16 bits give 48000 * 2 * 16 / 8 = 192000.
        f.audio = {1, channels, p->sample_rate, p->sample_rate * channels * bits / 8, bits};
        f.name = CaptureAudioFormatName(f.audio);
        f.key = CaptureAudioFormatKey(f.audio);
        formats.push_back(f);
      }
    }
  }
  avformat_close_input(&format);
  return r < 0 ? r : 0;
}

// Keeps letters and digits in lower case, so "S-Video 1" becomes "svideo1" and can be compared
// with the kind names.
std::string canonical(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) out.push_back(char(std::tolower(static_cast<unsigned char>(*p))));
  return out;
}

}  // namespace

std::vector<source> list_sources(const char* format) {
  register_devices();
  std::vector<source> out;
  const AVInputFormat* input = av_find_input_format(format);
  if (!input) return out;
  AVDeviceInfoList* list = nullptr;
  if (avdevice_list_input_sources(input, nullptr, nullptr, &list) >= 0 && list) {
    for (int i = 0; i < list->nb_devices; ++i) {
      const AVDeviceInfo* d = list->devices[i];
      const char* description = d->device_description && *d->device_description ? d->device_description
                                                                                  : d->device_name;
      out.push_back({text_of(description), format, d->device_name ? d->device_name : ""});
    }
  }
  avdevice_free_list_devices(&list);
  return out;
}

int list_video_formats(const source& s, std::vector<media_format_info>& formats) {
  // Cleared first, so a failure leaves an empty list and not the formats of an earlier source.
  formats.clear();
  if (s.format == "video4linux2" || s.format == "v4l2") return v4l2_formats(s.url, formats);
  return probe(s, true, formats);
}

int list_audio_formats(const source& s, std::vector<media_format_info>& formats) {
  formats.clear();
  return probe(s, false, formats);
}

// Returns the driver's own input numbers, as select_input expects them. Inputs of no known kind
// are left out, so the numbers may have gaps.
std::vector<std::pair<int, CKeloString>> list_inputs(const source& s) {
  std::vector<std::pair<int, CKeloString>> out;
  if (s.format != "video4linux2" && s.format != "v4l2") return out;
  fd_guard g{::open(s.url.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
  if (g.fd < 0) return out;
  static const char16_t* const kinds[] = {u"Tuner", u"Composite", u"SVideo", u"RGB", u"YRYBY", u"SerialDigital",
                                         u"ParallelDigital", u"SCSI", u"AUX", u"1394", u"USB"};
  for (std::uint32_t i = 0;; ++i) {
    v4l2_input input{};
    input.index = i;
    if (xioctl(g.fd, VIDIOC_ENUMINPUT, &input) < 0) break;
    if (input.type == V4L2_INPUT_TYPE_TUNER) {
      out.emplace_back(int(i), CKeloString(kinds[0]));
      continue;
    }
    // Other inputs are named by the kind their name begins with.
    const std::string name = canonical(reinterpret_cast<const char*>(input.name));
    // rfind with position 0 tests for a prefix: "Composite1" becomes "composite1" and matches
    // "composite". The first match ends the search, so an input is listed once.
    for (const char16_t* kind : kinds) {
      std::string k;
      for (const char16_t* p = kind; *p; ++p) k.push_back(char(std::tolower(int(*p))));
      if (name.rfind(k, 0) == 0 || (k == "svideo" && name.rfind("svideo", 0) == 0)) {
        out.emplace_back(int(i), CKeloString(kind));
        break;
      }
    }
  }
  return out;
}

bool select_input(const source& s, int index) {
  fd_guard g{::open(s.url.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
  if (g.fd < 0) return false;
  // The ioctl takes a pointer and may write through it, hence the local copy.
  int i = index;
  return xioctl(g.fd, VIDIOC_S_INPUT, &i) == 0;
}

// Adds entries to the caller's dictionary, which the caller must free. Sources other than
// video4linux2 and ALSA get none, nor does a format without a width or sample rate.
void format_options(const source& s, const media_format_info& f, bool video, AVDictionary** options) {
  if (s.format == "video4linux2" || s.format == "v4l2") {
    if (!video || f.video.width <= 0) return;
    av_dict_set(options, "video_size", (std::to_string(f.video.width) + "x" + std::to_string(f.video.height)).c_str(),
                0);
    // The rate is passed as an exact fraction: a frame time of 333333 becomes "10000000/333333",
    // about 30 frames per second.
    if (f.video.frameTime > 0)
      av_dict_set(options, "framerate", ("10000000/" + std::to_string(f.video.frameTime)).c_str(), 0);
    if (!f.pixelFormat.empty()) av_dict_set(options, "input_format", f.pixelFormat.c_str(), 0);
  } else if (s.format == "alsa" && !video && f.audio.samplesPerSec > 0) {
    av_dict_set(options, "sample_rate", std::to_string(f.audio.samplesPerSec).c_str(), 0);
    av_dict_set(options, "channels", std::to_string(f.audio.channels).c_str(), 0);
  }
}

// The thread uses the contexts that close frees, so it has to be joined first.
source_reader::~source_reader() {
  stop();
  close();
}

// The libraries poll this during blocking calls; a nonzero answer asks them to give up, so that
// stop need not wait for a read to finish.
int source_reader::interrupted(void* self) { return static_cast<source_reader*>(self)->m_stop.load() ? 1 : 0; }

void source_reader::close() {
  avcodec_free_context(&m_decoder);
  if (m_format) avformat_close_input(&m_format);
  m_stream = nullptr;
}

// Reopening first ends the old thread and drops its contexts. The failure paths after the
// allocation leave m_format null, so is_open is false after an error.
int source_reader::open(const source& s, AVDictionary** options, bool video) {
  stop();
  close();
  register_devices();
  const AVInputFormat* input = av_find_input_format(s.format.c_str());
  if (!input) return AVERROR_DEMUXER_NOT_FOUND;
  m_format = avformat_alloc_context();
  if (!m_format) return AVERROR(ENOMEM);
  m_format->interrupt_callback = {&source_reader::interrupted, this};
  int r = avformat_open_input(&m_format, s.url.c_str(), input, options);
  if (r < 0) {
    // Already freed by the failed open; close must not see it again.
    m_format = nullptr;
    return r;
  }
  r = avformat_find_stream_info(m_format, nullptr);
  if (r < 0) {
    close();
    return r;
  }
  const int index = av_find_best_stream(m_format, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    close();
    return index;
  }
  m_stream = m_format->streams[index];
  const AVCodec* codec = avcodec_find_decoder(m_stream->codecpar->codec_id);
  if (!codec) {
    close();
    return AVERROR_DECODER_NOT_FOUND;
  }
  m_decoder = avcodec_alloc_context3(codec);
  if (!m_decoder) {
    close();
    return AVERROR(ENOMEM);
  }
  r = avcodec_parameters_to_context(m_decoder, m_stream->codecpar);
  if (r >= 0) r = avcodec_open2(m_decoder, codec, nullptr);
  if (r < 0) {
    close();
    return r;
  }
  // Devices deliver in real time; generated sources as fast as asked.
  m_paced = !(s.format == "video4linux2" || s.format == "v4l2" || s.format == "alsa");
  return 0;
}

// Does nothing without an open source or while an earlier thread is unjoined. A thread that ran
// out of input still counts as unjoined until stop is called. The frame function runs on the new
// thread.
void source_reader::start(frame_function onFrame) {
  if (!m_format || m_thread.joinable()) return;
  m_onFrame = std::move(onFrame);
  m_stop = false;
  m_thread = std::thread([this] { run(); });
}

// Can be called repeatedly. It must not be called from the frame function, because a thread can't
// join itself.
void source_reader::stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void source_reader::run() {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto started = std::chrono::steady_clock::now();
  std::int64_t first = AV_NOPTS_VALUE;
  while (packet && frame && !m_stop) {
    const int r = av_read_frame(m_format, packet);
    // No data yet, which is not the end: wait briefly and don't spin. Other errors, and the end of
    // the source, finish the loop without telling the frame function.
    if (r == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (r < 0) break;
    if (packet->stream_index != m_stream->index) {
      av_packet_unref(packet);
      continue;
    }
    avcodec_send_packet(m_decoder, packet);
    av_packet_unref(packet);
    // One packet may yield no frame or several, so the decoder is emptied before the next read.
    while (!m_stop && avcodec_receive_frame(m_decoder, frame) >= 0) {
      std::int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      if (ts == AV_NOPTS_VALUE) ts = 0;
      if (first == AV_NOPTS_VALUE) first = ts;
      // With a 1/25 time base and a first timestamp of 10, timestamp 35 is 25 ticks later, or 1000
      // ms.
      const std::int64_t ms = av_rescale_q(ts - first, m_stream->time_base, AVRational{1, 1000});
      if (m_paced) {
        const auto due = started + std::chrono::milliseconds(ms);
        // Sleeps at most 10 ms at a time, so a stop is noticed soon even when the frame is due
        // much later.
        while (!m_stop && std::chrono::steady_clock::now() < due)
          std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
              due - std::chrono::steady_clock::now(), std::chrono::milliseconds(10)));
      }
      if (!m_stop) m_onFrame(frame, ms);
      // The frame's data is released here, so a frame function that keeps the picture needs its
      // own reference or copy.
      av_frame_unref(frame);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
}

}  // namespace Kelo::capture
