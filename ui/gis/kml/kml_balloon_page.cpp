// The document's side of balloons: choosing a feature among the hits,
// writing the balloon page into the document's private folder and opening
// the balloon window on it.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include <wx/menu.h>
#include <wx/window.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/gis/kml/kml_balloon_sanitize.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/gis/kml/kml_document.h"

namespace Kelo::KML {
namespace {

constexpr unsigned k_exclamation = 0x30;  // MB_ICONEXCLAMATION

// This is a printf format: its six colour fields take the text's red, green and blue, then the
// background's. A percent sign added to the styles would have to be doubled.
const char k_page_head[] =
    "<html>\n<head>\n<style>\nbody {\n  border: none;\n  overflow: auto;\n"
    "  font-family: Arial,Verdana,Helvetica,sans-serif;\n  color: #%02x%02x%02x;\n"
    "  background-color: #%02x%02x%02x;\n}\ntable {\n  border: 1px solid;\n  border-left-color: gray;\n"
    "  border-top-color: gray;\n  border-right-color: black;\n  border-bottom-color: black;\n}\n"
    "th, td {\n  border: 1px solid;\n  border-left-color: black;\n  border-top-color: black;\n"
    "  border-right-color: gray;\n  border-bottom-color: gray;\n}\n</style>\n</head>\n";

// True only when every byte was written and the close succeeded. The close counts because buffered
// bytes may reach the disk, and fail, only there; it runs even after a short write.
bool write_whole(const pathname& path, const std::string& text) {
  FILE* f = std::fopen(path.native().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// A folder only this user can enter, in the temporary folder.
bool make_private_folder(pathname& folder) {
  pathname temp;
  if (!temp.get_temp_path()) return false;
  temp.append_sepchar(u'/');
  // mkdtemp swaps the six X for a unique ending in place, so the pattern must be writable. The
  // caller's folder is set only on success; after a failure it stays empty and the next balloon
  // tries again.
  std::string pattern = temp.native() + "KmlXXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  folder = pathname(from_utf8(pattern));
  return true;
}

void page_failed() {
  KeloMessageBox(keloview_resources().getString(keloview_text::balloonPageFailed).GetString(), k_exclamation);
}

}  // namespace

std::string balloon_page(const CKeloString& text, const color& t, const color& g) {
  // Room enough while each channel is 0 to 255: every four-character field shrinks to two digits.
  char head[sizeof k_page_head + 16];
  std::snprintf(head, sizeof head, k_page_head, t.red, t.green, t.blue, g.red, g.green, g.blue);
  // Only the balloon's own text is sanitized. The head is joined on afterwards, as the sanitizer
  // would drop its style element.
  return std::string(head) + to_utf8(SanitizeBalloonHtml(text)) + "\n</html>\n";
}

std::vector<std::pair<CKeloString, const Placemark*>> Kml::hit_placemarks(const std::set<const void*>& hits) const {
  std::vector<std::pair<CKeloString, const Placemark*>> list;
  if (!m_root) return list;
  for (const void* identity : hits) {
    CKeloString name;
    // The tree must know the pointer before it is treated as a Feature below; unknown hits are
    // skipped.
    if (!m_root->find_name(identity, name)) continue;
    // Drawables are filed under their placemark.
    auto* placemark = dynamic_cast<const Placemark*>(static_cast<const Feature*>(identity));
    if (!placemark) continue;
    list.emplace_back(name.IsEmpty() ? CKeloString(u"noname") : name, placemark);
  }
  return list;
}

const Feature* Kml::select_feature(kwin::HWND view, kwin::POINT point, const std::set<const void*>& hits) {
  auto list = hit_placemarks(hits);
  if (list.empty()) return nullptr;
  if (list.size() == 1) return list.front().second;
  wxWindow* window = kwin::window_of(view);
  if (!window) return nullptr;
  wxMenu menu;
  // Ids start at 1 so that the range check below can tell a choice from a dismissed menu. With
  // three hits the ids are 1 to 3, and choosing 2 returns list[1].
  for (size_t i = 0; i < list.size(); ++i) menu.Append(int(i + 1), wxString(to_utf8(list[i].first).c_str(), wxConvUTF8));
  const int chosen = window->GetPopupMenuSelectionFromUser(menu, wxPoint(point.x, point.y));
  if (chosen < 1 || size_t(chosen) > list.size()) return nullptr;
  return list[size_t(chosen - 1)].second;
}

void Kml::show_balloon(kwin::HWND view, kwin::POINT point, const std::set<const void*>& hits,
                       KMLFileHandler* handler) {
  const Feature* feature = select_feature(view, point, hits);
  if (!feature || !m_root) return;
  // The balloon is placed in screen coordinates. The document list starts out null, since each
  // Document adds itself on the way down the tree.
  CBalloonInfo info{this, view, feature, kwin::ClientToScreen(view, point), handler, true};
  m_root->show_balloon(info, nullptr);
}

void Kml::show_balloon(kwin::HWND view, kwin::POINT point, bool at_point, const Feature* feature,
                       KMLFileHandler* handler) {
  if (!feature || !m_root) return;
  kwin::POINT anchor = point;
  // Without a point the balloon is anchored at the view's centre, 400, 300 for a client area of
  // 800 x 600, and gets no foot.
  if (!at_point) {
    wxWindow* window = kwin::window_of(view);
    wxSize size = window ? window->GetClientSize() : wxSize(0, 0);
    anchor = {size.x / 2, size.y / 2};
  }
  CBalloonInfo info{this, view, feature, kwin::ClientToScreen(view, anchor), handler, at_point};
  m_root->show_balloon(info, nullptr);
}

bool Kml::show_balloon(const CBalloonInfo& info, const intrusive_ptr<BalloonStyle>& style, const CKeloString& text) {
  // The folder is made for the first balloon and used again for later ones.
  if (m_balloon_folder.empty() && !make_private_folder(m_balloon_folder)) {
    page_failed();
    return false;
  }
  pathname page;
  if (!page.temporary_file_name(m_balloon_folder, u".tmp")) {
    page_failed();
    return false;
  }
  const color text_color = style ? style->textColor : opaque_black;
  const color background = style ? style->bgColor : opaque_white;
  if (!write_whole(page, balloon_page(text, text_color, background))) {
    // A partly written page is removed here, as no window has taken charge of it yet.
    page.delete_file();
    page_failed();
    return false;
  }
  if (!m_balloon) m_balloon = std::make_unique<CBalloonDialog>();
  // Red goes into the low byte: red 0x12, green 0x34, blue 0x56 give 0x563412.
  auto colorref = [](const color& c) { return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16; };
  return m_balloon->Open(info.view, page, info.point, info.at_point, info.handler, colorref(background),
                         colorref(text_color));
}

void Kml::hide_balloon() {
  // The dialog object stays for the next balloon; only its window and page file go.
  if (m_balloon) m_balloon->Destroy();
}

}  // namespace Kelo::KML
