#include "platform/ui/menu_item_picture.h"

#include <dlfcn.h>
#include <wx/menu.h>

namespace kwin {

void show_menu_item_picture(wxMenuItem& item) {
#ifdef __WXGTK__
  // Found in the running process: the toolkit loads the library itself.
  using fn = void (*)(void*, int);
  static const fn always_show = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gtk_image_menu_item_set_always_show_image"));
  if (always_show && item.GetMenuItem() && item.GetKind() == wxITEM_NORMAL && !item.IsSubMenu() &&
      item.GetBitmap().IsOk())
    always_show(item.GetMenuItem(), 1);
#else
  (void)item;
#endif
}

}  // namespace kwin
