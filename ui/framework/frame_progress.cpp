/*
 * Maps a caller's 64-bit progress onto the status bar's gauge. Start shows the gauge and SetRange
 * rescales it, both through scale; SetPos then clamps and scales each position and passes on only
 * a changed result. The main frame is looked up anew in each call, and without it only the values
 * asked for are kept.
 */
#include "ui/framework/frame_progress.h"

#include "ui/controls/do_events.h"
#include "ui/framework/frame_wnd.h"

namespace Kelo {

CKeloFrameProgress::CKeloFrameProgress(bool pumpMessages) : m_pump(pumpMessages) {}

CKeloFrameProgress::CKeloFrameProgress(const CKeloString& text, int64_t maximum, int stepLimit, bool pumpMessages)
    : m_pump(pumpMessages) {
  Start(text, maximum, stepLimit);
}

// End runs before the members go, so the gauge is hidden while the idle text is still protected;
// m_protect then restores the saved text.
CKeloFrameProgress::~CKeloFrameProgress() { End(); }

int CKeloFrameProgress::scale(int64_t maximum, int stepLimit) {
  m_length = maximum;
  m_steps = stepLimit;
  return m_range.SetRange(0, maximum < 0 ? 0 : maximum, stepLimit > 0 ? stepLimit : 0);
}

bool CKeloFrameProgress::Start(const CKeloString& text, int64_t maximum, int stepLimit) {
  CKeloFrameWnd* frame = main_frame();
  if (!frame) {
    m_length = maximum;
    m_steps = stepLimit;
    return false;
  }
  frame->status().set_idle_text(text);
  const int upper = scale(maximum, stepLimit);
  // False when the gauge or the bar is missing; SetPos and SetRange then just record their values.
  m_started = frame->ProgressBegin(text, upper);
  m_pos = 0;
  m_shown = 0;
  return true;
}

bool CKeloFrameProgress::SetRange(int64_t maximum, int stepLimit) {
  CKeloFrameWnd* frame = main_frame();
  if (!m_started || !frame) {
    m_length = maximum;
    m_steps = stepLimit;
    return false;
  }
  frame->ProgressSetRange(scale(maximum, stepLimit));
  m_pos = 0;
  m_shown = 0;
  return true;
}

bool CKeloFrameProgress::SetPos(int64_t pos) {
  CKeloFrameWnd* frame = main_frame();
  if (!m_started || !frame) {
    m_pos = pos;
    return false;
  }
  m_pos = m_range.Clamp(pos);
  const int scaled = m_range.GetValue(m_pos);
  if (scaled != m_shown) {
    frame->ProgressSetPos(scaled);
    // Stored before events are pumped, so a handler that calls SetPos again compares with the
    // value already shown.
    m_shown = scaled;
    if (m_pump) {
      // Handlers that run meanwhile must not put the idle text back.
      CKeloProtectIdleMessage protect;
      DoEventsWithDisableWindow(frame->GetSafeHwnd());
    }
  }
  return true;
}

bool CKeloFrameProgress::End() {
  CKeloFrameWnd* frame = main_frame();
  if (!m_started || !frame) return false;
  frame->ProgressEnd();
  m_started = false;
  return true;
}

}  // namespace Kelo
