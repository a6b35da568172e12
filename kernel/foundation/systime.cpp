/*
 * Converts between calendar fields and one count of milliseconds, whose day part is the Julian day
 * number and whose day starts at midnight. from_fields and to_fields do the arithmetic, and the
 * init overloads and field getters wrap them with a zone offset. An offset is UTC minus local
 * time, added on the way in and subtracted on the way out. Calls without an explicit offset share
 * g_timezone, which reset_timezone sets from the system.
 */
#include "kernel/foundation/systime.h"

#include <ctime>

namespace Kelo {

milliseconds systime::g_timezone;

namespace {

constexpr std::int64_t ms_per_day = 86400000;

}  // namespace

// Fields are not validated but carry over: 30 February 2001 gives 2 March. Callers who need real
// dates use validate_datetime first. A result of -1 reports an offset out of range or an overflow.
std::int64_t systime::from_fields(int Y, int M, int D, int h, int m, int s, int ms, std::int64_t offset) {
    std::int64_t y = Y, mo = M;
    // Dates from 15 October 1582 on are Gregorian, earlier ones Julian. The ten skipped dates
    // count as Julian, so 5 October 1582 gives the same day as 15 October.
    const bool gregorian = Y > 1582 || (Y == 1582 && (M > 10 || (M == 10 && D > 14)));
    // January and February become months 13 and 14 of the year before, which puts the leap day at
    // the end of the counted year.
    if (mo == 1 || mo == 2) {
        y -= 1;
        mo += 12;
    }
    if (!offset_in_range(offset)) return -1;
    // Every term fits in 64 bits for any int fields; the day count times the
    // day length and the sums may not.
    std::int64_t n = D + 306001 * (mo + 1) / 10000 + 1461 * (y + 4716) / 4 - 1524;
    // Takes out the century days that are not leap days: for 1 January 2000, y is 1999 and 4 - 19
    // + 2 = -13 turns 2451558 into 2451545.
    if (gregorian) n += y / 400 - y / 100 + 2;
    const std::int64_t clock = (std::int64_t(h) * 3600 + std::int64_t(m) * 60 + s) * 1000 + ms;
    std::int64_t value;
    if (__builtin_mul_overflow(n, ms_per_day, &value) || __builtin_add_overflow(value, clock, &value) ||
        __builtin_add_overflow(value, offset, &value))
        return -1;
    return value;
}

void systime::to_fields(std::int64_t value, dt& out) {
    // Only values from Julian day 0 on convert; the count is read unsigned.
    const std::uint64_t v = static_cast<std::uint64_t>(value);
    std::uint64_t n = v / ms_per_day;
    // Monday is 0: day 2451545, 1 January 2000, gives 5, a Saturday.
    out.day_of_week = static_cast<std::int16_t>(n % 7);
    // 2299160 is 4 October 1582, the last Julian date. Later days get the century days back, so
    // 2451545 becomes 2451558 and one formula serves both calendars.
    if (n > 2299160) {
        const std::uint64_t c = 4 * n - 7468865;
        n = n + c / 146097 - c / 584388 + 1;
    }
    const std::uint64_t C = (20 * n + 28038) / 7305;
    // The difference can drop below zero and wrap, but adding 1524 brings it back: 2451558 -
    // 2452653 + 1524 = 429, so E is 14, which means January of the next year.
    const std::uint64_t E = (n - 1461 * C / 4 + 1524) * 10000 / 306001;
    out.day = static_cast<std::int16_t>(n + 1524 - 1461 * C / 4 - 306001 * E / 10000);
    out.month = static_cast<std::int16_t>(E < 14 ? E - 1 : E - 13);
    out.year = static_cast<std::int16_t>(static_cast<std::int64_t>(C) - 4716 + (E > 13 ? 1 : 0));
    std::uint64_t rest = v % ms_per_day;
    out.millisecond = static_cast<std::int16_t>(rest % 1000);
    rest /= 1000;
    out.second = static_cast<std::int16_t>(rest % 60);
    rest /= 60;
    out.minute = static_cast<std::int16_t>(rest % 60);
    out.hour = static_cast<std::int16_t>(rest / 60);
}

void systime::init() { m_value = current_time().m_value; }

void systime::init(file_time ft) {
    // 10000 ticks make one millisecond; the remainder is dropped.
    m_value = static_cast<std::int64_t>(ft.ticks / 10000) + file_time_origin;
}

// Takes the fields as local standard time, by the offset stored at the time of the call.
void systime::init(const dt& d) { init(d, g_timezone); }

void systime::init(const dt& d, milliseconds offset) {
    m_value = from_fields(d.year, d.month, d.day, d.hour, d.minute, d.second, d.millisecond, offset);
}

void systime::init(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    m_value = from_fields(year, month, day, hour, minute, second, millisecond, g_timezone);
}

void systime::init(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   milliseconds offset) {
    m_value = from_fields(year, month, day, hour, minute, second, millisecond, offset);
}

systime systime::current_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return systime(unix_epoch + std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

dt systime::localtime() const {
    dt d;
    localtime(d);
    return d;
}
namespace {
// The fields of value - offset; all 0 when the offset is out of range or the
// difference leaves 64 bits.
void shifted_fields(std::int64_t value, std::int64_t offset, dt& out) {
    std::int64_t shifted;
    if (!systime::offset_in_range(offset) || __builtin_sub_overflow(value, offset, &shifted)) {
        out = dt{};
        return;
    }
    systime::to_fields(shifted, out);
}
}  // namespace

// Five hours west of UTC the offset is 18000000, so 12:00 UTC reads as 07:00.
void systime::localtime(dt& out) const { shifted_fields(m_value, g_timezone.count(), out); }

dt systime::zone_time(milliseconds offset) const {
    dt d;
    zone_time(offset, d);
    return d;
}
void systime::zone_time(milliseconds offset, dt& out) const { shifted_fields(m_value, offset.count(), out); }

dt systime::universal_time() const {
    dt d;
    universal_time(d);
    return d;
}
void systime::universal_time(dt& out) const { to_fields(m_value, out); }

milliseconds systime::get_timezone() { return g_timezone; }

bool systime::reset_timezone() {
    // The standard-time offset of the zone, without its daylight adjustment.
    tzset();
    // The C library's timezone counts seconds west of UTC, which already has the sign used here:
    // 18000 gives 300 minutes and an offset of 18000000.
    const std::int32_t bias_minutes = static_cast<std::int32_t>(::timezone / 60);
    g_timezone = milliseconds(static_cast<std::int64_t>(bias_minutes * 60000));
    return true;
}

bool systime::is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool systime::validate_date(const dt& d) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it serves as an index into lengths.
    if (d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    int length = lengths[d.month - 1];
    if (d.month == 2 && is_leap_year(d.year)) length = 29;
    return d.day <= length;
}

bool systime::validate_time(const dt& d) {
    return d.hour >= 0 && d.hour <= 23 && validate_interval(d);
}

bool systime::validate_datetime(const dt& d) { return validate_date(d) && validate_time(d); }

// Leaves the hour unchecked, so that a duration of more than 23 hours passes; validate_time adds
// that limit.
bool systime::validate_interval(const dt& d) {
    return d.minute >= 0 && d.minute < 60 && d.second >= 0 && d.second < 60 && d.millisecond >= 0 &&
           d.millisecond < 1000;
}

// Goes from year to millisecond, and the first difference decides. day_of_week is left out, as it
// follows from the date.
int Compare(const dt& a, const dt& b) {
    const std::int16_t dt::*fields[] = {&dt::year, &dt::month, &dt::day, &dt::hour,
                                        &dt::minute, &dt::second, &dt::millisecond};
    for (auto f : fields)
        if (a.*f != b.*f) return a.*f < b.*f ? -1 : 1;
    return 0;
}

// The offset only breaks ties between equal fields; the times are not brought to UTC first, so
// this is not an order by instant.
int Compare(const dtEx& a, const dtEx& b) {
    if (int r = Compare(static_cast<const dt&>(a), static_cast<const dt&>(b))) return r;
    if (a.zone_offset != b.zone_offset) return a.zone_offset < b.zone_offset ? -1 : 1;
    if (a.fraction != b.fraction) return a.fraction < b.fraction ? -1 : 1;
    return 0;
}

}  // namespace Kelo
