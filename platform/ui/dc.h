#pragma once
// A device context: the canvas with a bitmap selected into it, as the
// classic memory contexts are used (create a compatible context, select a
// bitmap, draw, copy it elsewhere). A default context holds a 1 x 1 bitmap,
// so it measures text without a display.
#include <memory>
#include <string>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"

class wxDC;

namespace kwin {

class KWIN_API CDC : public canvas {
 public:
  // Starts with the system's message font and its own 1 x 1 bitmap.
  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A fresh memory context (state reset, the 1 x 1 bitmap selected).
  bool CreateCompatibleDC(CDC* dc);
  // No target any more: drawing does nothing until the next CreateCompatibleDC.
  bool DeleteDC();
  // Non-null while the context exists.
  const void* GetSafeHdc() const;

  using canvas::SelectObject;
  // Selects a bitmap (a compatible bitmap or a DIB section) as the target;
  // returns the one selected before (the context's own at first), or null
  // when the bitmap has no pixels.
  CBitmap* SelectObject(CBitmap* bitmap);
  CBitmap* GetCurrentBitmap() const { return m_bitmap; }

  // Text extent in the selected font (a hook for tests that fix widths).
  virtual SIZE GetTextExtent(const char16_t* text, int count) const;
  SIZE GetTextExtent(const std::u16string& text) const {
    return GetTextExtent(text.data(), static_cast<int>(text.size()));
  }

 protected:
  // For contexts over another target (window_dc).
  struct external_tag {};
  explicit CDC(external_tag) : m_exists(true) {}

 private:
  CBitmap m_own;
  CBitmap* m_bitmap = nullptr;
  bool m_exists = false;
};

// A context over a toolkit device context (a window's paint context): draws
// through the cairo context behind it. Without one, drawing does nothing.
class KWIN_API window_dc : public CDC {
 public:
  explicit window_dc(wxDC& dc);
  bool ok() const { return m_ok; }

 private:
  bool m_ok = false;
};

}  // namespace kwin
