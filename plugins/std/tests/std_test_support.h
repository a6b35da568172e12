#pragma once
// The std tests' set-up: a module manager with the UI manager and the std
// module over a recording view, the settings read from documents the test
// writes, and the module's shell, message boxes and legend pane recorded.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/fake/recording_glview.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/configuration.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_module.h"
#include "ui/framework/module_mgr.h"
#include "ui/uimanager/ui_manager_impl.h"

namespace std_test {

const void* module_handle();

// A view whose split panes, land use and colour tables the test sets.
class test_view : public Kelo::draw::recording_glview {
 public:
  bool shown[4] = {true, false, false, false};
  int kinds[4] = {0, 0, 0, 0};
  int textures[4] = {0, 0, 0, 0};
  int style = 0;
  landuse_color_table colours = default_landuse_colors();
  std::vector<elevation_color> elevation;
  int colour_writes = 0;
  Kelo::view3d_camera camera{Kelo::latlonalt(0, 0, 6370000.0 + 10000.0)};
  int viewport[4] = {0, 0, 1000, 800};

  static int index(Kelo::view3d_pane_id pane) { return pane >= 0 && pane < 4 ? pane : 0; }
  bool is_pane_shown(Kelo::view3d_pane_id pane) const override { return pane < 0 || (pane < 4 && shown[pane]); }
  int landuse_kind(Kelo::view3d_pane_id pane) const override { return kinds[index(pane)]; }
  void set_landuse_kind(int kind, Kelo::view3d_pane_id pane) override {
    log.add("set_landuse_kind", std::to_string(kind) + " " + std::to_string(pane));
    kinds[index(pane)] = kind;
  }
  int texture_category(Kelo::view3d_pane_id pane) const override { return textures[index(pane)]; }
  void set_texture_category(int category, Kelo::view3d_pane_id pane) override {
    log.add("set_texture_category", std::to_string(category) + " " + std::to_string(pane));
    textures[index(pane)] = category;
  }
  void get_landuse_colors(landuse_color_table& t) const override { t = colours; }
  void set_landuse_colors(const landuse_color_table& t) override {
    ++colour_writes;
    colours = t;
  }
  void set_elevation_colors(const std::vector<elevation_color>& e) override { elevation = e; }
  bool load_parts_library(const std::string& paths, const std::string& list, bool replace) override {
    log.add("load_parts_library", "[" + paths + "] [" + list + "] " + std::to_string(int(replace)));
    return true;
  }
  int pane_style() const override { return style; }
  void set_pane_style(int s) override {
    log.add("set_pane_style", std::to_string(s));
    style = s;
  }
  bool get_camera(Kelo::view3d_camera& c, Kelo::view3d_pane_id) const override {
    c = camera;
    return true;
  }
  using recording_glview::get_camera;
  bool get_viewport(int& l, int& t, int& r, int& b, Kelo::view3d_pane_id) const override {
    l = viewport[0], t = viewport[1], r = viewport[2], b = viewport[3];
    return true;
  }
};

// The std module with its outside calls recorded.
class test_module : public std_plugin::CStdModule {
 public:
  test_module(Kelo::CKeloModuleMgr& mgr, test_view* v) : CStdModule(mgr, module_handle()), m_view(v) {}
  Kelo::glview* view() const override { return m_view; }

  std_plugin::settings_sources sources;
  std::vector<std::string> shell;        // targets handed to the shell
  std::intptr_t shell_answer = 42;
  std::vector<std::string> warnings;
  std::vector<std::string> addresses;  // "text|address" of the address boxes
  std::vector<std::string> legend_calls;  // "add NAME" / "remove NAME"
  std::vector<std::pair<std::string, bool>> credits;
  // The favourites' dialogs; unset ones are cancelled.
  std::function<bool(CKeloString&)> ask_name;
  std::function<int()> choose;
  std::function<bool(std_plugin::CFavoriteList&)> edit;
  std::function<bool(Kelo::latlon&)> ask_latlon;
  Kelo::SQLiteDatabase* address_db = nullptr;
  std::function<bool(const CKeloString&, std_plugin::AddressRow&)> ask_address;

  Kelo::xml::CConfiguration* FavoritesConfig() override { return sources.user; }
  bool AskFavoriteName(CKeloString& name) override { return ask_name && ask_name(name); }
  int ChooseFavorite() override { return choose ? choose() : -1; }
  bool EditFavorites(std_plugin::CFavoriteList& copy) override { return edit && edit(copy); }
  bool AskLatLon(Kelo::latlon& p) override { return ask_latlon && ask_latlon(p); }
  Kelo::SQLiteDatabase* AddressDatabase() override { return address_db; }
  bool AskAddress(Kelo::SQLiteDatabase&, const CKeloString& initial, std_plugin::AddressRow& r) override {
    return ask_address && ask_address(initial, r);
  }

 protected:
  void LoadSettings(std_plugin::CStdSettings& s) override { s.Load(sources, m_view, ui_mgr(), &mgr()); }
  void RunAboutBox(const std::vector<std::pair<CKeloString, bool>>& c) override {
    for (const auto& [text, body] : c) credits.emplace_back(Kelo::to_utf8(text.GetString()), body);
  }
  void ShellOpen(const CKeloString& target, std::function<void(std::intptr_t)> ended) override {
    shell.push_back(Kelo::to_utf8(target.GetString()));
    ended(shell_answer);
  }
  void Warn(const CKeloString& text) override { warnings.push_back(Kelo::to_utf8(text.GetString())); }
  void ShowAddress(const CKeloString& text, const CKeloString& address) override {
    addresses.push_back(Kelo::to_utf8(text.GetString()) + "|" + Kelo::to_utf8(address.GetString()));
  }

 public:
  std::vector<std::string> popups;  // "ID X Y"
  bool ShowPopup(const char16_t* id, Kelo::point2i screen) override {
    popups.push_back(Kelo::to_utf8(id) + " " + std::to_string(screen.x) + " " + std::to_string(screen.y));
    return true;
  }

 protected:
  void AddLegend(const std_plugin::std_legends::sink_ptr& sink) override {
    legend_calls.push_back("add " + Kelo::to_utf8(sink->name().GetString()));
  }
  void RemoveLegend(const std_plugin::std_legends::sink_ptr& sink) override {
    legend_calls.push_back("remove " + Kelo::to_utf8(sink->name().GetString()));
  }

 private:
  test_view* m_view;
};

// Runs the module's commands and reads their states as the frame would;
// offset picks a command of a range.
struct commands {
  std_plugin::CStdModule& m;
  bool run(unsigned row, unsigned offset = 0) { return m.OnCmdMsg(std_plugin::cmd::id(row) + offset, 0); }
  // Enabled (true when not answered) and checked.
  std::pair<bool, int> state(unsigned row, unsigned offset = 0) {
    kwin::CCmdUI ui(std_plugin::cmd::id(row) + offset, nullptr);
    EXPECT_TRUE(m.OnUpdateCmdUI(ui));
    return {ui.enabled().value_or(true), ui.checked().value_or(0)};
  }
};

// Every call of the log, one a line.
inline std::string joined(const Kelo::draw::call_log& log) {
  std::string out;
  for (const std::string& t : log.texts()) out += t + "\n";
  return out;
}

// A configuration document from text ("" gives none).
inline std::unique_ptr<Kelo::xml::CConfiguration> document(const kelo_test::temp_tree& t, const std::string& name,
                                                           const std::string& body) {
  auto c = std::make_unique<Kelo::xml::CConfiguration>();
  if (body.empty()) return c;
  t.file(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>" + body + "</configuration>\n");
  EXPECT_TRUE(c->loadDocument(t.path(name), nullptr, false, false, u"configuration")) << name;
  return c;
}

// A manager with the UI manager and the std module, numbered and created.
struct std_fixture {
  kelo_test::temp_tree tree;
  // Outlives the manager: the module it deletes still holds parts of the
  // view (the transport manager of its vehicles) as it goes.
  test_view view;
  Kelo::CKeloModuleMgr mgr;
  Kelo::CKeloUIManagerImpl* ui = new Kelo::CKeloUIManagerImpl(mgr);
  test_module* module = nullptr;
  std::unique_ptr<Kelo::xml::CConfiguration> user, defaults, global;

  std_fixture() { mgr.set_ui_mgr(ui); }
  // The documents' bodies (inside <configuration>); then the hooks run.
  void create(const std::string& userBody = "", const std::string& defaultBody = "",
              const std::string& globalBody = "") {
    user = document(tree, "user.xml", userBody.empty() ? "<settings/>" : userBody);
    defaults = document(tree, "default.xml", defaultBody);
    global = document(tree, "global.xml", globalBody);
    module = new test_module(mgr, &view);
    mgr.add_module(module);
    module->sources = {user.get(), defaults.get(), global.get(), tree.path("bin/")};
    mgr.post_load_modules();
    ASSERT_TRUE(module->OnCreate());
  }
};

}  // namespace std_test
