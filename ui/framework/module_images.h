#pragma once
// Module image lists: 16 x 15 pictures cut from a module's bitmap strip
// (type RT_BITMAP in its resources, light grey 192,192,192 is transparent),
// with copies of the UI manager's own pictures put at given places, and the
// composite of an image with an overlay that command image tables ask for
// (the overlay's index in the high 16 bits).
#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include "platform/ui/image_list.h"
#include "ui/framework/module.h"
#include "ui/keloview_export.h"

namespace Kelo {

constexpr int module_image_width = 16, module_image_height = 15;

// The number of images; 0 for a list not created yet.
KELOVIEW_API int image_count(const wxImageList& list);

// The strip of the resource; false when there is none or it does not decode.
KELOVIEW_API bool load_bitmap_strip(const void* instance, int id, wxImage& strip);

// Builds a module's list (see CKeloUIManager::CreateModuleImageList); `own`
// is the UI manager's list the copy entries take their pictures from (may
// be null, or the target itself while the UI manager builds its own).
KELOVIEW_API bool build_module_image_list(wxImageList& target, const CKeloModule::CDefaultImageData& data,
                                          const wxImageList* own);

// The picture of an image index: index & 0xFFFF, with image (index >> 16)
// drawn over it when the index is 0x10000 or more. Invalid for an index
// outside the list.
KELOVIEW_API wxBitmap module_image(const wxImageList& list, int index);

// The picture of image `index` as an icon (panes' small icons); null when
// the list has no such image.
KELOVIEW_API kwin::HICON module_icon(const wxImageList& list, int index);

// The same pictures as icons for the controls that draw from icon lists
// (tree controls); false when the source has no images.
KELOVIEW_API bool copy_to_icon_list(const wxImageList& source, kwin::CImageList& target);

// The check-box and radio pictures of item trees as the module's UI manager
// shares them (its item image list); the library's own drawing when the
// module runs without one.
KELOVIEW_API void check_state_images(const CKeloModule& module, kwin::CImageList& target);

}  // namespace Kelo
