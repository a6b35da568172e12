#pragma once
// A scratch install tree for the application's start-up (bin/, conf/ with
// the configuration documents, lang/ENG/ with the resource texts, a small
// data folder and per-user folders), and an application object of the
// framework that is the toolkit's application while a test holds it.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/tests/scoped_env.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/kelo_app.h"

namespace kv_app {

inline std::string utf8(const std::u16string& s) { return Kelo::to_utf8(s); }
inline std::u16string s16(const CKeloString& s) {
  return std::u16string(s.GetString(), std::size_t(s.GetLength()));
}
inline std::u16string ui_text(unsigned id) { return s16(Kelo::keloview_resources().getString(id)); }

// The data folder: one texture and one vector category "rivers" (datasets 2
// and 3) and the layer that styles rivers.
inline const char* sample_dataset =
    "[metadataList]\r\ntex\r\nvec\r\n"
    "[tex]\r\ndataType=texture\r\ncategory=rivers\r\nlevel=3\r\nlocation=t\r\n"
    "[vec]\r\ndataType=vector\r\ncategory=rivers\r\nlevel=12\r\nlocation=v\r\n"
    "[layers]\r\nrivers=rivers\r\n";

class install_tree {
 public:
  explicit install_tree(const std::string& settings = "", const std::string& more = "") {
    t.dir("bin");
    t.dir("user/data");
    t.dir("user/config");
    t.dir("user/documents");
    t.dir("lang/ENG");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KELO_SOURCE_ROOT) + "/lang/ENG")) {
      // The tree's own global resources (conf/) stand for the shipped ones.
      if (entry.path().extension() == ".xml" && entry.path().filename() != "global.res.xml")
        std::filesystem::copy_file(entry.path(), t.at("lang/ENG/" + entry.path().filename().string()));
    }
    config(settings, more);
    t.file("conf/Tarvel-menu.xml", "<?xml version=\"1.0\"?><configuration><menus/></configuration>");
    t.file("conf/global.res.xml", "<?xml version=\"1.0\"?><configuration/>");
    t.file("data/dataset.ini", sample_dataset);
    t.file("data/rivers.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, river\n");
    m_env.emplace_back("XDG_DATA_HOME", t.at("user/data").c_str());
    m_env.emplace_back("XDG_CONFIG_HOME", t.at("user/config").c_str());
    m_env.emplace_back("XDG_DOCUMENTS_DIR", t.at("user/documents").c_str());
  }
  ~install_tree() {
    Kelo::CPathConf::g_confPath.clear();
    Kelo::CPathConf::g_langPath.clear();
  }
  // The default configuration: the English texts, then the given settings
  // and further sections.
  void config(const std::string& settings, const std::string& more = "") const {
    t.file("conf/Tarvel.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration><settings>"
                              "<UILanguages>ENG</UILanguages><UILanguage>ENG</UILanguage>" +
                                  settings + "</settings>" + more + "</configuration>");
  }
  std::string dataset() const { return t.at("data/dataset.ini"); }
  std::string user_config() const { return t.at("user/data/Tarvel/Tarvel.xml"); }

  kelo_test::temp_tree t;

 private:
  std::list<kelo_test::scoped_env> m_env;
};

// Records what the start-up tells its notification handler.
struct recording_notify : Kelo::world_notify_handler {
  std::vector<std::string> lines;
  void notify(const char16_t* subject, const char16_t* message, bool redraw) override {
    lines.push_back((subject ? Kelo::to_utf8(subject) : std::string("-")) + "|" +
                    (message ? Kelo::to_utf8(message) : std::string("-")) + (redraw ? "|redraw" : ""));
  }
};

class test_app : public Kelo::CKeloApp {
 public:
  using CKeloApp::InitDatabase;
  using CKeloApp::SetDatabasePath;
  using CKeloApp::SetDataSetPath;
  void batch(bool on) { m_batchMode = on; }
};

// A framework application object that is the toolkit's application while it
// lives; the plain one of the test program comes back afterwards.
template <class App>
class basic_app_scope {
 public:
  explicit basic_app_scope(const install_tree& tree) : m_previous(wxApp::GetInstance()) {
    wxTheApp->ProcessPendingEvents();
    app = std::make_unique<App>();
    wxApp::SetInstance(app.get());
    app->SetProgramFolder(tree.t.path("bin/"));
  }
  ~basic_app_scope() {
    app->ProcessPendingEvents();
    app->ProcessIdle();  // windows destroyed late go now
    app.reset();
    wxApp::SetInstance(m_previous);
  }
  App* operator->() const { return app.get(); }
  std::unique_ptr<App> app;

 private:
  wxAppConsole* m_previous;
};

using app_scope = basic_app_scope<test_app>;

}  // namespace kv_app
