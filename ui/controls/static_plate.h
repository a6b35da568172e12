#pragma once
// Small pieces of the library's look: Kelo::CKeloStaticPlate, a label with
// its own text drawn double-buffered on a coloured plate (by default the
// panel colours of the UI configuration, partly transparent over the button
// face) that lets the mouse through; Kelo::CKeloGroupBox, a group box whose
// background is painted by its parent, so that it sits on custom dialog
// backgrounds.
#include <cstdint>
#include <string>

#include "platform/ui/std_controls.h"
#include "platform/ui/window.h"
#include "ui/controls/mem_dc.h"
#include "ui/keloview_export.h"

namespace kwin {
class canvas;
}

namespace Kelo {

using kwin::COLORREF;

class KELOVIEW_API CKeloStaticPlate : public kwin::CWnd {
 public:
  static constexpr int align_mask = 0x3;        // 0 left, 1 centre, 2 right
  static constexpr int window_look = 0x10000000;  // window colours, no frame
  static constexpr int button_look = 0x20000000;  // face, shadow frame, button text (wins over window_look)

  // The colours of a look: frame (when has_frame), fill and text.
  struct plate_colors {
    bool has_frame = false;
    COLORREF frame = 0;
    COLORREF fill = 0;
    COLORREF text = 0;
  };
  static plate_colors colors_of(int style);

  CKeloStaticPlate() = default;
  ~CKeloStaticPlate() override;

  bool Create(const std::u16string& text, kwin::DWORD style, const kwin::RECT& rect, kwin::HWND parent, int id);
  void SetStyle(int style);
  int GetStyle() const { return m_plateStyle; }
  void SetWindowTextW(const std::u16string& text);
  // Characters copied (at most size - 1, then a terminator); 0 copies nothing.
  int GetWindowTextW(char16_t* buffer, int size) const;
  void GetWindowTextW(std::u16string& out) const { out = m_text; }
  int GetWindowTextLengthW() const { return static_cast<int>(m_text.size()); }
  void Invalidate();
  bool is_painted() const { return m_painted; }

  // Paints the plate as the window shows it, into any canvas, over r.
  void paint_plate(kwin::canvas& dc, const kwin::RECT& r);

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  static const char16_t* const window_class_name;

 protected:
  virtual void PaintText(kwin::canvas& dc, kwin::RECT& r);

 private:
  void on_paint();
  void changed();

  std::u16string m_text;
  CKeloScreenDC m_buffer;
  bool m_painted = false;
  int m_plateStyle = 0;
};

class KELOVIEW_API CKeloGroupBox : public kwin::CButton {
 public:
  // WM_ERASEBKGND's wParam is the canvas to erase.
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
};

}  // namespace Kelo
