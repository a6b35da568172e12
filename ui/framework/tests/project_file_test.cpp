// The project file: saving through the transaction (with a fault injected
// at every file operation), loading and its errors, importing.
#include <gtest/gtest.h>

#include "ui/framework/project_file_ops.h"
#include "ui/framework/tests/project_test_model.h"

namespace project_test {

namespace project_file_test {
namespace {

// Fails the n-th move, copy or deletion (counting from 1); 0 fails none.
class FaultOps : public IKeloProjectFileOps {
 public:
  int failAt = 0;
  int calls = 0;
  std::string failedKind;
  bool DeleteFile(const pathname& f) override { return Step("delete") && IKeloProjectFileOps::DeleteFile(f); }
  bool DeleteTree(const pathname& f) override { return Step("delete") && IKeloProjectFileOps::DeleteTree(f); }
  bool Move(const pathname& a, const pathname& b) override { return Step("move") && IKeloProjectFileOps::Move(a, b); }
  bool Copy(const pathname& a, const pathname& b) override { return Step("copy") && IKeloProjectFileOps::Copy(a, b); }

 private:
  bool Step(const char* kind) {
    if (++calls != failAt) return true;
    failedKind = kind;
    return false;
  }
};

struct InstallOps {
  explicit InstallOps(IKeloProjectFileOps* ops) { SetProjectFileOps(ops); }
  ~InstallOps() { SetProjectFileOps(nullptr); }
};

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override { g_data = DataStats(); }

  // A saved project: two leaves with data, one without.
  void MakeSaved(TestProject& project) {
    Leaf* a = project.AddLeaf(u"a");
    *a->m_value = u"old a";
    a->SetData("data a");
    Leaf* b = project.AddLeaf(u"b");
    b->SetData("data b");
    project.AddLeaf(u"c");
    ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
    ASSERT_FALSE(project.IsModified());
  }
  pathname File() const { return dir.Path("flood.tvp"); }
  fs::path FilePath() const { return dir.path / "flood.tvp"; }
  fs::path DataPath() const { return dir.path / "flood.tvp.data"; }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path)) {
      std::string n = e.path().filename().string();
      if (n.rfind("~TMP.", 0) == 0 || n.rfind("TMP", 0) == 0 || e.path().extension() == ".tmp") out.push_back(n);
    }
    return out;
  }

  TempDir dir;
  Boxes boxes;
  ModuleHost host;
};

TEST_F(ProjectFileTest, SaveAndLoadRoundTrip) {
  {
    TestProject project(host.module, u"Plan");
    MakeSaved(project);
    EXPECT_EQ(u8(project.FileName().string()), FilePath().string());
    EXPECT_EQ(u8(project.DataFolder()->path().string()), DataPath().string() + "/");
    EXPECT_EQ(u8(project.ProjectFolder().string()), dir.path.string() + "/");
  }
  std::string xml = ReadFile(FilePath());
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
  EXPECT_NE(xml.find("<TestProject name=\"Plan\">"), std::string::npos) << xml;
  EXPECT_EQ(std::distance(fs::directory_iterator(DataPath()), fs::directory_iterator()), 2);
  EXPECT_TRUE(Leftovers().empty());

  TestProject loaded(host.module, u"");
  bool cancelled = true;
  ASSERT_TRUE(loaded.LoadProjectFile(File(), cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_FALSE(loaded.IsModified());
  EXPECT_EQ(u8(loaded.Name()), "Plan");
  ASSERT_EQ(loaded.children.size(), 3u);
  auto* a = static_cast<Leaf*>(loaded.children.Find(u"a").get());
  auto* b = static_cast<Leaf*>(loaded.children.Find(u"b").get());
  auto* c = static_cast<Leaf*>(loaded.children.Find(u"c").get());
  EXPECT_EQ(u8(*a->m_value), "old a");
  EXPECT_EQ(a->Data(), "data a");
  EXPECT_EQ(b->Data(), "data b");
  EXPECT_EQ(c->Data(), "<none>");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileTest, SavingTwiceKeepsEveryFileName) {
  TestProject project(host.module, u"Plan");
  MakeSaved(project);
  auto before = Snapshot(dir.path);
  ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
  EXPECT_EQ(Snapshot(dir.path), before);
  EXPECT_EQ(g_data.loads, 0);  // never-loaded files are copied, not read

  // Changed data gets written under the same name; the others stay.
  static_cast<Leaf*>(project.children.Find(u"a").get())->SetData("new a");
  ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
  auto after = Snapshot(dir.path);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (auto& [name, content] : after) {
    ASSERT_TRUE(before.count(name)) << name;
    if (before[name] != content) ++changed;
  }
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ProjectFileTest, FaultAtEveryFileOperationLosesNothing) {
  FaultOps ops;
  InstallOps installed(&ops);
  for (int n = 1;; ++n) {
    SCOPED_TRACE("fault at operation " + std::to_string(n));
    TempDir local;
    Boxes localBoxes;
    pathname file = local.Path("flood.tvp");
    ops.failAt = 0;
    TestProject project(host.module, u"Plan");
    Leaf* a = project.AddLeaf(u"a");
    a->SetData("data a");
    project.AddLeaf(u"b")->SetData("data b");
    ASSERT_TRUE(project.SaveProjectFile(file, nullptr));
    auto old = Snapshot(local.path);

    a->SetData("changed a");
    *a->m_value = u"changed";
    project.SetModified(true);
    ops.calls = 0;
    ops.failAt = n;
    ops.failedKind.clear();
    bool saved = project.SaveProjectFile(file, nullptr);
    bool faulted = !ops.failedKind.empty();
    ops.failAt = 0;
    if (!saved) {
      EXPECT_TRUE(faulted);
      EXPECT_EQ(Snapshot(local.path), old) << ops.failedKind;
      EXPECT_TRUE(project.IsModified());
      EXPECT_FALSE(Boxes::shown.empty());
      continue;
    }
    std::string xml = ReadFile(local.path / "flood.tvp");
    EXPECT_NE(xml.find("changed"), std::string::npos);
    EXPECT_FALSE(project.IsModified());
    TestProject loaded(host.module, u"");
    bool cancelled;
    ASSERT_TRUE(loaded.LoadProjectFile(file, cancelled));
    EXPECT_EQ(static_cast<Leaf*>(loaded.children.Find(u"a").get())->Data(), "changed a");
    EXPECT_EQ(static_cast<Leaf*>(loaded.children.Find(u"b").get())->Data(), "data b");
    if (!faulted) break;  // every operation has had its fault
    EXPECT_EQ(ops.failedKind, "delete");  // only a backup deletion may fail a successful save
  }
}

TEST_F(ProjectFileTest, FailedDataWriteFailsTheSaveAndKeepsTheOldFiles) {
  TestProject project(host.module, u"Plan");
  MakeSaved(project);
  auto old = Snapshot(dir.path);
  Leaf* a = static_cast<Leaf*>(project.children.Find(u"a").get());
  project_data_ptr held = project.DataMgr().Load(a->m_data, MakeData, nullptr);
  static_cast<TestData*>(held.get())->text = "unsaved";
  held->SetModified(true);
  project.SetModified(true);
  g_data.failSave = true;
  EXPECT_FALSE(project.SaveProjectFile(File(), nullptr));
  EXPECT_TRUE(Boxes::Saw(keloview_text::projectSaveFailed, File().c_str(), u""));
  EXPECT_EQ(Snapshot(dir.path), old);
  EXPECT_TRUE(project.IsModified());
  g_data.failSave = false;
  held = nullptr;
  ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
  EXPECT_EQ(a->Data(), "unsaved");
}

TEST_F(ProjectFileTest, FailedXmlWriteRollsBack) {
  TestProject project(host.module, u"Plan");
  MakeSaved(project);
  auto old = Snapshot(dir.path);
  project.failXmlWrite = true;
  EXPECT_FALSE(project.SaveProjectFile(File(), nullptr));
  EXPECT_TRUE(Boxes::Saw(keloview_text::projectSaveFailed, File().c_str(), u""));
  EXPECT_EQ(Snapshot(dir.path), old);
}

TEST_F(ProjectFileTest, OldBackupAnsweredNoTouchesNothing) {
  TestProject project(host.module, u"Plan");
  MakeSaved(project);
  fs::create_directory(dir.path / "~TMP.flood.tvp.data");
  WriteFile(dir.path / "~TMP.flood.tvp.data" / "x", "keep");
  auto old = Snapshot(dir.path);
  Boxes::answers = {IDNO};
  EXPECT_FALSE(project.SaveProjectFile(File(), nullptr));
  EXPECT_TRUE(Boxes::Saw(keloview_text::projectBackupExists, File().c_str()));
  EXPECT_EQ(Snapshot(dir.path), old);
}

TEST_F(ProjectFileTest, OldBackupAnsweredYesIsReplaced) {
  TestProject project(host.module, u"Plan");
  MakeSaved(project);
  WriteFile(dir.path / "~TMP.flood.tvp", "stale");
  project.SetModified(true);
  Boxes::answers = {IDYES};
  ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
  EXPECT_TRUE(Boxes::Saw(keloview_text::projectBackupExists, File().c_str()));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ProjectFileTest, DataFolderWithoutFileIsReplaced) {
  fs::create_directory(DataPath());
  WriteFile(DataPath() / "stray", "old");
  TestProject project(host.module, u"Plan");
  project.AddLeaf(u"a")->SetData("a");
  ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
  EXPECT_FALSE(fs::exists(DataPath() / "stray"));
  EXPECT_EQ(std::distance(fs::directory_iterator(DataPath()), fs::directory_iterator()), 1);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ProjectFileTest, DisabledDataFolderSavesOnlyTheFile) {
  TestProject project(host.module, u"Plan");
  project.DataMgr().SetEnabled(false);
  project.AddLeaf(u"a");
  ASSERT_TRUE(project.SaveProjectFile(File(), u"Renamed"));
  EXPECT_TRUE(fs::exists(FilePath()));
  EXPECT_FALSE(fs::exists(DataPath()));
  EXPECT_EQ(u8(project.Name()), "Renamed");
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(ProjectFileTest, MissingDataFileIsPassedOver) {
  TestProject project(host.module, u"Plan");
  MakeSaved(project);
  for (auto& e : fs::directory_iterator(DataPath())) fs::remove(e.path());
  project.SetModified(true);
  ASSERT_TRUE(project.SaveProjectFile(File(), nullptr));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(ReadFile(FilePath()).find("data=\"\""), std::string::npos);  // identifiers stay in the XML
}

TEST_F(ProjectFileTest, LoadErrorsNameTheFile) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    bool wrongRoot;
  } cases[] = {
      {"missing.tvp", nullptr, false},
      {"text.tvp", "this is not xml", false},
      {"truncated.tvp", "<TestProject name=\"a\"><Leaf name=\"x\"", false},
      {"empty.tvp", "", false},
      {"other.tvp", "<OtherProject/>", true},
      {"case.tvp", "<testproject/>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boxes::shown.clear();
    pathname file = dir.Path(c.name);
    if (c.content) WriteFile(dir.path / c.name, c.content);
    TestProject project(host.module, u"keep");
    bool cancelled = true;
    EXPECT_FALSE(project.LoadProjectFile(file, cancelled));
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(Boxes::shown.size(), 1u);
    EXPECT_NE(Boxes::shown[0].text.find(dir.path.string() + "/" + c.name), std::string::npos)
        << Boxes::shown[0].text;
    EXPECT_TRUE(project.children.empty());
    EXPECT_TRUE(project.FileName().empty());
    if (!c.content) {
      CKeloString detail = keloview_resources().getString(keloview_text::projectFileMissing);
      EXPECT_TRUE(Boxes::Saw(keloview_text::projectLoadFailed, file.c_str(), detail.GetString()));
    } else if (c.wrongRoot) {
      CKeloString detail = keloview_resources().getString(keloview_text::projectWrongRoot);
      EXPECT_TRUE(Boxes::Saw(keloview_text::projectLoadFailed, file.c_str(), detail.GetString()));
    }
  }
}

TEST_F(ProjectFileTest, ParseErrorReportsLineAndColumn) {
  WriteFile(dir.path / "bad.tvp", "<TestProject>\n  <Leaf name='a'>\n</TestProject>");
  TestProject project(host.module, u"");
  bool cancelled;
  EXPECT_FALSE(project.LoadProjectFile(dir.Path("bad.tvp"), cancelled));
  ASSERT_EQ(Boxes::shown.size(), 1u);
  dom::document doc = dom::document::create();
  std::string bytes = ReadFile(dir.path / "bad.tvp");
  doc.load_memory(bytes.data(), bytes.size());
  const dom::parse_error& e = doc.last_parse_error();
  ASSERT_GE(e.line, 1);
  CKeloString line, column;
  line.Format(u"%ld", long(e.line));
  column.Format(u"%ld", long(e.column));
  CKeloString reason = e.reason;
  reason.Trim();
  CKeloString detail = keloview_resources().formatString(keloview_text::projectParseDetail, reason.GetString(),
                                                         line.GetString(), column.GetString());
  EXPECT_TRUE(Boxes::Saw(keloview_text::projectLoadFailed, dir.Path("bad.tvp").c_str(), detail.GetString()))
      << Boxes::shown[0].text;
}

TEST_F(ProjectFileTest, CancelEndsTheLoadWithoutMessage) {
  TestProject saved(host.module, u"Plan");
  MakeSaved(saved);
  TestProject project(host.module, u"");
  project.cancelOnLoad = true;
  bool cancelled = false;
  EXPECT_FALSE(project.LoadProjectFile(File(), cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileTest, BadIdentifiersAreNeverPaths) {
  WriteFile(dir.path / "ids.tvp",
            "<TestProject name='p'><Leaf name='a' data='../../../../../../../../etc/passwd'/>"
            "<Leaf name='b' data='00000001-0002-0003-0405-060708090a0'/>"
            "<Leaf name='c' data='00000001/0002/0003/0405/060708090a0b'/></TestProject>");
  TestProject project(host.module, u"");
  bool cancelled;
  ASSERT_TRUE(project.LoadProjectFile(dir.Path("ids.tvp"), cancelled));
  auto* a = static_cast<Leaf*>(project.children.Find(u"a").get());
  auto* c = static_cast<Leaf*>(project.children.Find(u"c").get());
  EXPECT_EQ(a->Data(), "<none>");
  // The separators are not looked at; the identifier is formatted again.
  EXPECT_TRUE(CKeloProjectDataMgr::IsZero(project.DataMgr().GetDataInfo(a->m_data)->loadId));
  CKeloString text;
  CKeloProjectDataMgr::FormatIdentifier(text, project.DataMgr().GetDataInfo(c->m_data)->loadId);
  EXPECT_EQ(u8(text), "00000001-0002-0003-0405-060708090a0b");
  EXPECT_EQ(c->Data(), "<none>");  // no such file in the data folder
  EXPECT_TRUE(project.DataMgr().IsLoadFailed(c->m_data));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProjectFileTest, ChangedNameOnLoadMarksModified) {
  TestProject saved(host.module, u"Plan");
  MakeSaved(saved);
  TestProject project(host.module, u"");
  project.renameOnLoad = dir.Path("other.tvp");
  bool cancelled;
  ASSERT_TRUE(project.LoadProjectFile(File(), cancelled));
  EXPECT_TRUE(project.IsModified());
  EXPECT_EQ(u8(project.FileName().string()), (dir.path / "other.tvp").string());
}

TEST_F(ProjectFileTest, ImportRenamesAndCopiesDataFiles) {
  TestProject target(host.module, u"Target");
  Leaf* own = target.AddLeaf(u"a");
  *own->m_value = u"mine";
  ASSERT_TRUE(target.SaveProjectFile(File(), nullptr));

  intrusive_ptr<CKeloProjectImpl> source(new TestProject(host.module, u"Source", CKeloProjectImpl::IMPORT_SOURCE));
  auto* src = static_cast<TestProject*>(source.get());
  Leaf* sa = src->AddLeaf(u"a");
  *sa->m_value = u"theirs";
  sa->SetData("source data");
  src->AddLeaf(u"a(2)");
  src->AddLeaf(u"nodata");
  ASSERT_TRUE(src->SaveProjectFile(dir.Path("source.tvp"), nullptr));
  EXPECT_TRUE(src->IsImportSource());

  ASSERT_TRUE(target.ImportProject(source));
  EXPECT_TRUE(target.IsModified());
  std::vector<std::string> names;
  for (auto& d : target.children) names.push_back(u8(d.item->Name()));
  // Each imported name is made unique among the names already settled.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a(2)", "a(2)(2)", "nodata"}));
  EXPECT_EQ(u8(*own->m_value), "mine");
  auto* imported = static_cast<Leaf*>(target.children.Find(u"a(2)").get());
  EXPECT_EQ(u8(*imported->m_value), "theirs");
  EXPECT_FALSE(imported->HasMiscFlag(PROJECT_ITEM_IMPORTED));
  EXPECT_EQ(imported->Data(), "source data");

  ASSERT_TRUE(target.SaveProjectFile(File(), nullptr));
  source = nullptr;
  fs::remove_all(dir.path / "source.tvp.data");
  TestProject reloaded(host.module, u"");
  bool cancelled;
  ASSERT_TRUE(reloaded.LoadProjectFile(File(), cancelled));
  EXPECT_EQ(static_cast<Leaf*>(reloaded.children.Find(u"a(2)").get())->Data(), "source data");
}

}  // namespace
}  // namespace project_file_test

}  // namespace project_test
