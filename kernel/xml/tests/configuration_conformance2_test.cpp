// The configuration document: the exact texts that the puts write, white
// space on reading, null texts, and removals of mixed content.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/xml/configuration.h"

namespace configuration_conformance2_test {

using namespace Kelo;
using namespace Kelo::xml;

namespace {

// Pins down the texts that CConfiguration stores and how it treats white space, empty text and
// mixed content. Each test parses a small document with from_text, changes or reads it through
// section and key, and then looks at the text, the nodes or the modified flag. Saved files depend
// on these forms, so a changed expectation here means a changed file format.
std::string s8(const CKeloString& s) { return to_utf8(s); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// parse the configuration is still returned, and the test goes on with it.
CConfiguration from_text(const std::string& text) {
  CConfiguration conf;
  xbuffer b;
  b.append(text.data(), text.size());
  EXPECT_TRUE(conf.loadDocument(b, nullptr, u"conf"));
  return conf;
}

// The rows sit at the edges of each type, where a wrong conversion shows. For the colour
// 0xFF332211 the low byte comes first: 0x11 is 17, 0x22 is 34, 0x33 is 51, and the 0xFF on top is
// dropped.
TEST(ConfigurationTexts, PutsWriteTheirFixedForms) {
  struct row {
    const char* edge;
    std::function<bool(CConfiguration&)> put;
    const char* text;
  } rows[] = {
      {"bool", [](CConfiguration& c) { return c.putBool(u"s", u"k", false); }, "false"},
      {"char is signed", [](CConfiguration& c) { return c.putChar(u"s", u"k", char(-128)); }, "-128"},
      {"unsigned char", [](CConfiguration& c) { return c.putUChar(u"s", u"k", 255); }, "255"},
      {"short minimum", [](CConfiguration& c) { return c.putShort(u"s", u"k", -32768); }, "-32768"},
      {"unsigned short maximum", [](CConfiguration& c) { return c.putUShort(u"s", u"k", 65535); }, "65535"},
      {"unsigned int maximum", [](CConfiguration& c) { return c.putUInt(u"s", u"k", 4294967295u); }, "4294967295"},
      {"int64 minimum", [](CConfiguration& c) { return c.putInt64(u"s", u"k", INT64_MIN); }, "-9223372036854775808"},
      {"uint64 maximum",
       [](CConfiguration& c) { return c.putUInt64(u"s", u"k", UINT64_MAX); }, "18446744073709551615"},
      {"float: 6 digits", [](CConfiguration& c) { return c.putFloat(u"s", u"k", 1.0f / 3); }, "0.333333"},
      {"float: exponent form", [](CConfiguration& c) { return c.putFloat(u"s", u"k", 1.5e7f); }, "1.5e+07"},
      {"double: 15 digits", [](CConfiguration& c) { return c.putDouble(u"s", u"k", 2.0 / 3); }, "0.666666666666667"},
      {"double: shortest", [](CConfiguration& c) { return c.putDouble(u"s", u"k", 0.1); }, "0.1"},
      {"colour: the top byte is not written",
       [](CConfiguration& c) { return c.putColor(u"s", u"k", 0xFF332211u); }, "17,34,51"},
      {"colour without alpha",
       [](CConfiguration& c) { return c.putColor4RGB(u"s", u"k", {1, 2, 3, 4}); }, "1,2,3"},
      {"coordinate system without a zone",
       [](CConfiguration& c) { return c.putCoordinateSystem(u"s", u"k", CoordinateSystem(cs_geog_grs, 0)); }, "0,0"},
      {"coordinate system with a zone",
       [](CConfiguration& c) { return c.putCoordinateSystem(u"s", u"k", CoordinateSystem(cs_proj_utm_n, 54)); },
       "4,54"},
      {"guid", [](CConfiguration& c) {
         // Leading zeros must be kept, so 0x0a becomes 000a. The first two bytes of the array form
         // the fourth group, 0102, and the other six form the last.
         return c.putGuid(u"s", u"k", GUID{0x0123abcd, 0x0a, 0xbeef, {1, 2, 0xa3, 4, 5, 6, 7, 0xff}});
       }, "0123abcd-000a-beef-0102-a304050607ff"},
      {"path unchanged", [](CConfiguration& c) { return c.putPathName(u"s", u"k", pathname(u"a\\b/c")); }, "a\\b/c"},
  };
  for (const row& r : rows) {
    // A fresh document per row keeps the modified flag meaningful, as an earlier put would have
    // set it already.
    CConfiguration conf = from_text("<conf/>");
    ASSERT_TRUE(r.put(conf)) << r.edge;
    EXPECT_TRUE(conf.is_modified()) << r.edge;
    EXPECT_EQ(s8(conf.getString(u"s", u"k", u"<none>")), r.text) << r.edge;
  }
}

TEST(ConfigurationTexts, ReadingTrimsWhiteSpaceAndListsKeepIt) {
  // Three elements share the key k. The single-value reads take the first, and getStrings collects
  // them all in document order.
  CConfiguration conf = from_text("<conf><s><k>\t\r\n x y \n\t</k><k> a </k><k/></s></conf>");
  EXPECT_EQ(s8(conf.getString(u"s", u"k", u"")), "x y");
  EXPECT_EQ(conf.getInt(u"s", u"k", 7), 7);  // "x y" is no number
  std::vector<CKeloString> raw;
  // The last argument turns trimming off, so the second item keeps its blanks. The empty element
  // still yields an item, which keeps the positions aligned.
  ASSERT_TRUE(conf.getStrings(u"s", u"k", raw, false));
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(s8(raw[1]), " a ");
  EXPECT_EQ(s8(raw[2]), "");
}

TEST(ConfigurationTexts, NullTextIsTheEmptyText) {
  CConfiguration conf = from_text("<conf><s><empty/></s></conf>");
  EXPECT_TRUE(conf.putString(u"s", u"empty", nullptr));  // already empty: nothing changes
  EXPECT_FALSE(conf.is_modified());
  EXPECT_TRUE(conf.putString(u"s", u"new", nullptr));  // a new key element is a change
  EXPECT_TRUE(conf.is_modified());
  EXPECT_TRUE(conf.selectNode(u"s", u"new"));
  // Starts as true so that the false below must come from the call. An element that exists but is
  // empty counts as not found and gives the default.
  bool found = true;
  EXPECT_EQ(s8(conf.getString(u"s", u"new", &found, u"d")), "d");
  EXPECT_FALSE(found);
}

// Five nodes of four kinds sit in the first section, so a removal that handled elements alone
// would leave something behind.
TEST(ConfigurationTexts, DeleteChildrenRemovesEveryKindOfNode) {
  CConfiguration conf = from_text("<conf><s>text<!-- note --><k>1</k><?pi x?>more</s><s><k>2</k></s></conf>");
  EXPECT_TRUE(conf.deleteChildren(u"s"));
  EXPECT_TRUE(conf.is_modified());
  dom::node first = conf.selectNode(u"s");
  ASSERT_TRUE(first);
  EXPECT_FALSE(first.first_child());
  EXPECT_EQ(conf.selectNodes(u"s", u"k").length(), 1);  // only the first section is emptied
  // With the emptied section gone, the second one becomes the first match for s, and its 2 is what
  // the next read finds.
  EXPECT_TRUE(conf.deleteSection(u"s"));
  EXPECT_EQ(conf.getInt(u"s", u"k", 0), 2);
}

}  // namespace

}  // namespace configuration_conformance2_test
