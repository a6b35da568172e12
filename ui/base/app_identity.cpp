/*
 * Forwards the application's name to the installed services and keeps the shared small icon list,
 * whose two log badges are computed pixel by pixel on the first request.
 */
#include "ui/base/app_identity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/base/app_services.h"

namespace Kelo {

namespace {

// A round badge with a white mark, premultiplied ARGB, 16 x 16.
kwin::HICON app_identity_badge(std::uint32_t rgb, bool cross) {
  std::vector<std::uint32_t> px(16 * 16, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Fades the rim over one pixel: full up to radius 6.5, nothing from 7.5. A distance of 7
      // gives 0.5 and alpha 128.
      const double cover = std::clamp(7.5 - d, 0.0, 1.0);
      if (cover <= 0) continue;
      bool mark = false;
      if (cross) {
        mark = std::abs(std::abs(dx) - std::abs(dy)) < 1.2 && std::abs(dx) < 4;
      } else {
        // Pixel centres lie on halves, so the stem fills rows -0.5 to 3.5 and the dot rows -4.5
        // and -3.5, each two columns wide.
        mark = (std::abs(dx) < 1.1 && dy > -1.5 && dy < 4.5) || (std::abs(dx) < 1.1 && dy > -5 && dy < -3);
      }
      const std::uint32_t c = mark ? 0xFFFFFF : rgb;
      const auto a = static_cast<std::uint32_t>(cover * 255 + 0.5);
      // Premultiplying scales each channel by alpha, so none can exceed it.
      const std::uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
      px[static_cast<std::size_t>(y * 16 + x)] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  return kwin::CreateIconFromPixels(16, 16, px.data());
}

}  // namespace

const std::u16string& KeloAppName() { return KeloAppServices().AppName(); }
void SetKeloAppName(const std::u16string& name) { KeloAppServices().SetAppName(name); }

kwin::CImageList& KeloAppSmallIcons() {
  static kwin::CImageList* list = [] {
    auto* l = new kwin::CImageList;
    l->Create(16, 16);
    l->Replace(app_icon_log_error, app_identity_badge(0xD03020, true));
    l->Replace(app_icon_log_info, app_identity_badge(0x2060C0, false));
    return l;
  }();
  return *list;
}

}  // namespace Kelo
