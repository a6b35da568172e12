#pragma once
// Dialog tests on the screen: event pumping, recorded message boxes,
// modeless runs of a template, typed text and screenshots under the build's
// screenshots/ folder.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/screenshot_folder.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_resources.h"

namespace std_dialog_test {

inline void pump(int ms = 40) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(2);
  }
}

// Message boxes recorded and answered with OK.
struct boxes {
  static inline std::vector<std::u16string> shown;
  Kelo::message_box_handler previous;
  boxes() {
    shown.clear();
    previous = Kelo::set_message_box_handler([](const char16_t* t, unsigned) {
      shown.push_back(t ? t : u"");
      return int(Kelo::IDOK);
    });
  }
  ~boxes() { Kelo::set_message_box_handler(previous); }
};

// The window as the X server shows it.
inline void screenshot(kwin::CWnd& dialog, const std::string& name) {
  const std::string folder = kelo_test::screenshot_folder();
  wxWindow* w = dialog.GetWxWindow();
  ASSERT_TRUE(w);
  w->Raise();
  w->Update();
  pump(150);
  const wxSize size = w->GetSize();
  const wxPoint origin = w->GetScreenPosition();
  const std::string command = "import -window root -crop " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                              "+" + std::to_string(origin.x) + "+" + std::to_string(origin.y) + " +repage '" +
                              folder + "/" + name + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// A dialog made modeless from its template with the plug-in's texts.
template <class D>
struct shown {
  D& dlg;
  bool ok;
  explicit shown(D& d) : dlg(d) {
    ok = dlg.Create(D::IDD, &std_plugin::resources(), nullptr) == 1;
    if (ok) dlg.GetWxWindow()->Show();
    pump();
  }
  ~shown() {
    dlg.DestroyWindow();
    pump(10);
  }
};

inline bool enabled(const kwin::CDialog& d, int id) { return kwin::IsWindowEnabled(d.GetDlgItem(id)); }

// Typed text: the text and the change notification the dialog hears.
inline void type(kwin::CDialog& d, int id, const std::u16string& t) {
  d.SetDlgItemText(id, t);
  kwin::SendMessage(d.GetSafeHwnd(), kwin::WM_COMMAND, kwin::MAKEWPARAM(unsigned(id), kwin::EN_CHANGE), 0);
  pump(10);
}

inline void click(kwin::CDialog& d, int id) {
  kwin::SendMessage(d.GetSafeHwnd(), kwin::WM_COMMAND, kwin::MAKEWPARAM(unsigned(id), kwin::BN_CLICKED), 0);
  pump(10);
}

}  // namespace std_dialog_test
