#pragma once
// Kelo::CKeloProgressCtrl: a progress bar that mirrors its range, position
// and step. Setting the position draws the bar at once rather than letting
// it glide there: it passes one step beyond and comes back (at the maximum,
// through a range widened by one).
#include <cstdint>

#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

constexpr kwin::UINT PBM_SETPOS = 0x0402, PBM_SETRANGE32 = 0x0406;

class KELOVIEW_API CKeloProgressCtrl : public kwin::CWnd {
 public:
  ~CKeloProgressCtrl() override;

  // The position is not clamped into the new range.
  void SetRange(int min, int max);
  void SetRange32(int min, int max) { SetRange(min, max); }
  void GetRange(int& min, int& max) const {
    min = m_min;
    max = m_max;
  }
  int GetPos() const { return m_pos; }
  int GetStep() const { return m_step; }
  // Clamps into the range; returns the previous position.
  int SetPos(int pos);
  int OffsetPos(int delta) { return SetPos(m_pos + delta); }
  int StepIt() { return SetPos(m_pos + m_step); }
  // Steps of 0 or less are ignored; returns the previous step.
  int SetStep(int step);

 protected:
  // One message to the bar's window (PBM_SETRANGE32, PBM_SETPOS).
  virtual void send(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam);

 private:
  int m_min = 0;
  int m_max = 100;
  int m_pos = 0;
  int m_step = 10;
  int m_barMin = 0;  // the range the window was given last
  int m_barMax = 100;
};

}  // namespace Kelo
