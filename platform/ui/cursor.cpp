/*
 * A cursor handle is the address of a heap record with the picture's bytes, size and hot spot; the
 * queries read that record, and the wxCursor is built into it on the first request and reused
 * after that.
 */
#include "platform/ui/cursor.h"

#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <memory>

#include "kernel/foundation/binary_resource.h"
#include "kernel/imaging/image_buffer.h"

namespace kwin {

namespace {

struct cursor_record {
  unsigned id = 0;
  POINT hot;
  SIZE size;
  const void* data = nullptr;
  std::size_t bytes = 0;
  std::unique_ptr<wxCursor> toolkit;
};

const cursor_record* record_of(HCURSOR c) { return static_cast<const cursor_record*>(c); }

}  // namespace

HCURSOR LoadCursorPicture(const void* module, unsigned id, POINT hotSpot) {
  const Kelo::binary_resource res(module, id, RT_CURSOR_PICTURE);
  if (!res) return nullptr;
  Kelo::image_buffer picture;
  if (!picture.load(res, 0)) return nullptr;
  auto* r = new cursor_record;  // handles live as long as the process
  r->id = id;
  r->hot = hotSpot;
  r->size = {picture.width(), picture.height()};
  // The record points at the resource's bytes and makes no copy of them; ToolkitCursor decodes
  // them from here later.
  r->data = res.data();
  r->bytes = static_cast<std::size_t>(res.size());
  return r;
}

unsigned CursorResourceId(HCURSOR cursor) { return cursor ? record_of(cursor)->id : 0; }
POINT CursorHotSpot(HCURSOR cursor) { return cursor ? record_of(cursor)->hot : POINT{}; }
SIZE CursorSize(HCURSOR cursor) { return cursor ? record_of(cursor)->size : SIZE{}; }

const wxCursor* ToolkitCursor(HCURSOR cursor) {
  if (!cursor) return nullptr;
  // The cast lets the built cursor be stored through a const handle; it is valid because records
  // are allocated as non-const objects.
  auto* r = const_cast<cursor_record*>(record_of(cursor));
  if (!r->toolkit) {
    wxMemoryInputStream in(r->data, r->bytes);
    wxImage image(in, wxBITMAP_TYPE_PNG);
    // A failed decode stores nothing, so the next call tries again.
    if (!image.IsOk()) return nullptr;
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, r->hot.x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, r->hot.y);
    r->toolkit = std::make_unique<wxCursor>(image);
  }
  return r->toolkit.get();
}

}  // namespace kwin
