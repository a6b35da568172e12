/*
 * Writes the given XML into a temporary tree, points the process-wide configuration paths at it
 * and loads it through a resource manager. Those paths are global, so only one such fixture should
 * be alive at a time.
 */
#pragma once
// A module's resource texts in a scratch language folder, loaded by a
// resource manager with a small table of dialog and control names.
#include <memory>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"

namespace kv_test {

inline const Kelo::resource_id_name_pair test_strings[] = {{0, u"hello"}};
inline const Kelo::resource_id_name_pair test_dialogs[] = {
    {100, u"sample"}, {101, u"quoted'name"}, {102, u"x' or '1'='1"}, {0, nullptr}};
inline const Kelo::resource_id_name_pair test_controls[] = {
    {1001, u"nameEdit"}, {1002, u"list"}, {1003, u"icon"}, {0, nullptr}};
// The counts of 4 include the closing null row of the two name tables.
inline const Kelo::resource_initialize_data test_data = {test_strings, 1, 1, test_dialogs, 4, test_controls, 4};

class resource_texts {
 public:
  explicit resource_texts(const std::string& xml, const Kelo::resource_initialize_data& data = test_data) {
    tree.dir("conf");
    tree.file("lang/ENG/testmod.res.xml", xml);
    Kelo::CPathConf::InitLangSpecificConfigPath(tree.path("conf"), tree.path("lang/ENG"));
    mgr = std::make_unique<Kelo::resource_mgr>(u"testmod.res.xml", data);
    // The file and the paths must be in place before this call. A failure does not throw here, so
    // tests look at loaded.
    loaded = mgr->initialize(&error);
  }
  // The manager goes while its folder still exists; then the global paths are cleared so that they
  // do not name a deleted tree.
  ~resource_texts() {
    mgr.reset();
    Kelo::CPathConf::g_confPath.clear();
    Kelo::CPathConf::g_langPath.clear();
  }
  kelo_test::temp_tree tree;
  std::unique_ptr<Kelo::resource_mgr> mgr;
  Kelo::xml::LoadErrorInfo error;
  bool loaded = false;
};

}  // namespace kv_test
