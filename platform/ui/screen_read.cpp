#include "platform/ui/screen_read.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace kwin {

namespace {

// The display server's calls, found in the running process: the toolkit
// loads them itself when it runs on X.
struct x_calls {
  using display_fn = Display* (*)();
  using root_fn = Window (*)(Display*);
  using image_fn = XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int);
  display_fn display = reinterpret_cast<display_fn>(dlsym(RTLD_DEFAULT, "gdk_x11_get_default_xdisplay"));
  root_fn root = reinterpret_cast<root_fn>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
  image_fn image = reinterpret_cast<image_fn>(dlsym(RTLD_DEFAULT, "XGetImage"));
  using size_fn = int (*)(Display*, int);
  using screen_fn = int (*)(Display*);
  size_fn width = reinterpret_cast<size_fn>(dlsym(RTLD_DEFAULT, "XDisplayWidth"));
  size_fn height = reinterpret_cast<size_fn>(dlsym(RTLD_DEFAULT, "XDisplayHeight"));
  screen_fn screen = reinterpret_cast<screen_fn>(dlsym(RTLD_DEFAULT, "XDefaultScreen"));
  bool ok() const { return display && root && image && width && height && screen; }
};

int shift_of(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

}  // namespace

bool ReadScreen(const RECT& area, std::vector<std::uint32_t>& pixels) {
  static const x_calls x;
  if (!x.ok() || area.width() <= 0 || area.height() <= 0) return false;
  Display* display = x.display();
  if (!display) return false;
  // A request reaching outside the screen would be an error of the server.
  const int screen = x.screen(display);
  if (area.left < 0 || area.top < 0 || area.right > x.width(display, screen) || area.bottom > x.height(display, screen))
    return false;
  XImage* image = x.image(display, x.root(display), area.left, area.top, static_cast<unsigned>(area.width()),
                          static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
  if (!image) return false;
  const bool direct = image->bits_per_pixel == 32 && image->red_mask && image->green_mask && image->blue_mask;
  if (direct) {
    const int r = shift_of(image->red_mask), g = shift_of(image->green_mask), b = shift_of(image->blue_mask);
    pixels.resize(static_cast<std::size_t>(image->width) * image->height);
    for (int y = 0; y < image->height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
      for (int col = 0; col < image->width; ++col) {
        const std::uint32_t p = row[col];
        pixels[static_cast<std::size_t>(y) * image->width + col] = (((p & image->red_mask) >> r) & 0xFF) << 16 |
                                                                   (((p & image->green_mask) >> g) & 0xFF) << 8 |
                                                                   (((p & image->blue_mask) >> b) & 0xFF);
      }
    }
  }
  image->f.destroy_image(image);
  return direct;
}

}  // namespace kwin
