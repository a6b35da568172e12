#pragma once
// What the video playback and the capture preview share: the child window
// a picture is drawn in (black around the picture, fitted with its aspect
// kept, through the canvas, with a timer for the next picture), and the
// still image made of a picture.
#include <cstdint>
#include <functional>

#include "kernel/imaging/image_buffer.h"
#include "platform/ui/win_types.h"

class wxWindow;

namespace Kelo {

// The picture of a video of the given size fitted into an area of that
// size, aspect kept and centred; relative to the area. Empty for an empty
// area or video.
kwin::RECT fit_picture(const kwin::SIZE& area, const kwin::SIZE& video);

// A picture of 32-bit pixels (blue, green, red, unused), rows from the top.
struct picture_view {
  const std::uint8_t* bits = nullptr;
  int width = 0, height = 0;
};

// Creates the window over rect inside parent; paint gives the picture to
// draw (bits null: black only) and tick runs at each timer beat. Returns
// the new window's handle.
kwin::HWND create_picture_window(kwin::HWND parent, const kwin::RECT& rect, std::function<picture_view()> paint,
                                 std::function<void()> tick);
// Starts (interval > 0) or stops the window's timer; does nothing for a
// dead handle.
void run_picture_timer(kwin::HWND window, int intervalMs);
// Destroys the window if it still exists.
void destroy_picture_window(kwin::HWND window);
void repaint_picture_window(kwin::HWND window);
// Moves and sizes the window to rect (in its parent).
void place_picture_window(kwin::HWND window, const kwin::RECT& rect);
void show_picture_window(kwin::HWND window, bool visible);

// A 24-bit bottom-up BMP image of the picture, loaded into image.
bool still_image_of(const picture_view& picture, image_buffer& image);

}  // namespace Kelo
