// The attribute forms of the project file: every form read from good, bad,
// blank, signed, overflowing and trailing-junk texts, and written back.
#include "calc/conditions/value_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calc/conditions/read_audit.h"
#include "calc/conditions/tests/xml_test_support.h"

namespace value_forms_test {

using namespace vel_test;

namespace {

// Means no attribute at all, which is not the same as an empty one: a string form reads "" as an
// empty value, but keeps its old value when the attribute is absent.
constexpr const char* kAbsent = nullptr;

// Reads cell from an element whose attribute "a" holds text (absent for null).
template <class Cell, class Fn>
Cell Read(const char* text, Cell cell, Fn exchange) {
  // The text goes into the markup unescaped, so a case must not contain a quote, an ampersand or a
  // less-than sign. The cell comes in by value with the caller's starting value, so what returns
  // shows whether the form changed it, reset it or left it alone.
  std::string xml = "<e";
  if (text) xml += std::string(" a=\"") + text + "\"";
  xml += "/>";
  Kelo::dom::document doc = Parse(xml);
  CVelXmlContext ctx = Reading(doc);
  auto attrs = ctx.Attributes();
  exchange(ctx, attrs, cell);
  return cell;
}

// The text written for cell; nullopt when no attribute is written.
template <class Cell, class Fn>
std::optional<std::string> Write(Cell cell, Fn exchange) {
  // Starts from an element without attributes, so whatever is found under "a" came from the form.
  // Keep nullopt and "" apart in the tests: some forms write an empty attribute for an unset value
  // and one writes none.
  Kelo::dom::document doc = Empty();
  CVelXmlContext ctx = Writing(doc);
  auto attrs = ctx.Attributes();
  exchange(ctx, attrs, cell);
  return Attr(doc.root_element(), u"a");
}

// Fixes the attribute name that Read puts in and Write looks up. A cell with another name would
// read as absent.
template <class T>
CVelAttr<T> Cell(T v) {
  return CVelAttr<T>(u"a", v);
}
// Takes the flag as well, so a test can start from a set cell and see it cleared, or from an unset
// one and see it set.
template <class T>
CVelOptAttr<T> Opt(T v, bool has) {
  return CVelOptAttr<T>(u"a", v, has);
}

// Blanks around a string belong to its value and are kept, whereas the number forms ignore them.
TEST(ValueForms, StringKeepsAnyTextAndAbsenceKeepsTheValue) {
  auto ex = ExchangeStringAttribute;
  EXPECT_EQ(to_utf8(Read(" x y ", Cell(CKeloString(u"old")), ex).value), " x y ");
  EXPECT_EQ(to_utf8(Read("", Cell(CKeloString(u"old")), ex).value), "");
  EXPECT_EQ(to_utf8(Read(kAbsent, Cell(CKeloString(u"old")), ex).value), "old");
  // Write reads the attribute back through the document, so the ampersand appears as itself and
  // not as it would be escaped in a file.
  EXPECT_EQ(Write(Cell(CKeloString(u"a&b")), ex), "a&b");
}

// The starting value is mostly the opposite of what a wrong reading would give, so an unwanted
// change shows up. "yes" runs from both false and true to prove that an unknown word keeps the old
// value instead of falling back to a fixed one. Blanks are not trimmed here: " true" is not a
// value.
TEST(ValueForms, BoolReadsTrueOrFalseInAnyCaseOnly) {
  struct Case { const char* text; bool before; bool expect; };
  const Case cases[] = {
      {"TRUE", false, true}, {"tRuE", false, true}, {"false", true, false}, {"False", true, false},
      {"yes", false, false}, {"yes", true, true},   {"1", false, false},    {" true", false, false},
      {"", true, true},      {kAbsent, true, true}, {"truex", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.text, Cell(c.before), ExchangeBoolAttribute).value, c.expect) << (c.text ? c.text : "(absent)");
  EXPECT_EQ(Write(Cell(true), ExchangeBoolAttribute), "True");
  EXPECT_EQ(Write(Cell(false), ExchangeBoolAttribute), "False");
}

// Each case starts with the flag set. Absent and blank texts must therefore clear both the flag
// and the value, while "maybe" keeps the old value and leaves the flag set.
TEST(ValueForms, OptionalBool) {
  struct Case { const char* text; bool before; bool value; bool has; };
  const Case cases[] = {
      {kAbsent, true, false, false}, {"", true, false, false},   {"  ", true, false, false},
      {"TRUE", false, true, true},   {"false", true, false, true}, {"maybe", true, true, true},
  };
  for (const Case& c : cases) {
    auto cell = Read(c.text, Opt(c.before, true), ExchangeOptionalBoolAttribute);
    EXPECT_EQ(cell.value, c.value) << (c.text ? c.text : "(absent)");
    EXPECT_EQ(cell.has, c.has) << (c.text ? c.text : "(absent)");
  }
  EXPECT_EQ(Write(Opt(true, true), ExchangeOptionalBoolAttribute), "True");
  // An unset value still writes its attribute, with empty text. Reading that back gives an unset
  // cell again.
  EXPECT_EQ(Write(Opt(true, false), ExchangeOptionalBoolAttribute), "");
}

// Blanks around a number are ignored, but anything left over after it rejects the whole text:
// "12a" does not give 12. Expectations are held as int64_t so that one struct serves all three
// integer types.
TEST(ValueForms, IntegersParseWholeTextsAndKeepTheValueOtherwise) {
  struct Case { const char* text; int64_t expect; };
  const int32_t before = 77;
  // The limits are tried on both sides: 2147483647 is the largest int32_t, and 2147483648 must
  // keep 77 rather than wrap to a negative number.
  const Case ints[] = {
      {"12", 12},      {" 12 ", 12},        {"-5", -5},          {"+5", 5},          {"12a", before},
      {"", before},    {"   ", before},     {"1.5", before},     {kAbsent, before},  {"2147483647", 2147483647},
      {"2147483648", before}, {"-2147483649", before}, {"0x10", before},
  };
  for (const Case& c : ints)
    EXPECT_EQ(Read(c.text, Cell<int32_t>(before), ExchangeIntAttribute).value, c.expect) << (c.text ? c.text : "-");
  // "-1" must not wrap round to 4294967295, and "7 7" is two numbers, not one with a trailing
  // blank.
  const Case uints[] = {
      {"4294967295", 4294967295u}, {"4294967296", before}, {"-1", before}, {"7 ", 7}, {"7 7", before},
  };
  for (const Case& c : uints)
    EXPECT_EQ(Read(c.text, Cell<uint32_t>(before), ExchangeUIntAttribute).value, uint32_t(c.expect)) << c.text;
  // The lowest int64_t is read exactly, while one more than the highest keeps the old value. An
  // exponent does not make an integer, so "1e3" is rejected.
  const Case int64s[] = {
      {"464269071599999", 464269071599999}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", before},      {"1e3", before},
  };
  for (const Case& c : int64s)
    EXPECT_EQ(Read(c.text, Cell<int64_t>(before), ExchangeInt64Attribute).value, c.expect) << c.text;

  EXPECT_EQ(Write(Cell<int32_t>(-12), ExchangeIntAttribute), "-12");
  EXPECT_EQ(Write(Cell<uint32_t>(4294967295u), ExchangeUIntAttribute), "4294967295");
  EXPECT_EQ(Write(Cell<int64_t>(464269071599999), ExchangeInt64Attribute), "464269071599999");
}

TEST(ValueForms, OptionalNumbers) {
  // Absent or blank: not set, 0. Otherwise set, then parsed; a bad text
  // keeps the old value but still counts as set.
  auto u = [](const char* t) { return Read(t, Opt<uint32_t>(9, true), ExchangeOptionalUIntAttribute); };
  EXPECT_FALSE(u(kAbsent).has);
  EXPECT_EQ(u(kAbsent).value, 0u);
  EXPECT_FALSE(u(" ").has);
  EXPECT_EQ(u("54").value, 54u);
  EXPECT_TRUE(u("x").has);
  EXPECT_EQ(u("x").value, 9u);
  EXPECT_EQ(u("-3").value, 9u);

  // Starts unset, unlike the other three readers, so the flag has to be turned on by the text
  // itself.
  auto i64 = [](const char* t) { return Read(t, Opt<int64_t>(5, false), ExchangeOptionalInt64Attribute); };
  EXPECT_EQ(i64("-7").value, -7);
  EXPECT_TRUE(i64("-7").has);
  EXPECT_FALSE(i64("").has);

  auto f = [](const char* t) { return Read(t, Opt<float>(2.5f, true), ExchangeOptionalFloatAttribute); };
  EXPECT_FALSE(f("").has);
  EXPECT_EQ(f("").value, 0.0f);
  EXPECT_EQ(f("0.001").value, 0.001f);
  // 1e39 would fit a double but lies above the largest float, about 3.4e38. The old 2.5 stays, yet
  // the flag is set because the text was not blank.
  EXPECT_EQ(f("1e39").value, 2.5f);  // not finite as a float
  EXPECT_TRUE(f("1e39").has);

  auto d = [](const char* t) { return Read(t, Opt<double>(2.5, true), ExchangeOptionalDoubleAttribute); };
  EXPECT_EQ(d(" 3.25 ").value, 3.25);
  EXPECT_EQ(d("3.25x").value, 2.5);

  // Writing: an empty attribute when not set, except int64, which writes none.
  EXPECT_EQ(Write(Opt<uint32_t>(54, true), ExchangeOptionalUIntAttribute), "54");
  EXPECT_EQ(Write(Opt<uint32_t>(54, false), ExchangeOptionalUIntAttribute), "");
  EXPECT_EQ(Write(Opt<float>(0.001f, true), ExchangeOptionalFloatAttribute), "0.001");
  EXPECT_EQ(Write(Opt<float>(1, false), ExchangeOptionalFloatAttribute), "");
  EXPECT_EQ(Write(Opt<double>(0.1, true), ExchangeOptionalDoubleAttribute), "0.1");
  EXPECT_EQ(Write(Opt<int64_t>(3, true), ExchangeOptionalInt64Attribute), "3");
  EXPECT_EQ(Write(Opt<int64_t>(3, false), ExchangeOptionalInt64Attribute), std::nullopt);
}

// Doubles are written with 15 significant digits and floats with 6, without padding zeros: one
// third becomes fifteen or six threes, and 0.1 stays "0.1". A value that needs more digits does
// not come back bit for bit.
TEST(ValueForms, DoublesAndFloatsAtTheirDigits) {
  EXPECT_EQ(Write(Cell(0.1), ExchangeDoubleAttribute), "0.1");
  EXPECT_EQ(Write(Cell(0.00001), ExchangeDoubleAttribute), "1e-05");
  EXPECT_EQ(Write(Cell(1.0 / 3), ExchangeDoubleAttribute), "0.333333333333333");
  EXPECT_EQ(Write(Cell(0.383f), ExchangeFloatAttribute), "0.383");
  EXPECT_EQ(Write(Cell(1.0f / 3), ExchangeFloatAttribute), "0.333333");
  struct Case { const char* text; double expect; };
  // 7 is the starting value, so expecting it means the text was rejected: trailing letter, blank,
  // too large for a double, or absent.
  const Case cases[] = {{"1e-05", 1e-05}, {" -2.5 ", -2.5}, {"2.5q", 7}, {"", 7}, {"1e999", 7}, {kAbsent, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(Read(c.text, Cell(7.0), ExchangeDoubleAttribute).value, c.expect) << (c.text ? c.text : "-");
  EXPECT_EQ(Read("3.4e39", Cell(7.0f), ExchangeFloatAttribute).value, 7.0f);
  EXPECT_EQ(Read("0.383", Cell(7.0f), ExchangeFloatAttribute).value, 0.383f);
}

// Unlike single numbers, a pair with a bad text does not keep its old value: both halves become 0,
// even when the first number was good, as in "1 x". Only an absent attribute leaves (5, 6) alone.
TEST(ValueForms, PairsNeedExactlyTwoNumbers) {
  auto dp = [](const char* t) { return Read(t, Cell(CVelDoublePair{5, 6}), ExchangeDoublePairAttribute).value; };
  EXPECT_EQ(dp("1.5 -2"), CVelDoublePair(1.5, -2));
  EXPECT_EQ(dp("1 2 3"), CVelDoublePair(0, 0));
  EXPECT_EQ(dp("1"), CVelDoublePair(0, 0));
  EXPECT_EQ(dp(""), CVelDoublePair(0, 0));
  EXPECT_EQ(dp("1 x"), CVelDoublePair(0, 0));
  EXPECT_EQ(dp(kAbsent), CVelDoublePair(5, 6));

  auto up = [](const char* t) { return Read(t, Cell(CVelUIntPair{5, 6}), ExchangeUIntPairAttribute).value; };
  // Any run of blanks separates the two numbers, and blanks at either end are ignored.
  EXPECT_EQ(up(" 50  60 "), CVelUIntPair(50, 60));
  EXPECT_EQ(up("-1 2"), CVelUIntPair(0, 0));
  EXPECT_EQ(up("4294967296 1"), CVelUIntPair(0, 0));

  auto ip = [](const char* t) { return Read(t, Cell(CVelIntPair{5, 6}), ExchangeIntPairAttribute).value; };
  EXPECT_EQ(ip("-1 2"), CVelIntPair(-1, 2));
  EXPECT_EQ(ip("1.5 2"), CVelIntPair(0, 0));

  EXPECT_EQ(Write(Cell(CVelDoublePair{0.1, -2}), ExchangeDoublePairAttribute), "0.1 -2");
  EXPECT_EQ(Write(Cell(CVelUIntPair{50, 60}), ExchangeUIntPairAttribute), "50 60");
  EXPECT_EQ(Write(Cell(CVelIntPair{-1, 2}), ExchangeIntPairAttribute), "-1 2");
}

// The count is stored in 64 bits but accepted only up to 4294967295, apart from the unset
// position. A bad count or a bad second number resets both parts to 0, and so does extra text.
TEST(ValueForms, CountAndDouble) {
  auto cd = [](const char* t) { return Read(t, Cell(CVelCountDouble{5, 6}), ExchangeCountDoubleAttribute).value; };
  EXPECT_EQ(cd("3 0.5"), (CVelCountDouble{3, 0.5}));
  EXPECT_EQ(cd("  3   0.5  "), (CVelCountDouble{3, 0.5}));
  EXPECT_EQ(cd("4294967295 1"), (CVelCountDouble{4294967295u, 1}));
  EXPECT_EQ(cd("4294967296 1"), (CVelCountDouble{0, 0}));
  EXPECT_EQ(cd("99999999999999999999999 1"), (CVelCountDouble{0, 0}));
  // The unset position (all ones) reads back as written; its neighbours do not.
  EXPECT_EQ(cd("18446744073709551615 0"), (CVelCountDouble{UINT64_MAX, 0}));
  EXPECT_EQ(cd("18446744073709551614 0"), (CVelCountDouble{0, 0}));
  // Ten times the unset position, that is, the same digits with a 0 added. It must not be taken
  // for the unset position by stopping early or by wrapping round.
  EXPECT_EQ(cd("184467440737095516150 0"), (CVelCountDouble{0, 0}));
  EXPECT_EQ(cd("-3 1"), (CVelCountDouble{0, 0}));
  EXPECT_EQ(cd("3"), (CVelCountDouble{0, 0}));
  EXPECT_EQ(cd("3 1 x"), (CVelCountDouble{0, 0}));
  EXPECT_EQ(cd(""), (CVelCountDouble{0, 0}));
  EXPECT_EQ(cd(kAbsent), (CVelCountDouble{5, 6}));
  EXPECT_EQ(Write(Cell(CVelCountDouble{12, 0.1}), ExchangeCountDoubleAttribute), "12 0.1");
}

// Exactly five numbers are needed. Four or six replace all five values with -9999, so no part of a
// faulty text survives; an absent attribute keeps the old ones.
TEST(ValueForms, FiveDoublesFallBackToMinus9999) {
  auto five = [](const char* t) {
    return Read(t, Cell(CVelFiveDoubles{1, 2, 3, 4, 5}), ExchangeFiveDoublesAttribute).value;
  };
  EXPECT_EQ(five("1 2 3 4 5.5"), (CVelFiveDoubles{1, 2, 3, 4, 5.5}));
  EXPECT_EQ(five("1 2 3 4"), (CVelFiveDoubles{-9999, -9999, -9999, -9999, -9999}));
  EXPECT_EQ(five("1 2 3 4 5 6"), (CVelFiveDoubles{-9999, -9999, -9999, -9999, -9999}));
  EXPECT_EQ(five(kAbsent), (CVelFiveDoubles{1, 2, 3, 4, 5}));
  EXPECT_EQ(Write(Cell(CVelFiveDoubles{1, 0.1, -3, 1e-05, 0}), ExchangeFiveDoublesAttribute), "1 0.1 -3 1e-05 0");
}

TEST(ValueForms, PairTable) {
  using Rows = CVelPairTable;
  // Starts with one row, {9, 9}, so an empty result proves that the form cleared the table and did
  // not just leave it alone.
  auto table = [](const char* t) {
    return Read(t, Cell(Rows{{9, 9}}), ExchangePairTableAttribute).value;
  };
  // The text is a count followed by pairs, and reading ends at the count or at the last complete
  // pair, whichever comes first. Here the count says 3, but the fifth number has no partner, so
  // two rows remain.
  EXPECT_EQ(table("3 0 1 10 2 1"), (Rows{{0, 1}, {10, 2}}));  // the third pair is incomplete
  EXPECT_EQ(table("2 0 1 10 2"), (Rows{{0, 1}, {10, 2}}));
  EXPECT_EQ(table("1 0 1 10 2"), (Rows{{0, 1}}));
  EXPECT_EQ(table("0 1 2"), Rows{});
  EXPECT_EQ(table(""), Rows{});
  EXPECT_EQ(table("x 1 2"), Rows{});
  EXPECT_EQ(table("-2 1 2"), Rows{});
  // Rows before the unreadable one are kept. With a count that cannot be read, as in "x 1 2",
  // there are no rows at all.
  EXPECT_EQ(table("2 1 2 x 4"), (Rows{{1, 2}}));
  EXPECT_EQ(table("2 1 2 3 1e39"), (Rows{{1, 2}}));  // not finite as a float
  EXPECT_EQ(table("2 1 2 3 4q"), (Rows{{1, 2}}));
  EXPECT_EQ(table("99999999999999999999 1 2"), Rows{});
  EXPECT_EQ(table(kAbsent), (Rows{{9, 9}}));
  // A count far beyond the rows holds room for the rows only.
  Rows big = table("2000000000 1 2");
  EXPECT_EQ(big, (Rows{{1, 2}}));
  EXPECT_LT(big.capacity(), 1000u);

  EXPECT_EQ(Write(Cell(Rows{{0, 0.383f}, {3600, 12.5f}}), ExchangePairTableAttribute), "2 0 0.383 3600 12.5");
  EXPECT_EQ(Write(Cell(Rows{}), ExchangePairTableAttribute), "0");

  // What the text held beside its rows, which the audit says.
  struct Shape {
    const char16_t* text;
    CVelTableShape::Kind kind;
  };
  // The shape compares the count with what follows. kCutShort means fewer pairs than counted, and
  // kSurplus means text after the counted rows. In "1 0 1 x" the x comes after the one counted
  // row, so it is surplus; in "2 1 2 x 4" it falls within the counted rows and makes the text
  // unreadable. An empty text counts as whole.
  const Shape shapes[] = {
      {u"2 0 1 10 2", CVelTableShape::kWhole},     {u" 2 0 1 10 2 ", CVelTableShape::kWhole},
      {u"", CVelTableShape::kWhole},               {u"0", CVelTableShape::kWhole},
      {u"3 0 1 10 2 1", CVelTableShape::kCutShort}, {u"3 0 1 10 2", CVelTableShape::kCutShort},
      {u"1 0 1 10 2", CVelTableShape::kSurplus},   {u"0 1", CVelTableShape::kSurplus},
      {u"1 0 1 x", CVelTableShape::kSurplus},      {u"2 1 2 x 4", CVelTableShape::kUnreadable},
      {u"x 1 2", CVelTableShape::kUnreadable},
  };
  for (const Shape& c : shapes) {
    CVelTableShape shape;
    ParsePairTable(c.text, &shape);
    EXPECT_EQ(shape.kind, c.kind) << Kelo::to_utf8(CKeloString(c.text));
  }
}

// With an audit installed a text that is not a value of its form is
// refused (the form still keeps or falls back as above); values, blanks
// and tables that run out early are not.
TEST(ValueForms, AnAuditRefusesTextsThatAreNotValues) {
  using Exchange = void (*)(CVelXmlContext&, const attribute_map&);
  // These lambdas capture nothing, so they convert to plain function pointers and forms with
  // different cell types can share one table of cases. Each makes its own cell, as the tests below
  // look at the audit and not at the value.
  const Exchange number = [](CVelXmlContext& c, const attribute_map& a) {
    CVelAttr<double> cell(u"a", 0);
    ExchangeDoubleAttribute(c, a, cell);
  };
  const Exchange optional = [](CVelXmlContext& c, const attribute_map& a) {
    CVelOptAttr<float> cell(u"a", 0, false);
    ExchangeOptionalFloatAttribute(c, a, cell);
  };
  const Exchange flag = [](CVelXmlContext& c, const attribute_map& a) {
    CVelAttr<bool> cell(u"a", false);
    ExchangeBoolAttribute(c, a, cell);
  };
  const Exchange pair = [](CVelXmlContext& c, const attribute_map& a) {
    CVelAttr<CVelIntPair> cell(u"a");
    ExchangeIntPairAttribute(c, a, cell);
  };
  const Exchange table = [](CVelXmlContext& c, const attribute_map& a) {
    CVelAttr<CVelPairTable> cell(u"a");
    ExchangePairTableAttribute(c, a, cell);
  };
  // The time check works on the rows already read into the cell, so it has to follow the table
  // form.
  const Exchange series = [](CVelXmlContext& c, const attribute_map& a) {
    CVelAttr<CVelPairTable> cell(u"a");
    ExchangePairTableAttribute(c, a, cell);
    RefuseBackwardTimes(c, a, cell);
  };
  // Here too the value is read first and judged afterwards. The sign check is an extra rule: the
  // plain number form accepts "-5".
  const Exchange distance = [](CVelXmlContext& c, const attribute_map& a) {
    CVelAttr<double> cell(u"a", 0);
    ExchangeDoubleAttribute(c, a, cell);
    RefuseNegativeValue(c, a, cell, u"is a negative distance");
  };
  struct Case {
    const char* edge;
    Exchange exchange;
    const char* text;
    bool refused;
  };
  // Equal times are allowed: the series with 3600 twice is a step from 20 to 0. Times that run
  // backwards after the counted rows are not refused, because those rows are never read into the
  // cell. A table that runs out early passes as well, but a letter O in place of a zero does not.
  const Case cases[] = {
      {"number", number, "-5", false},
      {"letter in a number", number, "4O", true},
      {"blank number", number, "", false},
      {"blank optional", optional, " ", false},
      {"optional with a letter", optional, "1.5m", true},
      {"bool", flag, "True", false},
      {"bool misspelt", flag, "Ture", true},
      {"pair", pair, "100 100", false},
      {"one of a pair", pair, "100", true},
      {"table", table, "3 0 40 3600 40 3601 0", false},
      {"table running out early", table, "3 0 40 3600 40", false},
      {"empty table", table, "", false},
      {"letter in a table", table, "3 0 4O 3600 40 3601 0", true},
      {"letter in a count", table, "3x 0 40", true},
      {"values past the count", table, "1 0 40 3600 40", false},
      {"series", series, "4 0 20 3600 20 3600 0 10800 0", false},
      {"series running backwards", series, "4 0 20 7200 20 3600 20 10800 20", true},
      {"series running backwards past its count", series, "1 0 20 7200 20 3600 20", false},
      {"distance", distance, "0", false},
      {"negative distance", distance, "-1500", true},
  };
  for (const Case& c : cases) {
    Kelo::dom::document doc = Parse(std::string("<e a=\"") + c.text + "\"/>");
    CVelXmlContext ctx = Reading(doc);
    // The audit is not handed to the form, so it must exist before the exchange runs. A new one
    // for each case keeps one refusal from counting against the next.
    CVelReadAudit audit;
    c.exchange(ctx, ctx.Attributes());
    // Report returns true when nothing was refused, hence the negation.
    EXPECT_EQ(!audit.Report(doc, u"p.xml"), c.refused) << c.edge;
  }
  // Elements and attributes no form asks for are said, not refused.
  Kelo::dom::document doc = Parse("<e a=\"1\" preicp=\"2\"><precipz precip=\"x\"/></e>");
  CVelXmlContext ctx = Reading(doc);
  CVelReadAudit audit;
  // Reads "a" alone, which holds a good number. The misspelt attribute and the unknown child are
  // left unasked for, and the report must still succeed.
  number(ctx, ctx.Attributes());
  EXPECT_TRUE(audit.Report(doc, u"p.xml"));
}

// The numbers are chosen to fit the digits that are written: 13 for the double and 3 for the
// float. That is why the values can be compared exactly at the end.
TEST(ValueForms, EveryFormRoundTripsThroughItsText) {
  Kelo::dom::document doc = Empty();
  CVelXmlContext w = Writing(doc);
  auto wa = w.Attributes();
  CVelAttr<CKeloString> s(u"s", u"text");
  CVelAttr<bool> b(u"b", true);
  CVelAttr<int32_t> i(u"i", -3);
  CVelAttr<int64_t> l(u"l", 464269071599999);
  CVelAttr<double> d(u"d", 0.1234567890123);
  CVelAttr<float> f(u"f", 0.383f);
  CVelAttr<CVelPairTable> t(u"t", {{1, 2}, {3, 4}});
  CVelOptAttr<uint32_t> z(u"z", 54, true);
  ExchangeStringAttribute(w, wa, s);
  ExchangeBoolAttribute(w, wa, b);
  ExchangeIntAttribute(w, wa, i);
  ExchangeInt64Attribute(w, wa, l);
  ExchangeDoubleAttribute(w, wa, d);
  ExchangeFloatAttribute(w, wa, f);
  ExchangePairTableAttribute(w, wa, t);
  ExchangeOptionalUIntAttribute(w, wa, z);

  // Goes through the serialised text and a second document, so the result depends on what would
  // stand in a file and not on nodes left in memory.
  Kelo::dom::document back = Parse(Text(doc));
  CVelXmlContext r = Reading(back);
  auto ra = r.Attributes();
  // These cells start with values other than those written, such as false for the bool and unset
  // for the optional. A form that read nothing would fail the comparisons below.
  CVelAttr<CKeloString> s2(u"s");
  CVelAttr<bool> b2(u"b", false);
  CVelAttr<int32_t> i2(u"i");
  CVelAttr<int64_t> l2(u"l");
  CVelAttr<double> d2(u"d");
  CVelAttr<float> f2(u"f");
  CVelAttr<CVelPairTable> t2(u"t");
  CVelOptAttr<uint32_t> z2(u"z", 0, false);
  ExchangeStringAttribute(r, ra, s2);
  ExchangeBoolAttribute(r, ra, b2);
  ExchangeIntAttribute(r, ra, i2);
  ExchangeInt64Attribute(r, ra, l2);
  ExchangeDoubleAttribute(r, ra, d2);
  ExchangeFloatAttribute(r, ra, f2);
  ExchangePairTableAttribute(r, ra, t2);
  ExchangeOptionalUIntAttribute(r, ra, z2);
  EXPECT_EQ(s2.value, s.value);
  EXPECT_EQ(b2.value, true);
  EXPECT_EQ(i2.value, -3);
  EXPECT_EQ(l2.value, l.value);
  EXPECT_EQ(d2.value, d.value);
  EXPECT_EQ(f2.value, f.value);
  EXPECT_EQ(t2.value, t.value);
  EXPECT_TRUE(z2.has);
  EXPECT_EQ(z2.value, 54u);
}

TEST(ValueForms, WritingReplacesAnAttributeOfTheSameName) {
  Kelo::dom::document doc = Parse("<e a=\"old\"/>");
  CVelXmlContext w = Writing(doc);
  auto attrs = w.Attributes();
  CVelAttr<int32_t> cell(u"a", 5);
  ExchangeIntAttribute(w, attrs, cell);
  EXPECT_EQ(Attr(doc.root_element(), u"a"), "5");
  // The map was taken before the write and still has one entry after it: the old attribute was
  // replaced, not joined by a second.
  EXPECT_EQ(attrs.length(), 1);
}

TEST(ValueForms, AContextWithoutElementRaisesTheDocumentError) {
  Kelo::dom::document doc = Empty();
  // Building the context on a null node raises nothing by itself. The error comes when its
  // attributes are asked for, so only that call stands inside the check.
  CVelXmlContext ctx(doc, Kelo::dom::node(), false);
  EXPECT_THROW(ctx.Attributes(), Kelo::dom::dom_error);
}

}  // namespace

}  // namespace value_forms_test
