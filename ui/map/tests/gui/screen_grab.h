#pragma once
// What the X server shows of a window, as a person would see it (read with
// ImageMagick's import from the root window): kept to read its pixels, or
// saved as a PNG to look at.
#include <unistd.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace kv_map_gui {

inline wxImage grab_window(wxWindow* window) {
  window->Update();
  kv_gui::pump(100);
  const wxRect r = window->GetScreenRect();
  char name[] = "/tmp/kelo-map-grab-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return wxImage();
  ::close(fd);
  const std::string file = std::string(name) + ".png";
  wxImage image;
  if (!kv_test::import_screen(r.x, r.y, r.width, r.height, file) ||
      !image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG))
    image = wxImage();
  std::remove(file.c_str());
  std::remove(name);
  return image;
}

inline wxImage save_screenshot(wxWindow* window, const std::string& file) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  wxImage image = grab_window(window);
  if (image.IsOk()) image.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
  return image;
}

}  // namespace kv_map_gui
