/*
 * Checks the conversion between calendar fields and a count of milliseconds that starts at Julian
 * day zero, in both directions. Expected values come from fixed tables, from GNU date and from
 * converting a result back. The bias in systime::g_timezone is shared by the whole process and is
 * used by calls that are given none. Tests that change it hold a BiasGuard, and the others pass a
 * bias of zero where one matters. Failure shows as -1, an invalid time, zeroed fields or false,
 * depending on the call.
 */
#include "kernel/foundation/systime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <ctime>
#include <string>
#include <vector>

#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace systime_test {

namespace {

using Kelo::dt;
using Kelo::milliseconds;
using Kelo::systime;

constexpr std::int64_t day_ms = 86400000;

// Restores the process bias and TZ a test changed.
class BiasGuard {
public:
    BiasGuard() : m_bias(systime::g_timezone) {
        // The text is copied because later setenv calls may invalidate the pointer. The flag tells
        // a TZ that was unset from one that was empty.
        if (const char* tz = std::getenv("TZ")) m_tz = tz, m_had_tz = true;
    }
    ~BiasGuard() {
        if (m_had_tz) setenv("TZ", m_tz.c_str(), 1); else unsetenv("TZ");
        // The C library rereads TZ here. The bias is then restored from its saved value rather
        // than worked out from TZ, since a test may have set it directly.
        tzset();
        systime::g_timezone = m_bias;
    }

private:
    milliseconds m_bias;
    std::string m_tz;
    bool m_had_tz = false;
};

// The expected value is the day count times 86400000: 1970-01-01 is day 2440588, hence
// 210866803200000. The weekday is the day count modulo 7 (2440588 leaves 3, Thursday) and runs on
// across the reform, where 4 October 1582 is followed by the 15th.
TEST(Systime, KnownDaysOfTheCount) {
    struct Case {
        int y, m, d;
        std::int64_t julian_day;
        int day_of_week;  // 0 Monday
    } cases[] = {
        {1601, 1, 1, 2305814, 0},
        {1970, 1, 1, 2440588, 3},
        {2000, 1, 1, 2451545, 5},
        {1582, 10, 15, 2299161, 4},  // first Gregorian day
        {1582, 10, 4, 2299160, 3},   // last Julian day
        {2024, 2, 29, 2460370, 3},   // leap day
        {-4712, 1, 1, 0, 0},         // the start of the count (Julian)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        const systime t(c.y, c.m, c.d, 0, 0, 0, 0, milliseconds(0));
        EXPECT_EQ(t.value(), c.julian_day * day_ms);
        const dt back = t.universal_time();
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
        EXPECT_EQ(back.day_of_week, c.day_of_week);
    }
}

// GNU date converts Unix times with the Gregorian calendar: compare the
// broken-down fields of many values from 1583 to 9999 against it in one run.
TEST(Systime, AgreesWithGnuDate) {
    if (std::system("date --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU date is not installed";
    kelo_test::temp_tree tree;
    ASSERT_FALSE(tree.root().empty());
    const std::string path = tree.at("dates");
    std::vector<std::int64_t> unix_ms;
    std::uint64_t state = 12345;
    const std::int64_t first = systime(1583, 1, 1, 0, 0, 0, 0, milliseconds(0)).value() - systime::unix_epoch;
    const std::int64_t last = systime(9999, 12, 31, 0, 0, 0, 0, milliseconds(0)).value() - systime::unix_epoch;
    {
        std::ofstream out(path);
        for (int i = 0; i < 300; ++i) {
            // A fixed seed and a wrapping 64-bit step give the same 300 values on each run, so a
            // failure can be repeated. The low bits, which have the shortest cycles, are shifted
            // out below.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const std::int64_t ms = first + static_cast<std::int64_t>((state >> 11) % std::uint64_t(last - first));
            // Division truncates toward zero, so negative times are rounded by hand: -1 ms gives
            // -(1000 / 1000) = -1 and -1000 ms gives -(1999 / 1000) = -1.
            const std::int64_t sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);  // floor
            unix_ms.push_back(sec * 1000);
            out << '@' << sec << '\n';
        }
    }
    const kelo_test::tool_result dates = kelo_test::run_tool("date -u -f " + path + " '+%Y %m %d %H %M %S %u'", false);
    ASSERT_NE(dates.status, -1);
    std::istringstream lines(dates.output);
    for (const std::int64_t ms : unix_ms) {
        int y, mo, d, h, mi, se, wd;
        ASSERT_TRUE(lines >> y >> mo >> d >> h >> mi >> se >> wd);
        const dt got = systime(systime::unix_epoch + ms).universal_time();
        SCOPED_TRACE(::testing::Message() << y << "-" << mo << "-" << d);
        EXPECT_EQ(got.year, y);
        EXPECT_EQ(got.month, mo);
        EXPECT_EQ(got.day, d);
        EXPECT_EQ(got.hour, h);
        EXPECT_EQ(got.minute, mi);
        EXPECT_EQ(got.second, se);
        // %u counts from 1 for Monday to 7 for Sunday, while day_of_week starts at 0.
        EXPECT_EQ(got.day_of_week, wd - 1);
        EXPECT_EQ(systime(got, milliseconds(0)).value(), systime::unix_epoch + ms);
    }
}

TEST(Systime, FileTimeOrigin) {
    EXPECT_EQ(systime(Kelo::file_time{0}).value(), 199222329600000LL);
    EXPECT_EQ(systime(1601, 1, 1, 0, 0, 0, 0, milliseconds(0)).value(), systime::file_time_origin);
    // 100-ns ticks are truncated to milliseconds.
    EXPECT_EQ(systime(Kelo::file_time{10000 * 1234 + 9999}).value(), systime::file_time_origin + 1234);
}

TEST(Systime, RoundTripsEveryFieldAcrossTheReform) {
    // Walk a day at a time across the calendar change and check each value
    // converts back to the fields it was built from.
    systime t(1582, 9, 1, 13, 45, 59, 999, milliseconds(0));
    // Step 33 lands on 4 October and step 34 on 15 October, since the ten dates between do not
    // exist. The time of day is the last millisecond of a second, where a rounding slip would
    // show.
    for (int i = 0; i < 120; ++i, t += Kelo::days(1)) {
        const dt d = t.universal_time();
        EXPECT_EQ(systime(d, milliseconds(0)).value(), t.value()) << i;
        EXPECT_EQ(d.hour, 13);
        EXPECT_EQ(d.minute, 45);
        EXPECT_EQ(d.second, 59);
        EXPECT_EQ(d.millisecond, 999);
    }
}

TEST(Systime, FieldsCarryWithoutValidation) {
    const milliseconds utc(0);
    // The constructor carries excess fields over: 31 June is 1 July and hour 24 is the next
    // midnight. Refusing such input is left to the validate functions.
    EXPECT_EQ(systime(2024, 6, 31, 0, 0, 0, 0, utc).value(), systime(2024, 7, 1, 0, 0, 0, 0, utc).value());
    EXPECT_EQ(systime(2024, 3, 5, 24, 0, 0, 0, utc).value(), systime(2024, 3, 6, 0, 0, 0, 0, utc).value());
}

TEST(Systime, LocalFieldsUseTheBias) {
    BiasGuard guard;
    systime::g_timezone = Kelo::minutes(-540);
    // Built without a bias, the time uses g_timezone, so that is set first: 09:00 plus -540
    // minutes is 00:00 UTC. Going the other way the bias is subtracted, so 5 hours west gives
    // 19:00 on the 4th.
    const systime t(2024, 3, 5, 9, 0);
    const dt utc = t.universal_time();
    EXPECT_EQ(utc.day, 5);
    EXPECT_EQ(utc.hour, 0);
    const dt local = t.localtime();
    EXPECT_EQ(local.hour, 9);
    const dt zoned = t.zone_time(Kelo::hours(5));  // five hours west
    EXPECT_EQ(zoned.day, 4);
    EXPECT_EQ(zoned.hour, 19);
}

// A bias or offset beyond a year either way, or fields no 64-bit count holds,
// fail cleanly (no signed overflow) instead of giving a wrapped time.
TEST(Systime, OffsetsOutOfRangeFailCleanly) {
    BiasGuard guard;
    const std::int64_t year = systime::max_offset;
    // One step past each limit, then the ends of the type. INT64_MIN has no positive counterpart,
    // and INT64_MAX - 5 overflows once a few milliseconds are added.
    const std::int64_t huge[] = {year + 1, -year - 1, INT64_MAX, INT64_MIN, INT64_MAX - 5};
    for (std::int64_t offset : huge) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(systime::from_fields(2024, 3, 5, 9, 0, 0, 0, offset), -1);
        EXPECT_FALSE(systime(2024, 3, 5, 9, 0, 0, 0, milliseconds(offset)).is_valid());
        const dt zoned = systime(2024, 3, 5, 9, 0, 0, 0, milliseconds(0)).zone_time(milliseconds(offset));
        EXPECT_EQ(zoned.year, 0);
        EXPECT_EQ(zoned.month, 0);
        // Starts at 5 so that the check below can tell that a failed parse leaves the value alone.
        systime parsed(5);
        EXPECT_EQ(parsed.parse("2024/03/05 09:00:00", milliseconds(offset)), -1);
        EXPECT_EQ(parsed.parse(u"03/05", milliseconds(offset)), -1);
        EXPECT_EQ(parsed.value(), 5);
        dt d;
        EXPECT_EQ(systime::parse("2024/03/05", d, milliseconds(offset)), -1);
        char text[64];
        EXPECT_FALSE(systime(1000).format(0, text, sizeof text, milliseconds(offset)));
        systime::g_timezone = milliseconds(offset);
        EXPECT_FALSE(systime(2024, 3, 5).is_valid());
        EXPECT_EQ(systime(1000).localtime().year, 0);
        EXPECT_EQ(systime().parse("2024/03/05"), -1);
        systime::g_timezone = milliseconds(0);
    }
    // The limits themselves still work, and so do the extreme fields of an int.
    EXPECT_EQ(systime::from_fields(2024, 3, 5, 0, 0, 0, 0, year), systime::from_fields(2024, 3, 5, 0, 0, 0, 0, 0) + year);
    EXPECT_EQ(systime(2024, 3, 5, 0, 0, 0, 0, milliseconds(-year)).zone_time(milliseconds(-year)).day, 5);
    // The year alone is too much: about 2.1e9 years of 3.2e10 ms each make 6.8e19, and a signed
    // 64-bit count ends near 9.2e18.
    EXPECT_EQ(systime::from_fields(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0), -1);
    EXPECT_EQ(systime::from_fields(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0), -1);
}

TEST(Systime, ResetTimezoneReadsStandardOffset) {
    BiasGuard guard;
    struct Case {
        // A POSIX TZ offset is what is added to local time to get UTC, the same sign as the bias:
        // JST-9 is -9 * 60 = -540 minutes.
        const char* tz;
        std::int64_t bias_minutes;
    } cases[] = {
        {"JST-9", -540},
        {"UTC0", 0},
        {"EST5EDT,M3.2.0,M11.1.0", 300},  // daylight adjustment is not added
        {"IST-5:30", -330},
    };
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        EXPECT_TRUE(systime::reset_timezone());
        EXPECT_EQ(systime::get_timezone().count(), c.bias_minutes * 60000) << c.tz;
    }
}

TEST(Systime, CurrentTimeIsUnixTimePlusEpoch) {
    // time() has whole seconds, so this lies up to 999 ms early and now cannot be smaller. The
    // 5000 ms leave room for a slow machine.
    const std::int64_t before = std::int64_t(std::time(nullptr)) * 1000;
    const std::int64_t now = systime::current_time().value() - systime::unix_epoch;
    EXPECT_GE(now, before);
    EXPECT_LT(now, before + 5000);
}

TEST(Systime, CalendarChecks) {
    struct Case {
        // Rows give year, month, day of the week, day, then the time. The weekday is 0 throughout
        // and plays no part: 29 February 2024 is a Thursday (3) yet passes.
        dt d;
        bool date, time, interval;
    } cases[] = {
        {{2024, 2, 0, 29, 0, 0, 0, 0}, true, true, true},       // leap day
        {{2023, 2, 0, 29, 0, 0, 0, 0}, false, true, true},      // not a leap year
        {{1500, 2, 0, 29, 0, 0, 0, 0}, false, true, true},      // Gregorian rule for every year
        {{2000, 2, 0, 29, 0, 0, 0, 0}, true, true, true},       // divisible by 400
        {{2024, 4, 0, 31, 0, 0, 0, 0}, false, true, true},      // April has 30 days
        {{2024, 13, 0, 1, 0, 0, 0, 0}, false, true, true},      // month 13
        {{2024, 1, 0, 1, 24, 0, 0, 0}, true, false, true},      // hour 24: a valid interval only
        {{2024, 1, 0, 1, 23, 59, 59, 999}, true, true, true},   // last millisecond
        {{2024, 1, 0, 1, 0, 60, 0, 0}, true, false, false},     // minute 60
        {{2024, 1, 0, 1, 0, 0, 0, 1000}, true, false, false},   // millisecond 1000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d.year << "-" << c.d.month << "-" << c.d.day << " "
                                          << c.d.hour << ":" << c.d.minute << "." << c.d.millisecond);
        EXPECT_EQ(systime::validate_date(c.d), c.date);
        EXPECT_EQ(systime::validate_time(c.d), c.time);
        EXPECT_EQ(systime::validate_interval(c.d), c.interval);
        EXPECT_EQ(systime::validate_datetime(c.d), c.date && c.time);
    }
}

TEST(Systime, CompareIgnoresDayOfWeek) {
    dt a{2024, 3, 1, 5, 10, 0, 0, 0};
    dt b = a;
    b.day_of_week = 6;
    EXPECT_EQ(Kelo::Compare(a, b), 0);
    b.millisecond = 1;
    EXPECT_LT(Kelo::Compare(a, b), 0);
    b = a;
    b.year = 2023;
    b.millisecond = 999;  // the year decides first
    EXPECT_GT(Kelo::Compare(a, b), 0);

    Kelo::dtEx x, y;
    // Assigns the dt part and leaves the rest as constructed. The results below rely on
    // zone_offset starting equal in both and on y's fraction starting below 0.5.
    static_cast<dt&>(x) = a;
    static_cast<dt&>(y) = a;
    x.fraction = 0.5;
    EXPECT_EQ(Kelo::Compare(x, y), 1);
    y.zone_offset = 1;  // the zone decides before the fraction
    EXPECT_EQ(Kelo::Compare(x, y), -1);
}

}  // namespace

}  // namespace systime_test
