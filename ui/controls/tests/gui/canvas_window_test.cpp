// The canvas over a window's paint context: a memory picture copied to the
// window and drawing on top of it show on the X server as drawn.
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/ui/dc.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace canvas_window_test {

using namespace kwin;

namespace {

// The window's client area as the X server shows it.
bool grab(wxWindow* w, wxImage& out) {
  const wxSize client = w->GetClientSize();
  const wxPoint origin = w->ClientToScreen(wxPoint(0, 0));
  char name[] = "/tmp/kelo-canvas-grab-XXXXXX";
  // mkstemp creates an empty file to reserve a unique name; the picture goes to that name plus
  // ".png", so two files have to be removed below.
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  close(fd);
  const std::string file = std::string(name) + ".png";
  // For the 120 by 60 panel the crop reads "120x60+X+Y", X and Y being its screen position;
  // +repage drops that offset from the picture, so pixel (0, 0) is the panel's corner.
  const std::string command = "import -window root -crop " + std::to_string(client.x) + "x" + std::to_string(client.y) +
                              "+" + std::to_string(origin.x) + "+" + std::to_string(origin.y) + " +repage '" + file + "'";
  const bool ok = std::system(command.c_str()) == 0 && out.LoadFile(file, wxBITMAP_TYPE_PNG);
  std::remove(file.c_str());
  std::remove(name);
  return ok;
}

}  // namespace

TEST(CanvasWindow, PaintContextShowsTheCopiedPictureAndDrawing) {
  wxFrame frame(nullptr, wxID_ANY, "canvas", wxPoint(20, 20), wxSize(200, 120));
  wxWindow* panel = new wxWindow(&frame, wxID_ANY, wxPoint(0, 0), wxSize(120, 60));
  CDC mem;
  CBitmap picture;
  ASSERT_TRUE(picture.CreateCompatibleBitmap(&mem, 120, 60));
  mem.SelectObject(&picture);
  mem.FillSolidRect(RECT{0, 0, 120, 60}, RGB(255, 0, 0));
  mem.FillSolidRect(RECT{60, 0, 120, 60}, RGB(0, 0, 255));
  int paints = 0;
  panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
    wxPaintDC pdc(panel);
    window_dc dc(pdc);
    // A context that is not ready leaves the count alone, so the wait below goes on until a paint
    // has drawn.
    if (!dc.ok()) return;
    ++paints;
    dc.BitBlt(0, 0, 120, 60, &mem, 0, 0, SRCCOPY);
    CBrush green(RGB(0, 255, 0));
    dc.FrameRect({10, 10, 50, 50}, &green);
    dc.FillSolidRect(RECT{70, 20, 90, 40}, RGB(255, 255, 0));
  });
  frame.Show();
  panel->Refresh();
  ASSERT_TRUE(kv_gui::pump_until([&] { return paints > 0; }));
  kv_gui::pump(200);
  wxImage shot;
  ASSERT_TRUE(grab(panel, shot));
  // Packs red into the high byte, the reverse of RGB(), so RGB(255, 0, 0) is compared as 0xFF0000.
  auto rgb = [&](int x, int y) { return (shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y); };
  EXPECT_EQ(rgb(2, 2), 0xFF0000);
  EXPECT_EQ(rgb(100, 50), 0x0000FF);
  // Right and bottom edges are exclusive: the frame from 10 to 50 is one pixel wide and covers
  // columns 10 and 49, leaving 11 and 50 red.
  EXPECT_EQ(rgb(10, 30), 0x00FF00);
  EXPECT_EQ(rgb(49, 30), 0x00FF00);
  EXPECT_EQ(rgb(50, 30), 0xFF0000);
  EXPECT_EQ(rgb(11, 30), 0xFF0000);
  EXPECT_EQ(rgb(80, 30), 0xFFFF00);
  EXPECT_EQ(rgb(90, 30), 0x0000FF);
  frame.Hide();
}

}  // namespace canvas_window_test
