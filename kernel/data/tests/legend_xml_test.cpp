// The XML form of legend patterns and legend values: what is written, what
// reads back, and what a damaged element or file gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/data/legend_pattern.h"
#include "kernel/data/legend_value.h"
#include "kernel/xml/xml_document.h"

namespace legend_xml_test {

using namespace Kelo;

namespace {

using color = CLegendPatternImpl::color_type;
// The parts run red, green, blue, alpha, and both colours are opaque. A saved style ends with
// these four numbers, so an item in red gives "...,255,0,0,255".
constexpr color red{255, 0, 0, 255}, green{0, 255, 0, 255};

// A text that does not parse is a non-fatal failure that prints the text. The document is returned
// all the same, and the calling test runs on with whatever the load left in it.
dom::document parse(const std::string& text) {
  dom::document doc = dom::document::create();
  EXPECT_TRUE(doc.load_memory(text.data(), text.size())) << text;
  return doc;
}

// An absent attribute gives "<missing>", so it can be told from one that is present but empty, as
// the value of a lowest item is.
std::string attr(const dom::node& n, const char16_t* name) {
  dom::node a = n.attributes().get_named_item(name);
  CKeloString v;
  if (a) a.value(v);
  return a ? to_utf8(v) : "<missing>";
}

// Both arguments are pasted in unescaped, so a caller has to pass attributes and children that are
// already well-formed XML.
std::string pattern_element(const std::string& attrs, const std::string& children) {
  return "<legendPattern " + attrs + ">" + children + "</legendPattern>";
}
// All seven pattern attributes in readable form. valueType 5 is read as legend_value_int32, which
// is why an item with the value "abc" is a bad one under these attributes.
const std::string full_attrs =
    R"(name="n" style="3" valueType="5" unit="m" fieldName="f" boundary="0" interpolation="true")";
// The two leading numbers of a style are its codes and the last four its colour. Text in extra
// lands right behind the last attribute, so it must bring its own leading blank.
std::string item(const std::string& value, const std::string& extra = "") {
  return R"(<item value=")" + value + R"(" displayText="" lineStyle="0,1,1,2,3,4" fillStyle="0,0,5,6,7,8" valueClass="0")" +
         extra + "/>";
}

// The pattern comes back even when load fails, so a test can look at what was read before the
// stop. A caller that judges by the contents alone leaves ok null.
legend_pattern_ptr load_pattern(const std::string& text, bool* ok = nullptr) {
  dom::document doc = parse(text);
  legend_pattern_ptr p(new CLegendPatternImpl);
  const bool r = p->load(doc.root_element());
  if (ok) *ok = r;
  return p;
}

// The pattern goes through UTF-8 text and a second parse instead of handing the saved node
// straight to load, so escaping and the printed form of numbers are tested as well.
legend_pattern_ptr round_trip(const CLegendPatternImpl& p) {
  dom::document doc = xml::createDocument(u"UTF-8");
  dom::node e = p.save(doc);
  xml::appendRootElement(doc, e);
  return load_pattern(doc.to_indented_utf8());
}

struct temp_dir {
  std::filesystem::path path;
  // mkdtemp writes the chosen name over the X's, so name has to be a writable array and not a
  // pointer to a literal.
  temp_dir() {
    char name[] = "/tmp/kelo-legend-XXXXXX";
    path = mkdtemp(name);
  }
  ~temp_dir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(LegendXml, EmptyPatternWritesSevenAttributes) {
  CLegendPatternImpl p;
  p.set_name(u"Land use");
  p.set_value_type(legend_value_uint8);
  p.set_fieldname(u"code");
  dom::document doc = xml::createDocument(u"UTF-8");
  dom::node e = p.save(doc);
  EXPECT_EQ(e.name(), u"legendPattern");
  EXPECT_EQ(e.attributes().length(), 7);
  EXPECT_FALSE(e.first_child());
  const char16_t* names[] = {u"name", u"style", u"valueType", u"unit", u"fieldName", u"boundary", u"interpolation"};
  // Checks the order by position: a new attribute, or two that change places, fails here even if
  // every one can still be found by name.
  for (long i = 0; i < 7; ++i) EXPECT_EQ(e.attributes().item(i).name(), names[i]);
  EXPECT_EQ(attr(e, u"valueType"), "2");
  EXPECT_EQ(attr(e, u"interpolation"), "false");
  EXPECT_TRUE(round_trip(p)->equals(p, false));
}

TEST(LegendXml, ItemsAndTheirAttributes) {
  CLegendPatternImpl p;
  p.set_value_type(legend_value_uint8);
  p.append(u"1", u"one", red, 0);
  p.append(u"2", u"", green, 0);
  // Appended last but saved first: class -1 marks an item below all values, and its value text is
  // empty.
  p.append(u"", u"", green, -1);
  dom::document doc = xml::createDocument(u"UTF-8");
  dom::node e = p.save(doc);
  dom::node first = e.first_child();
  ASSERT_TRUE(first);
  EXPECT_EQ(attr(first, u"value"), "");
  EXPECT_EQ(attr(first, u"valueClass"), "-1");
  dom::node one = first.next_sibling();
  EXPECT_EQ(attr(one, u"value"), "1");
  EXPECT_EQ(attr(one, u"displayText"), "one");
  // append with a bare colour gives the line codes 0,1 and the fill codes 0,0; the colour follows
  // in both.
  EXPECT_EQ(attr(one, u"lineStyle"), "0,1,255,0,0,255");
  EXPECT_EQ(attr(one, u"fillStyle"), "0,0,255,0,0,255");
  EXPECT_EQ(attr(one.next_sibling(), u"fillStyle"), "0,0,0,255,0,255");
  legend_pattern_ptr back = round_trip(p);
  EXPECT_TRUE(back->equals(p, false));
  EXPECT_EQ(back->get_value_class(0), -1);
}

// The text must carry enough digits. With 15 of them the double would be written as
// 1.79769313486232e308, which is above DBL_MAX and overflows on reading; a float cut to
// 3.40282e+38 would read back as a smaller number.
TEST(LegendXml, LargestFiniteValuesReadBackExactly) {
  CLegendPatternImpl f, d;
  f.set_value_type(legend_value_float);
  f.set_boundary(0);
  f.append(u"3.40282347e+38", u"", red, 0);
  f.append(u"1", u"", red, 0);
  d.set_value_type(legend_value_double);
  d.append(u"1.7976931348623157e308", u"", red, 0);
  legend_pattern_ptr fb = round_trip(f), db = round_trip(d);
  ASSERT_EQ(fb->size(), 2u);
  ASSERT_EQ(db->size(), 1u);
  EXPECT_TRUE(fb->equals(f, false));
  EXPECT_TRUE(db->equals(d, false));
  // The largest float was appended first but sits at index 1, because items are kept in order of
  // value and "1" goes before it. 9 is no index of this pattern, so it cannot pass for a hit.
  EXPECT_EQ(fb->get_value_index(FLT_MAX, 9), 1u);
  // Starts as "x" so that the check proves get_value emptied the text and did not merely leave it
  // alone.
  CKeloString text(u"x");
  fb->get_value(1, text, false);
  EXPECT_EQ(text, u"");  // its display form stays empty
}

TEST(LegendXml, ReadingRules) {
  bool ok;
  // Missing or unreadable pattern attributes stop the reading there.
  auto p = load_pattern(pattern_element(
      R"(name="n" style="3" valueType="5" unit="m" fieldName="f" boundary="1")", item("1")), &ok);
  // interpolation is the one attribute left out. The attributes ahead of it keep what was read,
  // but items come after all attributes, so the good item "1" is not reached and the size is 0.
  EXPECT_FALSE(ok);
  EXPECT_EQ(p->get_name(), u"n");
  EXPECT_EQ(p->get_type(), 3);
  EXPECT_EQ(p->get_value_type(), legend_value_int32);
  EXPECT_EQ(p->get_fieldname(), u"f");
  EXPECT_EQ(p->get_boundary(), 1);
  EXPECT_EQ(p->size(), 0u);
  // One damage per entry: no name, a style that is no number, a fractional valueType, no unit, no
  // fieldName, a boundary beyond 32 bits (99999999999 against 2147483647), and a flag word that is
  // not known.
  const char* broken[] = {
      R"(style="3" valueType="5" unit="m" fieldName="f" boundary="0" interpolation="1")",
      R"(name="n" style="x" valueType="5" unit="m" fieldName="f" boundary="0" interpolation="1")",
      R"(name="n" style="3" valueType="5.5" unit="m" fieldName="f" boundary="0" interpolation="1")",
      R"(name="n" style="3" valueType="5" fieldName="f" boundary="0" interpolation="1")",
      R"(name="n" style="3" valueType="5" unit="m" boundary="0" interpolation="1")",
      R"(name="n" style="3" valueType="5" unit="m" fieldName="f" boundary="99999999999" interpolation="1")",
      R"(name="n" style="3" valueType="5" unit="m" fieldName="f" boundary="0" interpolation="yes")",
  };
  for (const char* a : broken) {
    load_pattern(pattern_element(a, item("1")), &ok);
    EXPECT_FALSE(ok) << a;
  }
  // Blanks around numbers and flags; any case of true and false.
  p = load_pattern(pattern_element(
      R"(name="" style=" 3 " valueType="5" unit="" fieldName="" boundary="2" interpolation=" FALSE ")", ""), &ok);
  // The empty name, unit and fieldName count as present, so they do not stop the reading, and a
  // pattern without items is valid.
  EXPECT_TRUE(ok);
  EXPECT_EQ(p->get_boundary(), 2);

  // Items: a bad attribute or value leaves that item out.
  p = load_pattern(pattern_element(full_attrs,
                                   item("1") +
                                       R"(<item value="2" displayText="" lineStyle="0,1,1,2,3,4" valueClass="0"/>)" +
                                       item("abc") + item("4") +
                                       R"(<item value="" displayText="" lineStyle="9, 12, 255, 0, 0, 255" fillStyle="0,0,0,0,0,0" valueClass="5"/>)" +
                                       R"(<item value="" displayText="" lineStyle="9,12,255,0,0,255" fillStyle="7,99,0,0,0,0" valueClass="1"/>)" +
                                       R"(<other value="5"/>)" + item("6", R"( extra="x")")),
                   &ok);
  EXPECT_TRUE(ok);
  // Of the eight elements, the one without fillStyle, "abc", the one of class 5 and <other> add
  // nothing. An unknown extra attribute does no harm, so 6 stays.
  ASSERT_EQ(p->size(), 4u);  // 1, 4, 6 and the maximum item
  EXPECT_EQ(p->get_value_index(4, 9), 1u);
  EXPECT_EQ(p->get_value_index(6, 9), 2u);
  shape_line_style line{};
  shape_fill_style fill{};
  // Index 3 is the class 1 item: it follows 1, 4 and 6 although 6 comes after it in the text.
  ASSERT_TRUE(p->get_line_style(3, line));
  ASSERT_TRUE(p->get_fill_style(3, fill));
  // Codes that are too large do not cost the item its place; they come back lowered. Line codes
  // 9,12 become 5,10 and fill codes 7,99 become 2,41, while the colour is kept as written.
  EXPECT_EQ(line.code1, 5);
  EXPECT_EQ(line.code2, 10);
  EXPECT_EQ(line.color.red, 255);
  EXPECT_EQ(line.color.alpha, 255);
  EXPECT_EQ(fill.code1, 2);
  EXPECT_EQ(fill.code2, 41);
}

// Comments and text are child nodes too, so a loop over children has to step past them and not
// stop there. The first half tests this among items, the second around the legend element and
// between patterns.
TEST(LegendXml, CommentsAndTextBetweenItemsAreSkipped) {
  auto p = load_pattern(pattern_element(full_attrs, item("1") + "<!-- note -->" + item("2") + "text" + item("3")));
  EXPECT_EQ(p->size(), 3u);

  const std::string value = R"(<v><!-- first --><legend active="1">)" +
                            pattern_element(full_attrs, item("1")) + "<!-- between -->" +
                            pattern_element(full_attrs, item("2")) + "</legend></v>";
  dom::document doc = parse(value);
  CLegendValue v;
  ASSERT_TRUE(v.load(doc.root_element(), u"legend"));
  EXPECT_EQ(v.patterns().size(), 2u);
  EXPECT_EQ(v.get_active(), 1u);
}

TEST(LegendXml, LegendValues) {
  const std::string good = pattern_element(full_attrs, item("1"));
  // Has a name but no style, so reading the pattern fails and the legend leaves it out.
  const std::string bad = pattern_element(R"(name="n")", item("1"));
  // active_before shows what stays when active is absent or unreadable: "x" keeps 2. An index past
  // the end becomes the last one, so 7 with two patterns gives 1, and with no pattern 0. For
  // hasBorders, an absent or unknown word gives true.
  struct {
    std::string attrs;
    std::string children;
    size_t active_before;
    size_t patterns;
    size_t active;
    bool borders;
  } cases[] = {
      {R"(active="7")", good + bad + good, 0, 2, 1, true},
      {R"(active="7" hasBorders="FALSE")", bad, 0, 0, 0, false},
      {R"(hasBorders=" 0 ")", good + good, 1, 2, 1, false},
      {R"(active="x" hasBorders="no")", good + good + good, 2, 3, 2, true},
      {R"(active="-1")", good + good, 1, 2, 1, true},
  };
  for (const auto& c : cases) {
    dom::document doc = parse("<p><legend " + c.attrs + ">" + c.children + "</legend></p>");
    CLegendValue v;
    // This pattern must be gone after a load that succeeds: the case whose only pattern is bad
    // ends with 0, not 1.
    v.patterns().push_back(legend_pattern_ptr(new CLegendPatternImpl));
    // The index may lie beyond the single pattern held at this point. The case with three patterns
    // relies on 2 being kept until load has read them.
    v.set_active(c.active_before);
    ASSERT_TRUE(v.load(doc.root_element(), u"legend")) << c.attrs;
    EXPECT_EQ(v.patterns().size(), c.patterns) << c.attrs;
    EXPECT_EQ(v.get_active(), c.active) << c.attrs;
    EXPECT_EQ(v.has_borders(), c.borders) << c.attrs;
  }
  // Element names are compared with case, so <Legend/> is not found. A load that fails this way
  // leaves the pattern already held in place.
  dom::document doc = parse("<p><Legend/></p>");
  CLegendValue v;
  v.patterns().push_back(legend_pattern_ptr(new CLegendPatternImpl));
  EXPECT_FALSE(v.load(doc.root_element(), u"legend"));
  EXPECT_EQ(v.patterns().size(), 1u);
}

TEST(LegendXml, LegendValueSavedAndLoadedIsEqual) {
  CLegendValue v;
  legend_pattern_ptr a(new CLegendPatternImpl), b(new CLegendPatternImpl);
  a->set_value_type(legend_value_double);
  a->set_name(u"Elevation");
  a->set_unit(u"m");
  a->set_boundary(2);
  a->set_interpolation(true);
  // Classes -1 and 1 are the open ends around 0.5. Both have an empty value text, so only
  // valueClass tells them apart in the file.
  a->append(u"", u"", red, -1);
  a->append(u"0.5", u"", green, 0);
  a->append(u"", u"", red, 1);
  b->set_value_type(legend_value_string);
  b->set_boundary(0);
  // The value holds characters that XML must escape inside an attribute, and the display text one
  // beyond ASCII. The style codes lie within the limits that reading enforces, so they return
  // unchanged.
  b->append(u"<&\"x\">", u"Text \u00e9", shape_line_style{2, 3, red}, shape_fill_style{1, 9, green}, 0);
  v.patterns().push_back(a);
  v.patterns().push_back(b);
  v.set_active(1);
  // A missing hasBorders reads as true, so false can come back only if it was really written.
  v.set_borders(false);

  dom::document doc = xml::createDocument(u"UTF-8");
  dom::node root = doc.create_element(u"props");
  xml::appendRootElement(doc, root);
  ASSERT_TRUE(v.save(doc, root, u"legend"));
  dom::node e = root.first_child();
  EXPECT_EQ(attr(e, u"active"), "1");
  EXPECT_EQ(attr(e, u"hasBorders"), "false");

  dom::document back_doc = parse(doc.to_indented_utf8());
  CLegendValue back;
  ASSERT_TRUE(back.load(back_doc.root_element(), u"legend"));
  EXPECT_TRUE(back.equals(v, false));
  EXPECT_EQ(back.get_active(), 1u);
  EXPECT_FALSE(back.has_borders());
}

TEST(LegendXml, PatternFilesAndXmllint) {
  temp_dir dir;
  CLegendPatternImpl p;
  p.set_value_type(legend_value_int16);
  p.set_name(u"Depth & \"class\"");
  p.append(u"-3", u"<low>", red, 0);
  p.append(u"", u"", green, 1);
  dom::document doc = xml::createDocument(u"UTF-8");
  xml::appendRootElement(doc, p.save(doc));
  const pathname file((dir.path / "legend.xml").u16string().c_str());
  xml::saveDocument(doc, file);
  // A second parser judges the file, so an error shared by our writer and reader cannot hide.
  // xmllint exits with 0 for well-formed XML; the test also fails where the tool is not installed.
  const std::string cmd = "xmllint --noout '" + (dir.path / "legend.xml").string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);

  CLegendPatternImpl back;
  ASSERT_TRUE(back.load(file));
  EXPECT_TRUE(back.equals(p, false));

  // Well-formed and with all seven attributes, but the root has the wrong name. The next file
  // lacks its closing bracket, and missing.xml is not created. Each stream is a temporary, closed
  // at the end of its statement, so the text is on disk before load reads it.
  std::ofstream(dir.path / "other.xml") << "<legend " << full_attrs << "/>";
  std::ofstream(dir.path / "broken.xml") << "<legendPattern " << full_attrs;
  CLegendPatternImpl x;
  EXPECT_FALSE(x.load(pathname((dir.path / "other.xml").u16string().c_str())));
  EXPECT_FALSE(x.load(pathname((dir.path / "broken.xml").u16string().c_str())));
  EXPECT_FALSE(x.load(pathname((dir.path / "missing.xml").u16string().c_str())));
}

}  // namespace legend_xml_test
