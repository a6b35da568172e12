/*
 * Checks how systime turns date-times into text and back, for 48 numbered formats, free patterns
 * and intervals. Most tests walk a table of rows: format() writes a value, parse() or
 * parse_interval() reads a text, and the result is compared by format number and then field by
 * field. A format number of -1 means that the text was refused. Zone offsets are in milliseconds
 * and count from local time to UTC, so zones east of Greenwich are negative.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/foundation/systime.h"

namespace dtfmt_test {

namespace {

using Kelo::dt;
using Kelo::dtEx;
using Kelo::milliseconds;
using Kelo::systime;

// The day is the fourth value, 5; the third, 0, appears in none of the texts written here.
const dt k_sample{2024, 3, 0, 5, 9, 7, 3, 45};  // 2024-03-05 09:07:03.045: single-digit fields

// Uses EXPECT because a function that returns a value cannot use ASSERT. The longest numbered
// text, such as 2024/03/05 09:07:03.045, has 23 characters, so 64 leaves ample room.
std::string write(int format, const dt& d = k_sample) {
  char buf[64];
  EXPECT_TRUE(systime::format(format, d, buf, sizeof buf)) << format;
  return buf;
}

// Taken in the local zone, because a text without a year, such as 03/05, is expected to get the
// local current year.
int this_year() { return systime::current_time().zone_time(systime::g_timezone).year; }

// Valid formats run from 0 to 47. Outside that range a lookup gives a neutral answer instead of
// failing: spec 0, an empty string, or -1 when searching for a number.
TEST(DateTimeFormat, TableLookups) {
  EXPECT_EQ(systime::get_dtfmt_spec(2), 0x1f9u);
  EXPECT_EQ(systime::get_dtfmt_spec(48), 0u);
  EXPECT_EQ(systime::get_dtfmt_spec(-1), 0u);
  EXPECT_EQ(systime::dtspec2dtfmt(0x7f8), 47);
  // The spec must match a table entry as a whole; a value with additional bits set finds nothing.
  EXPECT_EQ(systime::dtspec2dtfmt(0x7ff), -1);
  EXPECT_EQ(std::u16string(systime::represent_string(37)), u"YYYY/MM/DD hh:mm:ss.SSS Z");
  EXPECT_EQ(std::u16string(systime::represent_string(48)), u"");
  EXPECT_EQ(systime::from_represent_string(u"YYYY-MM-DD"), 16);
  EXPECT_EQ(systime::from_represent_string(u"yyyy-mm-dd"), -1);  // case counts
  EXPECT_EQ(systime::from_represent_string(nullptr), -1);
  // Ties the tables together: each index must survive the way to its name or spec and back. If two
  // formats shared a spec, the search could return only one of them and the other would fail here.
  for (int f = 0; f < 48; ++f) {
    const char16_t* name = systime::represent_string(f);
    int n = 0;
    while (name[n]) ++n;
    EXPECT_EQ(systime::represent_string_length(f), n) << f;
    EXPECT_EQ(systime::from_represent_string(name), f);
    EXPECT_EQ(systime::dtspec2dtfmt(systime::get_dtfmt_spec(f)), f);  // specs are distinct
  }
}

// Every format written and read back. A zone format writes the text of its
// counterpart without the zone, so it reads back as the counterpart, and as
// itself once a zone is added to the text.
TEST(DateTimeFormat, AllFormatsRoundTrip) {
  struct row {
    int format;
    const char* text;
    int read_back;
  } const rows[] = {
      {0, "2024/03/05 09:07", 0},        {1, "2024/3/5 9:7", 1},
      {2, "2024/03/05 09:07:03", 2},     {3, "2024/3/5 9:7:3", 3},
      {4, "2024/03/05 09:07:03.045", 4}, {5, "2024/3/5 9:7:3.045", 5},
      {6, "2024/03/05", 6},              {7, "2024/3/5", 7},
      {8, "03/05", 8},                   {9, "3/5", 9},
      {10, "2024-03-05 09:07", 10},      {11, "2024-3-5 9:7", 11},
      {12, "2024-03-05 09:07:03", 12},   {13, "2024-3-5 9:7:3", 13},
      {14, "2024-03-05 09:07:03.045", 14}, {15, "2024-3-5 9:7:3.045", 15},
      {16, "2024-03-05", 16},            {17, "2024-3-5", 17},
      {18, "03-05", 18},                 {19, "3-5", 19},
      {20, "09:07", 20},                 {21, "9:7", 21},
      {22, "09:07:03", 22},              {23, "9:7:3", 23},
      {24, "09:07:03.045", 24},          {25, "9:7:3.045", 25},
      {26, "20240305", 26},              {27, "202403050907", 27},
      {28, "20240305090703", 28},        {29, "20240305090703045", 29},
      {30, "0907", 30},                  {31, "090703", 31},
      {32, "090703045", 32},             {33, "2024/03/05 09:07", 0},
      {34, "2024/3/5 9:7", 1},           {35, "2024/03/05 09:07:03", 2},
      {36, "2024/3/5 9:7:3", 3},         {37, "2024/03/05 09:07:03.045", 4},
      {38, "2024/3/5 9:7:3.045", 5},     {39, "2024-03-05 09:07", 10},
      {40, "2024-3-5 9:7", 11},          {41, "2024-03-05 09:07:03", 12},
      {42, "2024-3-5 9:7:3", 13},        {43, "2024-03-05 09:07:03.045", 14},
      {44, "2024-3-5 9:7:3.045", 15},    {45, "202403050907", 27},
      {46, "20240305090703", 28},        {47, "20240305090703045", 29},
  };
  // Makes the build fail if a row is dropped or added, so no format can go untested unnoticed.
  static_assert(std::size(rows) == 48);
  for (const auto& r : rows) {
    std::string text = write(r.format);
    EXPECT_EQ(text, r.text) << r.format;
    // Formats from 33 on write no zone themselves. With Z added they must be recognised under
    // their own number: format 35 writes 2024/03/05 09:07:03, and the same text with Z reads as 35
    // rather than 2.
    if (r.format >= 33) text += "Z";
    dtEx back;
    int expected = r.format >= 33 ? r.format : r.read_back;
    ASSERT_EQ(systime::parse(text.c_str(), back, milliseconds(0)), expected) << text;
    // The spec bits say which fields a text carries, so only those are compared. A time such as
    // 09:07 has no year to check.
    unsigned spec = systime::get_dtfmt_spec(r.format);
    if (spec & 0x008) {
      EXPECT_EQ(back.year, 2024) << text;
    }
    if (spec & 0x030) {
      // Two fields in one number: 3 * 100 + 5 is 305, and below 9 * 100 + 7 is 907.
      EXPECT_EQ(back.month * 100 + back.day, 305) << text;
    }
    if (spec & 0x040) {
      EXPECT_EQ(back.hour * 100 + back.minute, 907) << text;
    }
    if (spec & 0x100) {
      EXPECT_EQ(back.second, 3) << text;
    }
    if (spec & 0x200) {
      EXPECT_EQ(back.millisecond, 45) << text;
    }
    // The wide writer and reader agree with the narrow ones.
    char16_t wide[64];
    // The size is given in characters, not bytes; sizeof would say 128 here.
    ASSERT_TRUE(systime::format(r.format, k_sample, wide, 64));
    std::u16string w(wide);
    if (r.format >= 33) w += u"Z";
    dtEx wback;
    EXPECT_EQ(systime::parse(w.c_str(), wback, milliseconds(0)), expected) << text;
    // Copying character by character into a narrow string works because these texts are pure
    // ASCII.
    EXPECT_EQ(std::string(w.begin(), w.end()), text);
  }
}

// A buffer that is too small makes format() return false, yet it still holds a terminated string
// with as much text as fits.
TEST(DateTimeFormat, WritingEdges) {
  char buf[19];
  EXPECT_FALSE(systime::format(2, k_sample, buf, 19));  // needs 20 with the terminator
  EXPECT_STREQ(buf, "2024/03/05 09:07:0");              // cut to fit
  char exact[20];
  EXPECT_TRUE(systime::format(2, k_sample, exact, 20));
  char one[1] = {'x'};
  // Only the terminator fits, and it must replace the x.
  EXPECT_FALSE(systime::format(2, k_sample, one, 1));
  EXPECT_EQ(one[0], 0);
  // The buffer still holds the text from the call above, so this shows that an unknown format
  // empties it.
  EXPECT_FALSE(systime::format(48, k_sample, exact, 20));
  EXPECT_STREQ(exact, "");
  dt bc{-44, 3, 0, 15, 0, 0, 0, 0};
  // With a numbered format the sign takes one of the four year places, so -44 becomes -044.
  EXPECT_EQ(write(6, bc), "-044/03/15");

  // Member forms: local time of an offset.
  systime t(2024, 3, 5, 0, 30, 0, 0, milliseconds(0));  // UTC
  char local[32];
  // -32400000 is minus nine hours, so 00:30 UTC becomes 09:30 local time.
  ASSERT_TRUE(t.format(2, local, sizeof local, milliseconds(-32400000)));  // +09:00
  EXPECT_STREQ(local, "2024/03/05 09:30:00");
}

// A digit after the percent sign sets the width. Numbers are padded with zeros, so %6y gives
// 002024, while a fraction is cut from the right, so %2f turns 045 into 04. A lone percent sign at
// the end is dropped.
TEST(DateTimeFormat, Patterns) {
  dt d{2024, 3, 0, 5, 9, 7, 3, 45};
  struct row {
    const char16_t* pattern;
    const char16_t* text;
  } const rows[] = {
      {u"%y-%m-%d %H:%M:%S.%f", u"2024-03-05 09:07:03.045"},
      {u"%2f", u"04"},
      {u"%F", u"045000"},
      {u"%%", u"%"},
      {u"%1m/%1d", u"3/5"},
      {u"%6y", u"002024"},
      {u"%q", u"q"},  // unknown code: the character
      {u"end%", u"end"},
  };
  for (const auto& r : rows) EXPECT_EQ(std::u16string(systime::format(r.pattern, d).GetString()), r.text);
  // A year before year 0 prints its sign, not a wrapped unsigned number.
  dt bc{-44, 3, 0, 15, 0, 0, 0, 0};
  // In patterns the width counts digits without the sign: four by default, giving -0044, and two
  // below, giving -44.
  EXPECT_EQ(std::u16string(systime::format(u"%y-%m-%d", bc).GetString()), u"-0044-03-15");
  EXPECT_EQ(std::u16string(systime::format(u"%2y", bc).GetString()), u"-44");
  dtEx ex;
  // Assigns only the dt part of the dtEx; the fraction is a separate field and is set on its own.
  static_cast<dt&>(ex) = d;
  // Nine places of this value are 45123456.7 nanoseconds, which rounds to 45123457 and is padded
  // to 045123457.
  ex.fraction = 0.0451234567;
  EXPECT_EQ(std::u16string(systime::format(u"%9f", ex).GetString()), u"045123457");
  // Plain rounding would give 1000000000, ten digits that no longer fit the nine places.
  ex.fraction = 0.9999999999;  // rounds to at most 999999999 ns
  EXPECT_EQ(std::u16string(systime::format(u"%9f", ex).GetString()), u"999999999");
}

// Besides the exact texts of the formats, parse() accepts mixed widths, a T between date and time,
// a comma before the fraction and blanks around the text. A text that only partly fits is refused
// as a whole.
TEST(DateTimeFormat, Reading) {
  const int year = this_year();
  // Worked out from the clock so that the rows hold in any century: in 2024 this is 2000, so year
  // 24 means 2024 and year 50 means 1950.
  const int century = year / 100 * 100;
  // The fields default to 0, so a refused text needs only its -1, and a time without a date is
  // expected to leave the date fields at 0.
  struct row {
    const char* text;
    int format;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  } const rows[] = {
      {"2024/3/5 9:07", 1, 2024, 3, 5, 9, 7, 0, 0},
      {"2024-03-05T09:07:03Z", 41, 2024, 3, 5, 9, 7, 3, 0},
      {"20240305T0907", 27, 2024, 3, 5, 9, 7, 0, 0},
      {"9:07", 21, 0, 0, 0, 9, 7, 0, 0},
      {"03/05", 8, year, 3, 5, 0, 0, 0, 0},              // the current year
      {"24/03/05", 6, century + 24, 3, 5, 0, 0, 0, 0},   // two-digit year, below 50
      {"50/03/05", 6, century - 50, 3, 5, 0, 0, 0, 0},   // 50 and above: previous century
      {"  2024/02/29  ", 6, 2024, 2, 29, 0, 0, 0, 0},    // leap year, blanks around
      {"2023/02/29", -1},                                // not a leap year
      {"2024/13/01", -1},
      {"2024/03/05 24:00", -1},
      {"2024/03/05 23:60", -1},
      {"-4712/01/01", 6, -4712, 1, 1, 0, 0, 0, 0},
      {"-4713/01/01", -1},
      {"-09:00", -1},                                    // no year after '-'
      {"2024/03/05 09:07:03.1", 4, 2024, 3, 5, 9, 7, 3, 100},
      {"2024/03/05 09:07:03,12345", 4, 2024, 3, 5, 9, 7, 3, 123},
      {"20240305090703045 +0900", 47, 2024, 3, 5, 9, 7, 3, 45},
      {"2024/03/05 09:07 -05:30", 33, 2024, 3, 5, 9, 7, 0, 0},
      {"2024/03-05", -1},                                // mixed separators
      {"2024/03/05/01", -1},                             // four date groups
      {"12024/03/05", -1},                               // five year digits
      {"2024/003/05", -1},
      {"2024/03/05 09:07 x", -1},
      {"2024/03/05T", -1},
      {"09:07Z", -1},                                    // a zone needs a date
      {"2024/03/05 09:07 +25", -1},
      {"2024/03/05 09:07 +09:60", -1},
      {"2024030509", -1},                                // ten digits are no format
      {"2024030", -1},
      {"", -1},
      {"   ", -1},
      {"9.07", -1},                                      // hour and minute need ':'
  };
  for (const auto& r : rows) {
    dt d;
    ASSERT_EQ(systime::parse(r.text, d), r.format) << r.text;
    // A refused text has no fields to compare.
    if (r.format < 0) continue;
    EXPECT_EQ(d.year, r.year) << r.text;
    EXPECT_EQ(d.month, r.month) << r.text;
    EXPECT_EQ(d.day, r.day) << r.text;
    EXPECT_EQ(d.hour, r.hour) << r.text;
    EXPECT_EQ(d.minute, r.minute) << r.text;
    EXPECT_EQ(d.second, r.second) << r.text;
    EXPECT_EQ(d.millisecond, r.millisecond) << r.text;
  }
  dt untouched;
  EXPECT_EQ(systime::parse(static_cast<const char*>(nullptr), untouched), -1);
}

TEST(DateTimeFormat, ZonesFractionsAndValues) {
  // The expected zone is UTC minus local time: +0900 gives -9 * 3600000 = -32400000, and -0530
  // gives 5.5 * 3600000 = 19800000.
  struct row {
    const char* text;
    int64_t zone;
  } const zones[] = {
      {"2024/03/05 09:07 +0900", -32400000},
      {"2024/03/05 09:07 +9:00", -32400000},
      {"2024/03/05 09:07 +9", -32400000},
      {"2024/03/05 09:07 -0530", 19800000},
      {"2024/03/05 09:07Z", 0},
  };
  for (const auto& z : zones) {
    dtEx d;
    ASSERT_GE(systime::parse(z.text, d), 0) << z.text;
    EXPECT_EQ(d.zone_offset, z.zone) << z.text;
  }
  dtEx d;
  ASSERT_EQ(systime::parse("2024-03-05 09:07:03.123456", d), 14);
  EXPECT_DOUBLE_EQ(d.fraction, 0.123456);
  // The milliseconds are cut from the fraction, while the fraction itself keeps the further
  // digits.
  EXPECT_EQ(d.millisecond, 123);

  // A member value: dates in the caller's offset, the text's zone not applied;
  // time-only texts are durations. A failed parse leaves the value.
  systime t(12345);
  // Format 33 shows that the zone was recognised, but the caller's offset decides the value: 09:07
  // at +09:00 is 00:07 UTC, whereas +0500 would have made it 04:07.
  EXPECT_EQ(t.parse("2024/03/05 09:07 +0500", milliseconds(-32400000)), 33);
  EXPECT_EQ(t.value(), systime(2024, 3, 5, 9, 7, 0, 0, milliseconds(-32400000)).value());
  EXPECT_EQ(t.parse(u"1:02:03.5"), 25);
  // 1 hour, 2 minutes and 3.5 seconds: 3600000 + 120000 + 3500.
  EXPECT_EQ(t.value(), 3723500);
  EXPECT_EQ(t.parse("2024/02/30"), -1);
  EXPECT_EQ(t.value(), 3723500);
}

// An interval is a length of time, so the hours may pass 23, but minutes and seconds must stay
// below 60 and at least hours and minutes are required.
TEST(DateTimeFormat, Intervals) {
  struct row {
    const char* text;
    int format;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
  } const rows[] = {
      {"100:30", 20, 100, 30, 0, 0},  // hours beyond a day
      {"1:60", -1},
      {" 02:03:04.5 ", 24, 2, 3, 4, 500},
      {"2:3", 21, 2, 3, 0, 0},
      {"123456789:00", 20, 0, 0, 0, 0},  // nine hour digits (kept in 16 bits)
      {"1234567890:00", -1},
      {"1:00:60", -1},
      {"1", -1},
      {"1:00 x", -1},
  };
  for (const auto& r : rows) {
    dtEx d;
    ASSERT_EQ(systime::parse_interval(r.text, d), r.format) << r.text;
    // Hour 0 in an accepted row means that its fields are not compared. This is for the nine-digit
    // hour, which does not fit in 16 bits.
    if (r.format < 0 || r.hour == 0) continue;
    EXPECT_EQ(d.hour, r.hour) << r.text;
    EXPECT_EQ(d.minute, r.minute) << r.text;
    EXPECT_EQ(d.second, r.second) << r.text;
    EXPECT_EQ(d.millisecond, r.millisecond) << r.text;
  }
}

}  // namespace

}  // namespace dtfmt_test
