#pragma once
// Kelo::command_images(): the images registered for commands, shared by all
// tool bars and menus, so a command shows the same picture on its button
// and beside its menu item. Modules fill it from OnInitToolBarImages (once
// their command ids are known). UI thread only.
#include <map>

#include <wx/bitmap.h>

#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API command_image_store {
 public:
  // Replaces an image registered before for the command.
  void set(unsigned command, const wxBitmap& image);
  // An invalid bitmap when none is registered.
  wxBitmap get(unsigned command) const;
  bool has(unsigned command) const { return m_images.count(command) != 0; }
  void remove(unsigned command) { m_images.erase(command); }
  void clear() { m_images.clear(); }

 private:
  std::map<unsigned, wxBitmap> m_images;
};

KELOVIEW_API command_image_store& command_images();

}  // namespace Kelo
