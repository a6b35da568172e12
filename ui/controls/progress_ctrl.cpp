/*
 * Keeps range, position and step in integers and turns a change of range or position into PBM_
 * messages, which send() applies to a wxGauge. The gauge counts from zero, so send() remembers the
 * last range it was given and shifts positions by its lower end.
 */
#include "ui/controls/progress_ctrl.h"

#include <wx/gauge.h>

#include <algorithm>

namespace Kelo {

CKeloProgressCtrl::~CKeloProgressCtrl() = default;

void CKeloProgressCtrl::SetRange(int min, int max) {
  m_min = min;
  m_max = max;
  send(PBM_SETRANGE32, static_cast<kwin::WPARAM>(min), static_cast<kwin::LPARAM>(max));
}

int CKeloProgressCtrl::SetPos(int pos) {
  const int previous = m_pos;
  if (pos < m_min) pos = m_min;
  if (pos > m_max) pos = m_max;
  m_pos = pos;
  if (m_pos < m_max) {
    send(PBM_SETPOS, static_cast<kwin::WPARAM>(m_pos + 1), 0);
    send(PBM_SETPOS, static_cast<kwin::WPARAM>(m_pos), 0);
  } else {
    // With range 0 to 100 and position 100 the gauge gets range 0 to 101, position 101, position
    // 100, then 0 to 100 again. Without the widening, send() would clamp 101 back to 100.
    send(PBM_SETRANGE32, static_cast<kwin::WPARAM>(m_min), static_cast<kwin::LPARAM>(m_max + 1));
    send(PBM_SETPOS, static_cast<kwin::WPARAM>(m_max + 1), 0);
    send(PBM_SETPOS, static_cast<kwin::WPARAM>(m_max), 0);
    send(PBM_SETRANGE32, static_cast<kwin::WPARAM>(m_min), static_cast<kwin::LPARAM>(m_max));
  }
  return previous;
}

int CKeloProgressCtrl::SetStep(int step) {
  const int previous = m_step;
  if (step > 0) m_step = step;
  return previous;
}

void CKeloProgressCtrl::send(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  auto* gauge = dynamic_cast<wxGauge*>(GetWxWindow());
  const int w = static_cast<int>(wParam), l = static_cast<int>(lParam);
  if (msg == PBM_SETRANGE32) {
    m_barMin = w;
    m_barMax = std::max(l, w);
    if (gauge) gauge->SetRange(std::max(1, m_barMax - m_barMin));
  } else if (msg == PBM_SETPOS && gauge) {
    gauge->SetValue(std::clamp(w, m_barMin, m_barMax) - m_barMin);
  }
}

}  // namespace Kelo
