#pragma once
// Menu items show their pictures whatever the desktop's setting: GTK 3
// hides the pictures of menu items unless an item asks to show its own, and
// the commands' pictures are how users know them from the tool bars.
#include <wx/menuitem.h>

#include "platform/ui/kwin_export.h"

namespace kwin {

// Call once the item sits in a menu; nothing for an item without a picture.
KWIN_API void show_menu_item_picture(wxMenuItem& item);

}  // namespace kwin
