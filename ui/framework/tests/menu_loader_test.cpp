// The menu configuration loader on small documents: separators, captions and
// mnemonics, nesting, dropped commands and the tool-bar entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/log_capture.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/menu_loader.h"
#include "ui/framework/module_mgr.h"

namespace menu_loader_test {

using namespace Kelo;

// A module with a fixed command table. It refuses the row named "Filtered", and reports an image
// only for the ids put in with_image.
class commands_module : public CKeloModule {
 public:
  commands_module(const char16_t* name, CKeloModuleMgr& mgr, const KeloCommandNameDef* table)
      : CKeloModule(name, mgr), m_table(table) {}
  const KeloCommandNameDef* GetCommandNameDef() const override { return m_table; }
  // With no resource texts the commands have no captions of their own, so the expected menus show
  // the command names.
  const resource_mgr* get_resource_mgr() const override { return nullptr; }
  bool FilterRegisteringCommand(const KeloCommandNameDef& row) const override {
    return std::u16string(row.name) != u"Filtered";
  }
  // 0 means there is an image and -1 means none; the tool-bar cases depend on this to drop
  // buttons.
  int OnQueryItemImageIndex(unsigned command) const override { return with_image.count(command) ? 0 : -1; }
  std::set<unsigned> with_image;

 private:
  const KeloCommandNameDef* m_table;
};

std::string narrow(const CKeloString& s) { return to_utf8(s); }

// "A,-,B,Sub{C,D}" for a menu.
std::string render(const std::vector<menu_entry>& items) {
  // Recurses into popups, so a popup kept without children would show as "Sub{}" and fail the
  // comparison.
  std::string out;
  for (const menu_entry& e : items) {
    if (!out.empty()) out += ",";
    if (e.kind == menu_entry::separator) out += "-";
    if (e.kind == menu_entry::command) out += narrow(e.text);
    if (e.kind == menu_entry::popup) out += narrow(e.text) + "{" + render(e.children) + "}";
  }
  return out;
}

// "|" for a standard separator, "_8" for a gap, "name", "name>menu", "name#".
std::string render(const std::vector<CKeloCustomToolBarItem>& items) {
  std::string out;
  for (const CKeloCustomToolBarItem& i : items) {
    if (!out.empty()) out += ",";
    // Separators are finished here, before the code below reads i.command.
    if (i.is_separator()) {
      out += i.separatorWidth > 0 ? "_" + std::to_string(i.separatorWidth) : "|";
      continue;
    }
    out += narrow(CKeloString(i.command->name));
    if (!i.menu.empty()) out += ">" + render(i.menu.items);
    if (i.control) out += "#";
  }
  return out;
}

// The members are declared in the order they depend on each other: the ids first, then the tables
// that hold their addresses, then the manager and the modules that take both.
struct MenuLoader : testing::Test {
  unsigned open = 0, save = 0, close = 0, filtered = 0, ratio = 0, broken = 0, print = 0;
  // Each row covers one case: Filtered is refused on registering, Ratio has a control class, and
  // Broken names a class that cannot be made. The null row ends the table.
  const KeloCommandNameDef mainTable[7] = {{&open, u"Open", nullptr},
                                           {&save, u"Save", nullptr},
                                           {&close, u"Close", nullptr},
                                           {&filtered, u"Filtered", nullptr},
                                           {&ratio, u"Ratio", u"CKeloScaleCmdItem"},
                                           {&broken, u"Broken", u"CNoSuchCmdItem"},
                                           {nullptr, nullptr, nullptr}};
  const KeloCommandNameDef otherTable[2] = {{&print, u"Print", nullptr}, {nullptr, nullptr, nullptr}};
  CKeloModuleMgr mgr;
  commands_module main{u"Main", mgr, mainTable};
  commands_module other{u"Other", mgr, otherTable};
  kelo_test::temp_tree tree;
  kelo_test::log_capture log;
  xml::CConfiguration menus, captions;

  void SetUp() override {
    // Registration writes the ids into the variables, so it must come before the image sets are
    // filled; otherwise these would hold zeros.
    mgr.post_load_modules();
    main.with_image = {open, save};
    other.with_image = {print};
  }
  // Writes both documents to the temporary tree and loads them into menus and captions, replacing
  // the files of an earlier call. The function returns void because ASSERT needs that; a failed
  // ASSERT leaves only load, not the test that called it.
  void load(const std::string& body, const std::string& captionBody = "") {
    tree.file("menu.xml", "<configuration>" + body + "</configuration>");
    tree.file("captions.xml", "<configuration>" + captionBody + "</configuration>");
    xml::LoadErrorInfo error;
    ASSERT_TRUE(menus.loadDocument(tree.path("menu.xml"), &error, false, false, u"configuration"));
    ASSERT_TRUE(captions.loadDocument(tree.path("captions.xml"), &error, false, false, u"configuration"));
  }
  // Loads the children as a menu bar and returns the rendered result. It also checks in every case
  // that the loader returns true exactly when the menu has entries.
  std::string menu_bar(const std::string& children, bool* loaded = nullptr) {
    load("<menuBar>" + children + "</menuBar>");
    xml::CConfigMenuLoader loader(mgr, menus, captions, &main);
    menu_tree m;
    const bool ok = loader.LoadMenuBar(m, u"menuBar");
    if (loaded) *loaded = ok;
    EXPECT_EQ(ok, !m.empty());
    return render(m.items);
  }
  // Does the same for a tool bar. The document also holds a popup "more", which the cases reach
  // through menuId; its Close command has no image and is still listed, as menu items need none.
  std::string toolbar(const std::string& children) {
    load("<toolBars><toolBar>" + children +
         "</toolBar></toolBars><popupMenus><popup id='more'><item command='Close'/></popup></popupMenus>");
    xml::CConfigMenuLoader loader(mgr, menus, captions, &main);
    std::vector<CKeloCustomToolBarItem> items;
    const bool ok = loader.LoadToolBar(menus.queryNode(u"/configuration/toolBars/toolBar"), items);
    EXPECT_EQ(ok, !items.empty());
    return render(items);
  }
  std::string log_text() const { return log.text(); }
};

struct menu_case {
  const char* name;
  const char* xml;
  const char* expected;
};

// A separator is held back until an item follows it, so runs fold to one and none leads or trails.
// A strong one is also kept at the end, and adds a second line inside a run. An unknown module
// name falls back to main, the loader's default, but a known module without the command does not:
// Open asked of Other is dropped.
TEST_F(MenuLoader, MenuShapes) {
  const menu_case cases[] = {
      {"separators fold and never lead or trail",
       "<separator/><item command='Open'/><separator/><separator/><item command='Save'/><separator/>", "Open,-,Save"},
      {"strong separator first is not placed", "<separator strong='true'/><item command='Open'/>", "Open"},
      {"strong separator last stays", "<item command='Open'/><separator strong='1'/>", "Open,-"},
      {"strong separator between separators", "<item command='Open'/><separator/><separator strong='true'/><separator/>"
                                              "<item command='Save'/>", "Open,-,-,Save"},
      {"unregistered, filtered and tool-bar-only commands are dropped",
       "<item command='Open'/><item command='Nothing'/><item command='Filtered'/><item command='Ratio'/>"
       "<item command=''/><item/>", "Open"},
      {"a popup of dropped commands vanishes with its separator",
       "<item command='Open'/><separator/><popup caption='Empty'><item command='Nothing'/></popup>",
       "Open"},
      {"a separator before a vanished popup goes before the next item",
       "<item command='Open'/><separator/><popup caption='Empty'/><item command='Save'/>", "Open,-,Save"},
      {"module by name ignoring case, unknown module falls back",
       "<item module='OTHER' command='Print'/><item module='Nowhere' command='Open'/><item module='Other' "
       "command='Open'/>", "Print,Open"},
      {"command names are trimmed", "<item command='  Save '/>", "Save"},
      {"unknown elements and comments are skipped", "<!-- note --><menu/><item command='Open'/><text>x</text>", "Open"},
      {"mnemonic on items and popups",
       "<popup caption='File' mnemonic='f'><item command='Open' mnemonic='p'/><item command='Save' mnemonic='*S'/>"
       "</popup>", "&File{O&pen,Save(&S)}"},
      {"nothing at all", "<separator/><separator strong='true'/>", ""},
  };
  // Each case loads its own document into the same fixture, so ids and modules stay the same
  // throughout.
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menu_bar(c.xml), c.expected);
  }
}

TEST_F(MenuLoader, NestingStopsFiveLevelsBelowTheElement) {
  auto nest = [](int depth) {
    std::string xml = "<item command='Open'/>";
    // Counts down so that L1 ends up outermost: nest(2) gives L1 around L2 around Open.
    for (int i = depth; i >= 1; --i) xml = "<popup caption='L" + std::to_string(i) + "'>" + xml + "</popup>";
    return xml;
  };
  EXPECT_EQ(menu_bar(nest(5)), "L1{L2{L3{L4{L5{Open}}}}}");
  // The sixth level loads nothing, so every level above it is empty too.
  EXPECT_EQ(menu_bar(nest(6)), "");
  // Only the popup that is nested too deep disappears; the item beside it still loads.
  EXPECT_EQ(menu_bar(nest(6) + "<item command='Save'/>"), "Save");
  // The log quotes the element with double quotes, although the source above uses single ones.
  EXPECT_NE(log_text().find("<popup caption=\"L6\">: nested too deep"), std::string::npos) << log_text();
}

TEST_F(MenuLoader, MenuTextsBecomeTheCommandsMenuCaptions) {
  EXPECT_EQ(menu_bar("<popup caption='A &amp; B'><item command='Open' mnemonic='O'/></popup>"), "A && B{&Open}");
  // Loading a menu also writes the finished text, mnemonic mark included, back to the command's
  // menuCaption.
  EXPECT_EQ(narrow(mgr.FindCommandInfo(open)->menuCaption), "&Open");
}

// Each "&" of the caption is doubled before the mark is added. The mark goes before the first
// match ignoring case, and the caption keeps its own letters: "open file" with F gives "open
// &file". Without a match, "(&Q)" is appended, ahead of a closing "..." but after "..", which is
// not an ellipsis. A leading "*" forces the appended form and uses just the next character, so
// "*bc" gives "(&b)"; a lone "*" is itself the mnemonic.
TEST_F(MenuLoader, MnemonicRules) {
  const struct {
    const char16_t* caption;
    const char16_t* mnemonic;
    const char* expected;
  } cases[] = {
      {u"Open", u"", "Open"},
      {u"Save & Close", u"", "Save && Close"},
      {u"Save & Close", u"C", "Save && &Close"},
      {u"open file", u"F", "open &file"},
      {u"File", u"i", "F&ile"},
      {u"Export", u"x", "E&xport"},
      {u"Export", u"Q", "Export(&Q)"},
      {u"Print...", u"*P", "Print(&P)..."},
      {u"Print & Save...", u"*P", "Print && Save(&P)..."},
      {u"Print...", u"Z", "Print(&Z)..."},
      {u"Layer 2", u"2", "Layer &2"},
      {u"Star", u"*", "Star(&*)"},
      {u"Ab", u"*bc", "Ab(&b)"},
      {u"..", u"*Q", "..(&Q)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(CKeloString(c.caption)) + " / " + narrow(CKeloString(c.mnemonic)));
    EXPECT_EQ(narrow(xml::CConfigMenuLoader::InitMnemonic(c.caption, c.mnemonic)), c.expected);
  }
}

// The order of lookup is the caption attribute, trimmed, then the id in the menus document, then
// in the captions document, and last the id itself. The id "file" is in both documents, so the
// result shows which one is asked first.
TEST_F(MenuLoader, CaptionsFromAttributesAndDocuments) {
  load("<menuCaptions><string id='file'>File from menus</string></menuCaptions>",
       "<menuCaptions><string id='edit'>Edit from captions</string><string id='file'>not this</string>"
       "</menuCaptions>");
  xml::CConfigMenuLoader loader(mgr, menus, captions, &main);
  // Parses one element on its own, as LoadCaption needs only the attributes and the group to
  // search.
  auto caption = [&](const std::string& element) {
    dom::document doc = dom::document::create();
    EXPECT_TRUE(doc.load_memory(element.data(), element.size()));
    return narrow(loader.LoadCaption(doc.root_element().attributes(), u"menuCaptions"));
  };
  EXPECT_EQ(caption("<popup caption=' Given ' id='file'/>"), "Given");
  EXPECT_EQ(caption("<popup id='file'/>"), "File from menus");
  EXPECT_EQ(caption("<popup id='edit' module='Main'/>"), "Edit from captions");
  // The apostrophe must not upset the lookup; with no string of that id the id is returned
  // unchanged.
  EXPECT_EQ(caption("<popup id=\"it's\"/>"), "it's");
  EXPECT_EQ(caption("<popup/>"), "");
}

// m is reused on purpose: the second load must replace the first one's items, giving "Save" and
// not "Open,Save".
TEST_F(MenuLoader, PopupMenusById) {
  load("<popupMenus><popup id='a'><item command='Open'/></popup><popup id=\"b'c\"><item command='Save'/></popup>"
       "<popup id='empty'><item command='Nothing'/></popup></popupMenus>");
  xml::CConfigMenuLoader loader(mgr, menus, captions, &main);
  menu_tree m;
  EXPECT_TRUE(loader.LoadPopupMenu(m, u"popupMenus", u"a"));
  EXPECT_TRUE(m.popup);
  EXPECT_EQ(render(m.items), "Open");
  EXPECT_TRUE(loader.LoadPopupMenu(m, u"popupMenus", u"b'c"));
  EXPECT_EQ(render(m.items), "Save");
  // A popup whose commands are all dropped fails in the same way as an id that does not exist.
  EXPECT_FALSE(loader.LoadPopupMenu(m, u"popupMenus", u"empty"));
  EXPECT_FALSE(loader.LoadPopupMenu(m, u"popupMenus", u"missing"));
  // A failed load leaves the tree empty, without the items of the last good one.
  EXPECT_TRUE(m.empty());
  // This document has no menuBar element at all.
  EXPECT_FALSE(loader.LoadMenuBar(m, u"menuBar"));
}

// Unlike a menu, a tool bar drops a command without an image, such as Close, unless it has a
// control class. Widths are held at 32, and a value that is negative, missing or not a number
// gives the standard separator. Where two separators meet, the later one wins: 8 then 3 gives 3.
TEST_F(MenuLoader, ToolBarEntries) {
  const menu_case cases[] = {
      {"buttons need an image; unregistered commands go",
       "<item command='Open'/><item command='Close'/><item command='Nothing'/><item module='Other' command='Print'/>",
       "Open,Print"},
      {"space 50 is held at 32, negative or missing is a standard separator",
       "<item command='Open'/><separator space='50'/><item command='Save'/><separator space='-4'/>"
       "<item command='Open'/><separator/><item command='Save'/><separator space='x'/><item command='Open'/>",
       "Open,_32,Save,|,Open,|,Save,|,Open"},
      {"two separators give one, with the second's width",
       "<item command='Open'/><separator space='8'/><separator space='3'/><item command='Save'/>", "Open,_3,Save"},
      {"separators never lead; a trailing one is dropped, a strong one kept",
       "<separator strong='true'/><separator/><item command='Open'/><separator/>", "Open"},
      {"strong trailing separator", "<item command='Open'/><separator strong='true' space='6'/>", "Open,_6"},
      {"a control class needs no image; one that cannot be made is dropped",
       "<item command='Ratio'/><item command='Broken'/>", "Ratio#"},
      {"a drop-down menu; a missing one leaves a plain button",
       "<item command='Open' menuId='more'/><item command='Save' menuId='none'/>", "Open>Close,Save"},
      {"no items", "<separator/><unknown/>", ""},
  };
  for (const menu_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toolbar(c.xml), c.expected);
  }
  // The log gathers the messages of all cases, so it is searched once after the loop.
  EXPECT_NE(log_text().find("<item command=\"Broken\">: control class \"CNoSuchCmdItem\" cannot be created"),
            std::string::npos)
      << log_text();
  EXPECT_NE(log_text().find("<unknown>: unknown element"), std::string::npos);
}

// The 0x4000 commands from 40000 map to 0x2000 through 0x5FFF by a fixed shift: 40001 is 1 above
// the start and becomes 0x2001. Ids on either side, such as 39999 and 40000 + 0x4000, pass through
// unchanged.
TEST(MenuIds, CommandsShiftIntoTheToolkitRangeAndBack) {
  const struct {
    unsigned command;
    int toolkit;
  } cases[] = {{40000, 0x2000}, {40001, 0x2001}, {40000 + 0x3FFF, 0x5FFF}, {40000 + 0x4000, 40000 + 0x4000},
               {39999, 39999}, {100, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(toolkit_id_of_command(c.command), c.toolkit) << c.command;
    // The way back is checked only for ids inside the shifted range.
    if (c.toolkit >= 0x2000 && c.toolkit < 0x6000) { EXPECT_EQ(command_of_toolkit_id(c.toolkit), c.command); }
  }
  // The highest shifted id must stay below 0x7FFF, the largest signed 16-bit value.
  EXPECT_LT(toolkit_id_of_command(40000 + 0x3FFF), 0x7FFF);
  EXPECT_EQ(command_of_toolkit_id(5), 5u);
}

}  // namespace menu_loader_test
