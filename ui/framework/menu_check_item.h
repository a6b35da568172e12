#pragma once
// Check marks on menu items. Menus from the configuration make every command
// a plain item; an item whose handler sets a check becomes checkable when its
// menu opens. The toolkit draws a check item as a box before the text and
// drops its picture, so an item with a picture keeps it and shows its check
// in the picture instead: framed on a tinted square when checked, the plain
// picture when not (no empty box beside a picture).
#include <wx/bitmap.h>
#include <wx/menu.h>

#include "ui/keloview_export.h"

namespace Kelo {

// A plain item with a picture that shows its check in the picture.
class KELOVIEW_API picture_check_item : public wxMenuItem {
 public:
  picture_check_item(wxMenu* menu, int id, const wxString& text, const wxString& help, const wxBitmap& picture);
  // Shows the check (or its absence) in the item's picture.
  void show_check(bool checked);
  bool check_shown() const { return m_checked; }
  // The toolkit's own state updates reach the picture too.
  void Check(bool check = true) override { show_check(check); }
  bool IsChecked() const override { return m_checked; }
  const wxBitmap& picture() const { return m_picture; }

 private:
  wxBitmap m_picture;
  bool m_checked = false;
};

// The picture as a menu shows it: on a transparent square two pixels wider on
// each side, framed and tinted with `mark` when checked.
KELOVIEW_API wxBitmap check_picture(const wxBitmap& picture, bool checked, const wxColour& mark);

// Puts an item that can show a check in the place of the plain item at
// `pos` (a picture check item when it has a picture, a check item when not),
// keeping its id, text, prompt and enabled state; returns the item now there.
// Separators, sub-menus and items that can already show a check stay.
KELOVIEW_API wxMenuItem* make_item_checkable(wxMenu& menu, size_t pos);

// Shows the check on an item that can show one; false for a plain item.
KELOVIEW_API bool show_item_check(wxMenuItem& item, bool checked);

}  // namespace Kelo
