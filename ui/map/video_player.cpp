/*
 * Plays a video against a steady clock instead of counting frames: the media time is a start
 * position plus the time elapsed since, and advance() brings the reader to the frame for it. The
 * child window's timer drives advance(), as do pausing, waiting for events, handling the
 * notification and grabbing a still. Without a window there is no timer, so the frame moves on
 * just when one of those calls is made. Events wait in a queue, and the message posted to the
 * owner carries no code. Playing and seeking need a successful render_file first.
 */
#include "ui/map/video_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

#include "kernel/foundation/pathname.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "ui/map/video_file_reader.h"
#include "ui/map/video_picture_window.h"

namespace Kelo {

using clock_type = std::chrono::steady_clock;

struct CKeloDXShowSimplePlay::impl {
  unsigned notifyMessage = 0;
  video_file_reader reader;
  state_type state = state_none;
  bool stillImage = false;
  kwin::HWND owner;
  kwin::RECT rect;
  kwin::HWND window;
  std::deque<long> events;
  // The media clock: the position it started from, and when.
  std::int64_t position = 0;
  clock_type::time_point startedAt;
  bool completed = false;

  ~impl() { release(); }

  bool rendered() const { return state != state_none; }

  // The window goes first, so no paint or beat meets half-cleared state. The still-image flag and
  // the notify message are kept for the next file.
  void release() {
    destroy_picture_window(window);
    window = {};
    owner = {};
    state = state_none;
    events.clear();
    position = 0;
    completed = false;
  }

  // Outside state_running this is the stored position. Started from 4000 with 1500 ms elapsed it
  // gives 5500, or 5000 when the video lasts 5000.
  std::int64_t clock() const {
    if (state != state_running) return position;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - startedAt).count();
    return std::min(position + elapsed, reader.duration_ms());
  }

  void queue_event(long code) {
    events.push_back(code);
    // Posting does not wait for the owner. Without a message or an owner the event just stays
    // queued for wait_for_eventcode.
    if (notifyMessage && owner) kwin::PostMessage(owner, notifyMessage, 0, 0);
  }

  // Brings the picture to the media clock; the end of the stream is
  // reported once.
  void advance() {
    if (state != state_running) return;
    const std::int64_t now = clock();
    reader.advance_to(now);
    // The state stays running at the end, with the clock held at the duration; completed keeps
    // later beats from queuing the event again.
    if (!completed && now >= reader.duration_ms()) {
      completed = true;
      queue_event(EC_COMPLETE);
    }
    repaint_picture_window(window);
  }

  int frame_interval() const {
    const double fps = reader.frame_rate();
    // Truncated to whole milliseconds: 29.97 fps gives 33. A beat that comes early does no harm,
    // since the clock and not the beat count picks the frame. Without a known rate, 40 ms.
    return fps > 0 ? int(1000.0 / fps) : 40;
  }

  void start_clock() {
    startedAt = clock_type::now();
    run_picture_timer(window, frame_interval());
  }

  // Must run before the state leaves state_running: clock() adds the elapsed time just in that
  // state, and position would otherwise fall back to where play began.
  void stop_clock() {
    position = clock();
    run_picture_timer(window, 0);
  }

  bool seek_to(std::int64_t ms) {
    const std::int64_t to = std::clamp<std::int64_t>(ms, 0, reader.duration_ms());
    // A failed seek returns before the clock is touched, so position and completed keep their
    // values.
    if (!reader.seek(to)) return false;
    position = to;
    completed = false;
    // Restarts the measurement; the time played before the seek would otherwise be added to the
    // new position.
    if (state == state_running) startedAt = clock_type::now();
    repaint_picture_window(window);
    return true;
  }

  picture_view picture() { return {reader.picture(), reader.width(), reader.height()}; }

  bool open(const char16_t* path) {
    // Runs before the path is looked at, so a failed open still drops the previous video.
    release();
    if (!path) return false;
    return reader.open(pathname(path));
  }

  void place_window() {
    place_picture_window(window, rect);
    repaint_picture_window(window);
  }
};

CKeloDXShowSimplePlay::CKeloDXShowSimplePlay(unsigned notifyMessage) : m(std::make_unique<impl>()) {
  m->notifyMessage = notifyMessage;
}

// Defaulted here because unique_ptr needs the complete impl to delete it.
CKeloDXShowSimplePlay::~CKeloDXShowSimplePlay() = default;

bool CKeloDXShowSimplePlay::render_file(kwin::HWND owner, const kwin::RECT& rect, const char16_t* path) {
  m->release();
  if (!kwin::IsWindow(owner)) return false;
  if (!m->open(path)) return false;
  m->state = state_stopped;
  m->owner = owner;
  m->rect = rect;
  // The callbacks may hold a plain pointer: impl stays at one address, and its release() destroys
  // the window before impl goes.
  impl* player = m.get();
  m->window = create_picture_window(
      owner, rect, [player] { return player->picture(); }, [player] { player->advance(); });
  return true;
}

bool CKeloDXShowSimplePlay::render_file(const char16_t* path) {
  if (!m->open(path)) return false;
  m->state = state_stopped;
  return true;
}

// Goes on from the stored position, after a stop as well as after a pause.
bool CKeloDXShowSimplePlay::play() {
  if (m->state != state_stopped && m->state != state_paused) return false;
  m->state = state_running;
  m->start_clock();
  return true;
}

bool CKeloDXShowSimplePlay::stop() {
  if (m->state != state_paused && m->state != state_running) return false;
  m->stop_clock();
  m->state = state_stopped;
  return true;
}

bool CKeloDXShowSimplePlay::pause() {
  if (m->state != state_running) return false;
  // The picture at the moment of the pause is shown (decoding it is the
  // whole wait, well inside the bound of a second).
  m->advance();
  m->stop_clock();
  m->state = state_paused;
  // The pause is already complete here, so a wait_for_paused that follows finds the event and
  // returns at once.
  m->queue_event(EC_PAUSED);
  return true;
}

bool CKeloDXShowSimplePlay::seek_time(std::int64_t milliseconds, int seekType) {
  if (!m->rendered()) return false;
  // A relative step may leave the range: -5000 from 3000 gives -2000, which seek_to clamps to 0.
  const std::int64_t base = seekType == seek_absolute ? 0 : m->clock();
  return m->seek_to(base + milliseconds);
}

bool CKeloDXShowSimplePlay::seek_frame(std::int64_t frame, int seekType) {
  if (!is_supported_frame()) return false;
  const double fps = m->reader.frame_rate();
  // The small term keeps a product that rounding left just under a whole number from counting as
  // the frame before.
  const std::int64_t current = seekType == seek_absolute ? 0 : std::int64_t(std::floor(double(m->clock()) * fps / 1000.0 + 1e-6));
  // The start of the frame, rounded up so that it is not taken for the one before.
  const std::int64_t ms = std::int64_t(std::ceil(double(current + frame) * 1000.0 / fps - 1e-6));
  return m->seek_to(ms);
}

bool CKeloDXShowSimplePlay::is_supported_time() const { return m->rendered(); }
bool CKeloDXShowSimplePlay::is_supported_frame() const { return m->rendered() && m->reader.frame_rate() > 0; }

std::int64_t CKeloDXShowSimplePlay::get_total_time() const { return m->rendered() ? m->reader.duration_ms() : 0; }

std::int64_t CKeloDXShowSimplePlay::get_total_frame() const {
  return is_supported_frame() ? m->reader.frame_count() : 0;
}

kwin::LRESULT CKeloDXShowSimplePlay::notify_handle(kwin::WPARAM, kwin::LPARAM) {
  if (!m->rendered()) return 0;
  m->advance();
  // Drained events are gone: a later wait_for_eventcode does not find them.
  m->events.clear();
  return 0;
}

// Events ahead of the wanted code are discarded, those behind it stay queued. A zero or negative
// timeout still makes one pass.
bool CKeloDXShowSimplePlay::wait_for_eventcode(long code, long timeout) {
  if (!m->rendered()) return false;
  const auto deadline = clock_type::now() + std::chrono::milliseconds(std::max(0L, timeout));
  for (;;) {
    m->advance();
    while (!m->events.empty()) {
      const long next = m->events.front();
      m->events.pop_front();
      if (next == code) return true;
    }
    const auto now = clock_type::now();
    if (now >= deadline) return false;
    // The wait blocks the UI thread, so no timer beat arrives meanwhile; the advance() in the loop
    // keeps playback moving.
    std::this_thread::sleep_for(std::min<clock_type::duration>(deadline - now, std::chrono::milliseconds(5)));
  }
}

void CKeloDXShowSimplePlay::move_window(int x, int y) {
  if (!m->rendered()) return;
  const int w = m->rect.width(), h = m->rect.height();
  m->rect = {x, y, x + w, y + h};
  m->place_window();
}

// The top left corner stays. Without a window the stored rectangle still changes, and
// destination_rect follows it.
void CKeloDXShowSimplePlay::resize_window(int cx, int cy) {
  if (!m->rendered()) return;
  m->rect.right = m->rect.left + cx;
  m->rect.bottom = m->rect.top + cy;
  m->place_window();
}

void CKeloDXShowSimplePlay::visible_window(bool visible) {
  if (!m->rendered()) return;
  show_picture_window(m->window, visible);
}

bool CKeloDXShowSimplePlay::get_video_size(kwin::SIZE& size) const {
  if (!m->rendered()) return false;
  size = {m->reader.width(), m->reader.height()};
  return true;
}

bool CKeloDXShowSimplePlay::get_still_image(image_buffer& image) {
  if (!m->rendered() || !m->stillImage) return false;
  // Brings the frame to the present moment, so the image does not lag behind by up to a timer
  // beat.
  m->advance();
  return still_image_of(m->picture(), image);
}

bool CKeloDXShowSimplePlay::enable_still_image(bool on) {
  // Frames are decoded whatever the flag says; it only allows handing them out.
  m->stillImage = on;
  return true;
}

bool CKeloDXShowSimplePlay::is_enable_still_image() const { return m->stillImage; }

CKeloDXShowSimplePlay::state_type CKeloDXShowSimplePlay::state() const { return m->state; }

kwin::HWND CKeloDXShowSimplePlay::video_window() const { return m->window; }

kwin::RECT CKeloDXShowSimplePlay::destination_rect() const {
  if (!m->rendered()) return {};
  return fit_picture({m->rect.width(), m->rect.height()}, {m->reader.width(), m->reader.height()});
}

kwin::RECT CKeloDXShowSimplePlay::FitVideo(const kwin::SIZE& area, const kwin::SIZE& video) {
  return fit_picture(area, video);
}

}  // namespace Kelo
