/*
 * Gives menu items a visible check without losing their picture. make_item_checkable swaps a plain
 * item for one that can show a check, and show_item_check then sets it, either through the
 * toolkit's own check or by having picture_check_item redraw its bitmap with check_picture. The
 * swap deletes the old item, so callers must go on with the returned pointer.
 */
#include "ui/framework/menu_check_item.h"

#include <wx/image.h>
#include <wx/settings.h>

#include "platform/ui/menu_item_picture.h"

namespace Kelo {

namespace {

// Leaves a ring for the one-pixel frame and a second ring of tint between frame and picture: a
// 16x16 picture becomes 20x20.
constexpr int margin = 2;

wxColour mark_colour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT); }

}  // namespace

wxBitmap check_picture(const wxBitmap& picture, bool checked, const wxColour& mark) {
  if (!picture.IsOk()) return picture;
  wxImage source = picture.ConvertToImage();
  if (!source.HasAlpha()) source.InitAlpha();
  const int w = source.GetWidth() + 2 * margin, h = source.GetHeight() + 2 * margin;
  wxImage out(w, h);
  out.InitAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      // Checked: an opaque frame around a light tint of the mark colour.
      const unsigned char a = !checked ? 0 : border ? 255 : 64;
      out.SetRGB(x, y, mark.Red(), mark.Green(), mark.Blue());
      out.SetAlpha(x, y, a);
    }
  // The picture over the square, blended by its own alpha.
  for (int y = 0; y < source.GetHeight(); ++y)
    for (int x = 0; x < source.GetWidth(); ++x) {
      const int sa = source.GetAlpha(x, y);
      // Skipping clear pixels also keeps the division by a in mix from being by zero, since the
      // unchecked square has alpha 0 as well.
      if (sa == 0) continue;
      const int ox = x + margin, oy = y + margin;
      const int da = out.GetAlpha(ox, oy);
      // The usual "over" rule in integers: a source alpha of 128 on the tint's 64 gives 128 + 64 *
      // 127 / 255 = 159.
      const int a = sa + da * (255 - sa) / 255;
      auto mix = [&](int s, int d) { return static_cast<unsigned char>((s * sa + d * da * (255 - sa) / 255) / a); };
      out.SetRGB(ox, oy, mix(source.GetRed(x, y), out.GetRed(ox, oy)), mix(source.GetGreen(x, y), out.GetGreen(ox, oy)),
                 mix(source.GetBlue(x, y), out.GetBlue(ox, oy)));
      out.SetAlpha(ox, oy, static_cast<unsigned char>(a));
    }
  return wxBitmap(out);
}

picture_check_item::picture_check_item(wxMenu* menu, int id, const wxString& text, const wxString& help,
                                       const wxBitmap& picture)
    : wxMenuItem(menu, id, text, help, wxITEM_NORMAL), m_picture(picture) {
  SetBitmap(check_picture(m_picture, false, mark_colour()));
}

void picture_check_item::show_check(bool checked) {
  if (checked == m_checked) return;
  m_checked = checked;
  // Drawn from the kept original, not from the item's current bitmap, so frames and margins do not
  // pile up with each change.
  SetBitmap(check_picture(m_picture, checked, mark_colour()));
#ifdef __WXGTK__
  // The toolkit made its image when the menu was attached: make it again.
  if (GetMenuItem()) {
    wxWindow* window = GetMenu() ? GetMenu()->GetWindow() : nullptr;
    if (window) SetupBitmaps(window);
  }
#endif
  kwin::show_menu_item_picture(*this);
}

wxMenuItem* make_item_checkable(wxMenu& menu, size_t pos) {
  wxMenuItem* item = menu.FindItemByPosition(pos);
  // picture_check_item is created as a normal item, so IsCheckable does not recognise it and the
  // cast has to.
  if (!item || item->IsSeparator() || item->IsSubMenu() || item->IsCheckable() ||
      dynamic_cast<picture_check_item*>(item))
    return item;
  const bool enabled = item->IsEnabled();
  const wxBitmap picture = item->GetBitmap();
  wxMenuItem* replacement =
      picture.IsOk() ? new picture_check_item(&menu, item->GetId(), item->GetItemLabel(), item->GetHelp(), picture)
                     : new wxMenuItem(&menu, item->GetId(), item->GetItemLabel(), item->GetHelp(), wxITEM_CHECK);
  // Destroy deletes the item, so its state was copied above; removing it first also makes pos the
  // right place for the replacement.
  menu.Destroy(item);
  menu.Insert(pos, replacement);
  replacement->Enable(enabled);
  kwin::show_menu_item_picture(*replacement);
  return replacement;
}

bool show_item_check(wxMenuItem& item, bool checked) {
  if (auto* picture = dynamic_cast<picture_check_item*>(&item)) {
    picture->show_check(checked);
    return true;
  }
  if (!item.IsCheckable()) return false;
  item.Check(checked);
  return true;
}

}  // namespace Kelo
