/*
 * Manages a memory context with its bitmap. destroy selects the previous bitmap back first, since
 * a bitmap cannot be deleted while selected into a context, and create starts with destroy, so old
 * pixels are lost.
 */
#include "ui/controls/mem_dc.h"

#include <algorithm>

namespace Kelo {

CKeloScreenDC::~CKeloScreenDC() { destroy(); }

void CKeloScreenDC::destroy() {
  if (m_previous) SelectObject(m_previous);
  m_previous = nullptr;
  m_bitmap.DeleteObject();
  DeleteDC();
  m_size = {0, 0};
}

bool CKeloScreenDC::create(kwin::SIZE size) {
  destroy();
  if (!CreateCompatibleDC(nullptr)) return false;
  const kwin::SIZE raised{std::max(size.cx, 1), std::max(size.cy, 1)};
  if (!m_bitmap.CreateCompatibleBitmap(this, raised.cx, raised.cy)) return false;
  m_previous = SelectObject(&m_bitmap);
  m_size = raised;
  return true;
}

bool CKeloMemDC::create(kwin::HWND window, kwin::SIZE size) {
  const kwin::SIZE have = this->size();
  // With 100x50 held, 80x40 reuses the surface, while 80x60 rebuilds it as 100x60.
  if (have.cx >= size.cx && have.cy >= size.cy && GetSafeHdc()) return true;
  m_lastWnd = window;
  return CKeloScreenDC::create(kwin::SIZE{std::max(have.cx, size.cx), std::max(have.cy, size.cy)});
}

}  // namespace Kelo
