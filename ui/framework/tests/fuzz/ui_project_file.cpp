// A project file read from outside bytes: the load either fails with a
// message or builds a tree whose identifiers parse to GUIDs; the loaded tree
// is saved again beside it and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/foundation/message_box.h"
#include "ui/framework/data_manager.h"
#include "ui/framework/item_mgr.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project.h"

namespace {

using namespace Kelo;

// Only declared here, because the classes form a circle: the folder and the project hand g_loader
// to their collections, and Load creates folders and leaves. Its body has to follow both item
// classes.
class fuzz_loader : public IKeloProjectItemLoader {
 public:
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                           const CKeloString& tag) override;
};
fuzz_loader g_loader;

class fuzz_leaf : public CKeloProjectItemImpl {
 public:
  explicit fuzz_leaf(CKeloProjectItemImpl* parent) : CKeloProjectItemImpl(parent, u""), m_data(this) {}
  const char16_t* TagName() const override { return u"Leaf"; }
  CKeloPropertyProjectDataIdentifierBase m_data;
  KELO_DECLARE_PROPERTY_MAP()
};

class fuzz_folder : public CKeloProjectItemMgrImpl {
 public:
  // The collection is a member, so Add registers it with the base without allocating it. It gets
  // the shared loader, which lets folders hold folders to whatever depth the input has.
  explicit fuzz_folder(CKeloProjectItemImpl* parent) : CKeloProjectItemMgrImpl(parent, u""), items(this, &g_loader) {
    Add(items);
  }
  const char16_t* TagName() const override { return u"Folder"; }
  CKeloProjectItemCollection items;
  KELO_DECLARE_PROPERTY_MAP()
};

class fuzz_project : public CKeloProjectImpl {
 public:
  explicit fuzz_project(CKeloModule& module) : CKeloProjectImpl(module, u"p", 0), items(this, &g_loader) {
    Add(items);
  }
  // Closing has to happen in this destructor: items is destroyed before the base class destructor
  // runs, so the base could no longer reach it there.
  ~fuzz_project() override { CloseProject(); }
  const char16_t* TagName() const override { return u"Project"; }
  CKeloProjectItemCollection items;
  KELO_DECLARE_PROPERTY_MAP()
};

intrusive_ptr<CKeloProjectItemImpl> fuzz_loader::Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                                      const CKeloString& tag) {
  intrusive_ptr<CKeloProjectItemImpl> item;
  // Tags are matched exactly, and an unknown one gives a null item instead of an error. The new
  // item is held by the intrusive pointer before it reads its element.
  if (tag == u"Leaf")
    item = new fuzz_leaf(parent);
  else if (tag == u"Folder")
    item = new fuzz_folder(parent);
  else
    return nullptr;
  item->Load(element);
  return item;
}

// Answers each message box with its default button, so a failed load cannot stop the run waiting
// for a user.
int quiet_box(const char16_t*, unsigned style) { return default_button(style); }

// A global, since a function given to atexit takes no arguments. The error_code form of remove_all
// reports a failure there instead of throwing during exit.
std::filesystem::path g_dir;
void remove_dir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

}  // namespace

// The maps tie members to the attribute names in the file. All three classes carry the name; only
// the leaf adds visible and data, so the identifier parsing is reached through leaves.
KELO_BEGIN_PROPERTY_MAP(fuzz_leaf)
KELO_PROPERTY_ENTRY(fuzz_leaf, m_name, u"name", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_leaf, m_visible, u"visible", 0, 0, 0, nullptr),
KELO_PROPERTY_ENTRY(fuzz_leaf, m_data, u"data", 0, 0, 0, nullptr),
KELO_END_PROPERTY_MAP(fuzz_leaf)

KELO_BEGIN_PROPERTY_MAP(fuzz_folder)
KELO_PROPERTY_ENTRY(fuzz_folder, m_name, u"name", 0, 0, 0, nullptr),
KELO_END_PROPERTY_MAP(fuzz_folder)

KELO_BEGIN_PROPERTY_MAP(fuzz_project)
KELO_PROPERTY_ENTRY(fuzz_project, m_name, u"name", 0, 0, 0, nullptr),
KELO_END_PROPERTY_MAP(fuzz_project)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // Runs once per process, on the first input; the later inputs reuse the same folder and
  // overwrite its files.
  static const fs::path dir = [] {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "kelo_fuzz_project_XXXXXX").string();
    set_message_box_handler(quiet_box);
    g_dir = ::mkdtemp(pattern.data());
    // Registered after g_dir was constructed, so remove_dir runs before g_dir is destroyed.
    std::atexit(remove_dir);
    return g_dir;
  }();
  const fs::path in = dir / "in.tvp";
  {
    // The inner block closes the stream, which flushes the bytes before the project opens the
    // file. Truncating matters because the name is reused: a shorter input would otherwise keep
    // the tail of the last one.
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // These are new for each input, so no project state carries over. The order matters: the project
  // uses the module and the module the manager, and they are destroyed in reverse.
  CKeloModuleMgr mgr;
  CKeloModule module(mgr);
  fuzz_project project(module);
  bool cancelled = false;
  if (project.LoadProjectFile(pathname(from_utf8(in.string())), cancelled)) {
    pathname again(from_utf8((dir / "out.tvp").string()));
    // A save that fails is accepted, like a failed load; only a file reported as written has to
    // read back. The second project opens it while the first is still loaded.
    if (project.SaveProjectFile(again, nullptr)) {
      fuzz_project reread(module);
      if (!reread.LoadProjectFile(again, cancelled)) std::abort();  // what we wrote must read back
    }
  }
  return 0;
}
