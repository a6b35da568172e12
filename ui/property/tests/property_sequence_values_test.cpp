// Lines, the float table's run-length rows, point lists, the quantity
// lookup and typed string lists: their XML forms, what a load refuses and
// what it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/property/property_value_lines.h"
#include "ui/property/property_value_tables.h"

namespace property_sequence_values_test {

using namespace Kelo;

namespace {

// The value may place its text in b, so the text is converted before the buffer goes out of scope.
std::string raw(const CKeloPropertyValue& v) {
  CKeloString b;
  return to_utf8(v.GetTextRaw(0, 0, b));
}

// An item element parsed from text, as a project file gives it.
struct parsed {
  // The document is kept next to the element so that the element's tree stays in place while a
  // value loads from it.
  dom::document doc = dom::document::create();
  dom::node element;
  explicit parsed(const std::string& xml) {
    EXPECT_TRUE(doc.load_memory(xml.data(), xml.size())) << xml;
    element = doc.root_element();
  }
};

struct fresh {
  dom::document doc = dom::document::create();
  dom::node element;
  fresh() {
    element = doc.create_element(u"Item");
    doc.as_node().append_child(element);
  }
  // Drops trailing line feeds so that the expected texts can be written without them.
  std::string text() const {
    std::string t = doc.to_own_text();
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
};

template <class V>
bool load(V& value, const std::string& xml, const char16_t* name, std::uint32_t flags = 0) {
  parsed p(xml);
  // The parsed document is a local, so a loaded value must not rely on it after the return.
  return value.Load(p.element, p.element.attributes(), name, flags, 0);
}

template <class V>
V round_trip(const V& value, const char16_t* name) {
  fresh f;
  EXPECT_TRUE(value.Save(f.doc, f.element, f.element.attributes(), name, 0, 0));
  V back;
  // The indented text is loaded on purpose: the white space between the elements must not disturb
  // any of the values.
  EXPECT_TRUE(load(back, f.doc.to_indented_utf8(), name));
  return back;
}

std::string encoded(const std::vector<float>& row) {
  std::string out;
  EncodeFloatRow(row.data(), row.size(), out);
  return out;
}

}  // namespace

TEST(PropertyLines, CoordsNeedTheirNumbersAndTheRowsMinimum) {
  const std::string one = "<Item><line><coord>1 2</coord></line></Item>";
  // The line starts with one point, so that the check for an empty line after the failed load
  // proves that the load cleared it.
  CKeloPropertyLatLonLine line(latlon_line_t{{9, 9}});
  EXPECT_FALSE(load(line, one, u"line", 2)) << "flags carry a minimum of two points";
  EXPECT_TRUE(line->empty());
  EXPECT_TRUE(load(line, one, u"line", 1));
  ASSERT_EQ(line->size(), 1u);
  EXPECT_EQ((*line)[0], latlon(1, 2));
  // A missing element reads as an empty line, which is accepted with a minimum of 0 and refused
  // with a minimum of 3.
  EXPECT_TRUE(load(line, "<Item/>", u"line", 0));
  EXPECT_TRUE(line->empty());
  EXPECT_FALSE(load(line, "<Item/>", u"line", 3));

  // How many numbers a coordinate needs depends on the point type: exactly two for the plain line,
  // two or three for the one with altitude, where a missing altitude reads as 0, and four for the
  // last type. One word that is not a number spoils the coordinate for each of them.
  struct row {
    const char* coord;
    bool plain, alt, gls;
    double altitude;
  } rows[] = {
      {"1 2", true, true, false, 0},    {"1 2 3", false, true, false, 3}, {"1 2 3 4", false, false, true, 0},
      {"1 2 3 4 5", false, false, false, 0}, {"1", false, false, false, 0},  {"1 2 x", false, false, false, 0},
      {"", false, false, false, 0},
  };
  for (const row& r : rows) {
    const std::string coord = std::string("<coord>") + r.coord + "</coord>";
    const std::string xml = "<Item><l>" + coord + coord + "</l></Item>";
    CKeloPropertyLatLonLine plain;
    CKeloPropertyLatLonAltLine alt;
    CKeloPropertyGlsLatLonAltLine gls;
    EXPECT_EQ(load(plain, xml, u"l"), r.plain) << r.coord;
    EXPECT_EQ(load(alt, xml, u"l"), r.alt) << r.coord;
    EXPECT_EQ(load(gls, xml, u"l"), r.gls) << r.coord;
    EXPECT_EQ(plain->size(), r.plain ? 2u : 0u) << "a bad point empties the line";
    if (r.alt) { EXPECT_EQ((*alt)[1].alt, r.altitude); }
  }
}

TEST(PropertyLines, SavedCoordsRoundTripAfterCanonicalize) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloPropertyLatLonLine line(latlon_line_t{{0.610865238198015, 2.44346095279206}, {1.0 / 3, -2.0 / 3}});
  fresh f;
  line.Save(f.doc, f.element, f.element.attributes(), u"line", 0, 0);
  EXPECT_EQ(f.text(),
            "<Item><line><coord>0.610865238198015 2.44346095279206</coord>"
            "<coord>0.333333333333333 -0.666666666666667</coord></line></Item>");
  // Rounds the values in memory to the 15 digits that the text keeps. Without it 1.0 / 3 would
  // differ from the 0.333333333333333 read back, and the exact comparison below would fail.
  line.Canonicalize();
  EXPECT_EQ(*round_trip(line, u"line"), *line);

  CKeloPropertyLatLonAltLine alt(latlonalt_line_t{{0.1, 0.2, 1e4 / 3}});
  alt.Canonicalize();
  EXPECT_EQ(*round_trip(alt, u"a"), *alt);

  CKeloPropertyGlsLatLonAltLine gls({gls_latlon_alt(latlon(0.1, 0.2), 1.0 / 7, -2.0 / 9)});
  gls.Canonicalize();
  EXPECT_EQ(*round_trip(gls, u"g"), *gls);

  CKeloString b;
  // A line with points shows one fixed text from the resources, whatever its points are; an empty
  // line shows nothing.
  EXPECT_EQ(to_utf8(line.GetDisplayText(0, 0, b, nullptr)), to_utf8(keloview_resources().getString(133)));
  EXPECT_EQ(to_utf8(CKeloPropertyLatLonLine().GetDisplayText(0, 0, b, nullptr)), "");
}

TEST(PropertyFloatTable, RunLengthRowsBothWays) {
  // A positive count n stands for n copies of the one value after it, and -n for n values given
  // one by one. Three or more equal values form a run, two do not, so {0, 0} stays "-2 0 0". A run
  // of zeros at the end is left out: {1, 2, 5, 5, 5, 5, 0, 0, 0} becomes "-2 1 2 4 5".
  struct row {
    std::vector<float> values;
    const char* text;
  } rows[] = {
      {std::vector<float>(9, 0.0f), ""},
      {{0, 0}, "-2 0 0"},
      {{7, 7, 7}, "3 7"},
      {{7, 7, 7, 0, 0, 0}, "3 7"},
      {{1, 2, 5, 5, 5, 5, 0, 0, 0}, "-2 1 2 4 5"},
      {{0, 0, 0, 1}, "3 0 -1 1"},
      {{1.5f, 2, 2, 2, 2, 3}, "-1 1.5 4 2 -1 3"},
      {{0.1f, 1e-7f, 123456789.0f}, "-3 0.1 1e-07 1.23457e+08"},
      {{}, ""},
  };
  std::vector<float> scratch;
  for (const row& r : rows) {
    EXPECT_EQ(encoded(r.values), r.text);
    // The buffer starts at zero, which is the value that cells left out at the end of a row must
    // have.
    std::vector<float> back(r.values.size(), 0.0f);
    ASSERT_TRUE(DecodeFloatRow(r.text, back.data(), std::uint32_t(back.size()), scratch)) << r.text;
    std::vector<float> expected = r.values;
    // The text carries six digits, so 123456789 comes back as 1.23457e+08; the expected values are
    // rounded the same way before comparing.
    for (float& v : expected) canonicalize_number(v);
    EXPECT_EQ(back, expected) << r.text;
  }
}

TEST(PropertyFloatTable, BadRowsFailWithoutWritingOutside) {
  // All of these are decoded into three columns. Among them are a count of zero, a fractional
  // count, a block of three with two values, a count with no value, and a run of four. "-1 1 3 2
  // -1" asks for 1 + 3 cells and so passes the end midway. 1e39 is beyond the largest float, about
  // 3.4e38.
  const char* bad[] = {"0 1", "2.5 1", "-3 1 2", "3", "4 1", "-1 1 3 2 -1", "x", "1 2 x", "3 1e39"};
  std::vector<float> scratch;
  for (const char* text : bad) {
    // Three columns inside a guard on either side.
    std::vector<float> cells(5, -1.0f);
    cells[1] = cells[2] = cells[3] = 0;
    EXPECT_FALSE(DecodeFloatRow(text, cells.data() + 1, 3, scratch)) << text;
    EXPECT_EQ(cells[0], -1.0f);
    EXPECT_EQ(cells[4], -1.0f) << text;
  }
}

TEST(PropertyFloatTable, SavesCountsAndRowsAndLoadsThemBack) {
  array_2<float> table(3, 4);
  // The three rows cover a plain literal block, a row of zeros that is saved as an empty element,
  // and a run followed by a single value: "3 5 -1 0.25".
  const float rows[3][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 5, 5, 0.25f}};
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) table(r, c) = rows[r][c];
  const CKeloPropertyFloatArray2 value(table);
  fresh f;
  value.Save(f.doc, f.element, f.element.attributes(), u"t", 0, 0);
  EXPECT_EQ(f.text(),
            "<Item><t nrows=\"3\" ncols=\"4\"><row>-4 1 2 3 4</row><row/><row>3 5 -1 0.25</row></t></Item>");
  EXPECT_EQ(*round_trip(value, u"t"), table);

  // The older form: the first row sets the columns, later rows are cut or
  // padded with zeros.
  CKeloPropertyFloatArray2 old;
  // The older form is taken when the counts are absent, when nrows is 0 and when nrows is not a
  // number. In all three cases the first row's three values set the width: the second row loses
  // its 7, the third is padded to 8 0 0, and the fourth stops at the x and becomes 9 0 0.
  for (const char* attrs : {"", " nrows=\"0\" ncols=\"3\"", " nrows=\"x\" ncols=\"3\""}) {
    ASSERT_TRUE(load(old, std::string("<Item><t") + attrs + "><row>1 2 3</row><row>4 5 6 7</row><row>8</row>" +
                              "<row>9 x</row></t></Item>", u"t"))
        << attrs;
    EXPECT_EQ(old->rows(), 4u);
    EXPECT_EQ(old->values(), (std::vector<float>{1, 2, 3, 4, 5, 6, 8, 0, 0, 9, 0, 0}));
  }
  EXPECT_TRUE(load(old, "<Item><t/></Item>", u"t"));
  EXPECT_EQ(old->rows(), 0u);
  // The first row decides the width, so a bad word in it fails the load, while the same word in a
  // later row above only ended that row.
  EXPECT_FALSE(load(old, "<Item><t><row>1 x</row></t></Item>", u"t"));

  // Missing element: false, the table unchanged.
  CKeloPropertyFloatArray2 kept(table);
  EXPECT_FALSE(load(kept, "<Item><other/></Item>", u"t"));
  EXPECT_EQ(*kept, table);
}

TEST(PropertyFloatTable, ValuesThatAreNotFiniteLoadBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  array_2<float> table(2, 5);
  const float rows[2][5] = {{nan, nan, nan, 1, -nan}, {inf, -inf, 0, nan, 0}};
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t c = 0; c < 5; ++c) table(r, c) = rows[r][c];
  const CKeloPropertyFloatArray2 value(table);
  fresh f;
  value.Save(f.doc, f.element, f.element.attributes(), u"t", 0, 0);
  // Three NaNs in a row are still written one by one: a NaN compares unequal even to itself, so
  // they never count as equal neighbours. The single zeros at the row ends are kept as well, being
  // too few for a run.
  EXPECT_EQ(f.text(), "<Item><t nrows=\"2\" ncols=\"5\"><row>-5 nan nan nan 1 -nan</row>"
                      "<row>-5 inf -inf 0 nan 0</row></t></Item>");
  const array_2<float> back = *round_trip(value, u"t");
  ASSERT_EQ(back.rows(), 2u);
  ASSERT_EQ(back.columns(), 5u);
  // The cells are compared one at a time because a table that holds NaNs never equals its copy.
  // The sign is checked apart, since -nan must come back negative.
  for (std::uint32_t r = 0; r < 2; ++r)
    for (std::uint32_t c = 0; c < 5; ++c) {
      const float v = rows[r][c];
      if (std::isnan(v))
        EXPECT_TRUE(std::isnan(back(r, c)) && std::signbit(back(r, c)) == std::signbit(v)) << r << "," << c;
      else
        EXPECT_EQ(back(r, c), v) << r << "," << c;
    }
  // Only the encoder's own texts: other words and finite values beyond a
  // float stay refused.
  std::vector<float> scratch;
  std::vector<float> cells(2, 0.0f);
  // The spelling has to match exactly, so "NaN", "nan1" and "infinity" are refused, and a count
  // cannot be nan.
  for (const char* text : {"-2 NaN 1", "-2 nan1 1", "-2 infinity 1", "-2 1e39 1", "nan 1"})
    EXPECT_FALSE(DecodeFloatRow(text, cells.data(), 2, scratch)) << text;
}

TEST(PropertyFloatTable, DamagedCountedTablesFail) {
  struct row {
    const char* xml;
    // With valid counts the table gets its full size before the rows are decoded, so a bad row
    // leaves nrows rows behind. 0 marks counts that are refused before any sizing: 70000 * 70000
    // is 4900000000, which does not fit in 32 bits.
    std::uint32_t rows_left;
  } rows[] = {
      {"<t nrows='2' ncols='2'><row>-1</row></t>", 2},  // a literal block without its values
      {"<t nrows='1' ncols='2'><row>-2 1 2</row><row>-2 3 4</row></t>", 1},  // more rows than nrows
      {"<t nrows='1' ncols='2'><row>3 1</row></t>", 1},  // a run beyond the columns
      {"<t nrows='1' ncols='2'><row>-2 1 2 2</row></t>", 1},  // ends in a count
      {"<t nrows='1' ncols='2'><row>0 1</row></t>", 1},
      {"<t nrows='1' ncols='2'><row>2.5 1</row></t>", 1},
      {"<t nrows='1' ncols='3'><row>-3 1 2</row></t>", 1},
      {"<t nrows='2147483647' ncols='2147483647'><row/></t>", 0},  // nothing that size is allocated
      {"<t nrows='70000' ncols='70000'/>", 0},
      {"<t><row>1 2</row><row/><row/></t>", 0},
  };
  for (const row& r : rows) {
    CKeloPropertyFloatArray2 value;
    const bool ok = load(value, std::string("<Item>") + r.xml + "</Item>", u"t");
    // The last entry has no counts and is therefore read in the older form, where empty rows are
    // fine. It is recognised by its text, and its rows_left is not looked at.
    if (std::string(r.xml).find("<row/><row/>") != std::string::npos) {
      EXPECT_TRUE(ok) << "the older form pads empty rows";
      continue;
    }
    EXPECT_FALSE(ok) << r.xml;
    EXPECT_EQ(value->rows(), r.rows_left) << r.xml;
    // Even after a failed load the stored values have to match the reported dimensions. The cast
    // comes before the multiplication so that the product is not formed in 32 bits.
    EXPECT_EQ(value->size(), std::size_t(value->rows()) * value->columns());
  }
  // Rows decoded before the failure stay.
  CKeloPropertyFloatArray2 partial;
  EXPECT_FALSE(load(partial, "<Item><t nrows='2' ncols='2'><row>3 7</row><row>-2 1 2</row><row/></t></Item>",
                    u"t"));
  CKeloPropertyFloatArray2 first;
  EXPECT_FALSE(load(first, "<Item><t nrows='2' ncols='2'><row>-2 1 2</row><row>-3 1</row></t></Item>", u"t"));
  // The first row was decoded completely; the second asks for three values in two columns and
  // stays zero.
  EXPECT_EQ(first->values(), (std::vector<float>{1, 2, 0, 0}));
}

TEST(PropertyPointLists, CountedTextAndSummary) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloPropertyPoints2f points(point2f_vector{{0, 1.5f}, {10, 20.25f}});
  EXPECT_EQ(raw(points), "2 0 1.5 10 20.25");
  // The announced count is only an upper limit: "3 1 2 3 4" holds two whole pairs and gives two
  // points, while " 1 1 2 3 4" stops after one. An odd number at the end is dropped, as in "2 1 2
  // 3". A count of -1 takes all pairs. Two billion announced points yield just the one that is
  // there.
  struct row {
    const char16_t* text;
    bool ok;
    const char* after;
  } rows[] = {
      {u"3 1 2 3 4", true, "2 1 2 3 4"}, {u"x", false, "0"},          {u"0", true, "0"},
      {u"0 1 2", true, "0"},             {u" 1 1 2 3 4", true, "1 1 2"}, {u"2 1 2 3", true, "1 1 2"},
      {u"2000000000 1 2", true, "1 1 2"}, {u"-1 1 2 3 4", true, "2 1 2 3 4"}, {u"", false, "0"},
  };
  for (const row& r : rows) {
    // The list starts with a point, so that the texts which fail also show that they empty it.
    CKeloPropertyPoints2f p(point2f_vector{{9, 9}});
    EXPECT_EQ(p.SetTextRaw(0, 0, r.text), r.ok) << to_utf8(r.text);
    EXPECT_EQ(raw(p), r.after) << to_utf8(r.text);
  }
  CKeloString b;
  EXPECT_EQ(to_utf8(points.GetDisplayText(0, 0, b, nullptr)), to_utf8(keloview_resources().getString(132)));
  EXPECT_EQ(to_utf8(CKeloPropertyPoints2f().GetDisplayText(0, 0, b, nullptr)),
            to_utf8(keloview_resources().getString(131)));

  // The base attribute form with the counted text.
  CKeloPropertyQuantities q(point2f_vector{{0.1f, 1.0f / 3}});
  q.Canonicalize();
  fresh f;
  q.Save(f.doc, f.element, f.element.attributes(), u"q", 0, 0);
  // Point lists go into an attribute of the item's own element, where lines and tables add a child
  // element.
  EXPECT_EQ(f.text(), "<Item q=\"1 0.1 0.333333\"/>");
  CKeloPropertyQuantities back;
  ASSERT_TRUE(load(back, f.text(), u"q"));
  // Exact equality holds because the value was rounded to its six digits before it was saved.
  EXPECT_EQ(back->at(0).y, q->at(0).y);
}

TEST(PropertyPointLists, CsvRowHasOneFieldPerCoordinate) {
  kelo_test::temp_tree t;
  csv_file_writer w;
  ASSERT_TRUE(w.open(code_page::utf8_nomark, t.path("p.csv"), false, 0));
  CKeloPropertyPoints2f(point2f_vector{{1, 2.5f}, {-3, 4}}).SaveCSV(w, u"Curve, a", 0, 0, true);
  CKeloPropertyPoints2f().SaveCSV(w, u"None", 0, 0, true);
  ASSERT_TRUE(w.close());
  // The label is quoted for its comma. A list without points still writes its label, followed by
  // one empty field.
  EXPECT_EQ(t.read("p.csv"), "\"Curve, a\",1,2.5,-3,4\r\nNone,\r\n");
}

TEST(PropertyPointLists, QuantityLookup) {
  // Between two points the value is interpolated: x = 2.5 gives 10 + 2.5 / 10 * 10 = 12.5. Past
  // the last point its y is kept, so 100 gives 20. Below the first point the lookup fails.
  const CKeloPropertyQuantities table(point2f_vector{{0, 10}, {10, 20}});
  struct row {
    float x;
    bool ok;
    float y;
  } rows[] = {{-1, false, -99}, {0, true, 10}, {5, true, 15}, {2.5f, true, 12.5f}, {10, true, 20}, {100, true, 20}};
  for (const row& r : rows) {
    // The value -99 shows that a failed lookup leaves the output untouched.
    float y = -99;
    EXPECT_EQ(table.Get(r.x, y), r.ok) << r.x;
    EXPECT_FLOAT_EQ(y, r.y) << r.x;
  }
  float y = -99;
  EXPECT_FALSE(CKeloPropertyQuantities().Get(1, y));
  // A step: equal x takes the lower point's y.
  const CKeloPropertyQuantities step(point2f_vector{{0, 1}, {5, 2}, {5, 7}, {9, 9}});
  EXPECT_TRUE(step.Get(4.999f, y));
  // Just before the step the lookup still follows the first segment: 1 + 4.999 / 5 is 1.9998,
  // within the tolerance of 2.
  EXPECT_NEAR(y, 2, 1e-3);
  EXPECT_TRUE(step.Get(5, y));
  EXPECT_FLOAT_EQ(y, 7);
}

TEST(PropertyTypedStrings, ElementsWithTypesBothWays) {
  const CKeloPropertyTypedStringList list({{u"alpha", u"text"}, {u"", u""}}, u"item");
  fresh f;
  list.Save(f.doc, f.element, f.element.attributes(), u"names", 0, 0);
  // An empty type is still written as an attribute, and an empty string as an element without
  // content, so the number of entries survives.
  EXPECT_EQ(f.text(), "<Item><names><item type=\"text\">alpha</item><item type=\"\"/></names></Item>");

  // The second argument names the child elements and has to be the same as in the saved list, or
  // nothing would be recognised. The old entry shows that a load replaces the list and does not
  // append to it.
  CKeloPropertyTypedStringList back(typed_string_list{{u"old", u"x"}}, u"item");
  ASSERT_TRUE(load(back, f.text(), u"names"));
  EXPECT_EQ(*back, *list);
  // Other elements are passed over; a missing type reads empty.
  ASSERT_TRUE(load(back, "<Item><names><item>a</item><other>b</other><!-- c --><item type='t'>d</item></names></Item>",
                   u"names"));
  EXPECT_EQ(*back, (typed_string_list{{u"a", u""}, {u"d", u"t"}}));
  EXPECT_FALSE(load(back, "<Item><other/></Item>", u"names"));
  // With its element missing, the load fails and the two entries from before stay.
  EXPECT_EQ(back->size(), 2u);
}

}  // namespace property_sequence_values_test
