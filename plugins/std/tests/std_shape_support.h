#pragma once
// The shape manager's tests: the std module in a main frame (so the object
// pane exists), its dialogs and message boxes scripted, and small KML,
// Shapefile and point-data files in a temporary folder.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "plugins/std/std_shape_mgr.h"
#include "plugins/std/tests/std_test_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shp/shp_shape.h"

namespace std_test {

inline void pump_events(int ms = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(2);
  }
}

// Message boxes recorded with their style and answered from a queue (then
// with the style's default button).
struct message_boxes {
  struct shown_box {
    std::string text;
    unsigned style;
  };
  static inline std::vector<shown_box> shown;
  static inline std::deque<int> answers;
  Kelo::message_box_handler previous;
  message_boxes() {
    shown.clear();
    answers.clear();
    previous = Kelo::set_message_box_handler([](const char16_t* t, unsigned style) {
      shown.push_back({Kelo::to_utf8(t ? t : u""), style});
      if (answers.empty()) return Kelo::default_button(style);
      const int a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~message_boxes() { Kelo::set_message_box_handler(previous); }
};

// The std module in a frame with its object pane.
struct shape_fixture {
  kelo_test::temp_tree tree;
  wxFrame* window = nullptr;
  std::unique_ptr<Kelo::CKeloModuleMgr> owner = std::make_unique<Kelo::CKeloModuleMgr>();
  Kelo::CKeloModuleMgr& mgr = *owner;
  Kelo::CKeloFrameWnd frame{mgr};  // hands registered messages to the modules
  Kelo::CKeloUIManagerImpl* ui = new Kelo::CKeloUIManagerImpl(mgr);
  test_view view;
  test_module* module = nullptr;
  std::unique_ptr<Kelo::xml::CConfiguration> user, defaults, global;
  message_boxes boxes;
  // Scripted dialogs: files chosen in turn (an empty entry cancels), the
  // coordinate systems chosen (none left: cancel), popups shown.
  std::deque<std::vector<Kelo::pathname>> chosen_files;
  std::vector<std_plugin::shape_mgr_dialogs::file_request> file_requests;
  std::deque<Kelo::CoordinateSystem> chosen_cs;
  std::vector<Kelo::CoordinateSystem> offered_cs;
  std::vector<Kelo::pathname> cs_files;  // the file each offer named
  std::vector<std::string> popups;

  explicit shape_fixture(const std::string& userBody = "", const std::string& defaultBody = "") {
    view.add_ref();  // held by the test: the items' counted uses never delete it
    window = new wxFrame(nullptr, wxID_ANY, "Objects", wxPoint(10, 10), wxSize(700, 520));
    frame.Attach(window);
    frame.EnableDocking();
    window->Show();
    mgr.set_ui_mgr(ui);
    user = document(tree, "user.xml", userBody.empty() ? "<settings/>" : userBody);
    defaults = document(tree, "default.xml", defaultBody);
    global = document(tree, "global.xml", "");
    module = new test_module(mgr, &view);
    mgr.add_module(module);
    module->sources = {user.get(), defaults.get(), global.get(), tree.path("bin/")};
    mgr.post_load_modules();
    EXPECT_TRUE(ui->OnCreate());  // its property pane shows the selection
    EXPECT_TRUE(module->OnCreate());
    EXPECT_TRUE(module->OnPostCreate(0));
    std_plugin::shape_mgr_dialogs& d = shapes().dialogs();
    d.choose_files = [this](const std_plugin::shape_mgr_dialogs::file_request& r, std::vector<Kelo::pathname>& out) {
      file_requests.push_back(r);
      if (chosen_files.empty()) return false;
      out = chosen_files.front();
      chosen_files.pop_front();
      return !out.empty();
    };
    d.choose_coordinate_system = [this](Kelo::CoordinateSystem& cs, const Kelo::pathname& file) {
      offered_cs.push_back(cs);
      cs_files.push_back(file);
      if (chosen_cs.empty()) return false;
      cs = chosen_cs.front();
      chosen_cs.pop_front();
      return true;
    };
    d.show_popup = [this](const char16_t* name, kwin::POINT) { popups.push_back(Kelo::to_utf8(name)); };
    pump_events(20);
  }
  ~shape_fixture() {
    owner.reset();  // the modules and their panes before the frame
    frame.Detach();
    window->Destroy();
    pump_events(10);
  }

  std_plugin::CStdShapeMgr& shapes() { return module->shapes(); }
  Kelo::CKeloTreeCtrl& tree_ctrl() { return shapes().pane().TreeCtrl(); }

  // A file in the temporary folder; its path.
  Kelo::pathname write(const std::string& name, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(tree.at(name)).parent_path());
    tree.file(name, content);
    return tree.path(name);
  }
  // A Shapefile set of the Shapefile reader's fixtures, copied (the layer
  // writes its companions back); without its ".prj" when asked.
  Kelo::pathname copy_set(const std::string& set, const std::string& as, bool withPrj = true) {
    namespace fs = std::filesystem;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
      if (!withPrj && std::string(ext) == ".prj") continue;
      const fs::path from = fs::path(KELO_SHP_FIXTURES) / (set + ext);
      if (fs::exists(from)) fs::copy_file(from, tree.at(as + ext), fs::copy_options::overwrite_existing);
    }
    return tree.path(as + ".shp");
  }
};

// The texts of the children of a tree item.
inline std::vector<std::string> child_texts(Kelo::CKeloTreeCtrl& tree, const Kelo::CKeloTreeItem& item) {
  std::vector<std::string> out;
  for (Kelo::CKeloTreeItem c = item.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    out.push_back(Kelo::to_utf8(CKeloString(tree.GetItemText(c.TreeItem()).c_str()).GetString()));
  return out;
}

// A KML document with named placemarks at (lon, lat) in one folder.
inline std::string kml_text(const std::string& name, const std::vector<std::pair<std::string, std::pair<double, double>>>& marks) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                  "<Document><name>" + name + "</name><Folder><name>Marks</name>";
  for (const auto& [n, p] : marks)
    s += "<Placemark><name>" + n + "</name><Point><coordinates>" + std::to_string(p.first) + "," +
         std::to_string(p.second) + "</coordinates></Point></Placemark>";
  return s + "</Folder></Document></kml>\n";
}

}  // namespace std_test
