#pragma once
// Kelo::CBalloonDialog: the balloon window of a KML document. A frameless
// popup with rounded corners, a 25-pixel header with a close box, an HTML
// view of the page (it runs no scripts and fetches nothing from the web),
// and a separate triangular pointer window towards the anchor. It sizes
// itself to the page, places itself beside the anchor inside the work area,
// moves by its header and resizes by its edges. Links go to the document's
// link handler, else to the shell; the page itself never navigates. Any
// hiding destroys the window and deletes the page file; the object is
// reused for the next balloon.
#include <array>
#include <cstdint>
#include <memory>

#include "kernel/foundation/pathname.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

class wxWindow;

namespace Kelo {

namespace KML {
class KMLFileHandler;
}

class KELOVIEW_API CBalloonDialog {
 public:
  CBalloonDialog();
  ~CBalloonDialog();
  CBalloonDialog(const CBalloonDialog&) = delete;
  CBalloonDialog& operator=(const CBalloonDialog&) = delete;

  // Destroys the current window, then opens a new one on the page, owned
  // by the view; the window owns the page file from now on. Colours are
  // COLORREF values (red in the low byte).
  bool Open(kwin::HWND view, const pathname& page, kwin::POINT anchor, bool at_point,
            KML::KMLFileHandler* handler, uint32_t background, uint32_t text);
  // Destroys the window (when there is one) and deletes its page file.
  void Destroy();
  bool HasWindow() const;

  // A link clicked in the page: the handler first, else the shell for the
  // addresses it accepts; a refusal tells the user which address.
  void OnLink(const char16_t* url);

  // The window's rectangle and its pointer, in screen coordinates.
  kwin::RECT WindowRect() const;
  bool FootPoints(std::array<kwin::POINT, 3>& points) const;
  const pathname& PageFile() const { return m_page; }
  wxWindow* Window() const;

 private:
  struct frame;
  friend struct frame;
  void window_gone();

  frame* m_frame = nullptr;  // owned by the toolkit once created
  pathname m_page;
  KML::KMLFileHandler* m_handler = nullptr;
};

}  // namespace Kelo
