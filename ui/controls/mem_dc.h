#pragma once
// The memory surfaces custom controls render into: Kelo::CKeloScreenDC, a
// memory context holding a screen-compatible bitmap of a given size, and
// Kelo::CKeloMemDC, which is re-created only for a request that exceeds its
// size in either direction (keeping the larger extent in each) and
// remembers the window that last re-created it.
#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloScreenDC : public kwin::CDC {
 public:
  CKeloScreenDC() = default;
  ~CKeloScreenDC() override;
  // A width or height below 1 is raised to 1; false leaves no surface.
  bool create(kwin::SIZE size);
  void destroy();
  kwin::SIZE size() const { return m_size; }
  int width() const { return m_size.cx; }
  int height() const { return m_size.cy; }

 protected:
  kwin::CBitmap m_bitmap;
  kwin::CBitmap* m_previous = nullptr;
  kwin::SIZE m_size;
};

class KELOVIEW_API CKeloMemDC : public CKeloScreenDC {
 public:
  bool create(kwin::HWND window, kwin::SIZE size);
  void set_last_draw_wnd(kwin::HWND window) { m_lastWnd = window; }
  kwin::HWND get_last_draw_wnd() const { return m_lastWnd; }

 private:
  kwin::HWND m_lastWnd;
};

}  // namespace Kelo
