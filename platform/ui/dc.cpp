/*
 * Points the inherited canvas at its drawing target: the context's own bitmap, one the caller
 * selects, or a window's cairo context. Deleting a memory context keeps its own bitmap, so a later
 * CreateCompatibleDC can reuse it.
 */
#include "platform/ui/dc.h"

#include <cairo.h>
#include <wx/dc.h>

#include "platform/ui/bitmap_internal.h"

namespace kwin {

CDC::CDC() { CreateCompatibleDC(nullptr); }

CDC::~CDC() = default;

bool CDC::CreateCompatibleDC(CDC*) {
  if (!m_own.GetSafeHandle() && !m_own.CreateCompatibleBitmap(nullptr, 1, 1)) return false;
  m_bitmap = &m_own;
  set_target_bitmap(m_own.GetSafeHandle());
  // A fresh context: the default objects, colours and modes.
  while (RestoreDC(-1)) {
  }
  SelectStockObject(BLACK_PEN);
  SelectStockObject(WHITE_BRUSH);
  SelectFont(GetNonClientMetrics().lfMessageFont);
  SetTextColor(0);
  SetBkColor(0xFFFFFF);
  SetBkMode(OPAQUE);
  SetROP2(R2_COPYPEN);
  SetWindowOrg(0, 0);
  SetViewportOrg(0, 0);
  SelectClipRgn(nullptr);
  m_exists = true;
  return true;
}

bool CDC::DeleteDC() {
  if (!m_exists) return false;
  set_target_context(nullptr, false);
  m_bitmap = nullptr;
  m_exists = false;
  return true;
}

const void* CDC::GetSafeHdc() const { return m_exists ? this : nullptr; }

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!bitmap || !bitmap->GetSafeHandle() || !m_exists) return nullptr;
  CBitmap* previous = m_bitmap;
  // Only the pointer is kept, so the caller's bitmap must outlive its selection. Over a window
  // context the first selection returns null even on success, as m_bitmap starts null there.
  m_bitmap = bitmap;
  set_target_bitmap(bitmap->GetSafeHandle());
  return previous;
}

SIZE CDC::GetTextExtent(const char16_t* text, int count) const {
  if (!text || count <= 0) return {0, 0};
  return canvas::GetTextExtent(std::u16string(text, static_cast<std::size_t>(count)));
}

window_dc::window_dc(wxDC& dc) : CDC(external_tag{}) {
  auto* cr = static_cast<cairo_t*>(dc.GetHandle());
  // The base constructor has already set m_exists, so GetSafeHdc is non-null even after this
  // return; only ok() tells the two apart.
  if (!cr) return;
  set_target_context(cr, false);
  SelectFont(GetNonClientMetrics().lfMessageFont);
  m_ok = true;
}

}  // namespace kwin
