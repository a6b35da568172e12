// Coordinate lists and the rewinding of time series.
#include "calc/conditions/coord_lists.h"

#include <gtest/gtest.h>

#include "calc/conditions/read_audit.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/conditions/time_series.h"
#include "kernel/xml/xml_value_forms.h"

namespace coord_lists_test {

using namespace vel_test;
using Kelo::latlon;
using Kelo::latlonalt;

namespace {

std::string Coords(std::initializer_list<const char*> texts) {
  std::string xml = "<e><pts>";
  for (const char* t : texts) xml += std::string("<coord>") + t + "</coord>";
  return xml + "</pts></e>";
}

// The list starts with a point that is in none of the inputs. An empty result therefore shows that
// the loader cleared the list and did not just leave it alone, which also covers an input without
// any pts element.
Kelo::latlon_line_t Load2(const std::string& xml) {
  Kelo::dom::document doc = Parse(xml);
  CVelXmlContext ctx = Reading(doc);
  Kelo::latlon_line_t line{{9, 9}};
  LoadCoordList2(ctx, u"pts", line);
  return line;
}

TEST(CoordLists, TwoNumberListReadsExactlyTwoNumbersPerCoord) {
  // Extra blanks around and between the numbers do not matter.
  EXPECT_EQ(Load2(Coords({"0.1 0.2", " 0.3  0.4 "})), (Kelo::latlon_line_t{{0.1, 0.2}, {0.3, 0.4}}));
  // One point is no line; a bad coord anywhere empties the list.
  EXPECT_TRUE(Load2(Coords({"0.1 0.2"})).empty());
  EXPECT_TRUE(Load2(Coords({"0.1 0.2", "0.3 a", "0.5 0.6"})).empty());
  EXPECT_TRUE(Load2(Coords({"0.1 0.2", "0.3"})).empty());
  // A third number is an error for this reader and is not dropped, although the three-number
  // reader accepts both lengths.
  EXPECT_TRUE(Load2(Coords({"0.1 0.2", "0.3 0.4 0.5"})).empty());
  EXPECT_TRUE(Load2(Coords({"0.1 0.2", ""})).empty());
  // The number overflows a double, and the coord counts as unreadable rather than as infinity.
  EXPECT_TRUE(Load2(Coords({"0.1 0.2", "1e999 0"})).empty());
  EXPECT_TRUE(Load2("<e/>").empty());
  // Comments between coords are not coords.
  EXPECT_EQ(Load2("<e><pts><coord>1 2</coord><!-- c --><coord>3 4</coord></pts></e>"),
            (Kelo::latlon_line_t{{1, 2}, {3, 4}}));
}

// A coord that cannot be a point stops the run at load; the extremes a
// saved point's 15 digits give (the pole rounded past itself, a longitude a
// turn round) still read.
TEST(CoordLists, ImpossiblePointsAreRefused) {
  struct Case {
    const char* text;
    bool refused;
  };
  // The limits leave a little room for rounding. 1.5707963267949 is just above pi / 2 and passes,
  // while 1.58 does not; -6.28318530717959 is just beyond a full turn and passes, while 6.3 does
  // not. A bad third number refuses the point too.
  const Case cases[] = {
      {"1.5707963267949 3.14159265358979", false}, {"-1.5707963267949 -6.28318530717959", false},
      {"NaN NaN", true},  {"1e300 -1e300", true},  {"0.1 inf", true},
      {"1.58 0", true},   {"0.1 6.3", true},       {"0.1 0.2 nan", true},
      // Not a point of the form: the list would be dropped whole.
      {"", true},         {"0.1", true},           {"0.1 0.2 3 4 5", true},
      {"0.1 0.2 3", false},
  };
  for (const Case& c : cases) {
    // The first coord is good, so a refusal can come only from the one under test, and the list
    // has the two points a line needs.
    Kelo::dom::document doc = Parse(Coords({"0.1 0.2", c.text}));
    CVelXmlContext ctx = Reading(doc);
    // The loader is not handed the audit, so the order links them: it is made before the load and
    // asked after it.
    CVelReadAudit audit;
    Kelo::latlonalt_line_t line;
    LoadCoordList3(ctx, u"pts", line);
    // Report returns false when something was refused, hence the negation.
    EXPECT_EQ(!audit.Report(doc, u"p.xml"), c.refused) << c.text;
  }
}

TEST(CoordLists, ThreeAndFourNumberLists) {
  Kelo::dom::document doc = Parse(Coords({"1 2", "3 4 5"}));
  CVelXmlContext ctx = Reading(doc);
  Kelo::latlonalt_line_t line3;
  LoadCoordList3(ctx, u"pts", line3);
  // A missing third number reads as 0, so both lengths may be mixed in one list.
  EXPECT_EQ(line3, (Kelo::latlonalt_line_t{{1, 2, 0}, {3, 4, 5}}));

  // Starts with one element, so the check for empty shows that the failed load cleared it. The
  // four-number reader accepts neither the two-number nor the three-number coord.
  CVelLatLonValuesLine line4{{}};
  LoadCoordList4(ctx, u"pts", line4);
  EXPECT_TRUE(line4.empty());
  Kelo::dom::document doc4 = Parse(Coords({"1 2 3 4", "5 6 7 8"}));
  CVelXmlContext ctx4 = Reading(doc4);
  LoadCoordList4(ctx4, u"pts", line4);
  EXPECT_EQ(line4, (CVelLatLonValuesLine{{{1, 2}, 3, 4}, {{5, 6}, 7, 8}}));
}

TEST(CoordLists, SavingWritesFifteenDigitsAndAnElementEvenForNoPoints) {
  Kelo::dom::document doc = Empty();
  CVelXmlContext ctx = Writing(doc);
  // The first latitude has 16 significant digits; the text below ends it at ...8015 instead of
  // ...80153.
  SaveCoordList2(ctx, u"pts", Kelo::latlon_line_t{{0.6108652381980153, 2.4347097783838927}, {0.1, -0.2}});
  SaveCoordList3(ctx, u"line", Kelo::latlonalt_line_t{{0.1, 0.2, 100.5}});
  SaveCoordList4(ctx, u"four", CVelLatLonValuesLine{{{0.1, 0.2}, 1e-05, -3}});
  SaveCoordList2(ctx, u"none", Kelo::latlon_line_t{});
  EXPECT_EQ(Text(doc),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e>\n  <pts>\n    <coord>0.610865238198015 2.43470977838389</coord>\n"
            "    <coord>0.1 -0.2</coord>\n  </pts>\n  <line>\n    <coord>0.1 0.2 100.5</coord>\n  </line>\n"
            "  <four>\n    <coord>0.1 0.2 1e-05 -3</coord>\n  </four>\n  <none/>\n</e>\n");

  // Read back, the points are the 15-digit roundings.
  Kelo::dom::document back = Parse(Text(doc));
  CVelXmlContext r = Reading(back);
  Kelo::latlon_line_t pts;
  ExchangeCoordList2(r, u"pts", pts);
  ASSERT_EQ(pts.size(), 2u);
  // Compared with the rounded literal and not with the value saved: one trip through the file can
  // change a coordinate in its last digits, while a short one like 0.1 comes back equal.
  EXPECT_EQ(pts[0].lat, 0.610865238198015);
  EXPECT_EQ(pts[1], latlon(0.1, -0.2));
}

TEST(TimeSeries, RewindSortsKeepsTheFirstOfEqualTimesAndResetsTheCursor) {
  CVelPairTable rows{{10, 1}, {0, 2}, {10, 3}, {5, 4}, {0, 5}};
  // Sorted by time the rows are 0, 0, 5, 10, 10. Of the two at 0, the value 2 came first and
  // stays; of the two at 10, the value 1. The reader works on this table itself, so the change
  // shows up in rows.
  CVelSeriesReader reader(rows);
  // Three rows are left after the rewind, so a cursor kept at 3 would stand past the last one.
  reader.cursor = 3;
  RewindTimeSeries(reader);
  EXPECT_EQ(reader.cursor, 0u);
  EXPECT_EQ(rows, (CVelPairTable{{0, 2}, {5, 4}, {10, 1}}));

  CVelPairTable empty;
  CVelSeriesReader none(empty);
  RewindTimeSeries(none);
  EXPECT_TRUE(empty.empty());
}

}  // namespace

namespace {

// Coordinates are formatted apart from the kernel's printf for speed; the
// texts must be the kernel's "%.*g" at 15 digits all the same.
TEST(CoordLists, CoordTextsAreTheKernelsFifteenDigitForm) {
  // The list aims at the edges of the form: both zeros, the smallest double, very large and small
  // exponents, and the pair 1e14 and 1e15, between which "%.15g" changes from plain digits to an
  // exponent.
  const double values[] = {0, -0.0, 0.1, 1e-05, 1.0 / 3, -2.4347097783838927, 123456789012345678.0, 1e300,
                           5e-324, 0.610865238198015, 100, 1e15, 1e14, 123456.7890123456, -1e-300};
  Kelo::latlon_line_t line;
  // Pairing each value with its negative tests both signs and both places in the text. Saving does
  // not check ranges, so values that loading would refuse are written as well.
  for (double v : values) line.push_back({v, -v});
  Kelo::dom::document doc = Empty();
  CVelXmlContext ctx = Writing(doc);
  SaveCoordList2(ctx, u"pts", line);
  Kelo::dom::node_list coords = doc.root_element().select_nodes(u"pts/coord");
  // Stops before the loop would index past a list that is too short.
  ASSERT_EQ(coords.length(), long(std::size(values)));
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(Kelo::to_utf8(coords.item(long(i)).text()),
              Kelo::to_utf8(Kelo::xml::formatDouble(values[i])) + " " + Kelo::to_utf8(Kelo::xml::formatDouble(-values[i])));
}

}  // namespace

}  // namespace coord_lists_test
