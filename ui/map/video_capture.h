#pragma once
// Kelo::CKeloDXShowCapture: previews and records video and sound from
// capture devices (video4linux2 devices by their card names, sound sources
// through ALSA) with the media libraries. It lists the devices and the
// formats they offer, routes a device's inputs, draws the preview into a
// caller's window, grabs still images and records Windows Media (wmv2 and
// wmav2 in ASF) by a table of 90 frame-size and rate rows. Failures are
// collected into an error text for the caller. Used on the UI thread;
// exported for modules.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/imaging/image_buffer.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"
#include "ui/map/capture_formats.h"

namespace Kelo {

class KELOVIEW_API CKeloDXShowCapture {
 public:
  enum capture_mode { mode_stopped = 0, mode_preview = 1, mode_capture = 2 };

  // A format a device offers: its values, display name and key.
  struct media_format_info {
    capture_video_format video;
    capture_audio_format audio;
    std::string pixelFormat;  // the device's own name of the pixel format
    CKeloString name;
    CKeloString key;
  };

  // Where a device's frames come from: the name shown, the media
  // libraries' input format and the device (or source) address.
  struct source {
    CKeloString name;
    std::string format;  // "video4linux2", "alsa", "lavfi"
    std::string url;
  };

  CKeloDXShowCapture();
  CKeloDXShowCapture(const CKeloDXShowCapture&) = delete;
  CKeloDXShowCapture& operator=(const CKeloDXShowCapture&) = delete;
  ~CKeloDXShowCapture();

  // Keeps the preview window (null: no preview drawn), lists the devices,
  // adds the active ones and, with run, starts the preview.
  bool initialize(kwin::HWND window, const kwin::RECT& rect, bool run);

  std::vector<CKeloString> input_video_devices() const;
  std::vector<CKeloString> input_audio_devices() const;
  CKeloString active_video_device() const;
  CKeloString active_audio_device() const;
  bool set_active_video_device(const CKeloString& name);
  bool set_active_audio_device(const CKeloString& name);

  const std::vector<media_format_info>& video_formats() const;
  const std::vector<media_format_info>& audio_formats() const;
  CKeloString active_video_format() const;
  CKeloString active_audio_format() const;
  bool set_active_video_format(const CKeloString& key);
  bool set_active_audio_format(const CKeloString& key);

  bool set_capture_preview_window(kwin::HWND window, const kwin::RECT& rect);
  void set_preview_window_pos(const kwin::RECT& rect);
  void set_preview_window_size(const kwin::SIZE& size);
  void repaint_preview_window(kwin::HWND window);

  capture_mode mode() const;
  // Records to a file, from the preview only; end_capture returns to it.
  bool begin_capture(const pathname& path);
  bool end_capture();

  int size_scale() const;
  // Values above the last row become the last row.
  void set_size_scale(int index);
  static int get_size_scale_count() { return capture_size_scale_count; }
  static CKeloString get_size_scale_name(int index);

  // The newest preview frame.
  bool get_still_image(image_buffer& image);
  bool installed_resize_filter() const;
  CKeloString error_reason() const;
  // Monitoring the sound on a sound device is not done here: the flag is
  // kept for the caller.
  void set_mute(bool mute);

  int get_crossbar_input_count() const;
  CKeloString get_crossbar_input_name(int index) const;
  CKeloString active_crossbar_input() const;
  bool set_active_crossbar_input(const CKeloString& name);

  // Replaces the device lists of every later initialize (generated sources
  // where there is no device); empty lists and reset = true go back to the
  // system's devices.
  static void SetSourcesForTesting(std::vector<source> video, std::vector<source> audio, bool reset = false);

 private:
  struct impl;
  std::unique_ptr<impl> m;
};

}  // namespace Kelo
