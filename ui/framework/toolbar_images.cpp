/*
 * Maps command ids to bitmaps in one store, built on the first command_images() call.
 */
#include "ui/framework/toolbar_images.h"

namespace Kelo {

void command_image_store::set(unsigned command, const wxBitmap& image) {
  // An invalid image drops the entry, so has() then answers false.
  if (image.IsOk())
    m_images[command] = image;
  else
    m_images.erase(command);
}

wxBitmap command_image_store::get(unsigned command) const {
  const auto it = m_images.find(command);
  return it == m_images.end() ? wxBitmap() : it->second;
}

command_image_store& command_images() {
  static command_image_store store;
  return store;
}

}  // namespace Kelo
