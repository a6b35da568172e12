/*
 * Turns a module's bitmap resource into an image list of small pictures and hands single pictures
 * out again as bitmaps or icons. The resource bytes are decoded as PNG into a strip, which is
 * masked, cut up and topped up with blanks before copied pictures are put in their places. The
 * readers check an index against image_count first, so an uncreated list or a bad index gives an
 * empty result. Apart from the PNG handler registered with wx, the state is in the lists the
 * caller passes.
 */
#include "ui/framework/module_images.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "platform/ui/canvas.h"
#include "platform/ui/win_types.h"
#include "ui/controls/tree_check_images.h"
#include "ui/framework/ui_manager_module.h"

namespace Kelo {

namespace {

constexpr const char* RT_BITMAP = "#2";

// An image whose alpha is 0 everywhere, so it shows nothing whatever its colours are.
wxImage blank_image() {
  wxImage image(module_image_width, module_image_height);
  image.InitAlpha();
  unsigned char* alpha = image.GetAlpha();
  std::fill(alpha, alpha + module_image_width * module_image_height, 0);
  return image;
}

// Light grey is the strips' transparent colour.
void mask_grey(wxImage& image) {
  // For an image without mask or alpha this starts every pixel opaque, so only the exact grey
  // changes below: 192,192,191 stays visible. Alpha that came with the PNG is kept for all other
  // pixels.
  if (!image.HasAlpha()) image.InitAlpha();
  const int n = image.GetWidth() * image.GetHeight();
  const unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  for (int i = 0; i < n; ++i)
    if (rgb[3 * i] == 192 && rgb[3 * i + 1] == 192 && rgb[3 * i + 2] == 192) alpha[i] = 0;
}

}  // namespace

int image_count(const wxImageList& list) {
  return list.GetSize() == wxSize(0, 0) ? 0 : list.GetImageCount();
}

bool load_bitmap_strip(const void* instance, int id, wxImage& strip) {
  if (id < 0) return false;
  const binary_resource res(instance, static_cast<unsigned>(id), RT_BITMAP);
  if (!res) return false;
  // The handler is registered only when wx has none yet, so repeated loads do not add more of
  // them; wx owns it from then on.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream in(res.data(), static_cast<size_t>(res.size()));
  // Keeps wx from reporting a failed decode to the user; the caller learns of it from the false
  // result.
  wxLogNull quiet;
  // A strip lower than one picture is refused because cutting would reach below its last row. A
  // higher one passes, and only its top 15 rows are used.
  return strip.LoadFile(in, wxBITMAP_TYPE_PNG) && strip.IsOk() && strip.GetHeight() >= module_image_height;
}

bool build_module_image_list(wxImageList& target, const CKeloModule::CDefaultImageData& data,
                             const wxImageList* own) {
  // Nothing was asked for, which counts as success and leaves the target as it was.
  if (data.bitmap < 0 && data.copyCount == 0) return true;
  int count = 0;
  // Makes room up to the highest place a copy goes to: copies to places 2 and 7 need 8 images,
  // since places count from 0.
  for (unsigned i = 0; i < data.copyCount; ++i) count = std::max(count, data.copies[i][0] + 1);
  wxImage strip;
  if (data.bitmap >= 0) {
    // Loaded before the target is touched, so a strip that fails to load leaves the old list
    // intact.
    if (!load_bitmap_strip(data.instance, data.bitmap, strip)) return false;
    count += strip.GetWidth() / module_image_width;
  }
  target.RemoveAll();
  if (!target.Create(module_image_width, module_image_height, true, count)) return false;
  if (strip.IsOk()) {
    mask_grey(strip);
    // Only whole pictures are cut: a strip 40 wide gives those at 0 and 16, and the remaining 8
    // columns are dropped.
    for (int x = 0; x + module_image_width <= strip.GetWidth(); x += module_image_width)
      target.Add(wxBitmap(strip.GetSubImage(wxRect(x, 0, module_image_width, module_image_height))));
  }
  if (count > 0) {
    // Replace needs an existing image at its index, so every place not filled from the strip gets
    // a blank first.
    const wxBitmap blank(blank_image());
    while (target.GetImageCount() < count) target.Add(blank);
    // Copies are read before any of them is written: the UI manager's own
    // list may be the target.
    std::vector<std::pair<int, wxBitmap>> copies;
    for (unsigned i = 0; i < data.copyCount; ++i) {
      const int to = data.copies[i][0], from = data.copies[i][1];
      // An entry with a place or source out of range is passed over, and its place keeps the strip
      // picture or blank. When `own` is the target, `from` counts in the list just rebuilt.
      if (to < 0 || !own || from < 0 || from >= image_count(*own)) continue;
      copies.emplace_back(to, own->GetBitmap(from));
    }
    for (const auto& [to, picture] : copies) target.Replace(to, picture);
  }
  return true;
}

wxBitmap module_image(const wxImageList& list, int index) {
  // 0x20005 means image 5 with image 2 over it. A high half of 0 means no overlay, so image 0
  // cannot serve as one.
  const int base = index & 0xFFFF, overlay = index >= 0x10000 ? (index >> 16) & 0xFFFF : -1;
  if (index < 0 || base >= image_count(list)) return wxBitmap();
  wxImage image = list.GetBitmap(base).ConvertToImage();
  // An overlay outside the list is ignored and the base picture is returned alone.
  if (overlay < 0 || overlay >= image_count(list)) return wxBitmap(image);
  if (!image.HasAlpha()) image.InitAlpha();
  wxImage top = list.GetBitmap(overlay).ConvertToImage();
  if (!top.HasAlpha()) top.InitAlpha();
  const int w = std::min(image.GetWidth(), top.GetWidth()), h = std::min(image.GetHeight(), top.GetHeight());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = top.GetAlpha(x, y);
      if (a == 0) continue;
      const int b = image.GetAlpha(x, y);
      // Weights the two colours by the overlay's alpha: 200 over 100 at alpha 51 gives (200 * 51 +
      // 100 * 204) / 255 = 120.
      const auto mix = [a](int over, int under) { return static_cast<unsigned char>((over * a + under * (255 - a)) / 255); };
      image.SetRGB(x, y, mix(top.GetRed(x, y), image.GetRed(x, y)), mix(top.GetGreen(x, y), image.GetGreen(x, y)),
                   mix(top.GetBlue(x, y), image.GetBlue(x, y)));
      // The overlay covers its share and the base shows through the rest: alpha 51 over 100 gives
      // 51 + 100 * 204 / 255 = 131, and over an opaque pixel it stays 255.
      image.SetAlpha(x, y, static_cast<unsigned char>(a + b * (255 - a) / 255));
    }
  return wxBitmap(image);
}

kwin::HICON module_icon(const wxImageList& list, int index) {
  if (index < 0 || index >= image_count(list)) return nullptr;
  wxImage image = list.GetBitmap(index).ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();
  const int w = image.GetWidth(), h = image.GetHeight();
  // Four bytes a pixel, rows top to bottom without padding, which is why the stride passed below
  // is w * 4. The cast comes first so that the product is computed in size_t.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rows[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = image.GetBlue(x, y), p[1] = image.GetGreen(x, y), p[2] = image.GetRed(x, y), p[3] = image.GetAlpha(x, y);
    }
  return kwin::CreateIconFromBGRA(w, h, rows.data(), static_cast<std::int64_t>(w) * 4);
}

// An empty source returns before the old target list is deleted. All icons take the size of image
// 0.
bool copy_to_icon_list(const wxImageList& source, kwin::CImageList& target) {
  const int n = image_count(source);
  if (n <= 0) return false;
  int cx = 0, cy = 0;
  source.GetSize(0, cx, cy);
  target.DeleteImageList();
  if (!target.Create(cx, cy)) return false;
  for (int i = 0; i < n; ++i) target.Add(module_icon(source, i));
  return true;
}

// The fallback drawing also serves when the UI manager exists but its list is still empty, because
// copy_to_icon_list then returns false.
void check_state_images(const CKeloModule& module, kwin::CImageList& target) {
  CKeloUIManager* ui = module.ui_mgr();
  if (ui && copy_to_icon_list(ui->item_image_list(), target)) return;
  MakeTreeCheckImages(target);
}

}  // namespace Kelo
