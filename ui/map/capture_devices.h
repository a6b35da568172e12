#pragma once
// The capture side's view of the system: device lists of the media
// libraries' device inputs, a device's formats (the driver's lists for
// video4linux2 devices, the opened stream's one format for other sources),
// a video4linux2 device's inputs, and a thread that reads and decodes one
// source.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/map/video_capture.h"

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct AVFrame;
struct AVStream;

namespace Kelo::capture {

using source = CKeloDXShowCapture::source;
using media_format_info = CKeloDXShowCapture::media_format_info;

// The sources of a device input ("video4linux2", "alsa"), named by their
// descriptions (card names).
std::vector<source> list_sources(const char* format);

// The formats of a source; 0 or a negative error code of the libraries.
int list_video_formats(const source& s, std::vector<media_format_info>& formats);
int list_audio_formats(const source& s, std::vector<media_format_info>& formats);

// A video4linux2 device's inputs of a known kind: index and kind name.
std::vector<std::pair<int, CKeloString>> list_inputs(const source& s);
bool select_input(const source& s, int index);

// The options that ask a source for a format.
void format_options(const source& s, const media_format_info& f, bool video, AVDictionary** options);

// Reads one source on a thread of its own and hands each decoded frame,
// with its time in milliseconds from the first, to the frame function.
// Generated sources are read at their own pace (real time).
class source_reader {
 public:
  using frame_function = std::function<void(const AVFrame* frame, std::int64_t ms)>;
  source_reader() = default;
  source_reader(const source_reader&) = delete;
  source_reader& operator=(const source_reader&) = delete;
  ~source_reader();

  // Opens the source and its decoder on the calling thread; 0 or an error.
  int open(const source& s, AVDictionary** options, bool video);
  void start(frame_function onFrame);
  void stop();
  bool is_open() const { return m_format != nullptr; }
  const AVCodecContext* decoder() const { return m_decoder; }
  const AVStream* stream() const { return m_stream; }

 private:
  void run();
  void close();
  static int interrupted(void* self);

  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_decoder = nullptr;
  AVStream* m_stream = nullptr;
  bool m_paced = false;
  frame_function m_onFrame;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace Kelo::capture
