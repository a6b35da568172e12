// Colour tables as data: the table list of a configuration with its edge
// cases and broken elements (each costing only itself, with a warning for
// the user and a line in the system log), the built-in table and mirror
// images, loading a known image file, and a table's use read from and saved
// to XML attributes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/log_capture.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/configuration.h"
#include "ui/controls/log_buffer.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/color_table_conf.h"
#include "ui/graph/color_table_defs.h"

namespace color_table_test {

using namespace Kelo;

std::string fixtures() { return std::string(KELO_TEST_DATA_DIR) + "/color_tables"; }

void put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A one-row BMP of the given depth; pixel i has blue i, green 2i, red 3i.
std::string bmp(int32_t width, int bits) {
  const uint32_t palette = bits == 8 ? 256 * 4 : 0;
  const uint32_t stride = (uint32_t(std::max(width, 0)) * bits / 8 + 3) & ~3u;
  std::string s = "BM";
  put32(s, 54 + palette + stride);
  put32(s, 0);
  put32(s, 54 + palette);
  put32(s, 40);
  put32(s, uint32_t(width));
  put32(s, 1);
  put16(s, 1);
  put16(s, unsigned(bits));
  for (int i = 0; i < 6; ++i) put32(s, 0);
  for (uint32_t i = 0; i < palette / 4; ++i) s += char(i), s += char(2 * i), s += char(3 * i), s += char(0);
  std::string row;
  for (int32_t i = 0; i < width; ++i) {
    if (bits == 8) row += char(i);
    else row += char(i), row += char(2 * i), row += char(3 * i);
    if (bits == 32) row += char(255);
  }
  row.resize(stride, '\0');
  return s + row;
}

// Blue, green and red of pixel x of an image's first stored row.
std::vector<int> pixel(const image_buffer& image, int x) {
  const unsigned char* p = image.pixels() + 3 * x;
  return {p[0], p[1], p[2]};
}

struct ColorTables : ::testing::Test {
  kelo_test::temp_tree tree;
  kelo_test::log_capture log;
  xml::CConfiguration config;
  CKeloLogBuffer messages;

  void SetUp() override {
    ASSERT_TRUE(kv_test::load_keloview_texts());
    tree.file("a.bmp", bmp(4, 24));
    tree.file("b.bmp", bmp(3, 24));
  }
  // Loads <configuration>body</configuration> from the scratch folder.
  bool load(CKeloColorTableDefMgr& mgr, const std::string& body) {
    tree.file("conf.xml", "<configuration>" + body + "</configuration>");
    xml::LoadErrorInfo error;
    EXPECT_TRUE(config.loadDocument(tree.path("conf.xml"), &error, false, false, u"configuration"));
    return mgr.Load(config);
  }
  std::string log_text() const { return log.text(); }
  static std::vector<std::string> keys(const CKeloColorTableDefMgr& mgr) {
    std::vector<std::string> out;
    for (const auto& [key, def] : mgr.Defs()) out.push_back(to_utf8(key.GetString()));
    return out;
  }
};

TEST_F(ColorTables, ConfigurationEdgeCases) {
  {  // No table list at all: false, and the manager stays as it was.
    CKeloColorTableDefMgr mgr;
    ASSERT_TRUE(mgr.CreateDefault(u"Builtin"));
    EXPECT_FALSE(load(mgr, "<other/>"));
    EXPECT_EQ(keys(mgr), std::vector<std::string>{"Builtin"});
    // The configuration's folder became the first search path.
    ASSERT_EQ(mgr.BasePaths().size(), 1u);
    EXPECT_EQ(kelo_test::utf8(mgr.BasePaths()[0]), tree.root());
  }
  {  // An empty list: false, unless tables were stored before.
    CKeloColorTableDefMgr empty;
    EXPECT_FALSE(load(empty, "<colorTables/>"));
    CKeloColorTableDefMgr earlier;
    earlier.CreateDefault(u"Builtin");
    EXPECT_TRUE(load(earlier, "<colorTables/>"));
  }
  {  // No default named: "Seis"; not among the tables: the smallest key.
    CKeloColorTableDefMgr mgr;
    EXPECT_TRUE(load(mgr, R"(<colorTables><colorTable name="Zeta" filename="a.bmp"/>
                             <colorTable name=" Alpha " filename="b.bmp" minValue=" 1 " maxValue="9" discrete="true"/>
                             </colorTables>)"));
    EXPECT_EQ(to_utf8(mgr.DefaultName().GetString()), "Seis");
    EXPECT_EQ(keys(mgr), (std::vector<std::string>{"Alpha", "Zeta"}));
    const CKeloColorTableDefPtr fallback = mgr.GetDefaultColorTableDef();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(to_utf8(fallback->name.GetString()), "Alpha");
    EXPECT_EQ(to_utf8(fallback->minValue.GetString()), "1");
    EXPECT_EQ(to_utf8(fallback->maxValue.GetString()), "9");
    EXPECT_TRUE(fallback->discrete);
    EXPECT_FALSE(mgr.Find(u"Zeta")->discrete);
    EXPECT_EQ(fallback->image.width(), 3);
  }
  {  // "Seis" is found when present; a named default is trimmed.
    CKeloColorTableDefMgr mgr;
    load(mgr, R"(<colorTables><colorTable name="A" filename="a.bmp"/><colorTable name="Seis" filename="b.bmp"/>
                 </colorTables>)");
    EXPECT_EQ(mgr.GetDefaultColorTableDef(), mgr.Find(u"Seis"));
    CKeloColorTableDefMgr named;
    load(named, R"(<colorTables default=" Zeta "><colorTable name="A" filename="a.bmp"/>
                   <colorTable name="Zeta" filename="b.bmp"/></colorTables>)");
    EXPECT_EQ(named.GetDefaultColorTableDef(), named.Find(u"Zeta"));
    EXPECT_FALSE(named.Find(u"zeta")) << "keys are exact";
  }
  {  // The later of two equal names replaces the earlier.
    CKeloColorTableDefMgr mgr;
    load(mgr, R"(<colorTables><colorTable name="Same" filename="a.bmp"/>
                 <colorTable name="Same" filename="b.bmp"/></colorTables>)");
    ASSERT_EQ(mgr.Defs().size(), 1u);
    EXPECT_EQ(mgr.Find(u"Same")->image.width(), 3);
  }
  EXPECT_TRUE(messages.empty()) << "good tables warn of nothing";
}

TEST_F(ColorTables, EachBrokenElementCostsOnlyItself) {
  tree.file("bad.bmp", "not an image at all");
  tree.file("zero.bmp", bmp(0, 24));
  tree.file("wide.bmp", bmp(65536, 24));
  tree.file("widest.bmp", bmp(65535, 24));
  struct bad_case {
    const char* element;
    unsigned text;
    const char* log;
  } cases[] = {
      {R"(<colorTable filename="a.bmp"/>)", keloview_text::colorTableIncomplete, "name or filename missing: a.bmp"},
      {R"(<colorTable name="NoFile"/>)", keloview_text::colorTableIncomplete, "name or filename missing: NoFile"},
      {R"(<colorTable name="Gone" filename="gone.bmp"/>)", keloview_text::colorTableFileMissing, "file not found: gone.bmp"},
      {R"(<colorTable name="Bad" filename="bad.bmp"/>)", keloview_text::colorTableLoadFailed, "load image failed: bad.bmp"},
      {R"(<colorTable name="Zero" filename="zero.bmp"/>)", keloview_text::colorTableLoadFailed, "load image failed: zero.bmp"},
      {R"(<colorTable name="Wide" filename="wide.bmp"/>)", keloview_text::colorTableUnsupported, "unsupported format: wide.bmp"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.element);
    messages.Clear();
    CKeloColorTableDefMgr mgr;
    EXPECT_TRUE(load(mgr, std::string("<colorTables><colorTable name='First' filename='a.bmp'/>") + c.element +
                              "<colorTable name='Last' filename='b.bmp'/></colorTables>"));
    EXPECT_EQ(keys(mgr), (std::vector<std::string>{"First", "Last"}));
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].type, CKeloLogBuffer::log_warning);
    const std::u16string pattern = kv_test::text_of(c.text);
    EXPECT_EQ(messages.Entries()[0].text.substr(0, pattern.find(u"{0}")), pattern.substr(0, pattern.find(u"{0}")));
    EXPECT_NE(log_text().find(c.log), std::string::npos) << log_text();
  }
  // The widest table the limit allows is taken.
  CKeloColorTableDefMgr mgr;
  EXPECT_TRUE(load(mgr, R"(<colorTables><colorTable name="Widest" filename="widest.bmp"/></colorTables>)"));
  EXPECT_EQ(mgr.Find(u"Widest")->reverseImage.width(), 65535);
}

TEST_F(ColorTables, OtherDepthsAreTakenAsTwentyFourBits) {
  // The decoders drop palettes and alpha, so such images serve as tables.
  tree.file("p8.bmp", bmp(5, 8));
  tree.file("p32.bmp", bmp(5, 32));
  CKeloColorTableDefMgr mgr;
  EXPECT_TRUE(load(mgr, R"(<colorTables><colorTable name="P8" filename="p8.bmp"/>
                           <colorTable name="P32" filename="p32.bmp"/></colorTables>)"));
  for (const char16_t* name : {u"P8", u"P32"}) {
    const CKeloColorTableDefPtr def = mgr.Find(name);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->image.bit_count(), 24);
    EXPECT_EQ(pixel(def->image, 4), (std::vector<int>{4, 8, 12}));
    EXPECT_EQ(pixel(def->reverseImage, 0), (std::vector<int>{4, 8, 12}));
  }
}

TEST_F(ColorTables, BuiltInTableAndMirrorImages) {
  CKeloColorTableDefImpl def;
  ASSERT_TRUE(def.CreateDefault(u"Rainbow"));
  ASSERT_EQ(def.image.width(), 256);
  ASSERT_EQ(def.image.height(), 1);
  EXPECT_EQ(def.image.bit_count(), 24);
  // Blue to red through cyan, green and yellow (blue, green, red bytes).
  EXPECT_EQ(pixel(def.image, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(def.image, 255), (std::vector<int>{0, 0, 255}));
  const std::vector<int> middle = pixel(def.image, 128);
  EXPECT_GT(middle[1], 200) << "green in the middle";
  EXPECT_LT(middle[0] + middle[2], 100);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(pixel(def.reverseImage, i), pixel(def.image, 255 - i)) << i;
  EXPECT_TRUE(def.IsReverseImage(def.reverseImage));
  EXPECT_FALSE(def.IsReverseImage(def.image));
  EXPECT_FALSE(def.IsReverseImage(image_buffer()));

  // A 1 x 1 table: its mirror equals it, and is still told apart by buffer.
  tree.file("one.bmp", bmp(1, 24));
  CKeloColorTableDefImpl one;
  one.filename = pathname(u"one.bmp");
  ASSERT_TRUE(one.LoadImageW({tree.path()}));
  EXPECT_EQ(pixel(one.reverseImage, 0), pixel(one.image, 0));
  EXPECT_TRUE(one.IsReverseImage(one.reverseImage));
  EXPECT_FALSE(one.IsReverseImage(one.image));
  image_buffer copy = one.reverseImage;
  EXPECT_TRUE(one.IsReverseImage(copy)) << "a copy shares the buffer";

  // Only an empty manager takes the built-in table.
  CKeloColorTableDefMgr mgr;
  EXPECT_TRUE(mgr.CreateDefault(u"Rainbow"));
  EXPECT_FALSE(mgr.CreateDefault(u"Other"));
  EXPECT_EQ(keys(mgr), std::vector<std::string>{"Rainbow"});

  // Equality leaves the images out.
  CKeloColorTableDefImpl same;
  same.Copy(def);
  same.image.clear();
  EXPECT_TRUE(same == def);
  same.discrete = true;
  EXPECT_TRUE(same != def);
}

TEST_F(ColorTables, LoadColorTableOfAKnownFile) {
  CKeloColorTableDefMgr mgr;
  mgr.AddBasePath(pathname());  // an empty path is no search path
  mgr.AddBasePath(tree.path());
  mgr.AddBasePath(pathname(from_utf8(fixtures().c_str())));
  ASSERT_EQ(mgr.BasePaths().size(), 2u);
  const CKeloColorTableDefPtr steps = mgr.LoadColorTable(pathname(u"steps8.png"), u"Steps");
  ASSERT_TRUE(steps);
  EXPECT_EQ(steps->image.width(), 8);
  EXPECT_EQ(pixel(steps->image, 1), (std::vector<int>{0, 0, 255})) << "red";
  EXPECT_EQ(pixel(steps->image, 5), (std::vector<int>{255, 0, 0})) << "blue";
  EXPECT_EQ(pixel(steps->reverseImage, 0), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(keys(mgr), std::vector<std::string>{"colorTable(0)"});
  // Known by its file, whatever name is asked for.
  EXPECT_EQ(mgr.LoadColorTable(pathname(u"steps8.png"), u"Other"), steps);
  EXPECT_EQ(mgr.FindByFileName(pathname(u"steps8.png")), steps);
  // The next one is keyed by the number stored before it.
  const CKeloColorTableDefPtr a = mgr.LoadColorTable(pathname(u"a.bmp"), u"A");
  ASSERT_TRUE(a);
  EXPECT_EQ(keys(mgr), (std::vector<std::string>{"colorTable(0)", "colorTable(1)"}));
  EXPECT_FALSE(mgr.LoadColorTable(pathname(u"missing.png"), u"M"));
  EXPECT_EQ(mgr.Defs().size(), 2u);
  // The first search path holding the file is taken, no other.
  tree.file("steps8.png", "broken");
  CKeloColorTableDefMgr shadowed;
  shadowed.AddBasePath(tree.path());
  shadowed.AddBasePath(pathname(from_utf8(fixtures().c_str())));
  EXPECT_FALSE(shadowed.LoadColorTable(pathname(u"steps8.png"), u"Steps"));
  // The enumerator walks the map in key order.
  CKeloColorTableDefMgr::CEnumerator e(mgr);
  EXPECT_EQ(e.Next(), steps);
  EXPECT_EQ(e.Next(), a);
  EXPECT_FALSE(e.Next());
}

TEST_F(ColorTables, UseOfATableReadAndSaved) {
  CKeloColorTableDefMgr mgr;
  ASSERT_TRUE(load(mgr, R"(<colorTables><colorTable name="Seis" filename="a.bmp" minValue="0" maxValue="100"
                            discrete="true"/></colorTables>)"));
  auto read = [&](const std::string& attributes, bool prefer, CKeloColorTableConf& conf) {
    dom::document doc = dom::document::create();
    const std::string text = "<use " + attributes + "/>";
    EXPECT_TRUE(doc.load_memory(text.data(), text.size()));
    EXPECT_TRUE(conf.Load(CXmlAttributeReader(doc.root_element()), mgr, prefer));
  };
  struct read_case {
    const char* attributes;
    bool prefer;
    const char* min;
    const char* max;
    bool discrete, log, clamp_min, clamp_max, reverse, has_table;
  } cases[] = {
      {R"(colorTable=" Seis " minValue="5" maxValue="6")", false, "5", "6", false, false, true, true, false, true},
      {R"(colorTable="Seis" minValue="5" maxValue="6")", true, "0", "100", true, false, true, true, false, true},
      {R"(colorTable="Seis" discrete="false" reverse="true" logScale="true" clampToMinValue="false")", true, "0",
       "100", false, true, false, true, true, true},
      {R"(colorTable="None" minValue=" 7 ")", true, "7", "", false, false, true, true, false, false},
      {R"(minValue="1" clampToMaxValue="false")", false, "1", "", false, false, true, false, false, false},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.attributes);
    CKeloColorTableConf conf;
    read(c.attributes, c.prefer, conf);
    EXPECT_EQ(to_utf8(conf.minValue.GetString()), c.min);
    EXPECT_EQ(to_utf8(conf.maxValue.GetString()), c.max);
    EXPECT_EQ(conf.discrete, c.discrete);
    EXPECT_EQ(conf.logScale, c.log);
    EXPECT_EQ(conf.clampToMinValue, c.clamp_min);
    EXPECT_EQ(conf.clampToMaxValue, c.clamp_max);
    EXPECT_EQ(conf.IsReverseColorTable(), c.reverse);
    EXPECT_EQ(bool(conf.definition), c.has_table);
    EXPECT_EQ(conf.image.empty(), !c.has_table);
  }
  // Absent attributes leave what was there; an unknown table keeps the old one.
  CKeloColorTableConf kept;
  read(R"(colorTable="Seis" reverse="true" minValue="3")", false, kept);
  read(R"(colorTable="Nothing")", false, kept);
  EXPECT_EQ(to_utf8(kept.minValue.GetString()), "3");
  EXPECT_TRUE(kept.IsReverseColorTable());

  // Saved: the defaults write none of the optional attributes.
  auto saved = [](const CKeloColorTableConf& conf) {
    dom::document doc = dom::document::create();
    const dom::node use = doc.as_node().append_child(doc.create_element(u"use"));
    EXPECT_TRUE(conf.Save(CXmlAttributeWriter(doc, use)));
    std::string text = doc.to_indented_utf8();
    return text.substr(text.find("<use"), text.rfind("/>") + 2 - text.find("<use"));
  };
  CKeloColorTableConf plain;
  EXPECT_EQ(saved(plain), "<use/>");
  plain.SetImage(mgr.Find(u"Seis"), false);
  EXPECT_EQ(saved(plain), R"(<use colorTable="Seis"/>)");
  CKeloColorTableConf full;
  full.SetImage(mgr.Find(u"Seis"), true);
  full.minValue = u"-1";
  full.maxValue = u"2.5";
  full.discrete = full.logScale = true;
  full.clampToMinValue = full.clampToMaxValue = false;
  EXPECT_EQ(saved(full), R"(<use colorTable="Seis" reverse="true" minValue="-1" maxValue="2.5" discrete="true" )"
                         R"(logScale="true" clampToMinValue="false" clampToMaxValue="false"/>)");
  // Read back, the same use (same table object and image buffer).
  CKeloColorTableConf back;
  read(saved(full).substr(5, saved(full).size() - 7), false, back);
  EXPECT_TRUE(back == full);
  back.SetImage(back.definition, false);
  EXPECT_TRUE(back != full);
  EXPECT_TRUE(back.RefreshImage());
  EXPECT_FALSE(back.IsReverseColorTable());
  EXPECT_FALSE(back.SetImage(nullptr, true));
  EXPECT_TRUE(back.image.empty());

  // The element form of a table: its name and file, "(unnamed)" left out.
  dom::document doc = dom::document::create();
  const dom::node use = doc.as_node().append_child(doc.create_element(u"use"));
  full.Save(CXmlNodeWriter(doc, use));
  const std::string text = doc.to_indented_utf8();
  EXPECT_NE(text.find("<name>Seis</name>"), std::string::npos) << text;
  EXPECT_NE(text.find("<filename>a.bmp</filename>"), std::string::npos) << text;
  EXPECT_NE(text.find("<reverse>true</reverse>"), std::string::npos) << text;
  CKeloColorTableDefImpl unnamed;
  unnamed.name = u"(unnamed)";
  dom::document other = dom::document::create();
  const dom::node e = other.as_node().append_child(other.create_element(u"e"));
  unnamed.SaveActual(CXmlNodeWriter(other, e), image_buffer());
  EXPECT_EQ(other.to_indented_utf8().find("<name>"), std::string::npos);
}

}  // namespace color_table_test
