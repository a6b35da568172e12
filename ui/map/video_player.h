#pragma once
// Kelo::CKeloDXShowSimplePlay: plays a video file in a child window of the
// caller or without a window, seeks by time or by frame, reports durations,
// grabs the current frame as an image and queues playback events for the
// caller's message. Frames are read and decoded with the media libraries
// and drawn through the canvas, fitted into the video rectangle with their
// aspect kept. Used on the UI thread only; exported for modules.
#include <cstdint>
#include <memory>

#include "kernel/imaging/image_buffer.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloDXShowSimplePlay {
 public:
  enum state_type { state_none = 0, state_stopped = 1, state_paused = 2, state_running = 3 };
  // Event codes: the end of the stream was reached; a pause completed.
  static constexpr long EC_COMPLETE = 1, EC_PAUSED = 14;
  // seek_type 0 positions absolutely, any other value relative to the
  // current position.
  static constexpr int seek_absolute = 0, seek_relative = 1;

  explicit CKeloDXShowSimplePlay(unsigned notifyMessage = 0);
  CKeloDXShowSimplePlay(const CKeloDXShowSimplePlay&) = delete;
  CKeloDXShowSimplePlay& operator=(const CKeloDXShowSimplePlay&) = delete;
  ~CKeloDXShowSimplePlay();

  // Opens the file and shows it in a child window of owner over rect; false
  // (before the file is opened) when owner is not a window.
  bool render_file(kwin::HWND owner, const kwin::RECT& rect, const char16_t* path);
  // Opens the file without a window.
  bool render_file(const char16_t* path);

  bool play();   // from stopped or paused
  bool stop();   // from paused or running
  bool pause();  // from running; EC_PAUSED follows

  bool seek_time(std::int64_t milliseconds, int seekType);
  bool seek_frame(std::int64_t frame, int seekType);
  bool is_supported_time() const;
  bool is_supported_frame() const;
  std::int64_t get_total_time() const;   // milliseconds; 0 when nothing is rendered
  std::int64_t get_total_frame() const;  // frames; 0 likewise

  // Drains every pending event; 0.
  kwin::LRESULT notify_handle(kwin::WPARAM wParam, kwin::LPARAM lParam);
  // Reads events for at most timeout ms; true at the first of that code.
  bool wait_for_eventcode(long code, long timeout);
  bool wait_for_paused(long timeout) { return wait_for_eventcode(EC_PAUSED, timeout); }

  void move_window(int x, int y);
  void resize_window(int cx, int cy);
  void visible_window(bool visible);
  bool get_video_size(kwin::SIZE& size) const;
  // The current frame (buffering for still images must be on).
  bool get_still_image(image_buffer& image);
  bool enable_still_image(bool on);
  bool is_enable_still_image() const;

  state_type state() const;
  // The video window's handle (null without a window) and where the picture
  // is drawn inside it.
  kwin::HWND video_window() const;
  kwin::RECT destination_rect() const;
  // The picture of a video of the given size fitted into a rectangle of
  // that size, aspect kept and centred; relative to the rectangle.
  static kwin::RECT FitVideo(const kwin::SIZE& area, const kwin::SIZE& video);

 private:
  struct impl;
  std::unique_ptr<impl> m;
};

}  // namespace Kelo
