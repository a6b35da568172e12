/*
 * Loads cursors and the push-pin picture on first call and hands out the same object afterwards.
 * The cursor functions are generated from the table in the header, one for each entry.
 */
#include "ui/controls/cursors.h"

#include "ui/base/keloview_resources.h"

namespace Kelo {

#define KELO_DEFINE_CURSOR(name, id, x, y)                                                      \
  kwin::HICON name() {                                                                          \
    static const kwin::HICON cursor = kwin::LoadCursorPicture(keloview_module(), id, {x, y});   \
    return cursor;                                                                              \
  }
KELO_CURSORS(KELO_DEFINE_CURSOR)
#undef KELO_DEFINE_CURSOR

const ImageResourceInfo& LoadDefaultPushPinImage() {
  static ImageResourceInfo info;
  // Anchor (0, 0) means not tried yet, so the anchor is set before loading.
  if (info.anchor_x == 0 && info.anchor_y == 0) {
    // Tried once: a picture that fails stays empty.
    info.anchor_x = 25;
    info.anchor_y = 2;
    // Exceptions stop here: callers get a valid reference with an empty image.
    try {
      image_buffer picture;
      if (picture.load(keloview_module(), 100u, "PNG", 0)) {
        image_buffer scaled = picture.resize_image(32, 32);
        if (!scaled.empty()) info.image = scaled;
      }
    } catch (...) {
    }
  }
  return info;
}

}  // namespace Kelo
