// Data files of project items: identifier text, sequential identifiers,
// loading on demand and writing back.
#include <gtest/gtest.h>

#include "ui/framework/tests/project_test_model.h"

namespace project_test {

namespace project_data_test {
namespace {

TEST(ProjectDataIdentifiers, FormatAndParse) {
  GUID g;
  g.Data1 = 1;
  g.Data2 = 2;
  g.Data3 = 3;
  for (int i = 0; i < 8; ++i) g.Data4[i] = std::uint8_t(4 + i);
  CKeloString text;
  CKeloProjectDataMgr::FormatIdentifier(text, g);
  EXPECT_EQ(u8(text), "00000001-0002-0003-0405-060708090a0b");
  char16_t small[9];
  CKeloProjectDataMgr::FormatIdentifier(small, 9, g);
  EXPECT_EQ(u8(small), "00000001");

  struct Case {
    const char16_t* text;
    bool ok;
  } cases[] = {
      {u"00000001-0002-0003-0405-060708090a0b", true},
      {u"00000001-0002-0003-0405-060708090A0B", true},
      {u"00000001x0002y0003z0405_060708090a0b", true},  // separators are not looked at
      {u"00000001-0002-0003-0405-060708090a0", false},  // 35
      {u"00000001-0002-0003-0405-060708090a0b0", false},  // 37
      {u"0000000g-0002-0003-0405-060708090a0b", false},
      {u"../../../../../../../../../etc/passw", false},
      {u"00000001-0002-0003-0405-0607080/0a0b", false},
      {u"+0000001-0002-0003-0405-060708090a0b", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    GUID parsed;
    EXPECT_EQ(CKeloProjectDataMgr::ParseIdentifier(c.text, parsed), c.ok) << u8(c.text);
    if (c.ok) {
      EXPECT_EQ(parsed, g) << u8(c.text);
    }
  }
  GUID untouched;
  EXPECT_FALSE(CKeloProjectDataMgr::ParseIdentifier(nullptr, untouched));
}

struct FailingGenerator {
  FailingGenerator() { CKeloProjectDataMgr::SetUuidGeneratorFails(true); }
  ~FailingGenerator() { CKeloProjectDataMgr::SetUuidGeneratorFails(false); }
};

std::uint64_t Counter(const std::string& text) {
  GUID g;
  EXPECT_TRUE(CKeloProjectDataMgr::ParseIdentifier(from_utf8(text), g));
  std::uint64_t c = 0;
  for (int i = 7; i >= 0; --i) c = c << 8 | g.Data4[i];
  return c;
}

TEST(ProjectDataIdentifiers, FailingGeneratorGivesSequentialIdentifiers) {
  FailingGenerator failing;
  ModuleHost host;
  TestProject project(host.module, u"P");
  Leaf* a = project.AddLeaf(u"a");
  Leaf* b = project.AddLeaf(u"b");
  CKeloString ta, tb;
  project.DataMgr().GetSaveIdentifier(a->m_data, ta);
  project.DataMgr().GetSaveIdentifier(b->m_data, tb);
  EXPECT_EQ(u8(ta).substr(0, 19), "00000000-0000-0000-");
  EXPECT_EQ(u8(tb).substr(0, 19), "00000000-0000-0000-");
  EXPECT_EQ(Counter(u8(tb)), Counter(u8(ta)) + 1);
}

TEST(ProjectDataIdentifiers, GeneratedIdentifiersAreDistinct) {
  ModuleHost host;
  TestProject project(host.module, u"P");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    Leaf* leaf = project.AddLeaf(u"x");
    CKeloString t;
    project.DataMgr().GetSaveIdentifier(leaf->m_data, t);
    EXPECT_EQ(t.GetLength(), 36);
    seen.insert(u8(t));
  }
  EXPECT_EQ(seen.size(), 50u);
}

class ProjectDataTest : public ::testing::Test {
 protected:
  void SetUp() override { g_data = DataStats(); }
  TempDir dir;
  Boxes boxes;
  ModuleHost host;
};

TEST_F(ProjectDataTest, ReleaseWritesModifiedDataOnceToTheWorkFolder) {
  TestProject project(host.module, u"P");
  Leaf* a = project.AddLeaf(u"a");
  EXPECT_EQ(project.DataMgr().Load(a->m_data, MakeData, nullptr), nullptr);  // no file yet
  a->SetData("alpha");
  EXPECT_EQ(g_data.saves, 1);
  const auto* info = project.DataMgr().GetDataInfo(a->m_data);
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->loadFolder);
  EXPECT_EQ(info->loadId, info->saveId);
  EXPECT_EQ(info->loaded, nullptr);
  fs::path work = info->loadFolder->path().native();
  EXPECT_EQ(work.parent_path().parent_path(), dir.path / "tmp");
  EXPECT_EQ((fs::status(work.parent_path()).permissions() & fs::perms::all), fs::perms::owner_all);

  EXPECT_EQ(a->Data(), "alpha");  // loaded again, not modified
  EXPECT_EQ(g_data.loads, 1);
  EXPECT_EQ(g_data.saves, 1);  // an unmodified release writes nothing

  project.CloseProject();
  EXPECT_FALSE(fs::exists(work));  // the work folder goes with the project
}

TEST_F(ProjectDataTest, FailedWriteBackKeepsTheDataUntilAProjectSave) {
  TestProject project(host.module, u"P");
  Leaf* a = project.AddLeaf(u"a");
  g_data.failSave = true;
  a->SetData("precious");
  EXPECT_EQ(g_data.saves, 1);
  project_data_ptr kept = project.DataMgr().IsLoaded(a->m_data);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->IsSaveFailed());
  kept = nullptr;
  EXPECT_EQ(g_data.saves, 1);  // a release does not retry a failed write
  EXPECT_FALSE(project.DataMgr().Save(a->m_data, nullptr, SAVE_PROJECT_DATA_RETRY));
  EXPECT_EQ(g_data.saves, 2);  // an explicit retry does

  g_data.failSave = false;
  ASSERT_TRUE(project.SaveProjectFile(dir.Path("p.tvp"), nullptr));
  EXPECT_FALSE(project.DataMgr().IsLoaded(a->m_data));
  EXPECT_EQ(a->Data(), "precious");
}

TEST_F(ProjectDataTest, LoadFailureIsRemembered) {
  TestProject project(host.module, u"P");
  Leaf* a = project.AddLeaf(u"a");
  a->SetData("x");
  const auto* info = project.DataMgr().GetDataInfo(a->m_data);
  fs::remove(fs::path(info->loadFolder->path().native()) / u8(CKeloString([&] {
               CKeloString t;
               CKeloProjectDataMgr::FormatIdentifier(t, info->loadId);
               return t;
             }())));
  EXPECT_EQ(project.DataMgr().Load(a->m_data, MakeData, nullptr), nullptr);
  EXPECT_TRUE(project.DataMgr().IsLoadFailed(a->m_data));
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace project_data_test

}  // namespace project_test
