#pragma once
// Kelo::CKeloFrameProgress shows a progress bar in the main frame's status
// bar for the life of a scope. The caller's 64-bit positions are mapped onto
// at most a given number of steps by halving the range; the bar moves only
// when the scaled position changes, and may let pending events run then.
// The idle message stays protected for the scope's whole life.
//
// Without a main frame nothing is shown and the calls answer false; the
// last range and position asked for are still kept (length, steps, pos).
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/imaging/colour_convert.h"
#include "ui/framework/frame_status.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloFrameProgress {
 public:
  explicit CKeloFrameProgress(bool pumpMessages = false);
  CKeloFrameProgress(const CKeloString& text, int64_t maximum, int stepLimit, bool pumpMessages = false);
  CKeloFrameProgress(const CKeloFrameProgress&) = delete;
  CKeloFrameProgress& operator=(const CKeloFrameProgress&) = delete;
  virtual ~CKeloFrameProgress();

  bool Start(const CKeloString& text, int64_t maximum, int stepLimit);
  virtual bool SetRange(int64_t maximum, int stepLimit);
  virtual bool SetPos(int64_t pos);
  bool StepIt() { return SetPos(m_pos + 1); }
  bool End();
  void EnableDoEvents(bool enable) { m_pump = enable; }

  // The last maximum, step limit and position asked for.
  int64_t length() const { return m_length; }
  int steps() const { return m_steps; }
  int64_t pos() const { return m_pos; }
  const CKeloScaledRangeValue& range() const { return m_range; }
  int shown_pos() const { return m_shown; }
  bool started() const { return m_started; }

 private:
  // The scaled maximum.
  int scale(int64_t maximum, int stepLimit);

  CKeloProtectIdleMessage m_protect;
  CKeloScaledRangeValue m_range;
  int64_t m_length = 0;
  int m_steps = 0;
  int64_t m_pos = 0;
  int m_shown = 0;
  bool m_started = false;
  bool m_pump = false;
};

}  // namespace Kelo
