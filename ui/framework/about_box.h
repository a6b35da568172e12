#pragma once
// Kelo::CKeloAboutBox: the library's about dialog. The product picture of
// the splash window fills it, and a translucent panel over its lower half
// shows the credits the caller added, scrolled with the scroll bar, the
// wheel over the panel, or the arrow and page keys.
//
// Kelo::about_credits is the list behind the panel: the lines of the added
// texts with their flags, and their layout in the panel's text area.
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/canvas.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

class wxScrollBar;

namespace Kelo {

class SplashImageContext;

class KELOVIEW_API about_credits {
 public:
  enum : std::int32_t { body_line = 1, blank_before = 2, heading_line = 4 };
  // Gaps before an entry, and the indent of body lines, in pixels.
  static constexpr int heading_gap = 14, blank_gap = 8, line_gap = 4, body_indent = 12;
  struct entry {
    CKeloString text;
    kwin::RECT rect;
    std::int32_t flags = 0;
  };

  // Byte-order marks and carriage returns are dropped; each line of the
  // text becomes an entry (an empty last one after a final line feed too).
  void add(const CKeloString& text, bool body);
  // Lays the entries out in the text area with the context's font (entry
  // rectangles relative to the area); the total height.
  int layout(kwin::canvas& dc, const kwin::RECT& area);
  // Draws the entries that show in the area at the vertical offset, with
  // the separator line above each heading but the first entry.
  void draw(kwin::canvas& dc, const kwin::RECT& area, int offset) const;

  const std::vector<entry>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }

 private:
  std::vector<entry> m_entries;
};

class KELOVIEW_API CKeloAboutBox : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2002, IDC_SCROLLBAR = 3002 };
  // The picture's client size, the credits surface and the panel's page.
  static constexpr int client_width = 480, client_height = 360, page = 140;

  explicit CKeloAboutBox(wxWindow* parent = nullptr);
  ~CKeloAboutBox() override;

  void add_credit(const CKeloString& text, bool body);
  const about_credits& credits() const { return m_credits; }
  std::intptr_t DoModal() override;
  using CKeloDialog::DoModal;

  // The picture, the credits surface and the layout for the scroll-bar
  // width (OnInitDialog does this with the system's); then the panel's
  // range: positions 0 to max_position().
  void prepare(int scrollBarWidth);
  int total_height() const { return m_total; }
  // The picture's renderer (tests fix its version and build lines).
  SplashImageContext& image() { return *m_image; }
  int max_position() const { return m_total + 1 > page ? m_total + 1 - page : 0; }
  int position() const { return m_position; }
  // Moves the panel (kept within the range) and repaints it.
  void set_position(int position);
  // The scroll-bar codes: line and page steps, thumb tracking.
  void scroll(int code, int track = 0);
  // A wheel turn at a client point: false for no turn or away from the panel.
  bool wheel(int delta, kwin::POINT client);
  // The whole picture as the window shows it.
  void render(kwin::canvas& target);
  // The panel's place in the client area.
  static kwin::RECT panel_rect() { return {32, 128, client_width - 32, client_height - 80}; }

 protected:
  bool OnInitDialog() override;

 private:
  kwin::RECT text_area() const;
  void sync_scroll_bar();
  void on_char_hook(class wxKeyEvent& e);

  std::unique_ptr<SplashImageContext> m_image;
  CKeloAlphaDC m_surface;
  wxScrollBar* m_scrollBar = nullptr;
  about_credits m_credits;
  int m_scrollBarWidth = 0;
  int m_total = 0;
  int m_position = 0;
};

}  // namespace Kelo
