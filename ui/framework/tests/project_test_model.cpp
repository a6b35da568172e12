/*
 * Defines the property tables of the test project's three item types and registers one
 * program-wide step that loads the library's English texts before the first test runs, so that
 * tests can compare messages word for word.
 */
#include "ui/framework/tests/project_test_model.h"

namespace project_test {

#define ROW(Class, member, name) KELO_PROPERTY_ENTRY(Class, member, name, 0, 0, 0, &keloview_resources())

KELO_BEGIN_PROPERTY_MAP(Leaf)
ROW(Leaf, m_name, u"name"), ROW(Leaf, m_visible, u"visible"), ROW(Leaf, m_valid, u"valid"),
    ROW(Leaf, m_value, u"value"), ROW(Leaf, m_data, u"data"),
KELO_END_PROPERTY_MAP(Leaf)

KELO_BEGIN_PROPERTY_MAP(Folder)
ROW(Folder, m_name, u"name"), ROW(Folder, m_visible, u"visible"),
KELO_END_PROPERTY_MAP(Folder)

KELO_BEGIN_PROPERTY_MAP(TestProject)
ROW(TestProject, m_name, u"name"),
KELO_END_PROPERTY_MAP(TestProject)

}  // namespace project_test

#include "kernel/xml/path_conf.h"

namespace project_test {
namespace {

// The messages are checked by their English texts, so the library's texts
// are loaded from the source tree once for the program.
class EnglishTexts : public ::testing::Environment {
 public:
  void SetUp() override {
    // Four levels up, worked out on the path text alone: /s/ui/framework/tests/data gives /s/.
    std::string root = (fs::path(KELO_TEST_DATA_DIR) / "../../../..").lexically_normal().string();
    CPathConf::InitLangSpecificConfigPath(pathname(from_utf8(root + "/lang/ENG/")),
                                          pathname(from_utf8(root + "/lang/ENG/")));
    ASSERT_TRUE(keloview_resources().initialize(nullptr));
    // Reading one text proves that the table was filled. A fatal failure in this step keeps
    // GoogleTest from running the tests.
    ASSERT_FALSE(keloview_resources().getString(keloview_text::projectLoadFailed).IsEmpty());
  }
};

// GoogleTest takes ownership of the environment and deletes it itself, so no other code may. The
// variable exists only to run the registration during static initialization, before main.
[[maybe_unused]] ::testing::Environment* const g_texts = ::testing::AddGlobalTestEnvironment(new EnglishTexts);

}  // namespace
}  // namespace project_test
