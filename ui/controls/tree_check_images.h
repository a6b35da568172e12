#pragma once
// The state pictures of Kelo::CKeloTreeCtrl's check boxes, 16 x 16 each, in
// the order of the state images it writes: 0 unused; 1 to 3 a box empty,
// ticked and half-filled (mixed); 4 to 6 a radio circle the same way.
#include "platform/ui/image_list.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Creates the list anew with the seven pictures.
KELOVIEW_API void MakeTreeCheckImages(kwin::CImageList& list);

}  // namespace Kelo
