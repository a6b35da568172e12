// Layers: the text and XML forms with their corrections, the order of the
// places a layer is loaded from, symbol sets, edits and the listener, and
// saving an edited layer (checked with xmllint, loaded back equal; a failed
// write keeps the edits).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/data/layer.h"
#include "kernel/data/tests/dataset_fixtures.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace layer_test {

using namespace Kelo;

namespace {

// The loaders take a byte buffer, so the text is copied by length and reaches them unconverted;
// names in the content code page must already be encoded by the caller.
xbuffer bytes_of(const std::string& s) {
  xbuffer b;
  b.append(s.data(), s.size());
  return b;
}

std::string utf8(const char16_t* s) { return to_utf8(CKeloString(s)); }

// Only the inner elements vary between callers. A test that needs a wrong or broken root passes
// its own text instead.
std::string xml_layers(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration><layers id=\"x\" name=\"x\">" + body +
         "</layers></configuration>\n";
}

// Stands in for the layer's listener. It keeps the number of calls and the size of the last list,
// which shows whether a list with refused entries is still reported, and how often.
struct recorder : ilayer_event {
  int calls = 0;
  size_t last = 0;
  void layer_data_changed(const std::vector<layer_entry>& entries) override {
    ++calls;
    last = entries.size();
  }
};

// Gives the raw status of std::system with the command's output thrown away. 0 means success; a
// command that isn't installed gives a nonzero status, so it counts as a failure.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

}  // namespace

TEST(layer, TextForm) {
  layer_impl layer;
  // Field order: number, two line codes, two fill codes, font type, lowest and highest scale,
  // flags, line colour, fill colour, name.
  const std::string text =
      "5, 7, 9, 1, 50, 12, 0, 0, 1, ff0000ff, 00ff00ff, roads\n"
      "6,1,2,2,41,9,100,2000,15,01020304,0a0b0c0d\n"   // 11 fields: no name
      "0, 1, 1, 0, 0, 2, 0, 0, 1, 0, 0, zero\n"
      "10001, 1, 1, 0, 0, 2, 0, 0, 1, 0, 0, beyond\n"
      "junk\n"
      "7, 1, 1, 0, 0, 2, 0, 0, 1, 0\n"                  // 10 fields
      "8, -1, 0, 3, 42, 2, -5, 5, 8, 0, 0, " + std::string(100, 'n') + "\r\n" +
      "9, 5, 5, 2, 41, 9, 1, 2, 0, ffffffff, 0, " + kelo_test::cp932("道路") + "\n" +
      "10, 1, 1, 0, 0, 2";                               // last line cut short
  ASSERT_TRUE(layer.load_layer_text_format(bytes_of(text)));
  ASSERT_EQ(layer.size(), 10001u);
  const layer_entry& e = layer[5];
  EXPECT_EQ(e.no, 5u);
  EXPECT_EQ(e.line_style.code1, 0);
  EXPECT_EQ(e.line_style.code2, 1);
  EXPECT_EQ(e.fill_style.code1, 0);
  EXPECT_EQ(e.fill_style.code2, 0);
  EXPECT_EQ(e.fontType, 2);
  // The file's flags are 1; the top bit is added because a line set this entry. Entry 11 below,
  // which no line set, has the plain 1.
  EXPECT_EQ(e.flags, 0x80000001u);
  EXPECT_EQ(e.line_style.color.red, 255);
  EXPECT_EQ(e.line_style.color.green, 0);
  EXPECT_EQ(e.line_style.color.alpha, 255);
  // Colours are hexadecimal with red in the lowest byte: 00ff00ff is alpha 0, blue 255, green 0,
  // red 255.
  EXPECT_EQ(e.fill_style.color.red, 255);
  EXPECT_EQ(e.fill_style.color.green, 0);
  EXPECT_EQ(e.fill_style.color.blue, 255);
  EXPECT_EQ(e.fill_style.color.alpha, 0);
  EXPECT_EQ(utf8(e.name), "roads");

  const layer_entry& six = layer[6];
  // Eleven fields are enough: the entry is kept and its name stays empty. With ten fields, as for
  // number 7, the whole line is dropped.
  EXPECT_EQ(six.name[0], 0);
  EXPECT_EQ(six.fill_style.code1, 2);
  EXPECT_EQ(six.fill_style.code2, 41);
  EXPECT_EQ(six.fontType, 9);
  EXPECT_EQ(six.scaleMax, 2000);
  EXPECT_EQ(six.flags, 0x8000000Fu);
  // 01020304 has four different bytes, so it settles the order that ff0000ff cannot: red is 4 and
  // alpha is 1.
  EXPECT_EQ(six.line_style.color.red, 4);
  EXPECT_EQ(six.line_style.color.alpha, 1);
  // Not kept: entry 0, 10001, junk, ten fields, the cut line.
  EXPECT_EQ(layer[0].flags & layer_defined, 0u);
  EXPECT_EQ(layer[7].flags & layer_defined, 0u);
  EXPECT_EQ(layer[10].flags & layer_defined, 0u);
  // Out-of-range numbers corrected; a long name is cut to 72 bytes.
  const layer_entry& eight = layer[8];
  EXPECT_EQ(eight.line_style.code1, 0);
  EXPECT_EQ(eight.line_style.code2, 1);
  EXPECT_EQ(eight.fill_style.code1, 0);
  EXPECT_EQ(eight.fill_style.code2, 0);
  // A negative scale is not corrected, unlike the negative line code on the same line.
  EXPECT_EQ(eight.scaleMin, -5);
  EXPECT_EQ(utf8(eight.name), std::string(72, 'n'));
  // Names are read in the content code page.
  EXPECT_EQ(utf8(layer[9].name), "道路");
  EXPECT_EQ(layer[9].line_style.code1, 5);
  EXPECT_EQ(layer[9].line_style.code2, 5);

  // Defaults of entries no line set.
  EXPECT_EQ(layer[11].no, 11u);
  EXPECT_EQ(layer[11].fontType, 2);
  EXPECT_EQ(layer[11].flags, 1u);
  EXPECT_EQ(layer[11].fill_style.code2, 0);
  // A value made in code: zeros, line width 1, fill pattern 40.
  const layer_entry fresh;
  // These values differ from the defaults of a loaded table, where an entry no line set has fill
  // pattern 0 and font type 2.
  EXPECT_EQ(fresh.line_style.code2, 1);
  EXPECT_EQ(fresh.fill_style.code2, 40);
  EXPECT_EQ(fresh.fontType, 0);

  std::vector<layer_entry> all;
  ASSERT_TRUE(layer.get_layer_data(all));
  // Slot 0 is left out, so 10,001 slots give 10,000 entries and position i holds number i + 1.
  // Callers must not use the position as the number.
  ASSERT_EQ(all.size(), 10000u);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i].no, i + 1);
  layer_impl empty;
  EXPECT_FALSE(empty.get_layer_data(all));
}

TEST(layer, XmlForm) {
  layer_impl layer;
  // Blanks around the commas of a style are accepted. After the two codes come red, green, blue
  // and alpha as decimal numbers.
  const std::string xml = xml_layers(
      "<layer no=\"3\" lineStyle=\"2 , 4 , 1 , 2 , 3 , 4\" fillStyle=\"1,41,5,6,7,8\" fontType=\"4\" "
      "scaleMin=\"-10\" scaleMax=\"500\" visible=\"true\" building=\"false\" editable=\"1\" textback=\"true\">"
      "河川</layer>"
      "<layer no=\"4\" lineStyle=\"9,20,0,0,0,0\" fillStyle=\"5,50,0,0,0,0\">" + std::string(80, 'x') + "</layer>"
      "<layer no=\"10001\" lineStyle=\"1,1,0,0,0,0\">beyond</layer>"
      "<layer lineStyle=\"1,1,0,0,0,0\">numberless</layer>"
      "<layer no=\"0\">zero</layer>"
      "<layer no=\"5\"/>");
  ASSERT_TRUE(layer.load_layer_xml_format(bytes_of(xml)));
  ASSERT_EQ(layer.size(), 10001u);
  const layer_entry& e = layer[3];
  EXPECT_EQ(e.line_style.code1, 2);
  EXPECT_EQ(e.line_style.code2, 4);
  EXPECT_EQ(e.line_style.color.alpha, 4);
  EXPECT_EQ(e.fill_style.code1, 1);
  EXPECT_EQ(e.fill_style.code2, 41);
  EXPECT_EQ(e.fill_style.color.red, 5);
  EXPECT_EQ(e.fontType, 4);
  EXPECT_EQ(e.scaleMin, -10);
  EXPECT_EQ(e.scaleMax, 500);
  // The top bit marks the entry as set; visible and textback give 9 and editable adds 4, which
  // makes D. Both "true" and "1" switch a flag on, and building="false" leaves the bit of value 2
  // clear.
  EXPECT_EQ(e.flags, 0x8000000Du);
  EXPECT_EQ(utf8(e.name), "河川");
  // Style codes clamped; the name cut to 72 characters.
  EXPECT_EQ(layer[4].line_style.code1, 5);
  EXPECT_EQ(layer[4].line_style.code2, 10);
  EXPECT_EQ(layer[4].fill_style.code1, 2);
  EXPECT_EQ(layer[4].fill_style.code2, 41);
  EXPECT_EQ(utf8(layer[4].name), std::string(72, 'x'));
  // Without styles: line (0, 1) and fill (0, 40).
  EXPECT_EQ(layer[5].line_style.code2, 1);
  EXPECT_EQ(layer[5].fill_style.code2, 40);
  // An element without attributes still counts as set, but no other flag is on, not even the 1
  // that untouched entries of the text form have.
  EXPECT_EQ(layer[5].flags, 0x80000000u);
  EXPECT_EQ(layer[0].flags & layer_defined, 0u);

  layer_impl other;
  // The root must be a configuration element. One without any layers inside is still a successful
  // load.
  EXPECT_FALSE(other.load_layer_xml_format(bytes_of("<other/>")));
  EXPECT_FALSE(other.load_layer_xml_format(bytes_of("not xml")));
  EXPECT_TRUE(other.load_layer_xml_format(bytes_of("<configuration/>")));
}

TEST(layer, LoadOrderAndSave) {
  kelo_test::temp_tree t;
  t.file("defs/roads.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, ff0000ff, 0, text\n");
  t.file("defs/rivers.xml", xml_layers("<layer no=\"2\" lineStyle=\"1,3,0,0,255,255\">xml</layer>"));
  t.file("defs/rivers.txt", "2, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, unused\n");
  t.file("defs/broken.xml", "<configuration><layers>");
  t.file("defs/broken.txt", "3, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, fallback\n");
  pathname name;
  // No dataset.ini is written in this test. The path serves to place the source in defs/, where
  // the layer files are then found.
  data_source_ptr base = data_source_factory::create(t.path("defs/dataset.ini"), name, nullptr);
  ASSERT_TRUE(base);
  const pathname user = t.path("user/");

  layer_impl roads;
  // The extension asked for does not matter: roads.lyr finds roads.txt. The layer's own file name
  // becomes roads.xml, the name it is later saved under.
  ASSERT_TRUE(roads.load(base, pathname(u"roads.lyr"), u"Roads", user));
  EXPECT_EQ(utf8(roads.name().GetString()), "Roads");
  EXPECT_EQ(utf8(roads.file_name().GetString()), "roads.xml");
  EXPECT_EQ(utf8(roads[1].name), "text");
  EXPECT_TRUE(roads.data_source());

  layer_impl rivers;
  ASSERT_TRUE(rivers.load(base, pathname(u"rivers"), u"Rivers", user));
  // Both rivers files define entry 2, so the name tells which one was read: the XML form comes
  // before the text form.
  EXPECT_EQ(utf8(rivers[2].name), "xml");
  EXPECT_EQ(rivers[2].line_style.code2, 3);
  layer_impl broken;
  ASSERT_TRUE(broken.load(base, pathname(u"broken.lyr"), u"Broken", user));
  // broken.xml exists but ends in the middle, so it cannot be parsed. That does not end the load;
  // the text form is tried next.
  EXPECT_EQ(utf8(broken[3].name), "fallback");
  layer_impl missing;
  EXPECT_FALSE(missing.load(base, pathname(u"nothing.xml"), u"None", user));

  // Nothing edited: nothing written.
  EXPECT_TRUE(roads.save(user));
  EXPECT_FALSE(t.exists("user/layers"));

  // An edit, saved to the user folder and loaded again, is equal.
  std::vector<layer_entry> edits(1);
  edits[0].no = 1;
  edits[0].line_style = {3, 4, {1, 2, 3, 4}};
  edits[0].fill_style = {2, 17, {5, 6, 7, 8}};
  edits[0].fontType = 7;
  edits[0].scaleMin = -3;
  edits[0].scaleMax = 90000;
  edits[0].flags = layer_visible | layer_textback;
  // The name holds characters that XML must escape, and some outside ASCII. The xmllint run and
  // the reload below both depend on the writer handling them.
  edits[0].set_name(u"幹線 & <道路>");
  ASSERT_TRUE(roads.set_layer_data(edits));
  EXPECT_TRUE(roads.is_modified());
  // A folder that cannot be made: the save fails and the edits stay marked.
  t.file("blocked/layers", "a file where the folder should be");
  EXPECT_FALSE(roads.save(t.path("blocked/")));
  // The mark has to survive a failed save. If it were cleared, the next save would find nothing to
  // do, return true and lose the edits.
  EXPECT_TRUE(roads.is_modified());
  ASSERT_TRUE(roads.save(user));
  EXPECT_FALSE(roads.is_modified());
  ASSERT_TRUE(t.exists("user/layers/roads.xml"));
  EXPECT_EQ(run("xmllint --noout " + t.at("user/layers/roads.xml")), 0);
  const std::string saved = t.read("user/layers/roads.xml");
  // The id comes from the file name, not from the display name "Roads".
  EXPECT_NE(saved.find("id=\"roads\""), std::string::npos) << saved;

  layer_impl again;
  // The arguments are those of the first load, yet the result differs: user/layers/roads.xml now
  // exists and is taken before defs/roads.txt.
  ASSERT_TRUE(again.load(base, pathname(u"roads.lyr"), u"Roads", user));
  EXPECT_FALSE(again.data_source());  // the user's copy
  // Slot 0 never holds an entry, so the comparison starts at 1. For entries not set, just the mark
  // is compared, not their default values.
  for (size_t i = 1; i < again.size(); ++i) {
    ASSERT_EQ(bool(again[i].flags & layer_defined), bool(roads[i].flags & layer_defined)) << i;
    if (again[i].flags & layer_defined) {
      EXPECT_TRUE(again[i].same_style(roads[i])) << i;
    }
  }
  EXPECT_EQ(utf8(again[1].name), "幹線 & <道路>");
  EXPECT_EQ(again[1].flags, 0x80000009u);
}

TEST(layer, Edits) {
  layer_impl layer;
  // Twenty slots have the numbers 0 to 19. Since 0 is refused, entries 1 to 19 can be edited and
  // 20 is the first one beyond the end.
  layer.resize(20);
  recorder r, other;
  // There is room for one listener. Attaching the same one again succeeds, but a different one is
  // refused until detach is called.
  EXPECT_TRUE(layer.attach(&r));
  EXPECT_TRUE(layer.attach(&r));
  EXPECT_FALSE(layer.attach(&other));
  // An empty list is the one input here that returns false, and the listener isn't told.
  EXPECT_FALSE(layer.set_layer_data({}));
  EXPECT_EQ(r.calls, 0);

  // Starts from an entry that is accepted, as the edit of entry 5 at the end shows, so a refusal
  // below comes from the one field that was changed.
  auto entry = [](uint32_t no) {
    layer_entry e;
    e.no = no;
    e.line_style = {1, 2, {0, 0, 0, 0}};
    e.fill_style = {1, 3, {0, 0, 0, 0}};
    e.fontType = 3;
    return e;
  };
  struct {
    const char* what;
    layer_entry e;
  } refused[] = {
      {"number 0", entry(0)},
      {"number beyond the size", entry(20)},
  };
  for (auto& c : refused) {
    // The call returns true even when the entry is refused. A caller can tell from is_modified
    // that nothing was stored.
    EXPECT_TRUE(layer.set_layer_data({c.e})) << c.what;
    EXPECT_FALSE(layer.is_modified()) << c.what;
  }
  std::vector<layer_entry> bad;
  for (int k = 0; k < 7; ++k) bad.push_back(entry(5));
  bad[0].line_style.code1 = 6;
  bad[1].line_style.code2 = 0;
  bad[2].line_style.code2 = 6;
  bad[3].fill_style.code1 = 3;
  bad[4].fill_style.code2 = 42;
  bad[5].fontType = 10;
  bad[6].fontType = -1;
  EXPECT_TRUE(layer.set_layer_data(bad));
  EXPECT_FALSE(layer.is_modified());
  // Two single entries and one list of seven make three calls: the listener is told once per
  // set_layer_data, not once per entry. It gets the full list, refused entries included.
  EXPECT_EQ(r.calls, 3);
  EXPECT_EQ(r.last, 7u);

  // An entry equal to the stored one (flags beyond the low four ignored).
  layer_entry same = layer[4];
  same.flags |= 0x10;
  EXPECT_TRUE(layer.set_layer_data({same}));
  EXPECT_FALSE(layer.is_modified());
  // An edit that changes nothing is still reported to the listener.
  EXPECT_EQ(r.calls, 4);

  EXPECT_TRUE(layer.set_layer_data({entry(5)}));
  EXPECT_TRUE(layer.is_modified());
  // The entry came with flags 0. Storing it adds the top bit that marks it as set.
  EXPECT_EQ(layer[5].flags, 0x80000000u);
  EXPECT_EQ(layer[5].fontType, 3);
  // Detaching hands back the listener and frees the place, so a second call gives null and another
  // listener can be attached.
  EXPECT_EQ(layer.detach(), &r);
  EXPECT_EQ(layer.detach(), nullptr);
  EXPECT_TRUE(layer.attach(&other));
}

TEST(layer, Symbols) {
  kelo_test::temp_tree t;
  t.file("defs/img/a.bmp", kelo_test::bmp_2x2());
  t.file("defs/img/bad.bmp", "not an image");
  t.file("defs/marks.xml",
         "<configuration><symbols>"
         "<symbol no=\"1\" cx=\"100\" cy=\"4\" file=\"  img/a.bmp \"/>"
         "<symbol no=\"2\" cx=\"16\" cy=\"16\" file=\"img/missing.bmp\"/>"
         "<symbol no=\"3\" cx=\"16\" cy=\"16\" file=\"img/bad.bmp\"/>"
         "<symbol no=\"4\" cx=\"16\" file=\"img/a.bmp\"/>"
         "<symbol no=\"5\" cx=\"x\" cy=\"16\" file=\"img/a.bmp\"/>"
         "</symbols></configuration>");
  t.file("defs/other.txt", "7,20,30,img/a.bmp\n8,20,30\n9,1,1,img/missing.bmp\n");
  pathname name;
  data_source_ptr base = data_source_factory::create(t.path("defs/dataset.ini"), name, nullptr);
  ASSERT_TRUE(base);

  layer_impl layer;
  // Asking for marks.txt finds marks.xml. The load succeeds although several of its symbols cannot
  // be used.
  ASSERT_TRUE(layer.load_symbol(base, pathname(u"marks.txt")));
  image_buffer image;
  ASSERT_TRUE(layer.get_symbol_data(1, image));
  // The size asked for is brought into limits: 100 comes down to 48 and 4 goes up to 8. The 20 by
  // 30 of the text form below is within them and stays.
  EXPECT_EQ(image.width(), 48);
  EXPECT_EQ(image.height(), 8);
  EXPECT_FALSE(layer.get_symbol_data(2, image));  // missing: nothing stored
  ASSERT_TRUE(layer.get_symbol_data(3, image));   // undecodable: an empty image
  EXPECT_TRUE(image.empty());
  // Symbol 4 has no cy and symbol 5 a cx that isn't a number. Neither is stored, in contrast to
  // symbol 3, whose image is empty but present.
  EXPECT_FALSE(layer.get_symbol_data(4, image));
  EXPECT_FALSE(layer.get_symbol_data(5, image));

  // The text form, found when there is no XML form.
  ASSERT_TRUE(layer.load_symbol(base, pathname(u"other.sym")));
  ASSERT_TRUE(layer.get_symbol_data(7, image));
  EXPECT_EQ(image.width(), 20);
  EXPECT_EQ(image.height(), 30);
  EXPECT_FALSE(layer.get_symbol_data(8, image));
  EXPECT_FALSE(layer.get_symbol_data(9, image));
  EXPECT_FALSE(layer.load_symbol(base, pathname(u"none.xml")));
}

}  // namespace layer_test
