// Command ids from 40000, lookups, texts and shortcut keys from a module's
// resource XML, and the toolkit's accelerator table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/accel.h>

#include "kernel/xml/resource_mgr.h"
#include "ui/framework/module_mgr.h"

namespace command_registry_test {

using namespace Kelo;
using testing::ElementsAre;

namespace {

// A module with a fixed table and optional texts. It refuses the row named "Filtered" and leaves
// the image query to the base class.
class table_module : public CKeloModule {
 public:
  table_module(const char16_t* name, CKeloModuleMgr& mgr, const KeloCommandNameDef* table,
               const resource_mgr* texts = nullptr)
      : CKeloModule(name, mgr), m_table(table), m_texts(texts) {}
  const KeloCommandNameDef* GetCommandNameDef() const override { return m_table; }
  const resource_mgr* get_resource_mgr() const override { return m_texts; }
  bool FilterRegisteringCommand(const KeloCommandNameDef& row) const override {
    return std::u16string(row.name) != u"Filtered";
  }

 private:
  const KeloCommandNameDef* m_table;
  const resource_mgr* m_texts;
};

const resource_initialize_data kNoIds{nullptr, 0, 0, nullptr, 0, nullptr, 0};

// Loads a resource file from the test data directory. EXPECT is used because ASSERT returns from
// the function, which a constructor does not allow.
struct texts {
  explicit texts(const char* file) : mgr(from_utf8(std::string(KELO_MODULES_TEST_DATA) + "/" + file), kNoIds) {
    EXPECT_TRUE(mgr.initialize(nullptr));
  }
  resource_mgr mgr;
};

}  // namespace

// Ids are handed out without gaps from 40000 and run on from one module to the next. The refused
// row uses up no number, so C follows B at 40002, while the two rows with empty names get one
// each.
TEST(CommandRegistry, DenseIdsWithFilteredAndEmptyRows) {
  CKeloModuleMgr mgr;
  unsigned a = 0, b = 0, filtered = 0, c = 0, run1 = 0, run2 = 0, d = 0;
  const KeloCommandNameDef first[] = {{&a, u"A", nullptr},
                                      {&b, u"B", u"CKeloScaleCmdItem"},
                                      {&filtered, u"Filtered", nullptr},
                                      {&c, u"C", nullptr},
                                      {&run1, u"", nullptr},
                                      {&run2, u"", nullptr},
                                      {nullptr, nullptr, nullptr}};
  const KeloCommandNameDef second[] = {{&d, u"A", nullptr}, {nullptr, nullptr, nullptr}};
  // Both modules name a command "A"; they are told apart by module, so a and d must get different
  // ids.
  table_module m1(u"First", mgr, first), m2(u"Second", mgr, second);
  mgr.post_load_modules();

  EXPECT_EQ(a, 40000u);
  EXPECT_EQ(b, 40001u);
  // A refused row has this value written to its variable, which replaces the initial 0.
  EXPECT_EQ(filtered, 0xFFFFFFFFu);
  EXPECT_EQ(c, 40002u);
  EXPECT_EQ(run1, 40003u);
  EXPECT_EQ(run2, 40004u);
  EXPECT_EQ(d, 40005u);
  for (unsigned id : {a, b, c, d}) {
    const KeloCommandInfo* info = mgr.FindCommandInfo(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->id, id);
  }
  EXPECT_EQ(std::u16string(mgr.FindCommandInfo(b)->itemClass), u"CKeloScaleCmdItem");
  // 39999 and 40006 are the ids just outside the six registered ones, 40000 to 40005.
  EXPECT_EQ(mgr.FindCommandInfo(39999u), nullptr);
  EXPECT_EQ(mgr.FindCommandInfo(40006u), nullptr);
  EXPECT_EQ(mgr.FindCommandInfo(&m1, u"Filtered"), nullptr);
  // The empty name points at the last id of its run.
  EXPECT_EQ(mgr.FindCommandInfo(&m1, u"")->id, run2);
  // Commands by module: module names ignore case, command names do not.
  EXPECT_EQ(mgr.FindCommandInfo(u"second", u"A")->id, d);
  EXPECT_EQ(mgr.FindCommandInfo(u"FIRST", u"A")->id, a);
  EXPECT_EQ(mgr.FindCommandInfo(u"First", u"a"), nullptr);
  // An empty or null module name finds nothing; it does not mean "any module".
  EXPECT_EQ(mgr.FindCommandInfo(u"", u"A"), nullptr);
  EXPECT_EQ(mgr.FindCommandInfo(static_cast<const char16_t*>(nullptr), u"A"), nullptr);

  mgr.update_caption_text(c, u"&C");
  // An id that is not registered is ignored.
  mgr.update_caption_text(39999, u"ignored");
  EXPECT_EQ(mgr.FindCommandInfo(c)->menuCaption, u"&C");
  // -1 comes back both for an unknown id and for a known command whose module supplies no image.
  EXPECT_EQ(mgr.OnQueryItemImageIndex(39999), -1);
  EXPECT_EQ(mgr.OnQueryItemImageIndex(a), -1);
}

// "Open" and "open" differ only in case and must each get their own texts.
TEST(CommandRegistry, TextsAndShortcutKeysFromTheResourceXml) {
  texts res("commands.res.xml");
  CKeloModuleMgr mgr;
  unsigned open = 0, lower = 0, save = 0, close = 0;
  const KeloCommandNameDef table[] = {{&open, u"Open", nullptr},
                                      {&lower, u"open", nullptr},
                                      {&save, u"Save", nullptr},
                                      {&close, u"Close", nullptr},
                                      {nullptr, nullptr, nullptr}};
  table_module m(u"texts", mgr, table, &res.mgr);
  // Registers the table directly, without post_load_modules, so that captions can be set before
  // the texts are applied.
  mgr.RegisterCommandNames(&m, table);
  // These two presets separate an empty text from an absent one: the empty text overwrites
  // "before", and the absent one leaves "kept" alone.
  mgr.FindCommandInfo(save)->caption = u"before";
  mgr.FindCommandInfo(close)->caption = u"kept";
  EXPECT_TRUE(mgr.UpdateCommandText(&m, &res.mgr));

  const KeloCommandInfo& o = *mgr.FindCommandInfo(open);
  EXPECT_EQ(o.caption, u"&Open...");
  EXPECT_EQ(o.guidanceText, u"Opens a project");
  EXPECT_EQ(o.tooltipText, u"Open");
  EXPECT_EQ(mgr.FindCommandInfo(lower)->caption, u"lower-case open");
  EXPECT_EQ(mgr.FindCommandInfo(save)->caption, u"");  // present but empty
  EXPECT_EQ(mgr.FindCommandInfo(save)->extraGuidanceText, u"Writes the file");
  EXPECT_EQ(mgr.FindCommandInfo(close)->caption, u"kept");  // absent: unchanged
  // Ctrl+Nope does not parse and adds nothing; the others follow in order.
  EXPECT_THAT(mgr.Accels(), ElementsAre(ACCEL{0x09, 'O', std::uint16_t(open)},
                                        ACCEL{0x0D, 0x74, std::uint16_t(lower)},
                                        ACCEL{0x11, 'X', std::uint16_t(close)}));
  // The entries gathered from the XML must also convert to a valid wxWidgets table.
  EXPECT_TRUE(make_accelerator_table(mgr.Accels()).IsOk());
}

// A resource file without commands makes the update return false, while no resource manager at all
// counts as success. Neither changes the caption nor adds a shortcut key.
TEST(CommandRegistry, ResourcesWithoutCommands) {
  texts res("no_commands.res.xml");
  CKeloModuleMgr mgr;
  unsigned id = 0;
  const KeloCommandNameDef table[] = {{&id, u"X", nullptr}, {nullptr, nullptr, nullptr}};
  table_module m(u"bare", mgr, table, &res.mgr);
  // The command has to be registered first so that its caption can be looked up at the end.
  mgr.RegisterCommandNames(&m, table);
  EXPECT_FALSE(mgr.UpdateCommandText(&m, &res.mgr));
  EXPECT_TRUE(mgr.UpdateCommandText(&m, nullptr));
  EXPECT_EQ(mgr.FindCommandInfo(id)->caption, u"");
  EXPECT_TRUE(mgr.Accels().empty());
}

}  // namespace command_registry_test
