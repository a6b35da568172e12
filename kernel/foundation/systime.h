#pragma once
// Date-time values: milliseconds since the midnight that begins chronological
// Julian day 0, in UTC, and the broken-down calendar forms.
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <cstdint>

#include "kernel/foundation/kelo_string.h"

namespace Kelo {

// A signed count of milliseconds; the unit-named companions build the same
// value from a count of their unit.
class milliseconds {
public:
    constexpr milliseconds() = default;
    constexpr explicit milliseconds(std::int64_t ms) : m_value(ms) {}
    constexpr operator std::int64_t() const { return m_value; }
    constexpr std::int64_t count() const { return m_value; }

private:
    std::int64_t m_value = 0;
};

struct seconds : milliseconds {
    constexpr explicit seconds(std::int64_t n) : milliseconds(n * 1000) {}
};
struct minutes : milliseconds {
    constexpr explicit minutes(std::int64_t n) : milliseconds(n * 60000) {}
};
struct hours : milliseconds {
    constexpr explicit hours(std::int64_t n) : milliseconds(n * 3600000) {}
};
struct days : milliseconds {
    constexpr explicit days(std::int64_t n) : milliseconds(n * 86400000) {}
};

// Broken-down date and time. The day of week (0 Monday .. 6 Sunday) is written
// by the conversions and ignored by every reader.
struct dt {
    std::int16_t year = 0;  // negative before the common era
    std::int16_t month = 0;
    std::int16_t day_of_week = 0;
    std::int16_t day = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
    std::int16_t millisecond = 0;
};

// A dt with the fraction of its second and a zone offset in the sense of the
// bias (a zone of +09:00 gives -32400000).
struct dtEx : dt {
    double fraction = 0.0;
    std::int64_t zone_offset = 0;
};

// A file time: 100-nanosecond intervals since 1601-01-01 00:00 UTC.
struct file_time {
    std::uint64_t ticks = 0;
};

// Number of a fixed date-time text format, 0 to 47; -1 for none.
using dtfmt = int;

class KELOBASE_API systime {
public:
    // 1601-01-01 00:00 UTC (Julian day 2305814) in milliseconds.
    static constexpr std::int64_t file_time_origin = 199222329600000LL;
    // 1970-01-01 00:00 UTC (Julian day 2440588) in milliseconds.
    static constexpr std::int64_t unix_epoch = 2440588LL * 86400000LL;

    // UTC = local time + bias (positive west of Greenwich).
    static milliseconds g_timezone;

    constexpr systime() = default;
    constexpr systime(std::int64_t value) : m_value(value) {}
    constexpr systime(milliseconds value) : m_value(value.count()) {}
    explicit systime(file_time ft) { init(ft); }
    // Calendar fields in local time of the process bias, or in the given offset.
    explicit systime(const dt& d) { init(d); }
    systime(const dt& d, milliseconds offset) { init(d, offset); }
    systime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
        init(year, month, day, hour, minute, second, millisecond);
    }
    systime(int year, int month, int day, int hour, int minute, int second, int millisecond,
            milliseconds offset) {
        init(year, month, day, hour, minute, second, millisecond, offset);
    }

    systime& operator=(milliseconds value) {
        m_value = value.count();
        return *this;
    }
    systime& operator=(file_time ft) {
        init(ft);
        return *this;
    }
    systime& operator=(const dt& d) {
        init(d);
        return *this;
    }

    void init();  // the current time
    void init(file_time ft);
    void init(const dt& d);
    void init(const dt& d, milliseconds offset);
    void init(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
    void init(int year, int month, int day, int hour, int minute, int second, int millisecond,
              milliseconds offset);

    static systime current_time();

    constexpr std::int64_t value() const { return m_value; }
    constexpr operator std::int64_t() const { return m_value; }
    constexpr bool is_valid() const { return m_value != -1; }

    systime& operator+=(milliseconds d) {
        m_value += d.count();
        return *this;
    }
    systime& operator-=(milliseconds d) {
        m_value -= d.count();
        return *this;
    }

    // Broken-down views: local (value - bias), in a zone (value - offset), UTC.
    // An offset out of range gives all fields 0.
    dt localtime() const;
    void localtime(dt& out) const;
    dt zone_time(milliseconds offset) const;
    void zone_time(milliseconds offset, dt& out) const;
    dt universal_time() const;
    void universal_time(dt& out) const;

    static milliseconds get_timezone();
    // Reads the process bias again from the time-zone database (TZ).
    static bool reset_timezone();

    static bool is_leap_year(int year);
    static bool validate_date(const dt& d);
    static bool validate_time(const dt& d);
    static bool validate_datetime(const dt& d);
    static bool validate_interval(const dt& d);

    // ---- Text formats (dtfmt.cpp) ----
    // Spec bits of a format: separators '/' 0x001 and '-' 0x002 (both in the
    // time-only formats), no leading zeros 0x004, year 0x008, month 0x010,
    // day 0x020, hour 0x040, minute 0x080, second 0x100, millisecond 0x200,
    // zone designator 0x400.
    static unsigned get_dtfmt_spec(dtfmt format);
    static dtfmt dtspec2dtfmt(unsigned spec);
    static const char16_t* represent_string(dtfmt format);  // its name, "" when none
    static int represent_string_length(dtfmt format);
    static dtfmt from_represent_string(const char16_t* text);

    // Writes one format; false (with the text cut to fit) when the buffer is short.
    static bool format(dtfmt format, const dt& d, char* buffer, std::size_t size);
    static bool format(dtfmt format, const dt& d, char16_t* buffer, std::size_t size);
    bool format(dtfmt format, char* buffer, std::size_t size) const;
    bool format(dtfmt format, char16_t* buffer, std::size_t size) const;
    bool format(dtfmt format, char* buffer, std::size_t size, milliseconds offset) const;
    bool format(dtfmt format, char16_t* buffer, std::size_t size, milliseconds offset) const;
    // Pattern codes: %y %m %d %H %M %S with an optional width digit, %f and %F fractions.
    static CKeloString format(const char16_t* pattern, const dt& d);
    static CKeloString format(const char16_t* pattern, const dtEx& d);

    // Reading: the recognised format or -1. The members set the value only on
    // success; the offset (the bias by default) completes missing years.
    dtfmt parse(const char* text);
    dtfmt parse(const char16_t* text);
    dtfmt parse(const char* text, milliseconds offset);
    dtfmt parse(const char16_t* text, milliseconds offset);
    static dtfmt parse(const char* text, dt& d);
    static dtfmt parse(const char16_t* text, dt& d);
    static dtfmt parse(const char* text, dt& d, milliseconds offset);
    static dtfmt parse(const char16_t* text, dt& d, milliseconds offset);
    static dtfmt parse(const char* text, dtEx& d);
    static dtfmt parse(const char16_t* text, dtEx& d);
    static dtfmt parse(const char* text, dtEx& d, milliseconds offset);
    static dtfmt parse(const char16_t* text, dtEx& d, milliseconds offset);
    // A duration of hours and minutes [and seconds [and fraction]]: formats 20 to 25.
    static dtfmt parse_interval(const char* text, dt& d);
    static dtfmt parse_interval(const char16_t* text, dt& d);
    static dtfmt parse_interval(const char* text, dtEx& d);
    static dtfmt parse_interval(const char16_t* text, dtEx& d);

    // A bias or zone offset this arithmetic accepts: within a year either way.
    static constexpr std::int64_t max_offset = 366LL * 86400000LL;
    static constexpr bool offset_in_range(std::int64_t offset) {
        return offset >= -max_offset && offset <= max_offset;
    }

    // Calendar arithmetic, exposed for the text formats. An offset out of
    // range, or fields whose value no 64-bit count holds, give -1 (invalid).
    static std::int64_t from_fields(int year, int month, int day, int hour, int minute, int second,
                                    int millisecond, std::int64_t offset);
    static void to_fields(std::int64_t value, dt& out);

private:
    std::int64_t m_value = 0;
};

inline systime operator+(systime t, milliseconds d) { return t += d; }
inline systime operator-(systime t, milliseconds d) { return t -= d; }
inline milliseconds operator-(systime a, systime b) { return milliseconds(a.value() - b.value()); }

KELOBASE_API int Compare(const dt& a, const dt& b);
KELOBASE_API int Compare(const dtEx& a, const dtEx& b);

}  // namespace Kelo
