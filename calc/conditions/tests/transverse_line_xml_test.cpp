// Transverse lines in a river's element: writing, reading back, and the
// lines and tables that loading drops or empties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calc/conditions/tests/xml_test_support.h"
#include "calc/conditions/transverse_line.h"

namespace transverse_line_xml_test {

namespace {

// The element name here must match the one Load asks for, or the lines would not be found.
std::string River(const std::string& lines) { return "<river><transverseLines>" + lines + "</transverseLines></river>"; }

// Expects success even when lines are dropped: a bad line costs that line, not the whole load. The
// document ends with this function, so the returned lines have to stand on their own.
CVelTransverseLineList Load(const std::string& text) {
  const Kelo::dom::document doc = vel_test::Parse(text);
  CVelTransverseLineList lines;
  EXPECT_TRUE(LoadTransverseLines(lines, doc.root_element(), u"transverseLines"));
  return lines;
}

// The second line holds nothing but defaults. It must still survive the trip, which shows that an
// empty id is accepted as long as the attribute is there.
TEST(TransverseLineXml, SavesInOrderAndReadsBack) {
  CVelTransverseLineData d;
  d.id = "km 1.5";
  d.distance = 1500.25;
  d.left = {49.5, 6.125};
  d.right = {49.25, 6.5};
  d.hqCoefB = 2.5;
  // 123456.7 has more digits than the table's text keeps. It is written with six significant
  // digits as 123457, so reading back gives 123457 and not the value set here.
  d.hqTable = {{1.5f, 10}, {2.25f, 123456.7f}};
  d.useHQTable = true;
  d.invDesignedGradient = 800;
  CVelTransverseLinePtr line(new CVelTransverseLine(d));
  line->Points() = {{0, 12.5, 0, 0.04f}, {3.25, 9, 1, 0.03f}, {10, 9.5, 2, 0.05f}};
  CVelTransverseLineList lines{line, CVelTransverseLinePtr(new CVelTransverseLine(CVelTransverseLineData{}))};

  const Kelo::dom::document doc = vel_test::Empty(u"river");
  ASSERT_TRUE(SaveTransverseLines(lines, doc, doc.root_element(), u"transverseLines"));
  const std::string text = vel_test::Text(doc);
  // NaN values are left out; alpha is always written; the table has no count.
  EXPECT_NE(text.find("<transverseLine id=\"km 1.5\" distance=\"1500.25\" left="), std::string::npos) << text;
  // These two were left at their NaN defaults, which stand for a value that is not set.
  EXPECT_EQ(text.find("hqCoefA"), std::string::npos) << text;
  EXPECT_EQ(text.find("dischargeCoefTheta"), std::string::npos) << text;
  EXPECT_NE(text.find("HQTable=\" 1.5 10 2.25 123457\""), std::string::npos) << text;
  EXPECT_NE(text.find("dischargeCoefAlpha=\"1\""), std::string::npos) << text;
  // Type and roughness are attributes of the point, while offset and elevation form its text,
  // separated by a comma.
  EXPECT_NE(text.find("<point type=\"1\" roughness=\"0.03\">3.25,9</point>"), std::string::npos) << text;
  const size_t order[] = {text.find("hqCoefB"), text.find("useHQTable"), text.find("HQTable="),
                          text.find("dischargeCoefAlpha"), text.find("invDesignedGradient")};
  for (size_t k = 1; k < std::size(order); ++k) EXPECT_LT(order[k - 1], order[k]) << text;

  CVelTransverseLineList back{line};  // loading replaces what the list held
  ASSERT_TRUE(LoadTransverseLines(back, doc.root_element(), u"transverseLines"));
  ASSERT_EQ(back.size(), 2u);
  // Before loading, back held a third reference. A count of 2 proves that loading released it
  // instead of adding to the list or reusing the line.
  EXPECT_EQ(line->get_ref_count(), 2);  // the saved list and this test's copy
  const CVelTransverseLineData& r = back[0]->Data();
  EXPECT_EQ(r.id, "km 1.5");
  EXPECT_EQ(r.distance, 1500.25);
  EXPECT_NEAR(r.left.lat, 49.5, 1e-9);  // the kernel's position form
  EXPECT_NEAR(r.right.lon, 6.5, 1e-9);
  // An attribute that was not written leaves the NaN default in place, so an unset value stays
  // unset after the trip.
  EXPECT_TRUE(std::isnan(r.hqCoefA) && std::isnan(r.hqLimitQ) && std::isnan(r.dischargeCoefTheta));
  EXPECT_EQ(r.hqCoefB, 2.5);
  EXPECT_EQ(r.invDesignedGradient, 800);
  EXPECT_TRUE(r.useHQTable);
  ASSERT_EQ(r.hqTable.size(), 2u);
  EXPECT_EQ(r.hqTable[1].y, 123457.0f);
  ASSERT_EQ(back[0]->Points().size(), 3u);
  EXPECT_EQ(back[0]->Points()[1].offset, 3.25);
  EXPECT_EQ(back[0]->Points()[2].type, 2);
  EXPECT_FLOAT_EQ(back[0]->Points()[0].roughness, 0.04f);
  EXPECT_TRUE(back[1]->Points().empty());
  EXPECT_EQ(back[1]->Data().id, "");
}

// The element is written even with no lines in it, and loading it gives an empty list and success.
TEST(TransverseLineXml, EmptyListWritesEmptyElement) {
  const Kelo::dom::document doc = vel_test::Empty(u"river");
  ASSERT_TRUE(SaveTransverseLines({}, doc, doc.root_element(), u"transverseLines"));
  EXPECT_NE(vel_test::Text(doc).find("<transverseLines/>"), std::string::npos) << vel_test::Text(doc);
  CVelTransverseLineList lines;
  EXPECT_TRUE(LoadTransverseLines(lines, doc.root_element(), u"transverseLines"));
  EXPECT_TRUE(lines.empty());
}

// Of eleven lines, the first and the last survive. Id, distance, left and right must all be
// present, and the last three must also be readable. One bad point drops its whole line: g goes
// although its first point is good, h lacks a point type, i has no point text, and j separates its
// numbers with a semicolon.
TEST(TransverseLineXml, IncompleteLinesAreDroppedAndTheRestLoads) {
  const std::string ends = " left=\"1,2\" right=\"1,3\"";
  const std::string point = "<point type=\"0\" roughness=\"0.03\">1,2</point>";
  const std::string text = River(
      "<transverseLine id=\" a \" distance=\"1\"" + ends + ">" + point + "</transverseLine>" +
      "<transverseLine distance=\"2\"" + ends + "/>" +                            // no id
      "<transverseLine id=\"c\"" + ends + "/>" +                                  // no distance
      "<transverseLine id=\"d\" distance=\"x\"" + ends + "/>" +                   // junk distance
      "<transverseLine id=\"e\" distance=\"5\" left=\"1,2\"/>" +                  // no right
      "<transverseLine id=\"f\" distance=\"6\" left=\"north\" right=\"1,3\"/>" +  // junk left
      "<transverseLine id=\"g\" distance=\"7\"" + ends + ">" + point +
      "<point type=\"1\">2,3</point></transverseLine>" +  // a point without roughness
      "<transverseLine id=\"h\" distance=\"8\"" + ends + "><point roughness=\"0.03\">2,3</point></transverseLine>" +
      "<transverseLine id=\"i\" distance=\"9\"" + ends + "><point type=\"0\" roughness=\"0.03\"/></transverseLine>" +
      "<transverseLine id=\"j\" distance=\"10\"" + ends +
      "><point type=\"0\" roughness=\"0.03\">1;2</point></transverseLine>" +
      "<transverseLine id=\"\" distance=\"11\"" + ends + " interpolated=\"True\"/>");
  const CVelTransverseLineList lines = Load(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->Data().id, "a");  // trimmed
  EXPECT_FALSE(lines[0]->Data().interpolated);
  EXPECT_EQ(lines[0]->Points().size(), 1u);
  // The last line has an empty id, so its distance identifies it. Its interpolated flag is set by
  // the attribute, whereas the first line has none and stays false.
  EXPECT_EQ(lines[1]->Data().distance, 11);
  EXPECT_TRUE(lines[1]->Data().interpolated);
  // Lines are looked for under the named element only.
  CVelTransverseLineList other;
  // The text has no such element. The list must stay empty rather than pick up lines found
  // elsewhere.
  LoadTransverseLines(other, vel_test::Parse(text).root_element(), u"sections");
  EXPECT_TRUE(other.empty());
}

// One bad token empties the whole table, unlike the pair table of the value forms, which keeps the
// rows before it. Every case asks for the table with useHQTable set to True, but the flag holds
// only with at least two pairs: "1 10" keeps its single pair and still switches the table off.
TEST(TransverseLineXml, HQTablesOfJunkAreEmptiedAndSwitchTheTableOff) {
  struct Case {
    const char* table;
    size_t pairs;
    bool use;
  };
  const Case cases[] = {
      {" 1 10 2 20 ", 2, true},
      {"1 10", 1, false},  // a single pair is no table to use
      {"", 0, false},
      {"   ", 0, false},
      {"1 10 2", 0, false},         // odd count
      {"1 10 2 x", 0, false},       // a word
      {"1,10 2,20", 0, false},      // commas
      {"1 10 2 1e999", 0, false},   // out of range
      {"nan nan inf 4", 0, false},  // not numbers in this form
      {"1 10 2 20 %", 0, false},
  };
  for (const Case& c : cases) {
    // Each line also carries an unreadable hqCoefA and a good dischargeCoefAlpha, to show that a
    // bad table or coefficient does not stop the other attributes from being read.
    const CVelTransverseLineList lines = Load(River(
        std::string("<transverseLine id=\"a\" distance=\"1\" left=\"1,2\" right=\"1,3\" useHQTable=\"True\" HQTable=\"") +
        c.table + "\" hqCoefA=\"junk\" dischargeCoefAlpha=\"0.5\"/>"));
    // A bad table does not drop the line, in contrast to a bad distance or position.
    ASSERT_EQ(lines.size(), 1u) << c.table;
    const CVelTransverseLineData& d = lines[0]->Data();
    EXPECT_EQ(d.hqTable.size(), c.pairs) << c.table;
    EXPECT_EQ(d.useHQTable, c.use) << c.table;
    EXPECT_TRUE(std::isnan(d.hqCoefA)) << c.table;  // unreadable: kept as it was
    EXPECT_EQ(d.dischargeCoefAlpha, 0.5);
    for (const auto& p : d.hqTable) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.table;
  }
}

}  // namespace

}  // namespace transverse_line_xml_test
