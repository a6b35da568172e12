/*
 * Builds a small project in memory and gives tests switches to make its loading and saving fail. A
 * TestProject holds a collection of leaves and folders, and both collections read their children
 * from XML through the one shared g_loader. A leaf reaches its file content through the data
 * manager, which creates TestData objects with MakeData and reads or writes their text. Counters,
 * failure switches and the recorded message boxes are partly global, so they carry over between
 * tests unless they are reset. Boxes and TempDir change process-wide settings in their
 * constructors and put them back in their destructors.
 */
#pragma once
// A small concrete project for the tests: folders holding leaves, leaves
// with a text value and a data file, a data kind that keeps one text, and
// helpers for temporary folders and scripted message boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "ui/base/cancel_exception.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/data_manager.h"
#include "ui/framework/item_mgr.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project.h"
#include "ui/property/property_map.h"

namespace project_test {

using namespace Kelo;
namespace fs = std::filesystem;

inline std::string u8(const CKeloString& s) { return to_utf8(s); }
inline std::string u8(const char16_t* s) { return to_utf8(CKeloString(s)); }

// Text written by a data object; a global switch makes writing fail.
struct DataStats {
  // Counts attempts: SaveFile raises it before it looks at failSave, so a refused save is counted
  // too. LoadFile does the same with loads for a file that cannot be opened.
  int saves = 0;
  int loads = 0;
  bool failSave = false;
};
// One object for the whole program. Nothing in this header resets it, so a test that compares
// counts or sets failSave has to start from known values and put the switch back.
inline DataStats g_data;

class TestData : public CKeloProjectDataImpl {
 public:
  TestData(CKeloProjectDataMgr& mgr, const CKeloPropertyProjectDataIdentifierBase& id)
      : CKeloProjectDataImpl(mgr, id) {}
  std::string text;
  // A file that cannot be opened returns false and leaves text as it was; an empty file is a
  // success and gives an empty text.
  bool LoadFile(const pathname& file, void*) override {
    ++g_data.loads;
    std::ifstream in(file.native(), std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
  }
  bool SaveFile(const pathname& file, void*) override {
    ++g_data.saves;
    if (g_data.failSave) return false;
    // Truncating matters when the new text is shorter than the stored one, as otherwise the old
    // tail would stay in the file.
    std::ofstream out(file.native(), std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
  }
};

// The factory handed to the data manager's Load, which gets a TestData from it without knowing the
// type. The casts to TestData in Leaf rely on this being the factory used for leaf data.
inline project_data_ptr MakeData(CKeloProjectDataMgr& mgr, const CKeloPropertyProjectDataIdentifierBase& id) {
  return project_data_ptr(new TestData(mgr, id));
}

class Leaf : public CKeloProjectItemImpl {
 public:
  Leaf(CKeloProjectItemImpl* parent, const CKeloString& name) : CKeloProjectItemImpl(parent, name), m_data(this) {}
  const char16_t* TagName() const override { return u"Leaf"; }
  CKeloPropertyString m_value;
  CKeloPropertyProjectDataIdentifierBase m_data;
  int visibleChanging = 0, visibleChanged = 0, validChanging = 0, validChanged = 0;
  bool refuseVisible = false;
  // The attempt is counted before the answer, so a refused change raises visibleChanging. With
  // refuseVisible set the base class is not asked at all.
  bool OnVisibleChanging(bool v) override {
    ++visibleChanging;
    return !refuseVisible && CKeloProjectItemImpl::OnVisibleChanging(v);
  }
  void OnVisibleChanged() override { ++visibleChanged; }
  bool OnValidChanging(bool v) override {
    ++validChanging;
    return CKeloProjectItemImpl::OnValidChanging(v);
  }
  void OnValidChanged() override {
    ++validChanged;
    CKeloProjectItemImpl::OnValidChanged();
  }
  // Gives the leaf data with this text (new data or loaded data).
  void SetData(const std::string& text) {
    // Load is tried first, so that data which exists already is changed in place and not replaced.
    CKeloProjectDataMgr& mgr = *m_data.DataMgr();
    project_data_ptr data = mgr.Load(m_data, MakeData, nullptr);
    if (!data) {
      data = MakeData(mgr, m_data);
      // Load gave nothing, so the object is made by hand and the manager is told about it before
      // the text is set.
      mgr.Initialized(data.get());
    }
    static_cast<TestData*>(data.get())->text = text;
    // Assigning text does not mark anything by itself; the data object learns of the change only
    // through this call.
    data->SetModified(true);
  }
  std::string Data() {
    project_data_ptr data = m_data.DataMgr()->Load(m_data, MakeData, nullptr);
    return data ? static_cast<TestData*>(data.get())->text : std::string("<none>");
  }
  KELO_DECLARE_PROPERTY_MAP()
};

// Only declared here: Load creates Folder objects, while Folder's constructor needs g_loader, so
// the body has to follow the definition of Folder.
class Loader : public IKeloProjectItemLoader {
 public:
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                           const CKeloString& tag) override;
};
inline Loader g_loader;

class Folder : public CKeloProjectItemMgrImpl {
 public:
  Folder(CKeloProjectItemImpl* parent, const CKeloString& name)
      : CKeloProjectItemMgrImpl(parent, name), leaves(this, &g_loader) {
    // Makes the collection known to the base class, which cannot see a member of the derived class
    // by itself.
    Add(leaves);
  }
  const char16_t* TagName() const override { return u"Folder"; }
  CKeloProjectItemCollection leaves;
  KELO_DECLARE_PROPERTY_MAP()
};

// Items start with an empty name and take their values from the element. Because a folder's
// collection uses this same loader, folders can nest to any depth. An unknown tag gives a null
// pointer and creates nothing.
inline intrusive_ptr<CKeloProjectItemImpl> Loader::Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                                        const CKeloString& tag) {
  intrusive_ptr<CKeloProjectItemImpl> item;
  if (tag == u"Leaf")
    item = new Leaf(parent, u"");
  else if (tag == u"Folder")
    item = new Folder(parent, u"");
  else
    return nullptr;
  item->Load(element);
  return item;
}

class TestProject : public CKeloProjectImpl {
 public:
  TestProject(CKeloModule& module, const CKeloString& name, int flags = 0)
      : CKeloProjectImpl(module, name, flags), children(this, &g_loader) {
    Add(children);
  }
  // Closing has to happen here, while the overrides and the children member still exist; in the
  // base destructor virtual calls would no longer reach this class.
  ~TestProject() override { CloseProject(); }
  const char16_t* TagName() const override { return u"TestProject"; }
  const char16_t* WorkDataFolderPrefix() const override { return u"kelowork"; }
  bool SaveXmlDocument(dom::document& doc, const pathname& file) override {
    if (failXmlWrite) return false;
    return CKeloProjectImpl::SaveXmlDocument(doc, file);
  }
  // The new name is stored before the throw, so both switches can be set together. The exception
  // is thrown as a pointer, and a handler that catches by reference does not see it.
  void OnAfterLoadXmlDocument(dom::document&, pathname& file) override {
    if (!renameOnLoad.empty()) file = renameOnLoad;
    if (cancelOnLoad) throw static_cast<kwin::CException*>(&KeloCancelException());
  }
  // The parent is the owner of the chosen collection, so a leaf put into a folder's leaves belongs
  // to that folder and not to the project. The returned pointer owns nothing and relies on the
  // collection keeping its reference.
  Leaf* AddLeaf(const char16_t* name, CKeloProjectItemCollection* where = nullptr) {
    CKeloProjectItemCollection& c = where ? *where : children;
    intrusive_ptr<CKeloProjectItemImpl> leaf(new Leaf(c.Owner(), name));
    c.AddObject(nullptr, leaf, true, true);
    return static_cast<Leaf*>(leaf.get());
  }
  Folder* AddFolder(const char16_t* name) {
    intrusive_ptr<CKeloProjectItemImpl> folder(new Folder(this, name));
    children.AddObject(nullptr, folder, true, true);
    return static_cast<Folder*>(folder.get());
  }
  CKeloProjectItemCollection children;
  bool failXmlWrite = false;
  bool cancelOnLoad = false;
  // An empty path means that the file name is left alone.
  pathname renameOnLoad;
  KELO_DECLARE_PROPERTY_MAP()
};

// Records every message box; answers from a script, else the default button.
struct Boxes {
  struct Shown {
    std::string text;
    unsigned style;
  };
  // Static because the handler is a plain function and has no Boxes object to reach.
  static inline std::vector<Shown> shown;
  static inline std::vector<int> answers;
  // Answers are used up from the front: with one scripted answer the first box gets it and the
  // second gets its default button.
  static int Handler(const char16_t* text, unsigned style) {
    shown.push_back({u8(text), style});
    if (!answers.empty()) {
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return default_button(style);
  }
  // Construction empties both lists, so answers must be pushed after the object exists.
  Boxes() {
    shown.clear();
    answers.clear();
    m_previous = set_message_box_handler(Handler);
  }
  ~Boxes() { set_message_box_handler(m_previous); }
  // Whether a box with the text of this message was shown.
  template <class... Args>
  static bool Saw(unsigned id, Args... args) {
    // The comparison is on the whole formatted text, so the same arguments must be given as in the
    // code that showed the box.
    std::string want = u8(keloview_resources().formatString(id, static_cast<const char16_t*>(args)...));
    for (const Shown& s : shown)
      if (s.text == want) return true;
    return false;
  }

 private:
  message_box_handler m_previous;
};

// A fresh folder per test, removed afterwards; TMPDIR points into it so
// that work data folders land there too.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes over the six X characters in place, which is why the pattern is a modifiable
    // string. The system's temporary folder is asked for before TMPDIR is changed below.
    std::string pattern = (fs::temp_directory_path() / "kelo_project_XXXXXX").string();
    path = fs::path(::mkdtemp(pattern.data()));
    fs::create_directory(path / "tmp");
    // Copied into a string, because the pointer from getenv need not survive the setenv call. An
    // unset variable is kept as an empty string, which the destructor turns back into unset.
    m_oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", (path / "tmp").c_str(), 1);
  }
  ~TempDir() {
    if (m_oldTmp.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", m_oldTmp.c_str(), 1);
    // The overload with an error code does not throw when a file cannot be removed, and this runs
    // in a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  pathname Path(const std::string& name) const { return pathname(from_utf8((path / name).string())); }
  fs::path path;

 private:
  std::string m_oldTmp;
};

// Every file and folder below root (without the tmp folder): relative name
// -> content, "<dir>" for folders.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    // Searching backwards from position 0 tests for a prefix: tmp/a is skipped, while tmpfile and
    // x/tmp/a are kept.
    if (rel == "tmp" || rel.rfind("tmp/", 0) == 0) continue;
    if (it->is_directory()) {
      out[rel] = "<dir>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      out[rel] = ss.str();
    }
  }
  return out;
}

// A missing file reads as an empty string, the same as an empty file; check for existence
// separately where that matters.
inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole content. The parent folder must exist already, since opening a stream creates
// none.
inline void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A module to own projects.
struct ModuleHost {
  // The module is built from the manager, so the manager must stay declared first; it is then also
  // destroyed last.
  CKeloModuleMgr mgr;
  CKeloModule module{mgr};
};

}  // namespace project_test
