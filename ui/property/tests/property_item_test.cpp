// Items through their maps: XML save and load, CSV export, canonicalising,
// row flags and maps built at run time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"
#include "ui/property/property_item.h"

namespace property_item_test {

using namespace Kelo;

namespace {

const char* kLabels =
    "<resources><strings>"
    "<string id='count'>Count</string><string id='ratio'>Ratio</string><string id='title'>Title</string>"
    "<string id='enabled'>Enabled</string><string id='hidden'>Hidden</string><string id='nosave'>Not saved</string>"
    "<string id='noload'>Not loaded</string><string id='when'>When</string><string id='colour'>Colour</string>"
    "<string id='limit'>Limit</string><string id='group'>General</string>"
    "</strings></resources>";
// The numbers are the ids that the property rows pass, and the names must match the string ids in
// the XML above. A label is thus found in two steps: 1 leads to "count", and that to the text
// "Count".
const resource_id_name_pair kStrings[] = {{1, u"count"},  {2, u"ratio"}, {3, u"title"},  {4, u"enabled"},
                                          {5, u"hidden"}, {6, u"nosave"}, {7, u"noload"}, {8, u"when"},
                                          {9, u"colour"}, {10, u"limit"}, {11, u"group"}};
const resource_initialize_data kData = {kStrings, 11, 12, nullptr, 0, nullptr, 0};

// Static maps point at a manager object of static life, as modules do.
resource_mgr g_labels(u"propitem.res.xml", kData);

// Loads the label texts from a scratch language folder for one test.
class labels_loaded {
 public:
  // The order matters: the file has to exist and the language path has to point at it before
  // initialize reads the labels. The outcome goes into ok because a constructor cannot use ASSERT;
  // each test checks it.
  labels_loaded() {
    tree.dir("conf");
    tree.file("lang/ENG/propitem.res.xml", kLabels);
    CPathConf::InitLangSpecificConfigPath(tree.path("conf"), tree.path("lang/ENG"));
    ok = g_labels.initialize(&error);
  }
  // The labels and both paths are global. Without this reset a later test would start with labels
  // loaded and with paths into a scratch folder that is gone. The body runs before the tree member
  // is destroyed, so the folder still exists during the cleanup.
  ~labels_loaded() {
    g_labels.cleanup();
    CPathConf::g_confPath.clear();
    CPathConf::g_langPath.clear();
  }
  kelo_test::temp_tree tree;
  xml::LoadErrorInfo error;
  bool ok = false;
};

// Each row flag under test has a member here. The starting values matter, because several tests
// recognise a value that was not loaded by finding its default again.
class sample_item : public CKeloPropertyItemImpl {
 public:
  sample_item() : CKeloPropertyItemImpl(u"sample") {}
  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Sample"; }
  // px(colour) tells whether the row being asked about is the one for colour. Other rows are
  // always visible; colour depends on the switch.
  bool OnPropIsVisible(const CKeloPropertyExchange& px) override { return !px(colour) || showColour; }

  CKeloPropertyInt count{3};
  CKeloPropertyDouble ratio{0.5};
  CKeloPropertyString title{u"t"};
  CKeloPropertyBool enabled;
  CKeloPropertyInt hidden{1};
  CKeloPropertyInt noSave{2};
  CKeloPropertyInt noLoad{4};
  CKeloPropertyDateTime when;
  CKeloPropertyInt colour{6};
  CKeloPropertyInt limit{7};
  bool showColour = true;

  KELO_DECLARE_PROPERTY_MAP()
};

}  // namespace

// Binds a member of sample_item to its XML name, label id and flags, with 0 as the extra value and
// g_labels as the source of the label.
#define ROW(member, name, id, flags) KELO_PROPERTY_ENTRY(sample_item, member, name, id, flags, 0, &g_labels)

// The order of the rows is the order of the saved attributes and of the CSV lines, so moving a row
// changes the expected texts below.
KELO_BEGIN_PROPERTY_MAP(sample_item)
KELO_PROPERTY_GROUP(11, &g_labels),
ROW(count, u"count", 1, 0),
ROW(ratio, u"ratio", 2, 0),
ROW(title, u"title", 3, 0),
ROW(enabled, u"enabled", 4, 0),
ROW(hidden, u"hidden", 5, PROP_HIDDEN),
ROW(noSave, u"noSave", 6, PROP_NO_SAVE | PROP_CSV_ALWAYS),
ROW(noLoad, u"noLoad", 7, PROP_NO_LOAD | PROP_NO_CSV),
ROW(when, u"when", 8, 2),
ROW(colour, u"colour", 9, PROP_BUTTON | PROP_CSV_ALWAYS),
ROW(limit, u"limit", 10, PROP_DISABLED | PROP_BUTTON),
KELO_END_PROPERTY_MAP(sample_item)

namespace {

// name=value of every attribute of the element, in order.
std::vector<std::string> attributes_of(const dom::node& element) {
  std::vector<std::string> out;
  const dom::attribute_map map = element.attributes();
  for (long i = 0; i < map.length(); ++i) {
    const dom::node a = map.item(i);
    CKeloString v;
    a.value(v);
    out.push_back(to_utf8(a.name()) + "=" + to_utf8(v));
  }
  return out;
}

// Replaces the caller's document and puts the item's element below a "project" root. This is why
// the tests that reload the text look for the item at the root's first child.
dom::node save_into(const CKeloPropertyItemImpl& item, dom::document& doc) {
  doc = dom::document::create();
  dom::node root = doc.create_element(u"project");
  doc.as_node().append_child(root);
  return item.Save(doc, root);
}

// Returns the exact bytes of the export. The writer is closed before the file is read back, so
// that nothing is still held in its buffer.
std::string csv_of(const CKeloPropertyItemImpl& item) {
  kelo_test::temp_tree t;
  csv_file_writer w;
  EXPECT_TRUE(w.open(code_page::utf8_nomark, t.path("item.csv"), false, 0));
  item.SaveCSV(w);
  EXPECT_TRUE(w.close());
  return t.read("item.csv");
}

}  // namespace

TEST(PropertyItem, SaveWritesOneAttributePerSavedRowInMapOrder) {
  // Fixes the zone so that the expected times do not depend on the machine.
  systime::g_timezone = milliseconds(0);
  sample_item item;
  *item.ratio = 0.1 + 0.2;
  *item.title = u"a \"b\" <c> & d";
  *item.when = systime(milliseconds(86400000));
  dom::document doc;
  const dom::node element = save_into(item, doc);
  EXPECT_EQ(to_utf8(element.name()), "Sample");
  EXPECT_EQ(element.parent(), doc.root_element());
  // Nine of the ten value rows appear. 0.1 + 0.2 is 0.30000000000000004 as a double and shrinks to
  // 0.3 at 15 digits. Hidden rows are saved like others, and PROP_NO_LOAD bars only reading, so
  // noLoad is written.
  const std::vector<std::string> expected = {
      "count=3", "ratio=0.3", "title=a \"b\" <c> & d", "enabled=False", "hidden=1",
      "noLoad=4", "when=86400000", "colour=6", "limit=7"};
  EXPECT_EQ(attributes_of(element), expected);  // no group row, no noSave

  // The saved text loads back into a fresh item.
  dom::document again = dom::document::create();
  ASSERT_TRUE(again.load_memory(doc.to_indented_utf8().data(), doc.to_indented_utf8().size()));
  sample_item copy;
  EXPECT_TRUE(copy.Load(again.root_element().first_child()));
  EXPECT_EQ(*copy.ratio, 0.3);  // as 15 digits have it
  EXPECT_EQ(*copy.title, *item.title);
  EXPECT_EQ(*copy.when, *item.when);
  EXPECT_EQ(*copy.noLoad, 4);
}

TEST(PropertyItem, LoadFromAFixtureKeepsWhatDoesNotParse) {
  dom::document doc = dom::document::create();
  ASSERT_TRUE(doc.load_file(KELO_TEST_DATA_DIR "/sample_item.xml"));
  const dom::node element = doc.root_element().select_single(u"Sample");
  ASSERT_TRUE(element);
  sample_item item;
  // The result is true although one attribute does not parse: a bad value costs only its own row.
  EXPECT_TRUE(item.Load(element));
  EXPECT_EQ(*item.count, 17);
  EXPECT_EQ(*item.ratio, 0.25);
  EXPECT_EQ(*item.title, u"River \"north\", upper");
  EXPECT_TRUE(*item.enabled);
  EXPECT_EQ(*item.hidden, 8);  // hidden rows still load
  // PROP_NO_SAVE bars only writing; a value present in the file is still read.
  EXPECT_EQ(*item.noSave, 99);
  EXPECT_EQ(*item.noLoad, 4);   // not read
  EXPECT_EQ(*item.colour, 6);   // "abc": left as it was
  EXPECT_EQ(*item.limit, -3);

  // An element of another name loads the same; missing attributes leave values.
  sample_item other;
  dom::document empty = dom::document::create();
  dom::node e = empty.create_element(u"Other");
  empty.as_node().append_child(e);
  EXPECT_TRUE(other.Load(e));
  EXPECT_EQ(*other.count, 3);
}

TEST(PropertyItem, DamagedDocumentsLeaveTheItemAlone) {
  std::ifstream in(KELO_TEST_DATA_DIR "/sample_item.xml");
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  // Cut in the middle of the element, and a byte flipped in a name.
  for (const std::string& bad : {good.substr(0, good.size() / 2), std::string(good).replace(good.find("Sample"), 1, "\x01")}) {
    dom::document doc = dom::document::create();
    EXPECT_FALSE(doc.load_memory(bad.data(), bad.size()));
    EXPECT_NE(doc.last_parse_error().code, 0);
  }
  // Values that are far too long, huge or hold control characters.
  dom::document doc;
  sample_item item;
  *item.title = CKeloString(std::u16string(200000, u'x').c_str());
  // This element stays in its own document and is loaded at the end of the test, so doc must not
  // be reused for the edited one.
  const dom::node saved = save_into(item, doc);
  dom::document edited = dom::document::create();
  dom::node e = edited.create_element(u"Sample");
  edited.as_node().append_child(e);
  // Thirty digits exceed an int and 1e99999 exceeds a double, so neither converts and both members
  // keep their defaults, 3 and 0.5.
  e.attributes().set_named_item(edited.create_attribute(u"count", u"123456789012345678901234567890"));
  e.attributes().set_named_item(edited.create_attribute(u"ratio", u"1e99999"));
  e.attributes().set_named_item(edited.create_attribute(u"when", u"-1"));
  e.attributes().set_named_item(edited.create_attribute(u"enabled", u"tr\tue"));
  // The document is written out and parsed again so that the item sees the values as a parser
  // delivers them, not as they were set by hand.
  const std::string bytes = edited.to_indented_utf8();
  dom::document reread = dom::document::create();
  ASSERT_TRUE(reread.load_memory(bytes.data(), bytes.size()));
  sample_item target;
  EXPECT_TRUE(target.Load(reread.root_element()));
  EXPECT_EQ(*target.count, 3);
  EXPECT_EQ(*target.ratio, 0.5);
  EXPECT_EQ(*target.when, systime());
  EXPECT_FALSE(*target.enabled);
  sample_item longOne;
  EXPECT_TRUE(longOne.Load(saved));
  EXPECT_EQ(longOne.title->GetLength(), 200000);
}

// Tabs and line breaks round-trip; characters XML cannot hold are left out
// so that the document still loads.
TEST(PropertyItem, ControlCharactersKeepTheDocumentReadable) {
  // The title's literal is split after \x01 because b and e are hexadecimal digits: written in one
  // piece, the escape would swallow the start of "bell".
  sample_item item;
  *item.title = u"tab\there\nline\rret\x01" u"bell\x1F";
  dom::document doc;
  save_into(item, doc);
  const std::string bytes = doc.to_indented_utf8();
  dom::document reread = dom::document::create();
  ASSERT_TRUE(reread.load_memory(bytes.data(), bytes.size()));
  sample_item copy;
  copy.Load(reread.root_element().first_child());
  // An XML parser turns a literal TAB or line break inside an attribute into a space. They can
  // come back unchanged only if they were saved as character references.
  EXPECT_EQ(to_utf8(*copy.title), "tab\there\nline\rretbell");
}

TEST(PropertyItem, CsvExportFollowsTheFlagsAndVisibility) {
  // The first CSV column is the label text and not the XML name, so the labels have to be loaded
  // before the export.
  labels_loaded labels;
  ASSERT_TRUE(labels.ok);
  systime::g_timezone = milliseconds(0);
  sample_item item;
  *item.title = u"x, \"y\"";
  *item.when = systime(2024, 5, 6, 7, 8, 9);
  // The group row writes no line, and neither do the hidden row and the one with PROP_NO_CSV. "Not
  // saved" appears because PROP_NO_SAVE concerns the XML alone. The title holds a comma and
  // quotes, so it is quoted and its inner quotes are doubled.
  EXPECT_EQ(csv_of(item),
            "Count,3\r\nRatio,0.5\r\nTitle,\"x, \"\"y\"\"\"\r\nEnabled,False\r\nNot saved,2\r\n"
            "When,2024/05/06\r\nColour,6\r\nLimit,7\r\n");
  item.showColour = false;  // not visible: not exported, even with CSV always
  EXPECT_EQ(csv_of(item).find("Colour"), std::string::npos);
}

TEST(PropertyItem, CanonicalizeSkipsRowsNotStored) {
  struct item_t : CKeloPropertyItemImpl {
    const char16_t* TagName() const override { return u"T"; }
    const Kelo_PROPERTY_MAP& GetPropertyMap() const override { return map; }
    CKeloPropertyFloat a{0.1234567f}, b{0.1234567f}, c{0.1234567f};
    // The finished map points into this vector, so the rows must live as long as the map and must
    // not grow after it is finished.
    std::vector<Kelo_PROPERTY_MAP_ENTRY> rows;
    Kelo_PROPERTY_MAP map{};
    // The rows are added first and the map is finished last, since adding a row can move the
    // vector's storage.
    item_t() {
      _AddGroupMapEntry(this, rows, 11, &g_labels);
      _AddPropertyMapEntry(this, rows, a, u"a", 1, 0, 0, &g_labels);
      _AddPropertyMapEntry(this, rows, b, u"b", 2, PROP_NO_SAVE, 0, &g_labels);
      _AddPropertyMapEntry(this, rows, c, u"c", 3, PROP_NO_LOAD, 0, &g_labels);
      _FinishPropertyMapEntry(map, rows);
    }
  } item;
  // The float is rounded to the six digits that its text carries, 0.1234567 becoming 0.123457.
  // Rows that are not both saved and loaded never make that trip and keep their full value.
  item.Canonicalize();
  EXPECT_EQ(*item.a, 0.123457f);
  EXPECT_EQ(*item.b, 0.1234567f);
  EXPECT_EQ(*item.c, 0.1234567f);
}

TEST(PropertyItem, MapsBuiltAtRunTime) {
  sample_item item;
  std::vector<Kelo_PROPERTY_MAP_ENTRY> rows;
  CKeloPropertyItemImpl::_CopyPropertyMapEntries(rows, item.GetPropertyMap().entries);
  // One group row and ten value rows; the terminator is not copied, so more rows can be appended.
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0].flags, PROP_GROUP_ROW);
  EXPECT_EQ(rows[0].offset, 0);
  EXPECT_EQ(rows[0].name, nullptr);
  rows[2].offset = -1;  // drop "ratio"
  // A member may have more than one row: limit now has its copied row and this one, with another
  // name and an extra value of 5.
  CKeloPropertyItemImpl::_AddPropertyMapEntry(&item, rows, item.limit, u"again", 10, 0, 5, &g_labels);
  Kelo_PROPERTY_MAP map{};
  CKeloPropertyItemImpl::_FinishPropertyMapEntry(map, rows);
  // Eleven copied rows and the added one make twelve. Finishing removes the row marked -1 and
  // appends a terminator, which leaves twelve again: title moves up to index 2, the added row
  // lands at 10 and the terminator at 11.
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(map.entries, rows.data());
  EXPECT_EQ(std::u16string(rows[2].name), u"title");
  EXPECT_EQ(rows[10].offset, reinterpret_cast<const char*>(&item.limit) - reinterpret_cast<const char*>(&item));
  EXPECT_EQ(rows[10].extra, 5);
  EXPECT_EQ(rows[11].offset, -1);
  EXPECT_EQ(rows[11].resource, nullptr);
  // ValueOf turns the stored byte offset back into the member's address within this item. A group
  // row has no value behind it and gives null.
  EXPECT_EQ(item.ValueOf(rows[10]), &item.limit);
  EXPECT_EQ(item.ValueOf(rows[0]), nullptr);

  // The base map holds only its terminator: an empty element, no CSV line.
  struct bare_t : CKeloPropertyItemImpl {
    const char16_t* TagName() const override { return u"Bare"; }
  } bare;
  dom::document doc;
  const dom::node e = save_into(bare, doc);
  EXPECT_EQ(e.attributes().length(), 0);
  EXPECT_TRUE(bare.Load(e));
  EXPECT_EQ(csv_of(bare), "");
}

TEST(PropertyItem, ReferenceCounting) {
  // Reports its own destruction through the pointer, so the flag has to outlive the object.
  struct counted : CKeloPropertyItemImpl {
    explicit counted(bool* gone) : m_gone(gone) {}
    counted(bool* gone, not_counted_t) : CKeloPropertyItemImpl(u"n", not_counted), m_gone(gone) {}
    ~counted() override { *m_gone = true; }
    const char16_t* TagName() const override { return u"C"; }
    bool* m_gone;
  };
  bool gone = false;
  {
    // The first pointer takes the count to 1 and its copy to 2. Leaving the block releases both,
    // which must delete the item.
    intrusive_ptr<CKeloPropertyItemImpl> p(new counted(&gone));
    EXPECT_EQ(p->get_ref_count(), 1);
    intrusive_ptr<CKeloPropertyItemImpl> q = p;
    EXPECT_EQ(p->get_ref_count(), 2);
  }
  EXPECT_TRUE(gone);
  gone = false;
  // This item lives on the stack, where a delete by the last pointer would be undefined behaviour.
  // An uncounted item keeps its count at -1, so a pointer can come and go without destroying it.
  counted fixed(&gone, CKeloPropertyItemImpl::not_counted);
  { intrusive_ptr<CKeloPropertyItemImpl> p(&fixed); }
  EXPECT_FALSE(gone);
  EXPECT_EQ(fixed.get_ref_count(), -1);
  EXPECT_EQ(fixed.Name(), u"n");
  fixed.Rename(u"m");
  EXPECT_EQ(fixed.Name(), u"m");
}

}  // namespace property_item_test
