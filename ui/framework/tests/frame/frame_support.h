#pragma once
// The frame tests' set-up: a module manager with the test plug-in loaded,
// a frame over it whose view is the drawing library's recording view and
// whose command line is given by the test, and pumping the event loop.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "draw/fake/recording_view3d.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace frame_test {

inline bool pump_until(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(2);
  }
  return true;
}

inline void pump(int ms = 50) {
  pump_until([] { return false; }, ms);
}

// Counts the drawing switch and idle calls the frame makes.
struct drawing_probe : Kelo::active_view3d {
  std::string calls;
  void enable_drawing(bool enable) override { calls += enable ? "on;" : "off;"; }
  void on_idle() override { ++idles; }
  int idles = 0;
};

// The view: a plain window with the recording view object.
class recording_frame_view : public Kelo::CKeloFrameView {
 public:
  bool Create(wxWindow* parent, int id) override {
    m_window = new wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS);
    m_window->SetBackgroundColour(wxColour(0x20, 0x40, 0x60));
    return true;
  }
  wxWindow* window() const override { return m_window; }
  Kelo::view3d* view3d_object() const override { return const_cast<Kelo::draw::recording_view3d*>(&view); }
  std::shared_ptr<Kelo::active_view3d> drawing() const override { return probe; }

  Kelo::draw::recording_view3d view;
  std::shared_ptr<drawing_probe> probe = std::make_shared<drawing_probe>();

 private:
  wxWindow* m_window = nullptr;
};

class probe_frame : public Kelo::CKeloFrameWnd {
 public:
  using CKeloFrameWnd::CKeloFrameWnd;
  std::vector<CKeloString> args;

 protected:
  std::vector<CKeloString> CommandLineArgs() const override { return args; }
};

class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kelo-frame-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    m_dir = dir;
    modules.set_plugin_folder(KELO_FRAME_PLUGIN_DIR);
    modules.set_dde_folder(CKeloString(std::u16string(m_dir.begin(), m_dir.end()).c_str()));
    probe = modules.load_module(u"frameprobe");
    ASSERT_NE(probe, nullptr);
    modules.post_load_modules();
    frame = std::make_unique<probe_frame>(modules);
  }
  void TearDown() override {
    frame.reset();
    pump(20);
    std::system(("rm -rf '" + m_dir + "'").c_str());
  }

  // Loads the frame with the recording view and shows it.
  bool load(std::vector<CKeloString> args = {}) {
    auto v = std::make_unique<recording_frame_view>();
    view = v.get();
    frame->SetView(std::move(v));
    frame->args = std::move(args);
    if (!frame->LoadFrame()) return false;
    window()->SetSize(40, 40, 640, 480);
    window()->Show();
    pump_until([this] { return window()->IsShownOnScreen(); });
    pump(50);
    return true;
  }
  wxFrame* window() const { return frame->frame_window(); }
  unsigned id(const char16_t* name) const { return modules.FindCommandInfo(probe, name)->id; }
  // What the plug-in saw, each call ended by ';'.
  std::u16string record() const {
    CKeloString text;
    probe->GetMessageString(0xFFFF, text);
    return text.GetString();
  }
  bool recorded(const std::u16string& what) const { return record().find(what + u";") != std::u16string::npos; }

  Kelo::CKeloModuleMgr modules;
  Kelo::CKeloModule* probe = nullptr;
  std::unique_ptr<probe_frame> frame;
  recording_frame_view* view = nullptr;

 private:
  std::string m_dir;
};

}  // namespace frame_test
