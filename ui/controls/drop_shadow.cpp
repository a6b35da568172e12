#include "ui/controls/drop_shadow.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/popupwin.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ui/screen_read.h"
#include "platform/ui/window_pos.h"

namespace Kelo {

struct CKeloDropShadow::state {
  wxWeakRef<wxPopupWindow> window;
  kwin::RECT asked{};  // the popup's place and size when shown
  wxSize size;         // the size the shadow was last drawn for
  wxImage below;
  wxBitmap picture;
};

CKeloDropShadow::CKeloDropShadow() : m(std::make_unique<state>()) {}

CKeloDropShadow::~CKeloDropShadow() { hide(); }

unsigned char CKeloDropShadow::shade(unsigned char value, int x, int y, int width, int height) {
  // The distance into the shadow from its nearest outer edge, up to the
  // depth: the shadow fades out towards its rim.
  const int inside = std::min({x, y, width - 1 - x, height - 1 - y, depth - 1});
  if (inside < 0) return value;
  const int keep = 100 - 9 * (inside + 1);  // percent of the light kept: 91 at the rim, 55 in the core
  return static_cast<unsigned char>(value * keep / 100);
}

void CKeloDropShadow::show(const kwin::RECT& popup, wxWindow* owner) {
  hide();
  if (!owner || popup.width() <= 0 || popup.height() <= 0) return;
  // What the screen shows there now (the part on the screen; grey where it
  // cannot be read), with room for a popup that ends up a little larger.
  const wxRect area(popup.left + depth, popup.top + depth, popup.width() + slack, popup.height() + slack);
  m->below = wxImage(area.width, area.height);
  m->below.SetRGB(wxRect(0, 0, area.width, area.height), 192, 192, 192);
  const wxRect seen = area.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
  std::vector<std::uint32_t> below;
  if (!seen.IsEmpty() &&
      kwin::ReadScreen(kwin::RECT{seen.x, seen.y, seen.GetRight() + 1, seen.GetBottom() + 1}, below))
    for (int y = 0; y < seen.height; ++y)
      for (int x = 0; x < seen.width; ++x) {
        const std::uint32_t p = below[static_cast<std::size_t>(y) * seen.width + x];
        m->below.SetRGB(seen.x - area.x + x, seen.y - area.y + y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      }
  wxWindow* top = wxGetTopLevelParent(owner);
  auto* window = new wxPopupWindow(top ? top : owner, wxBORDER_NONE);
  m->window = window;
  window->SetBackgroundStyle(wxBG_STYLE_PAINT);
  window->Bind(wxEVT_PAINT, [this, window](wxPaintEvent&) {
    wxPaintDC dc(window);
    if (m->picture.IsOk()) dc.DrawBitmap(m->picture, 0, 0);
  });
  m->asked = popup;
  place(popup);
  m->window->Show();
}

void CKeloDropShadow::place(const kwin::RECT& popup) {
  const int width = std::min(popup.width(), m->below.GetWidth()), height = std::min(popup.height(), m->below.GetHeight());
  if (width <= 0 || height <= 0) return;
  // Darkened over what was below, for this size.
  wxImage image = m->below.GetSubImage(wxRect(0, 0, width, height));
  unsigned char* px = image.GetData();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, px += 3)
      for (int c = 0; c < 3; ++c) px[c] = shade(px[c], x, y, width, height);
  m->picture = wxBitmap(image);
  m->size = wxSize(width, height);
  m->window->SetSize(popup.left + depth, popup.top + depth, width, height);
  m->window->Refresh(false);
}

void CKeloDropShadow::follow(wxWindow* popup) {
  if (!m->window || !popup) return;
  // Only a popup that grew a little can be followed: what was below it was
  // read for the asked size and place. The sizes a window passes through
  // while it is mapped (a few pixels) are not followed, and neither is the
  // place it reports then (0,0 on some toolkits until the window manager
  // has placed it): the shadow stays where the popup was asked to be.
  const wxSize size = popup->GetSize();
  const kwin::RECT& asked = m->asked;
  const bool grown = size.x >= asked.width() && size.x <= asked.width() + slack && size.y >= asked.height() &&
                     size.y <= asked.height() + slack;
  if (grown && size != m->size) place(kwin::RECT{asked.left, asked.top, asked.left + size.x, asked.top + size.y});
  fix(popup);
}

void CKeloDropShadow::fix(wxWindow* popup) {
  if (m->window && popup) kwin::PlaceBehind(m->window.get(), popup);
}

void CKeloDropShadow::hide() {
  wxPopupWindow* w = m->window.get();
  m->window = nullptr;
  if (!w) return;
  w->Hide();
  if (wxTheApp)
    wxTheApp->ScheduleForDestruction(w);
  else
    w->Destroy();
}

bool CKeloDropShadow::shown() const { return m->window && m->window->IsShown(); }

kwin::RECT CKeloDropShadow::rect() const {
  if (!shown()) return {};
  const wxRect r = m->window->GetScreenRect();
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace Kelo
