/*
 * Turns narrow and UTF-16 text into numbers, points, number lists and bit sets. The parsing is
 * done by templates over the character type in the unnamed namespace, and thin overloads, partly
 * stamped out by macros, expose them for char and char16_t. Single values, points and lists meet
 * in convert, which for floating-point types tries two fast paths before the strto* functions, run
 * in a fixed "C" locale so that the process locale cannot change a result. Callers skip blanks
 * first, then judge by the conv result and by what is left of the text. The functions named with a
 * leading x use their own, laxer grammar in xstrtod_t and xstrtol_t, and the nato* and strtoulong
 * group takes a length and needs no terminator.
 */
#include "kernel/foundation/parse.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <type_traits>

namespace Kelo {

namespace {

// Created on the first call and kept for the life of the process, so the locale pointer can be
// handed to each strto*_l call without any clean-up.
locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Characters from 128 up are never blank. The cast to unsigned matters for char: where it is
// signed, a byte such as 0xE9 is negative and would pass a plain "< 128" test.
template <class C>
constexpr bool blank(C c) {
    return static_cast<std::make_unsigned_t<C>>(c) < 128 && is_blank(static_cast<char32_t>(c));
}

template <class C>
constexpr bool digit(C c) {
    return c >= C('0') && c <= C('9');
}

template <class C>
const C* skip_white_t(const C* p) {
    while (blank(*p)) ++p;
    return p;
}

template <class C>
const C* skip_white_t(const C* p, const C* last) {
    while (p != last && blank(*p)) ++p;
    return p;
}

template <class C>
const C* skip_non_white_t(const C* p) {
    while (*p && !blank(*p)) ++p;
    return p;
}

template <class C>
const C* skip_non_white_t(const C* p, const C* last) {
    while (p != last && !blank(*p)) ++p;
    return p;
}

// Walks forward so that a multi-byte character is never split.
template <class C>
const C* rskip_white_t(const C* p) {
    // Start of the run of blanks being walked, or null while the last character seen was not
    // blank. In "a b  " the first blank opens a run, 'b' drops it, and the one opened at index 3
    // survives to the end and is returned. Without trailing blanks the result is the terminator.
    const C* run = nullptr;
    for (; *p; ++p) {
        if (!blank(*p)) run = nullptr;
        else if (!run) run = p;
    }
    return run ? run : p;
}

// Outcome of one conversion: none means no number starts here, range means one was read but does
// not fit the type. List parsers stop quietly at none but fail as a whole on range.
enum class conv { ok, none, range };

// The standard conversions read narrow text; a wide number is copied first,
// up to the first blank, null or non-ASCII character (none can be part of it).
template <class C>
class narrow_token {
public:
    // Each wide character is copied to one narrow character, so an offset in the copy is the same
    // offset in the source. convert relies on this when it turns a stop position back into a
    // pointer into the caller's text.
    explicit narrow_token(const C* p) {
        if constexpr (std::is_same_v<C, char>) {
            m_text = p;
        } else {
            std::size_t n = 0;
            while (p[n] && p[n] < 128 && !blank(p[n])) ++n;
            // Up to 95 characters plus the null fit the small buffer; a longer token goes to the
            // string, sized to include the null.
            char* out = n < sizeof(m_small) ? m_small : (m_large.resize(n + 1), m_large.data());
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(p[i]);
            out[n] = 0;
            m_text = out;
        }
    }
    const char* c_str() const { return m_text; }

private:
    // Points at the caller's text for char, otherwise into this object's own buffer or string. The
    // token must therefore outlive every pointer taken from c_str, and a copied object would still
    // point into the first one.
    const char* m_text;
    char m_small[96];
    std::string m_large;
};

// Setting bit 0x20 folds upper case onto lower case, so one range test covers both; '@' and '['
// become '`' and '{', which lie just outside it.
bool ascii_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// strtod's answer for plain decimal text at s, with its end; null when the
// text is anything else. from_chars reads the same decimal grammar and
// rounds the same way, without the locale and multiple-precision work. A
// letter after the run may start a form only strtod reads (hex, infinity,
// NaN); a leading '+', zero, subnormal and overflowing results are left to
// strtod too, which alone reports their range.
const char* plain_decimal(const char* s, double& out) {
    // Only an upper bound for from_chars, which needs an end pointer. The run may hold more than
    // the number: for "1-2" it spans all three characters and from_chars stops at the '-'.
    const char* last = s;
    while (digit(*last) || *last == '.' || *last == '-' || *last == '+' || *last == 'e' || *last == 'E') ++last;
    // For "0x10" the run is just "0" and the 'x' follows, so the text goes to strtod, which reads
    // 16 where from_chars would have answered 0.
    if (ascii_alpha(*last)) return nullptr;
    double d = 0;
    const auto [stop, ec] = std::from_chars(s, last, d);
    if (ec != std::errc{} || !std::isnormal(d)) return nullptr;
    out = d;
    return stop;
}

// Short decimals (the usual coordinates and values) straight from the
// text, either width: at most 15 digits and a power of ten within 22 make
// an exact integer and an exact power, whose one product or quotient is
// rounded as strtod rounds. Null for anything else, or when a character
// that could carry the number on follows it.
template <class C>
const C* short_decimal(const C* p, double& out) {
    // These are the powers of ten that a double holds exactly; the array size is what sets the
    // limit of 22 on the scale below.
    constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const C* q = p;
    const bool negative = *q == C('-');
    if (negative) ++q;
    // "12.5" gives mantissa 125 and scale -1, hence 125 / 10; "1.5e3" gives 15 and -1 + 3 = 2,
    // hence 15 * 100 = 1500. A long run of digits may wrap the unsigned mantissa, which does no
    // harm because the digit count then rejects it.
    std::uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    for (; digit(*q); ++q, ++digits) mantissa = mantissa * 10 + std::uint64_t(*q - C('0'));
    if (*q == C('.')) {
        for (++q; digit(*q); ++q, ++digits, --scale) mantissa = mantissa * 10 + std::uint64_t(*q - C('0'));
    }
    // Leading zeros count as digits too, so a padded number may take the slower path although its
    // value is small. Fifteen digits stay below 2^53, up to which a double holds every integer.
    if (digits == 0 || digits > 15) return nullptr;
    if (*q == C('e') || *q == C('E')) {
        const C* e = q + 1;
        const bool minus = *e == C('-');
        if (*e == C('-') || *e == C('+')) ++e;
        if (!digit(*e)) return nullptr;
        int exponent = 0;
        // The cap keeps the int from overflowing. With "1e12345" the loop stops at 1234 and leaves
        // the '5', and the digit test on the following character then gives the number up to the
        // slower path.
        for (; digit(*e) && exponent < 1000; ++e) exponent = exponent * 10 + int(*e - C('0'));
        scale += minus ? -exponent : exponent;
        q = e;
    }
    const C c = *q;
    // A sign or point here does not make the text wrong; it only leaves the decision to the slower
    // path, which reads "1-2" as 1 and stops at the '-'.
    if (digit(c) || c == C('.') || c == C('+') || c == C('-') ||
        (static_cast<std::make_unsigned_t<C>>(c) < 128 && ascii_alpha(static_cast<char>(c))))
        return nullptr;
    if (scale < -22 || scale > 22) return nullptr;
    double d = static_cast<double>(mantissa);
    d = scale < 0 ? d / powers[-scale] : d * powers[scale];
    // Negating the double rather than the integer mantissa keeps the sign of "-0".
    out = negative ? -d : d;
    return q;
}

// A converted double for T ending at stop; a float must stay finite.
template <class T, class C>
conv take(double d, const C* stop, const C** end, T& out) {
    *end = stop;
    // An overflowing number becomes infinite when narrowed, and "inf" or "nan" as text is not
    // finite either, so all of them are range errors for a float. A tiny value such as 1e-60
    // simply becomes 0.
    if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(static_cast<float>(d))) return conv::range;
    }
    out = static_cast<T>(d);
    return conv::ok;
}

// Converts one number at p (blanks already skipped) as the standard library
// does for T; *end is behind it or p when nothing was converted.
template <class T, class C>
conv convert(const C* p, const C** end, T& out, int base) {
    *end = p;
    // Only the first character is looked at, so this depends on the blanks having been skipped.
    // strtoull skips them itself and would turn "-1" into the largest value.
    if constexpr (std::is_unsigned_v<T>) {
        if (*p == C('-')) return conv::none;  // no wrap-around of negative input
    }
    // Base 0 is let through and makes the strto* functions choose by prefix: "0x1F" is
    // hexadecimal, "017" octal. For floating-point types the base is ignored.
    if constexpr (std::is_integral_v<T>) {
        if (base != 0 && (base < 2 || base > 36)) return conv::none;
    }
    if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (const C* fast = short_decimal(p, d)) return take(d, fast, end, out);
    }
    narrow_token<C> token(p);
    const char* s = token.c_str();
    char* stop = const_cast<char*>(s);
    // The strto* functions set errno on failure but never clear it, so a stale ERANGE would
    // otherwise be taken for this number's.
    errno = 0;
    if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (const char* fast = plain_decimal(s, d)) return take(d, p + (fast - s), end, out);
        d = strtod_l(s, &stop, c_locale());
        if (stop == s) return conv::none;
        // strtod also reports ERANGE for numbers too small for a double. A float skips this test:
        // an overflow arrives in take as infinity and fails there, while an underflow counts as 0
        // or a tiny value.
        if constexpr (!std::is_same_v<T, float>) {
            if (errno == ERANGE) {
                *end = p + (stop - s);
                return conv::range;
            }
        }
        return take(d, p + (stop - s), end, out);
    } else if constexpr (std::is_signed_v<T>) {
        const long long v = strtoll_l(s, &stop, base, c_locale());
        if (stop == s) return conv::none;
        *end = p + (stop - s);
        // errno catches what does not fit long long, the comparisons what does not fit a narrower
        // T: "300" converts well but is out of range for signed char. *end is already behind the
        // number, and out stays untouched.
        if (errno == ERANGE || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            return conv::range;
        out = static_cast<T>(v);
    } else {
        const unsigned long long v = strtoull_l(s, &stop, base, c_locale());
        if (stop == s) return conv::none;
        *end = p + (stop - s);
        if (errno == ERANGE || v > std::numeric_limits<T>::max()) return conv::range;
        out = static_cast<T>(v);
    }
    return conv::ok;
}

// Has the same shape as convert so that parse_separated_t can take either; the base is ignored.
// errno is cleared because xstrtod sets it only on a range failure, and its return value alone
// would not show one.
template <class C>
conv convert_x(const C* p, const C** end, double& out, int) {
    errno = 0;
    const C* stop = nullptr;
    const double d = xstrtod(p, &stop);
    *end = stop;
    if (stop == p) return conv::none;
    if (errno == ERANGE) return conv::range;
    out = d;
    return conv::ok;
}

// A point is x and y separated by blanks; a missing y is no point at all.
template <class T, class C>
conv convert(const C* p, const C** end, point_2<T>& out, int base) {
    *end = p;
    // Collected in a local, so a failing y changes neither out nor *end. The list parsers need
    // that: in "1 2 3" the second point fails with p still at the "3", which then counts as text
    // left over and fails the list.
    point_2<T> value{};
    const C* q;
    conv r = convert(p, &q, value.x, base);
    if (r != conv::ok) return r;
    // Blanks are skipped but not demanded: "1-2" gives x = 1 and y = -2, because the first
    // conversion stops at the sign.
    q = skip_white_t(q);
    r = convert(q, &q, value.y, base);
    if (r != conv::ok) return r;
    *end = q;
    out = value;
    return conv::ok;
}

// The whole text must be one value with nothing but blanks around it. out is written only on
// success, so a caller may preset a default. Also serves points, through the convert overload for
// point_2.
template <class T, class C>
bool parse_number_t(const C* text, T& out, int base) {
    if (!text) return false;
    const C* p = skip_white_t(text);
    const C* end;
    T value{};
    if (convert(p, &end, value, base) != conv::ok) return false;
    if (*skip_white_t(end)) return false;
    out = value;
    return true;
}

// Returns how many values were read, or 0 for null text, a number out of range or anything but
// blanks left over. With count 2, "1 2 3" therefore gives 0, although the first two slots have
// been written.
template <class T, class C>
std::size_t parse_numbers_t(const C* text, T* values, std::size_t count) {
    if (!text) return 0;
    const C* p = text;
    std::size_t i = 0;
    for (; i < count; ++i) {
        p = skip_white_t(p);
        const C* end;
        T value{};
        const conv r = convert(p, &end, value, 10);
        if (r == conv::range) return 0;
        // The slot behind the last value is zeroed and later ones are left alone: "1 2" with count
        // 4 writes 1, 2, 0 and returns 2.
        if (r == conv::none) {
            values[i] = T{};
            break;
        }
        values[i] = value;
        p = end;
    }
    return *skip_white_t(p) ? 0 : i;
}

template <class T, class C>
std::size_t parse_numbers_vec_t(const C* text, std::vector<T>& values, std::size_t count) {
    if (!text) return 0;
    // The largest size_t means "as many as there are", so nothing is reserved for it. Any other
    // count is reserved up front, after a check that size() + count cannot exceed max_size(), and
    // a refusal returns 0 before the vector's contents change.
    if (count != std::numeric_limits<std::size_t>::max()) {
        if (count > values.max_size() - values.size()) return 0;
        try {
            values.reserve(values.size() + count);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    const C* p = text;
    std::size_t i = 0;
    for (; i < count; ++i) {
        p = skip_white_t(p);
        const C* end;
        T value{};
        const conv r = convert(p, &end, value, 10);
        if (r == conv::range) return 0;
        if (r == conv::none) break;
        // Appends behind what the vector already holds. Values pushed before a later failure stay
        // in it even though the result is 0.
        values.push_back(value);
        p = end;
    }
    return *skip_white_t(p) ? 0 : i;
}

// Convert is called like convert and supplies the number grammar. Values written before a failure
// stay in the array.
template <class T, class C, class Convert>
std::size_t parse_separated_t(const C* text, T* values, std::size_t count, bool allow_trailing, C separator,
                              Convert convert_one) {
    // A null separator would match the terminator and step past the end of the text, and a blank
    // one would be swallowed by skip_white_t before it could be seen.
    if (!text || separator == C(0) || blank(separator)) return 0;
    const C* p = text;
    std::size_t i = 0;
    for (; i < count; ++i) {
        p = skip_white_t(p);
        const C* end;
        T value{};
        const conv r = convert_one(p, &end, value, 10);
        if (r == conv::range) return 0;
        if (r == conv::none) break;
        values[i] = value;
        p = skip_white_t(end);
        // At most one separator is taken, and it may be absent: "1 2,3" gives three values and
        // "1,2," gives two. In "1,,2" the second comma is no number, so the loop ends after one
        // value and the leftover text makes the result 0 unless allow_trailing is set.
        if (*p == separator) ++p;
    }
    if (allow_trailing) return i;
    return *skip_white_t(p) ? 0 : i;
}

// Skips no leading blanks; *end is text itself when there is no digit, and end may be null. Digits
// are gathered into value as if there were no point, and power records how many places to shift:
// "0.25" becomes 25 with power -2.
template <class C>
double xstrtod_t(const C* text, const C** end) {
    const C* p = text;
    bool negative = false;
    if (*p == C('-') || *p == C('+')) negative = *p++ == C('-');
    double value = 0;
    long power = 0;
    // Set by a digit on either side of the point, so ".5" and "5." are numbers while "." and "-"
    // are not.
    bool any = false;
    for (; digit(*p); ++p, any = true) value = value * 10 + (*p - C('0'));
    if (*p == C('.')) {
        ++p;
        for (; digit(*p); ++p, any = true) {
            value = value * 10 + (*p - C('0'));
            --power;
        }
    }
    if (!any) {
        if (end) *end = text;
        return 0;
    }
    if (*p == C('e') || *p == C('E')) {
        ++p;  // consumed even when no exponent follows
        // Blanks may stand between the 'e' and its exponent: "1e 5" is 100000. Without a digit
        // there, p stays right behind the 'e', so the blanks and sign are not consumed.
        const C* q = skip_white_t(p);
        bool exp_negative = false;
        if (*q == C('-') || *q == C('+')) exp_negative = *q++ == C('-');
        if (digit(*q)) {
            long exponent = 0;
            // Digits beyond the cap are still consumed but no longer added, so a very long
            // exponent cannot overflow the long.
            for (; digit(*q); ++q)
                if (exponent < 100000) exponent = exponent * 10 + (*q - C('0'));
            power += exp_negative ? -exponent : exponent;
            p = q;
        }
    }
    if (end) *end = p;
    if (negative) value = -value;
    // Exact powers of ten: dividing by one keeps short decimals such as 0.3
    // exact to the last bit, where multiplying by an inexact 1e-1 would not.
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                       1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    if (power >= 0 && power <= 20) return value * exact[power];
    if (power < 0 && power >= -20) return value / exact[-power];
    if (power > 0) return value * std::pow(10.0, static_cast<double>(power));
    // A long run of digits can carry a power below -308 while the number
    // itself is representable ('123456789e-310'): 10^-power would overflow,
    // so divide in two steps. A non-zero value that still comes out as 0 is
    // an underflow, reported as the power function reports one.
    double result = value;
    // For 123456789e-310 rest is 310: dividing by 1e300 gives about 1.23e-292, and the remaining
    // 1e10 brings it to about 1.23e-302.
    long rest = -power;
    if (rest > 308) {
        result /= 1e300;
        rest -= 300;
    }
    result /= std::pow(10.0, static_cast<double>(rest));
    if (result == 0 && value != 0) errno = ERANGE;
    return result;
}

template <class C>
bool xparse_number_t(const C* text, double& out) {
    if (!text) return false;
    const C* p = skip_white_t(text);
    const C* end;
    const double v = xstrtod_t(p, &end);
    // An 'e' without an exponent belongs to the number in this grammar, so "5e" is accepted as 5,
    // where parse_number refuses it.
    if (end == p || *skip_white_t(end)) return false;
    out = v;
    return true;
}

// Reads items such as "1-3,7" and sets bit offset + n for each number n. Bits are only ever set,
// never cleared, and those of earlier items stay set when a later item fails.
template <class C>
bool parse_int_list_t(const C* text, int min, int max, bitvec& bits, int offset) {
    if (!text) return false;
    // Advances p only when a bound was read and lies within min..max. Negative bounds work, since
    // the sign belongs to the number: "-3--1" is the range from -3 to -1.
    auto read_bound = [&](const C*& p, long long& v) {
        const C* end;
        long value = 0;
        if (convert(p, &end, value, 10) != conv::ok || value < min || value > max) return false;
        p = end;
        v = value;
        return true;
    };
    auto in_vector = [&](long long bit) { return bit >= 0 && static_cast<unsigned long long>(bit) < bits.size(); };
    const C* p = text;
    for (;;) {
        p = skip_white_t(p);
        if (!*p) return true;  // empty text or a trailing ','
        long long lower, upper;
        if (!read_bound(p, lower)) return false;
        upper = lower;
        p = skip_white_t(p);
        if (*p == C('-')) {
            p = skip_white_t(p + 1);
            if (!read_bound(p, upper)) return false;
            p = skip_white_t(p);
        }
        // A reversed range such as "5-3" sets nothing and is not an error. Otherwise both ends are
        // tested against the vector before the first bit is set, so one range is applied whole or
        // not at all.
        if (lower <= upper) {
            if (!in_vector(offset + lower) || !in_vector(offset + upper)) return false;
            for (long long n = lower; n <= upper; ++n) bits.set(static_cast<std::size_t>(offset + n));
        }
        if (!*p) return true;
        if (*p != C(',')) return false;
        ++p;
    }
}

// On failure *end is text as passed in, before any blanks, and the result is 0. ERANGE in errno
// tells overflow from missing digits; it is not cleared here, so a caller who wants to tell them
// apart must do so first.
template <class C>
std::int32_t xstrtol_t(const C* text, const C** end) {
    const C* p = skip_white_t(text);
    bool negative = false;
    if (*p == C('-') || *p == C('+')) negative = *p++ == C('-');
    if (!digit(*p)) {
        if (end) *end = text;
        return 0;
    }
    // The magnitude may be one larger for a negative number, so that "-2147483648" is accepted.
    // Testing after every digit also keeps the 64-bit value far from overflowing.
    const std::int64_t limit = negative ? std::int64_t(INT32_MAX) + 1 : INT32_MAX;
    std::int64_t value = 0;
    for (; digit(*p); ++p) {
        value = value * 10 + (*p - C('0'));
        if (value > limit) {
            if (end) *end = text;
            errno = ERANGE;
            return 0;
        }
    }
    if (end) *end = p;
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Digits from p up to last; false on a non-digit or when the value passes limit.
template <class C>
bool read_digits(const C*& p, const C* last, std::uint64_t limit, std::uint64_t& value) {
    // Reaching a non-digit just ends the number and still returns true; only passing the limit
    // returns false. The digits are added onto value, so callers start it at 0.
    for (; p != last && digit(*p); ++p) {
        value = value * 10 + static_cast<unsigned>(*p - C('0'));
        if (value > limit) return false;
    }
    return true;
}

// Text behind the digits is ignored: "12ab" gives 12. No digits and a value above UINT32_MAX both
// give 0; the overload with an out parameter reports failure separately.
template <class C>
std::uint32_t natoui_t(const C* text, std::size_t length) {
    const C* last = text + length;
    const C* p = skip_white_t(text, last);
    std::uint64_t value = 0;
    return read_digits(p, last, UINT32_MAX, value) ? static_cast<std::uint32_t>(value) : 0;
}

template <class C>
std::int32_t natoi_t(const C* text, std::size_t length) {
    const C* last = text + length;
    const C* p = skip_white_t(text, last);
    if (p == last) return 0;
    bool negative = false;
    if (*p == C('-') || *p == C('+')) negative = *p++ == C('-');
    // Blanks are allowed after the sign as well, so "- 5" is -5 here, unlike in xstrtol_t.
    p = skip_white_t(p, last);
    std::uint64_t value = 0;
    const std::uint64_t limit = negative ? std::uint64_t(INT32_MAX) + 1 : INT32_MAX;
    if (!read_digits(p, last, limit, value)) return 0;
    // Negated as a 64-bit value, because 2147483648 has no positive 32-bit counterpart.
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

// Strict form: every character must be a digit, with no blanks or sign. out follows the digits as
// they are read, so "12x" returns false with out at 12. Zero length succeeds with 0, whereas
// natoi_out_t refuses it.
template <class C>
bool natoui_out_t(const C* text, std::size_t length, std::uint32_t& out) {
    out = 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (!digit(text[i])) return false;
        value = value * 10 + static_cast<unsigned>(text[i] - C('0'));
        if (value > UINT32_MAX) return false;
        out = static_cast<std::uint32_t>(value);
    }
    return true;
}

template <class C>
bool natoi_out_t(const C* text, std::size_t length, std::int32_t& out) {
    out = 0;
    if (length == 0) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == C('-') || text[0] == C('+')) negative = text[i++] == C('-');
    if (i == length) return false;  // a sign alone is no number
    const std::int64_t limit = negative ? std::int64_t(INT32_MAX) + 1 : INT32_MAX;
    std::int64_t value = 0;
    for (; i < length; ++i) {
        if (!digit(text[i])) return false;
        value = value * 10 + (text[i] - C('0'));
        if (value > limit) return false;
        out = static_cast<std::int32_t>(negative ? -value : value);
    }
    return true;
}

// strtod needs a terminator that a counted text may lack, hence the copy. It ends at a null or
// after 4095 characters, whichever comes first; text without a number gives 0.
template <class C>
double natof_t(const C* text, std::size_t length) {
    char buffer[4096];
    std::size_t n = 0;
    for (; n < length && n < sizeof(buffer) - 1 && text[n]; ++n) {
        const auto c = static_cast<std::make_unsigned_t<C>>(text[n]);
        if constexpr (!std::is_same_v<C, char>) {
            if (c >= 128) break;  // cannot be part of a number
        }
        buffer[n] = static_cast<char>(c);
    }
    buffer[n] = 0;
    return strtod_l(buffer, nullptr, c_locale());
}

// Takes bare digits only: no sign, blanks or prefix, so "0x1F" fails in base 16 at the 'x'. out
// keeps the value of the digits read before a failure, and zero length succeeds with 0.
template <class C>
bool strtoulong_t(const C* text, std::size_t length, std::uint32_t& out, int base) {
    out = 0;
    if (base < 2 || base > 36) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // digit_char answers 36 for anything that is no digit or letter, which is at least as
        // large as every permitted base, so one comparison rejects both foreign characters and
        // digits too high for the base.
        const int d = digit_char(static_cast<std::make_unsigned_t<C>>(text[i]));
        if (d >= base) return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > UINT32_MAX) return false;
        out = static_cast<std::uint32_t>(value);
    }
    return true;
}

template <class C>
int count_digits_t(const C* text) {
    int n = 0;
    while (digit(text[n])) ++n;
    return n;
}

// Orders text so that "a2" comes before "a10". Where both sides have a run of digits, the longer
// run is the larger; equal lengths are compared digit by digit, so no run can overflow. Leading
// zeros count towards the length: "007" sorts after "10".
template <class C>
int compare_as_number_t(const C* a, const C* b) {
    using U = std::make_unsigned_t<C>;
    for (;;) {
        const U ca = static_cast<U>(*a), cb = static_cast<U>(*b);
        // When one text ends first it is the smaller, since its null is below any other character.
        if (!ca || !cb) return ca == cb ? 0 : (ca < cb ? -1 : 1);
        if (digit(*a) && digit(*b)) {
            const int na = count_digits_t(a), nb = count_digits_t(b);
            if (na != nb) return na < nb ? -1 : 1;
            for (int i = 0; i < na; ++i)
                if (a[i] != b[i]) return static_cast<U>(a[i]) < static_cast<U>(b[i]) ? -1 : 1;
            a += na;
            b += nb;
            continue;
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
}

// Rounds by printing to the given precision and reading the result back: 0.1 + 0.2 at 15
// significant digits becomes 0.3. Infinities, NaN and values that cannot be printed stay as they
// are.
template <class T>
void canonicalize(T& value, std::chars_format format, int precision) {
    if (!std::isfinite(value)) return;
    // Room for the longest fixed form: a sign, 309 integer digits, the point and the 400 decimals
    // the callers allow make 711 characters. One byte is held back because to_chars writes no
    // terminator and strtod needs one.
    char buffer[1100];
    // Printed from the double, as "%.*g" and "%.*f" print a float.
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer) - 1, static_cast<double>(value), format, precision);
    if (r.ec != std::errc()) return;
    *r.ptr = 0;
    value = static_cast<T>(strtod_l(buffer, nullptr, c_locale()));
}

}  // namespace

const char* skip_white(const char* text) { return skip_white_t(text); }
const char16_t* skip_white(const char16_t* text) { return skip_white_t(text); }
const char* skip_white(const char* first, const char* last) { return skip_white_t(first, last); }
const char16_t* skip_white(const char16_t* first, const char16_t* last) { return skip_white_t(first, last); }
const char* skip_non_white(const char* text) { return skip_non_white_t(text); }
const char16_t* skip_non_white(const char16_t* text) { return skip_non_white_t(text); }
const char* skip_non_white(const char* first, const char* last) { return skip_non_white_t(first, last); }
const char16_t* skip_non_white(const char16_t* first, const char16_t* last) { return skip_non_white_t(first, last); }
const char* rskip_white(const char* text) { return rskip_white_t(text); }
const char16_t* rskip_white(const char16_t* text) { return rskip_white_t(text); }

// Cuts the text in place, so the buffer must be writable; an all-blank text becomes empty. Without
// trailing blanks the terminator is merely overwritten with itself.
char* erase_trailing_spaces(char* text) {
    *const_cast<char*>(rskip_white_t<char>(text)) = 0;
    return text;
}
char16_t* erase_trailing_spaces(char16_t* text) {
    *const_cast<char16_t*>(rskip_white_t<char16_t>(text)) = 0;
    return text;
}

// These macros define the overloads for one value type, each for both character widths. A new type
// needs a line in the lists below.
#define KELO_PARSE_NUMBER(T)                                                                     \
    bool parse_number(const char* text, T& out, int base) { return parse_number_t(text, out, base); } \
    bool parse_number(const char16_t* text, T& out, int base) { return parse_number_t(text, out, base); }
#define KELO_PARSE_NUMBERS(T) KELO_PARSE_LIST(parse_numbers, T)
#define KELO_PARSE_LIST(name, T)                                                                  \
    std::size_t name(const char* text, T* values, std::size_t count) {                   \
        return parse_numbers_t(text, values, count);                                              \
    }                                                                                             \
    std::size_t name(const char16_t* text, T* values, std::size_t count) {               \
        return parse_numbers_t(text, values, count);                                              \
    }                                                                                             \
    std::size_t name(const char* text, std::vector<T>& values, std::size_t count) {      \
        return parse_numbers_vec_t(text, values, count);                                          \
    }                                                                                             \
    std::size_t name(const char16_t* text, std::vector<T>& values, std::size_t count) {  \
        return parse_numbers_vec_t(text, values, count);                                          \
    }
// The lambdas are needed because convert is an overloaded template, whose bare name cannot be
// passed as an argument.
#define KELO_PARSE_SEPARATED(T)                                                                           \
    std::size_t parse_separated_numbers(const char* text, T* values, std::size_t count, bool allow_trailing, \
                                        char separator) {                                                 \
        return parse_separated_t(text, values, count, allow_trailing, separator,                             \
                                 [](const char* p, const char** e, T& v, int b) { return convert(p, e, v, b); });       \
    }                                                                                                     \
    std::size_t parse_separated_numbers(const char16_t* text, T* values, std::size_t count,               \
                                        bool allow_trailing, char16_t separator) {                        \
        return parse_separated_t(text, values, count, allow_trailing, separator,                           \
            [](const char16_t* p, const char16_t** e, T& v, int b) { return convert(p, e, v, b); });   \
    }

#define KELO_PARSE_POINTS(T)                                                                       \
    bool parse_point(const char* text, point_2<T>& point) { return parse_number_t(text, point, 10); } \
    bool parse_point(const char16_t* text, point_2<T>& point) { return parse_number_t(text, point, 10); } \
    KELO_PARSE_LIST(parse_points, point_2<T>)

KELO_PARSE_POINTS(float)
KELO_PARSE_POINTS(double)

KELO_PARSE_NUMBER(char)
KELO_PARSE_NUMBER(signed char)
KELO_PARSE_NUMBER(unsigned char)
KELO_PARSE_NUMBER(short)
KELO_PARSE_NUMBER(unsigned short)
KELO_PARSE_NUMBER(int)
KELO_PARSE_NUMBER(unsigned int)
KELO_PARSE_NUMBER(long)
KELO_PARSE_NUMBER(unsigned long)
KELO_PARSE_NUMBER(long long)
KELO_PARSE_NUMBER(unsigned long long)
KELO_PARSE_NUMBER(double)
KELO_PARSE_NUMBER(float)

KELO_PARSE_NUMBERS(int)
KELO_PARSE_NUMBERS(unsigned int)
KELO_PARSE_NUMBERS(long)
KELO_PARSE_NUMBERS(unsigned long)
KELO_PARSE_NUMBERS(long long)
KELO_PARSE_NUMBERS(unsigned long long)
KELO_PARSE_NUMBERS(double)
KELO_PARSE_NUMBERS(float)

KELO_PARSE_SEPARATED(short)
KELO_PARSE_SEPARATED(unsigned short)
KELO_PARSE_SEPARATED(int)
KELO_PARSE_SEPARATED(unsigned int)
KELO_PARSE_SEPARATED(long)
KELO_PARSE_SEPARATED(unsigned long)
KELO_PARSE_SEPARATED(long long)
KELO_PARSE_SEPARATED(unsigned long long)
KELO_PARSE_SEPARATED(double)
KELO_PARSE_SEPARATED(float)

void canonicalize_number(float& value) { canonicalize(value, std::chars_format::general, 6); }
// Fifteen significant digits, like six for a float, are what the type can carry from decimal text
// and back unchanged.
void canonicalize_number(double& value) { canonicalize(value, std::chars_format::general, 15); }
void canonicalize_number(float& value, int decimals) {
    // A negative count means 6 decimals, as in printf. The cap of 400 keeps the printed text
    // within canonicalize's buffer.
    canonicalize(value, std::chars_format::fixed, decimals < 0 ? 6 : std::min(decimals, 400));
}
void canonicalize_number(double& value, int decimals) {
    canonicalize(value, std::chars_format::fixed, decimals < 0 ? 6 : std::min(decimals, 400));
}

std::size_t xparse_separated_numbers(const char* text, double* values, std::size_t count, bool allow_trailing,
                                     char separator) {
    return parse_separated_t(text, values, count, allow_trailing, separator, convert_x<char>);
}
std::size_t xparse_separated_numbers(const char16_t* text, double* values, std::size_t count, bool allow_trailing,
                                     char16_t separator) {
    return parse_separated_t(text, values, count, allow_trailing, separator, convert_x<char16_t>);
}

bool parse_int_list(const char* text, int min, int max, bitvec& bits, int offset) {
    return parse_int_list_t(text, min, max, bits, offset);
}
bool parse_int_list(const char16_t* text, int min, int max, bitvec& bits, int offset) {
    return parse_int_list_t(text, min, max, bits, offset);
}

std::int32_t xstrtol(const char* text, const char** end) { return xstrtol_t(text, end); }
std::int32_t xstrtol(const char16_t* text, const char16_t** end) { return xstrtol_t(text, end); }
double xstrtod(const char* text, const char** end) { return xstrtod_t(text, end); }
double xstrtod(const char16_t* text, const char16_t** end) { return xstrtod_t(text, end); }
bool xparse_number(const char* text, double& out) { return xparse_number_t(text, out); }
bool xparse_number(const char16_t* text, double& out) { return xparse_number_t(text, out); }

std::uint32_t natoui(const char* text, std::size_t length) { return natoui_t(text, length); }
std::uint32_t natoui(const char16_t* text, std::size_t length) { return natoui_t(text, length); }
std::int32_t natoi(const char* text, std::size_t length) { return natoi_t(text, length); }
std::int32_t natoi(const char16_t* text, std::size_t length) { return natoi_t(text, length); }
bool natoui(const char* text, std::size_t length, std::uint32_t& out) { return natoui_out_t(text, length, out); }
bool natoui(const char16_t* text, std::size_t length, std::uint32_t& out) { return natoui_out_t(text, length, out); }
bool natoi(const char* text, std::size_t length, std::int32_t& out) { return natoi_out_t(text, length, out); }
bool natoi(const char16_t* text, std::size_t length, std::int32_t& out) { return natoi_out_t(text, length, out); }
double natof(const char* text, std::size_t length) { return natof_t(text, length); }
double natof(const char16_t* text, std::size_t length) { return natof_t(text, length); }

int digit_char(std::uint32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
    return 36;
}

bool strtoulong(const char* text, std::size_t length, std::uint32_t& out, int base) {
    return strtoulong_t(text, length, out, base);
}
bool strtoulong(const char16_t* text, std::size_t length, std::uint32_t& out, int base) {
    return strtoulong_t(text, length, out, base);
}

int count_digits(const char16_t* text) { return count_digits_t(text); }
int count_digits(const char* text) { return count_digits_t(text); }

// One more than the digit count whatever the sign, which leaves a place for a minus: 5 gives 2 and
// -12 gives 3. The unsigned subtraction also yields the right magnitude for INT_MIN, where
// negating the int would overflow.
int calc_digits10(int value) {
    return calc_digits10(value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value)) + 1;
}
// Starts at 1 so that 0 counts as one digit.
int calc_digits10(unsigned value) {
    int n = 1;
    for (; value >= 10; value /= 10) ++n;
    return n;
}

int compare_as_number(const char16_t* a, const char16_t* b) { return compare_as_number_t(a, b); }
int compare_as_number(const char* a, const char* b) { return compare_as_number_t(a, b); }

}  // namespace Kelo
