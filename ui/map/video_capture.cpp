/*
 * Shows the live picture of a capture device in a preview window and records picture and sound to
 * an ASF file. Two source readers deliver frames from their own threads: the video side converts
 * each frame to 32-bit pixels under a mutex and passes the original on to the recording, while a
 * window timer on the UI thread copies the newest pixels for painting. initialize has to come
 * first, since it lists the devices and builds the graph, and a capture can start only from a
 * running preview. Changes of device, format or mode stop the readers before anything they use is
 * replaced.
 */
#include "ui/map/video_capture.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "kernel/foundation/syslog.h"
#include "platform/ui/window_ops.h"
#include "ui/map/av_audio_encoder.h"
#include "ui/map/av_output_file.h"
#include "ui/map/av_video_encoder.h"
#include "ui/map/capture_devices.h"
#include "ui/map/video_picture_window.h"
#include "ui/map/wmv_encoder.h"

namespace Kelo {

namespace {

using capture::media_format_info;
using source = CKeloDXShowCapture::source;

// The lines of the error text.
enum error_line : int {
  // record_error prints these values as the line number of the message and error_text_of chooses
  // the wording by them, so changing one changes the text shown.
  line_audio_tee = 709,
  line_graph = 744,
  line_renderer = 757,
  line_video_device = 782,
  line_audio_device = 794,
  line_preview_video = 1177,
  line_audio_render = 1198,
  line_preview = 1210,
};

// line_preview has no case of its own and takes the default text.
const char16_t* error_text_of(int line) {
  switch (line) {
    case line_audio_tee: return u"Audio Smart Teeフィルタの作成に失敗";
    case line_graph: return u"FilterGraphの作成に失敗";
    case line_renderer: return u"VideoRendererフィルタの作成に失敗";
    case line_video_device: return u"VideoInputDeviceフィルタの作成に失敗";
    case line_audio_device: return u"AudioInputDeviceフィルタの作成に失敗";
    case line_preview_video: return u"フィルタの接続に失敗";
    case line_audio_render: return u"audioフィルタの作成に失敗";
    default: return u"preview graphの作成に失敗";
  }
}

// Device lists that stand in for the system's. SetSourcesForTesting fills them and list_devices
// reads them, both under the mutex.
struct sources_override {
  std::mutex mutex;
  bool active = false;
  std::vector<source> video, audio;
};
sources_override& overrides() {
  static sources_override o;
  return o;
}

// About 30 looks a second; a tick that finds no new frame does nothing.
constexpr int preview_tick_ms = 33;

}  // namespace

// A recording in progress: both readers' threads write through it.
class capture_recording {
 public:
  // A table row without a bit rate is coded with the quantiser of rate choice 1, any other at its
  // constant rate. Sound gets 64000 bit/s for each channel, so 128000 for stereo. A movie_error
  // thrown here reaches begin_capture, which catches it.
  capture_recording(const pathname& path, const capture_size_scale& row, unsigned fps, int sampleRate, int channels)
      : m_video(WMVEncoderSetup({row.width, row.height, row.bitRate ? 0 : WMVQuantiserOf(1), row.bitRate}, fps)),
        m_audio("wmav2", sampleRate, channels, 64000 * channels),
        m_file(path, "asf") {
    // Both streams must be attached before the header is written, because the header describes
    // them.
    m_video.attach(m_file);
    m_audio.attach(m_file);
    m_file.write_header();
  }

  void video(const AVFrame* frame, std::int64_t ms) {
    std::lock_guard lock(m_mutex);
    if (m_failed) return;
    try {
      // -1 means no frame yet. The first frame sets the zero of the movie, whatever the device's
      // clock says.
      if (m_first < 0) m_first = ms;
      std::int64_t t = ms - m_first;
      // Times must rise strictly. Frames arriving at 5000, 5033 and 5033 ms are written at 0, 33
      // and 34.
      if (t <= m_last) t = m_last + 1;
      // A frame's own duration is not known yet, so the distance from the frame before is used;
      // the first frame gets 0 - (-1) = 1.
      m_video.write_picture(frame, t, std::max<std::int64_t>(t - m_last, 1));
      m_last = t;
    } catch (const movie_error&) {
      // The error is kept as a flag and not thrown on into the reader's thread. Later frames of
      // both kinds are then dropped, and finish reports the failure.
      m_failed = true;
    }
  }

  void audio(const AVFrame* frame) {
    // The same mutex as for video, since both encoders write to the one file from different
    // threads.
    std::lock_guard lock(m_mutex);
    if (m_failed) return;
    try {
      m_audio.write_samples(frame);
    } catch (const movie_error&) {
      m_failed = true;
    }
  }

  // After both readers stopped.
  bool finish() {
    std::lock_guard lock(m_mutex);
    if (m_failed) return false;
    try {
      // The encoders may still hold frames back; these must reach the file before finalize closes
      // it.
      m_video.flush();
      m_audio.flush();
      m_file.finalize();
      return true;
    } catch (const movie_error&) {
      return false;
    }
  }

 private:
  std::mutex m_mutex;
  av::video_encoder m_video;
  av::audio_encoder m_audio;
  av::output_file m_file;
  std::int64_t m_first = -1, m_last = -1;
  bool m_failed = false;
};

struct CKeloDXShowCapture::impl {
  std::vector<source> videoDevices, audioDevices;
  // Indexes into the device lists, -1 when there is no device.
  int activeVideo = -1, activeAudio = -1;
  std::vector<std::pair<int, CKeloString>> inputs;
  int activeInput = 0;
  std::vector<media_format_info> videoFormats, audioFormats;
  media_format_info currentVideo, currentAudio;
  // Set by build_graph and not cleared afterwards. Until then no preview can be built and no
  // capture begun.
  bool graph = false;
  bool videoAdded = false, audioAdded = false;
  capture::source_reader videoReader, audioReader;
  kwin::HWND window;
  kwin::HWND previewWindow;
  kwin::RECT rect;
  capture_mode mode = mode_stopped;
  int sizeScale = 2;
  bool resizeInstalled = false;
  bool mute = false;
  CKeloString error;
  // Made and reset only while both readers are stopped, which is why their threads may read the
  // pointer without a lock.
  std::unique_ptr<capture_recording> recorder;

  // The newest frame, written by the video reader's thread.
  std::mutex frameMutex;
  std::vector<std::uint8_t> frame;
  int frameWidth = 0, frameHeight = 0;
  bool frameFresh = false;
  SwsContext* scaler = nullptr;  // reader thread only
  // The UI thread's copy the preview draws.
  std::vector<std::uint8_t> shown;
  int shownWidth = 0, shownHeight = 0;

  impl() { reset_formats(); }
  ~impl() {
    // The readers go first: their callbacks use this object and the scaler. The window's callbacks
    // refer to this object as well, so it is destroyed here and not left to its parent.
    stop_readers();
    destroy_picture_window(previewWindow);
    sws_freeContext(scaler);
  }

  // The preferred formats before a device has been asked; choose_format keeps them only when the
  // device lists them. A frame time is in units of 100 ns, so 333667 is about 29.97 frames a
  // second.
  void reset_formats() {
    currentVideo = {};
    currentVideo.video = {16, 720, 486, 333667};
    currentVideo.pixelFormat = "uyvy422";
    currentAudio = {};
    currentAudio.audio = {0, 2, 0, 0, 0};
  }

  // Appends, so the text can hold several failures of one build, such as a missing video device
  // and a missing sound device.
  void record_error(int line, int code) {
    error.AppendFormat(u"\r\n・line(%d) HRESULT %x: %s", line, unsigned(code), error_text_of(line));
  }

  // The pointer goes into videoDevices and is valid only until list_devices fills the list again;
  // null means no active device.
  const source* video_source() const {
    return activeVideo >= 0 && activeVideo < int(videoDevices.size()) ? &videoDevices[std::size_t(activeVideo)]
                                                                      : nullptr;
  }
  const source* audio_source() const {
    return activeAudio >= 0 && activeAudio < int(audioDevices.size()) ? &audioDevices[std::size_t(activeAudio)]
                                                                      : nullptr;
  }

  void list_devices() {
    {
      std::lock_guard lock(overrides().mutex);
      if (overrides().active) {
        videoDevices = overrides().video;
        audioDevices = overrides().audio;
      } else {
        videoDevices = capture::list_sources("video4linux2");
        audioDevices = capture::list_sources("alsa");
      }
    }
    // The first device listed becomes the active one.
    activeVideo = videoDevices.empty() ? -1 : 0;
    activeAudio = audioDevices.empty() ? -1 : 0;
  }

  // The current format when the list has it, else the list's first.
  static void choose_format(std::vector<media_format_info>& list, media_format_info& current, bool video) {
    // A match takes the whole list entry, so the fields that were not compared, such as the pixel
    // format, come from the device. With an empty list the current format stays as it is.
    for (const media_format_info& f : list) {
      const bool same = video ? f.video == current.video
                              : (f.audio.formatTag == current.audio.formatTag &&
                                 f.audio.channels == current.audio.channels &&
                                 f.audio.samplesPerSec == current.audio.samplesPerSec &&
                                 f.audio.avgBytesPerSec == current.audio.avgBytesPerSec);
      if (same) {
        current = f;
        return;
      }
    }
    if (!list.empty()) current = list.front();
  }

  bool add_video_device() {
    videoAdded = false;
    // Without a device the call fails with ENODEV, by the same path as a device that cannot be
    // queried.
    const source* s = video_source();
    const int r = s ? capture::list_video_formats(*s, videoFormats) : AVERROR(ENODEV);
    if (r < 0) {
      // Otherwise the formats of the device chosen before would still be offered.
      videoFormats.clear();
      record_error(line_video_device, r);
      return false;
    }
    videoAdded = true;
    setup_inputs();
    choose_format(videoFormats, currentVideo, true);
    return true;
  }

  bool add_audio_device() {
    audioAdded = false;
    const source* s = audio_source();
    const int r = s ? capture::list_audio_formats(*s, audioFormats) : AVERROR(ENODEV);
    if (r < 0) {
      audioFormats.clear();
      record_error(line_audio_device, r);
      return false;
    }
    audioAdded = true;
    choose_format(audioFormats, currentAudio, false);
    return true;
  }

  void setup_inputs() {
    inputs.clear();
    if (const source* s = video_source()) inputs = capture::list_inputs(*s);
    // Selects the remembered input again if this device has one at that index. A non-empty list
    // implies a video source, so the pointer needs no check here.
    if (activeInput >= 0 && activeInput < int(inputs.size()))
      capture::select_input(*video_source(), inputs[std::size_t(activeInput)].first);
  }

  // The reader thread's part: the frame as 32-bit pixels for the preview
  // and still images, and on to the recording.
  void on_video_frame(const AVFrame* f, std::int64_t ms) {
    if (f->width > 0 && f->height > 0) {
      // Reuses the scaler while size and pixel format stay the same and makes a new one when the
      // device changes them. If that fails the preview misses this frame, but the recording still
      // gets it.
      scaler = sws_getCachedContext(scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                    f->height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (scaler) {
        std::lock_guard lock(frameMutex);
        // Four bytes a pixel without row padding: 640x480 needs 1228800 bytes. The slack makes the
        // vector longer than the picture, so the picture's size has to come from frameWidth and
        // frameHeight.
        frame.resize(std::size_t(f->width) * std::size_t(f->height) * 4 + av::scaler_slack);
        std::uint8_t* out[4] = {frame.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {f->width * 4, 0, 0, 0};
        sws_scale(scaler, f->data, f->linesize, 0, f->height, out, stride);
        frameWidth = f->width;
        frameHeight = f->height;
        frameFresh = true;
      }
    }
    // Done after frameMutex is released, so a slow encoder does not hold up the UI thread in tick.
    if (capture_recording* r = recorder.get()) r->video(f, ms);
  }

  void on_audio_frame(const AVFrame* f) {
    if (capture_recording* r = recorder.get()) r->audio(f);
  }

  // UI thread: takes the newest frame for the preview.
  void tick() {
    {
      // The lock covers only the copy. Painting then reads shown without a lock, since the
      // reader's thread never touches it.
      std::lock_guard lock(frameMutex);
      if (!frameFresh) return;
      shown = frame;
      shownWidth = frameWidth;
      shownHeight = frameHeight;
      frameFresh = false;
    }
    repaint_picture_window(previewWindow);
  }

  // The view points into shown and is good only until the next tick replaces the pixels.
  picture_view picture() const {
    if (shown.empty()) return {};
    return {shown.data(), shownWidth, shownHeight};
  }

  void stop_readers() {
    videoReader.stop();
    audioReader.stop();
  }

  // Stops the readers and releases what the preview or the recording built.
  void teardown() {
    // Cleared first, so the text afterwards holds only what the next build reports. Window,
    // formats and graph stay as they are, which lets build_preview start again without initialize.
    error = CKeloString();
    stop_readers();
    mode = mode_stopped;
    run_picture_timer(previewWindow, 0);
  }

  // Opens both sources before it starts either, so a failure leaves no reader thread running.
  // Sound is required for the preview too: without an audio device this returns false.
  bool open_and_start_readers() {
    if (!videoAdded) {
      record_error(line_preview_video, AVERROR(ENODEV));
      return false;
    }
    AVDictionary* options = nullptr;
    capture::format_options(*video_source(), currentVideo, true, &options);
    int r = videoReader.open(*video_source(), &options, true);
    // Frees the entries that open left over and sets the pointer to null, so it can be filled
    // again for the sound.
    av_dict_free(&options);
    if (r < 0) {
      record_error(line_preview_video, r);
      return false;
    }
    if (!audioAdded) {
      record_error(line_audio_render, AVERROR(ENODEV));
      return false;
    }
    capture::format_options(*audio_source(), currentAudio, false, &options);
    r = audioReader.open(*audio_source(), &options, false);
    av_dict_free(&options);
    if (r < 0) {
      record_error(line_audio_render, r);
      return false;
    }
    videoReader.start([this](const AVFrame* f, std::int64_t ms) { on_video_frame(f, ms); });
    audioReader.start([this](const AVFrame* f, std::int64_t) { on_audio_frame(f); });
    return true;
  }

  bool build_preview() {
    if (!graph) {
      record_error(line_preview, AVERROR(EINVAL));
      return false;
    }
    stop_readers();
    resizeInstalled = true;
    if (!open_and_start_readers()) return false;
    // Mode and timer change only once both readers run; after a failure the mode stays as the
    // caller left it.
    mode = mode_preview;
    run_picture_timer(previewWindow, preview_tick_ms);
    return true;
  }

  bool build_graph(bool run) {
    error = CKeloString();
    graph = true;
    // Without a window the graph is still built, only with nothing to draw in. A window that no
    // longer exists ends the build before the devices are asked.
    if (window) {
      destroy_picture_window(previewWindow);
      previewWindow = {};
      if (!kwin::IsWindow(window)) {
        record_error(line_renderer, AVERROR(EINVAL));
        return false;
      }
      previewWindow = create_picture_window(
          window, rect, [this] { return picture(); }, [this] { tick(); });
    }
    // A device that fails is noted in the error text but does not end the build. With run set, the
    // preview then decides the result; without it the result is true.
    add_video_device();
    add_audio_device();
    if (run) return build_preview();
    return true;
  }
};

CKeloDXShowCapture::CKeloDXShowCapture() : m(std::make_unique<impl>()) {}

CKeloDXShowCapture::~CKeloDXShowCapture() {
  // A recording in progress is finished as end_capture would.
  m->stop_readers();
  if (m->recorder) m->recorder->finish();
  m->recorder.reset();
  m->teardown();
}

bool CKeloDXShowCapture::initialize(kwin::HWND window, const kwin::RECT& rect, bool run) {
  // The readers must stop before list_devices replaces the sources. The formats are reset before
  // the build, so a format chosen earlier does not carry over.
  m->teardown();
  m->window = window;
  m->rect = rect;
  m->list_devices();
  m->reset_formats();
  return m->build_graph(run);
}

std::vector<CKeloString> CKeloDXShowCapture::input_video_devices() const {
  std::vector<CKeloString> names;
  for (const source& s : m->videoDevices) names.push_back(s.name);
  return names;
}

std::vector<CKeloString> CKeloDXShowCapture::input_audio_devices() const {
  std::vector<CKeloString> names;
  for (const source& s : m->audioDevices) names.push_back(s.name);
  return names;
}

CKeloString CKeloDXShowCapture::active_video_device() const {
  return m->video_source() ? m->video_source()->name : CKeloString();
}

CKeloString CKeloDXShowCapture::active_audio_device() const {
  return m->audio_source() ? m->audio_source()->name : CKeloString();
}

namespace {

// Ignores case. Of several devices with the same name the first is found; -1 means none.
int find_name(const std::vector<source>& list, const CKeloString& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name.CompareNoCase(name) == 0) return int(i);
  return -1;
}

}  // namespace

// True means that the name was found and is now active, even when the device could not be queried
// or the preview did not start; error_reason then has the cause. Naming the active device again
// changes nothing.
bool CKeloDXShowCapture::set_active_video_device(const CKeloString& name) {
  const int index = find_name(m->videoDevices, name);
  if (index < 0) return false;
  if (index == m->activeVideo) return true;
  // Read before teardown, which sets the mode to stopped.
  const bool previewing = m->mode != mode_stopped;
  m->teardown();
  m->activeVideo = index;
  // The old index belonged to the inputs of the device before.
  m->activeInput = 0;
  if (m->add_video_device() && previewing) m->build_preview();
  return true;
}

bool CKeloDXShowCapture::set_active_audio_device(const CKeloString& name) {
  const int index = find_name(m->audioDevices, name);
  if (index < 0) return false;
  if (index == m->activeAudio) return true;
  const bool previewing = m->mode != mode_stopped;
  m->teardown();
  // Only the sound formats are listed again; the video device and its format stay.
  m->activeAudio = index;
  if (m->add_audio_device() && previewing) m->build_preview();
  return true;
}

const std::vector<CKeloDXShowCapture::media_format_info>& CKeloDXShowCapture::video_formats() const {
  return m->videoFormats;
}
const std::vector<CKeloDXShowCapture::media_format_info>& CKeloDXShowCapture::audio_formats() const {
  return m->audioFormats;
}
CKeloString CKeloDXShowCapture::active_video_format() const { return CaptureVideoFormatKey(m->currentVideo.video); }
CKeloString CKeloDXShowCapture::active_audio_format() const { return CaptureAudioFormatKey(m->currentAudio.audio); }

bool CKeloDXShowCapture::set_active_video_format(const CKeloString& key) {
  auto it = std::find_if(m->videoFormats.begin(), m->videoFormats.end(),
                         [&key](const media_format_info& f) { return f.key == key; });
  // An unknown key is refused, and so is a change during a capture. Unlike a change of device, a
  // change of format starts the preview even if it was stopped, and the result tells whether it
  // runs.
  if (it == m->videoFormats.end() || m->mode == mode_capture) return false;
  m->teardown();
  m->currentVideo = *it;
  return m->build_preview();
}

bool CKeloDXShowCapture::set_active_audio_format(const CKeloString& key) {
  auto it = std::find_if(m->audioFormats.begin(), m->audioFormats.end(),
                         [&key](const media_format_info& f) { return f.key == key; });
  if (it == m->audioFormats.end() || m->mode == mode_capture) return false;
  // Stopped first, because a format takes effect only when the reader is opened again.
  m->teardown();
  m->currentAudio = *it;
  return m->build_preview();
}

bool CKeloDXShowCapture::set_capture_preview_window(kwin::HWND window, const kwin::RECT& rect) {
  if (!m->graph || !kwin::IsWindow(window)) return false;
  destroy_picture_window(m->previewWindow);
  m->window = window;
  m->rect = rect;
  impl* self = m.get();
  m->previewWindow = create_picture_window(
      window, rect, [self] { return self->picture(); }, [self] { self->tick(); });
  // When stopped, the preview is started here. Otherwise the readers, and a capture if one runs,
  // go on untouched, and only the new window needs its timer, which the next line starts.
  if (m->mode == mode_stopped && !m->build_preview()) return false;
  run_picture_timer(m->previewWindow, preview_tick_ms);
  return bool(m->previewWindow);
}

void CKeloDXShowCapture::set_preview_window_pos(const kwin::RECT& rect) {
  m->rect = rect;
  place_picture_window(m->previewWindow, rect);
}

void CKeloDXShowCapture::set_preview_window_size(const kwin::SIZE& size) {
  // Keeps the top left corner: with left at 10 and cx at 320 the right edge becomes 330.
  m->rect.right = m->rect.left + size.cx;
  m->rect.bottom = m->rect.top + size.cy;
  place_picture_window(m->previewWindow, m->rect);
}

void CKeloDXShowCapture::repaint_preview_window(kwin::HWND window) {
  // Only the window that holds the preview causes a repaint.
  if (window == m->window) repaint_picture_window(m->previewWindow);
}

CKeloDXShowCapture::capture_mode CKeloDXShowCapture::mode() const { return m->mode; }

bool CKeloDXShowCapture::begin_capture(const pathname& path) {
  if (m->mode != mode_preview || !m->graph) return false;
  m->stop_readers();
  // CaptureSizeScale can return null, as get_size_scale_name allows for. Here it is used unchecked
  // and relies on set_size_scale keeping the index within the table.
  const capture_size_scale& row = *CaptureSizeScale(m->sizeScale);
  // The decoder of the stopped preview still tells the sample rate and channels, which the
  // recording needs before the sources are opened again.
  const AVCodecContext* sound = m->audioReader.decoder();
  const std::int64_t frameTime = m->currentVideo.video.frameTime;
  // Rounds 10000000 / frameTime to the nearest whole rate: 333667 gives 10166833 / 333667 = 30,
  // and 400000 gives 25. An unknown frame time counts as 30, and the result is kept within 1 to
  // 240.
  const unsigned fps = unsigned(std::clamp<std::int64_t>(frameTime > 0 ? (10000000 + frameTime / 2) / frameTime : 30, 1, 240));
  m->mode = mode_capture;
  try {
    if (!sound) throw movie_error("no sound source");
    // The recording has to exist before the readers start, because their callbacks look it up for
    // every frame.
    m->recorder = std::make_unique<capture_recording>(path, row, fps, sound->sample_rate,
                                              std::clamp(sound->ch_layout.nb_channels, 1, 2));
  } catch (const movie_error& e) {
    // The reason goes to the log, since teardown below clears the error text.
    KeloSysLog(syslog_error, "Kelo::CKeloDXShowCapture::begin_capture: %s\n", e.what());
    m->recorder.reset();
    m->teardown();
    // Tries to return to the preview, so a failed start need not leave the window without a live
    // picture.
    m->build_preview();
    return false;
  }
  if (!m->open_and_start_readers()) {
    // A reader must not be running when the recording it writes to is destroyed.
    m->stop_readers();
    m->recorder.reset();
    m->teardown();
    m->build_preview();
    return false;
  }
  return true;
}

bool CKeloDXShowCapture::end_capture() {
  if (m->mode != mode_capture) return false;
  // Both threads have to be done before finish flushes the encoders they feed.
  m->stop_readers();
  const bool written = m->recorder && m->recorder->finish();
  m->recorder.reset();
  m->teardown();
  const bool previewing = m->build_preview();
  // False can mean that the movie was not completed or only that the preview did not come back;
  // error_reason then tells about the preview alone.
  return written && previewing;
}

int CKeloDXShowCapture::size_scale() const { return m->sizeScale; }

void CKeloDXShowCapture::set_size_scale(int index) {
  m->sizeScale = std::clamp(index, 0, capture_size_scale_count - 1);
}

CKeloString CKeloDXShowCapture::get_size_scale_name(int index) {
  const capture_size_scale* row = CaptureSizeScale(index);
  return row ? CKeloString(row->name) : CKeloString();
}

bool CKeloDXShowCapture::get_still_image(image_buffer& image) {
  std::vector<std::uint8_t> copy;
  picture_view view;
  {
    // Takes a copy under the lock and converts it afterwards, so the reader's thread waits only
    // for the copy. The frame is not cleared when the readers stop, so the last picture can still
    // be fetched then.
    std::lock_guard lock(m->frameMutex);
    if (m->frame.empty()) return false;
    copy = m->frame;
    view = {nullptr, m->frameWidth, m->frameHeight};
  }
  // Set only now, because the pixels must come from the copy and not from the buffer the reader's
  // thread goes on filling.
  view.bits = copy.data();
  return still_image_of(view, image);
}

bool CKeloDXShowCapture::installed_resize_filter() const { return m->resizeInstalled; }
CKeloString CKeloDXShowCapture::error_reason() const { return m->error; }
void CKeloDXShowCapture::set_mute(bool mute) { m->mute = mute; }

int CKeloDXShowCapture::get_crossbar_input_count() const { return int(m->inputs.size()); }

CKeloString CKeloDXShowCapture::get_crossbar_input_name(int index) const {
  if (index < 0 || index >= int(m->inputs.size())) return CKeloString();
  return m->inputs[std::size_t(index)].second;
}

CKeloString CKeloDXShowCapture::active_crossbar_input() const { return get_crossbar_input_name(m->activeInput); }

bool CKeloDXShowCapture::set_active_crossbar_input(const CKeloString& name) {
  for (std::size_t i = 0; i < m->inputs.size(); ++i)
    if (m->inputs[i].second == name) {
      // Remembered even if the device refuses the input, so setup_inputs tries it again when the
      // device is next set up.
      m->activeInput = int(i);
      return capture::select_input(*m->video_source(), m->inputs[i].first);
    }
  return false;
}

// Takes effect at the next initialize, since list_devices reads the lists only then. With reset
// true the system's own devices are listed again.
void CKeloDXShowCapture::SetSourcesForTesting(std::vector<source> video, std::vector<source> audio, bool reset) {
  std::lock_guard lock(overrides().mutex);
  overrides().active = !reset;
  overrides().video = std::move(video);
  overrides().audio = std::move(audio);
}

}  // namespace Kelo
