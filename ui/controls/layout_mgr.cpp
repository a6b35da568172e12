/*
 * Keeps a dialog's children in step with its client area. OnInitDialog records the reference size
 * and the smallest window size, and until then OnSize does nothing. Each later resize reaches
 * Layout, which takes the difference from the last size, looks up the edge flags of each child and
 * places it through the host. Every step starts from the rectangles the last one left, so
 * m_centerAccum and the two maps carry over what those rectangles cannot show.
 */
#include "ui/controls/layout_mgr.h"

#include <algorithm>

namespace Kelo {

using kwin::RECT;
using kwin::SIZE;

namespace {

SIZE minus(SIZE a, SIZE b) { return {a.cx - b.cx, a.cy - b.cy}; }

}  // namespace

const CKeloLayoutMgr::LayoutData* CKeloLayoutMgr::findLayoutData(const LayoutInfo& info, std::uint32_t id) {
  for (const LayoutInfo* table = &info; table; table = table->base)
    for (const LayoutData* row = table->data; row && row->id != END_ID; ++row)
      if (row->id == id) return row;
  return nullptr;
}

void CKeloLayoutMgr::OnInitDialog(ILayoutHost& wnd) {
  if (!m_enabled) return;
  m_size = minus(wnd.ClientSize(), m_excludeSize);
  m_minTrackSize = wnd.WindowSize();
  m_initialized = true;
}

void CKeloLayoutMgr::OnSize(ILayoutHost& wnd, const LayoutInfo& info) {
  if (!m_initialized) return;
  const SIZE target = minus(wnd.ClientSize(), m_excludeSize);
  // An empty area is skipped and m_size stays, so the next usable size is measured from the last
  // real layout.
  if (target.cx > 0 && target.cy > 0) Layout(wnd, info, target);
}

void CKeloLayoutMgr::OnGetMinMaxInfo(ILayoutHost&, kwin::MINMAXINFO* mmi) const {
  if (m_initialized && mmi) mmi->ptMinTrackSize = {m_minTrackSize.cx, m_minTrackSize.cy};
}

// Remembers where an edge would be when it is clamped to low. With low 10, high 30 and delta -30,
// 0 is stored and high becomes 10; a later delta of 15 starts from 0 and gives 15, not 25.
void CKeloLayoutMgr::Stretch(std::map<kwin::HWND, int>& collapsed, kwin::HWND hwnd, int low, int& high, int delta) {
  const auto it = collapsed.find(hwnd);
  if (it != collapsed.end() && it->second < low) high = it->second;
  high += delta;
  if (high < low)
    collapsed[hwnd] = high;
  else if (it != collapsed.end())
    collapsed.erase(hwnd);
  high = std::max(high, low);
}

int CKeloLayoutMgr::Layout(ILayoutHost& wnd, const LayoutInfo& info, const SIZE& size) {
  const int dx = size.cx - m_size.cx, dy = size.cy - m_size.cy;
  if (dx == 0 && dy == 0) return 0;
  int& ax = m_centerAccum[0];
  int& ay = m_centerAccum[1];
  // Halves the running total, not the single step, so odd pixels are not lost: two steps of 1 move
  // a control by 0 and then 1.
  const int hx = (ax + dx) / 2 - ax / 2;
  const int hy = (ay + dy) / 2 - ay / 2;
  ax += dx;
  ay += dy;
  m_size = size;

  const std::vector<LayoutChild> children = wnd.Children();
  const bool deferred = wnd.BeginDefer(static_cast<int>(children.size()));
  (void)deferred;  // the host places at once when it could not defer
  for (const LayoutChild& child : children) {
    std::uint32_t flags = 0;
    if (const LayoutData* row = findLayoutData(info, static_cast<std::uint32_t>(child.id)))
      flags = row->flags;
    else if (const LayoutData* def = findLayoutData(info, DEFAULT_ID))
      flags = def->flags;
    if (flags == (LAYOUT_LEFT | LAYOUT_TOP)) continue;
    RECT r = child.rect;
    switch (flags & 3) {
      case LAYOUT_LEFT: break;
      case LAYOUT_RIGHT: r.left += dx, r.right += dx; break;
      case LAYOUT_HCENTER: r.left += hx, r.right += hx; break;
      case LAYOUT_HSTRETCH: Stretch(m_collapsedRights, child.hwnd, r.left, r.right, dx); break;
    }
    switch (flags & 12) {
      case LAYOUT_TOP: break;
      case LAYOUT_BOTTOM: r.top += dy, r.bottom += dy; break;
      case LAYOUT_VCENTER: r.top += hy, r.bottom += hy; break;
      case LAYOUT_VSTRETCH: Stretch(m_collapsedBottoms, child.hwnd, r.top, r.bottom, dy); break;
    }
    wnd.PlaceChild(child.hwnd, r, !(flags & LAYOUT_NOREDRAW));
  }
  wnd.EndDefer();
  return static_cast<int>(children.size());
}

// Shifts the controls within an unchanged client area: with offset 20, a width of 300 is laid out
// as 280 and everything then moves right by 20, so a right-aligned control ends where it began.
void CKeloLayoutMgr::MoveLayout(ILayoutHost& wnd, const LayoutInfo& info, const SIZE& offset) {
  if (offset.cx == 0 && offset.cy == 0) return;
  m_size = minus(wnd.ClientSize(), m_excludeSize);
  Layout(wnd, info, minus(m_size, offset));
  m_centerAccum[0] = m_centerAccum[1] = 0;
  m_size = wnd.ClientSize();
  const std::vector<LayoutChild> children = wnd.Children();
  wnd.BeginDefer(static_cast<int>(children.size()));
  for (const LayoutChild& child : children) wnd.MoveChild(child.hwnd, {offset.cx, offset.cy});
  wnd.EndDefer();
}

}  // namespace Kelo
