// A menu configuration read from outside bytes: the menu bar, every popup
// menu and every tool bar load without fault, and what loads keeps the
// loader's shape rules (no leading separator, no empty sub-menu, at most
// five levels, no leading tool-bar separator).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/configuration.h"
#include "ui/framework/menu_loader.h"
#include "ui/framework/module_mgr.h"

namespace {

using namespace Kelo;

class fuzz_module : public CKeloModule {
 public:
  // The table is kept as a pointer, not copied, so it must live as long as the module; g_table is
  // static for that reason.
  fuzz_module(const char16_t* name, CKeloModuleMgr& mgr, const KeloCommandNameDef* table)
      : CKeloModule(name, mgr), m_table(table) {}
  const KeloCommandNameDef* GetCommandNameDef() const override { return m_table; }
  const resource_mgr* get_resource_mgr() const override { return nullptr; }
  // Even command ids get image 0 and odd ones -1, so the loader meets items with an image and
  // items without.
  int OnQueryItemImageIndex(unsigned command) const override { return command % 2 == 0 ? 0 : -1; }

 private:
  const KeloCommandNameDef* m_table;
};

unsigned g_ids[5];
// The rows hold the addresses of the ids, not their values, so an id may be given after the table
// is built. The row of nulls ends the table and must stay last.
const KeloCommandNameDef g_table[] = {{&g_ids[0], u"Open", nullptr},
                                      {&g_ids[1], u"Save", nullptr},
                                      {&g_ids[2], u"Close", nullptr},
                                      {&g_ids[3], u"Zoom", u"CKeloScaleCmdItem"},
                                      {&g_ids[4], u"Odd", u"CNoSuchItem"},
                                      {nullptr, nullptr, nullptr}};

// Checks one list and then each popup's children one level deeper. The top list is depth 0, and a
// list at exactly level_limit still passes. As the call repeats for every popup, the separator
// rule holds for sub-menus as well as for the top list. A broken rule aborts, which the fuzzer
// reports as a crash.
void check_menu(const std::vector<menu_entry>& items, int depth) {
  if (depth > xml::CConfigMenuLoader::level_limit) std::abort();
  if (!items.empty() && items.front().kind == menu_entry::separator) std::abort();
  for (const menu_entry& e : items) {
    if (e.kind == menu_entry::popup) {
      if (e.children.empty()) std::abort();
      check_menu(e.children, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (KeloGetSysLog().set_disable_output(true), true);
  (void)quiet;
  // The manager and its module are set up by the first input and reused by all later ones, so only
  // the documents and the loader are new for each run.
  static CKeloModuleMgr mgr;
  static fuzz_module* module = [] {
    auto* m = new fuzz_module(u"Main", mgr, g_table);
    mgr.add_module(m);
    mgr.post_load_modules();
    return m;
  }();
  xbuffer bytes(size, 1);
  // An empty input may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (size) std::memcpy(bytes.data(), data, size);
  xml::CConfiguration menus, captions;
  xml::LoadErrorInfo error;
  // Bytes that are no configuration document are an expected outcome, not a failure.
  if (!menus.loadDocument(bytes, &error, u"configuration")) return 0;
  // The captions document stays empty, so the loader has to cope with captions it cannot find
  // there.
  xml::CConfigMenuLoader loader(mgr, menus, captions, module);
  menu_tree tree;
  if (loader.LoadMenuBar(tree, u"menuBar")) check_menu(tree.items, 0);
  // The query finds popups at any depth that carry an id, nested ones too. Each is then asked for
  // by its id under popupMenus, and one that does not load is passed over.
  const dom::node_list popups = menus.queryNodes(u"//popup[@id]");
  for (const dom::node& popup : popups.nodes()) {
    const CKeloString id = loader.LoadCaption(popup.attributes(), u"menuCaptions");
    if (loader.LoadPopupMenu(tree, u"popupMenus", id.GetString())) check_menu(tree.items, 0);
  }
  const dom::node_list bars = menus.selectNodes(u"toolBars", u"toolBar");
  for (const dom::node& bar : bars.nodes()) {
    std::vector<CKeloCustomToolBarItem> items;
    if (loader.LoadToolBar(bar, items) && items.front().is_separator()) std::abort();
    // The widths are checked on whatever was read, also when LoadToolBar returned false; 0 and 32
    // are both still allowed.
    for (const CKeloCustomToolBarItem& i : items)
      if (i.is_separator() && (i.separatorWidth < 0 || i.separatorWidth > 32)) std::abort();
  }
  return 0;
}
