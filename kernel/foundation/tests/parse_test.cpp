/*
 * Pins down the number, list, string and point readers mostly by tables: each row holds a text and
 * the expected result, and a local lambda named check runs it, usually on the narrow and the wide
 * form. Outputs are often filled with a marker value first, so the tests can tell an untouched
 * output from one that was written. For floating values the C library serves as the reference, fed
 * with hand-picked edge cases and with generated texts from fixed seeds. The locale test changes
 * process-wide state and restores it at its end.
 */
#include "kernel/foundation/parse.h"
#include "kernel/foundation/tests/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace parse_test {

namespace {

// ASCII test texts widened unit by unit, so every case runs in both widths.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Runs the local lambda `check` on the narrow and the wide form of a text.
#define BOTH_WIDTHS(text)                                   \
    do {                                                    \
        SCOPED_TRACE(std::string("text '") + (text) + "'"); \
        check(std::string(text).c_str());                   \
        check(wide(text).c_str());                          \
    } while (0)

// One row for parse_number. `value` counts only when `ok` is true; for a refused text the marker
// is expected instead.
template <class T>
struct NumberCase {
    const char* text;
    int base;
    bool ok;
    T value;
};

template <class T>
void run_number_cases(std::initializer_list<NumberCase<T>> cases) {
    for (const auto& c : cases) {
        // Generic because BOTH_WIDTHS calls it with a char and a char16_t pointer. The macro finds
        // it by the name `check`, so renaming it breaks the build.
        auto check = [&](const auto* text) {
            // 77 fits every type tested, down to signed char, and is not the expected value of any
            // row, so an unwanted write shows up.
            T out = T(77);
            EXPECT_EQ(Kelo::parse_number(text, out, c.base), c.ok);
            EXPECT_EQ(out, c.ok ? c.value : T(77)) << "out is written only on success";
        };
        BOTH_WIDTHS(c.text);
    }
}

// Blanks around the number are accepted, blanks inside it are not. Base 0 takes the base from the
// prefix: "0x1A" is 1 * 16 + 10 = 26 and "017" is 1 * 8 + 7 = 15.
TEST(ParseNumber, Int) {
    run_number_cases<int>({
        {" 42 ", 10, true, 42},
        {"\t-3\r\n", 10, true, -3},
        {"+7", 10, true, 7},
        {"42x", 10, false, 0},
        {"", 10, false, 0},
        {"  ", 10, false, 0},
        {"4 2", 10, false, 0},
        {"0x1A", 0, true, 26},   // base by prefix
        {"0x1A", 16, true, 26},
        {"0x1A", 10, false, 0},
        {"017", 0, true, 15},    // octal by prefix
        {"-2147483648", 10, true, INT_MIN},
        {"2147483648", 10, false, 0},   // beyond 32 bits though long is wider
        {"99999999999999999999", 10, false, 0},
        {"- 5", 10, false, 0},
        {"12", 1, false, 0},     // no such base
    });
}

// Most rows take the last value a type holds and the first one beyond it, since a reader that
// converts through a wider type must still check the narrow range.
TEST(ParseNumber, NarrowIntegerRanges) {
    run_number_cases<unsigned char>({{"255", 10, true, 255}, {"256", 10, false, 0}, {"-1", 10, false, 0}});
    run_number_cases<signed char>({{"-128", 10, true, -128}, {"128", 10, false, 0}});
    // 127 fits and -129 does not, whether plain char is signed or unsigned on the platform.
    run_number_cases<char>({{"127", 10, true, 127}, {"-129", 10, false, 0}});
    run_number_cases<short>({{"-32768", 10, true, -32768}, {"-32769", 10, false, 0}});
    run_number_cases<unsigned short>({{"65535", 10, true, 65535}, {"65536", 10, false, 0}});
    run_number_cases<unsigned>({
        {"-0", 10, false, 0},  // a '-' is refused, never wrapped
        {"+7", 10, true, 7},
        {"4294967295", 10, true, UINT_MAX},
        {"4294967296", 10, false, 0},
        {"ffffffff", 16, true, UINT_MAX},
    });
    run_number_cases<long long>({{"9223372036854775807", 10, true, LLONG_MAX},
                                 {"9223372036854775808", 10, false, 0},
                                 {"-9223372036854775808", 10, true, LLONG_MIN}});
    run_number_cases<unsigned long long>({{"18446744073709551615", 10, true, ULLONG_MAX},
                                          {"18446744073709551616", 10, false, 0},
                                          {" -5", 10, false, 0}});
}

TEST(ParseNumber, Floating) {
    const double inf = std::numeric_limits<double>::infinity();
    run_number_cases<double>({
        {" 1.5 ", 0, true, 1.5},
        {"-2.5e-3", 0, true, -2.5e-3},
        {"1e39", 0, true, 1e39},
        {"inf", 0, true, inf},
        {"1e400", 0, false, 0},  // overflow
        {"1,5", 0, false, 0},
        {".", 0, false, 0},
    });
    // Float is stricter than double at the top: an infinity is refused here but accepted above.
    run_number_cases<float>({
        {"1.5", 0, true, 1.5f},
        {"1e39", 0, false, 0},  // finite as a double only
        {"inf", 0, false, 0},
        {"-3.4e38", 0, true, -3.4e38f},
    });
}

// Whole-text floating numbers read exactly as the C library reads them:
// the same value to the bit, the same refusals (range, hex, infinities and
// NaNs, signs, exponents without digits), in both widths. A float takes
// any whole text whose double is finite as a float, underflow included.
TEST(ParseNumber, FloatingAgreesWithTheCLibrary) {
    // Whether strtod reads the whole text, and whether it reports a range error.
    auto expected = [](const std::string& text, double& value, bool& range) {
        const char* s = text.c_str();
        while (*s == ' ') ++s;
        char* stop = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would be taken for this text's.
        errno = 0;
        value = std::strtod(s, &stop);
        range = errno == ERANGE;
        // When nothing was converted, stop stays at the start. Without this check an empty text
        // would count as read whole, because stop would already be on the terminator.
        if (stop == s) return false;
        while (*stop == ' ') ++stop;
        return *stop == 0;
    };
    // Several entries sit on a boundary: 1.7976931348623157e308 is the largest double, while the
    // same digits ending in 9 overflow. 9007199254740993 is 2^53 + 1, which no double holds, so it
    // has to round to its even neighbour 9007199254740992.
    std::vector<std::string> texts = {
        "0", "-0", "0.0", "0e500", "00012.5000", "+1.5", "-1.5", "1e", "1e+", "1.5e-", "1.e5", ".5", "-.5e-3",
        "5.", "--1", "-+1", "1-2", "1e5e3", "1e5+", "0x1p3", "0X10", "-0x.8", "1x", "inf", "-INF", "Infinity",
        "nan", "nan(1)", "1e308", "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072014e-308",
        "2.2250738585072011e-308", "4.9e-324", "1e-310", "1e-400", "123456789012345678901234567890",
        "0.1000000000000000055511151231257827021181583404541015625", "9007199254740993", " 3.25 ", "1.5 x",
        "1..5", "e5", "-e5", "1,5", "1;5", "1e22", "1e23", "123456789012345e7", "999999999999999e-22",
        "1234567890123456", "0.000000000000001", "-0.0", "-0e-5", "1e0000000000000000000005", "7e-23", "35.68,139.76"};
    std::uint64_t state = 7;
    // A linear congruential generator with a fixed seed, so each run tests the same texts and a
    // failure can be repeated. The unsigned product is meant to wrap; the shift drops the low
    // bits, which are the least random.
    auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 17; };
    for (int i = 0; i < 3000; ++i) {
        std::string text = next() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(next() % 25);
        for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + next() % 10);
        // Puts 0 to digits - 1 digits after the point, so at least one stays before it: five
        // digits and a draw of 2 turn 12345 into 123.45.
        if (next() % 2) text.insert(text.end() - static_cast<long>(next() % digits), '.');
        // Exponents run from -350 to 349, past both ends of the double range, so overflow and
        // underflow both turn up.
        if (next() % 2) text += "e" + std::to_string(static_cast<int>(next() % 700) - 350);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double want = 0;
        bool range = false;
        const bool whole = expected(text, want, range);
        // For a double, a range error from strtod means refusal in either direction, although
        // strtod still returns a value then.
        const bool ok = whole && !range;
        auto check = [&](const auto* t) {
            double got = 77;
            EXPECT_EQ(Kelo::parse_number(t, got), ok);
            if (ok) {
                // 0 and -0 compare equal, so the sign needs its own check. A NaN equals nothing,
                // itself included, and is left out of the comparison below.
                EXPECT_EQ(std::signbit(got), std::signbit(want));
                if (!std::isnan(want)) {
                    EXPECT_EQ(got, want);
                }
            }
            float f = 77;
            // The range flag is left out on purpose: "1e-400" is refused as a double but read as 0
            // into a float, while an overflow is not finite and is still refused.
            const bool float_ok = whole && std::isfinite(static_cast<float>(want));
            EXPECT_EQ(Kelo::parse_number(t, f), float_ok);
            if (float_ok) {
                // The reference is the double narrowed to float, not strtof: rounding twice can
                // differ from rounding once in the last bit.
                EXPECT_EQ(f, static_cast<float>(want));
            }
        };
        BOTH_WIDTHS(text);
    }
}

TEST(ParseNumber, NullTextIsRefused) {
    int i = 5;
    // A bare nullptr would not say which width is meant; the cast picks the overload.
    EXPECT_FALSE(Kelo::parse_number(static_cast<const char*>(nullptr), i));
    EXPECT_FALSE(Kelo::parse_number(static_cast<const char16_t*>(nullptr), i));
    EXPECT_EQ(i, 5);
}

TEST(ParseNumber, IndependentOfTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!kelo_test::use_decimal_comma_locale(LC_ALL)) GTEST_SKIP() << "no locale with a decimal comma is available";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1,5") << "the locale switch took effect";
    double d = 0;
    EXPECT_TRUE(Kelo::parse_number("1.5", d));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(Kelo::parse_number(u"1,5", d));
    EXPECT_EQ(Kelo::natof("2.25", 4), 2.25);
    float f = 0;
    EXPECT_TRUE(Kelo::parse_number(u" -0.75 ", f));
    EXPECT_EQ(f, -0.75f);
    double c = 0.1 + 0.2;
    // In binary 0.1 + 0.2 is 0.30000000000000004. The rounding to 0.3 has to work under the comma
    // locale too.
    Kelo::canonicalize_number(c);
    EXPECT_EQ(c, 0.3);
    // The checks above are EXPECTs, which let the test go on after a failure, so the locale is
    // restored even then.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(ParseNumbers, IntoArray) {
    // `slots` may be shorter than the array: only the listed leading slots are compared, and an
    // empty list makes no promise about what a failed call left behind.
    struct Case {
        const char* text;
        std::size_t result;
        std::vector<int> slots;  // expected leading slots
    } cases[] = {
        {"1 2", 2, {1, 2, 0}},      // slot 2 set to the zero result
        {" 1\t2 3 ", 3, {1, 2, 3}},
        {"1 2 3 4", 0, {}},         // more items than slots
        {"1 x", 0, {}},
        {"", 0, {0}},
        {"1 99999999999", 0, {}},   // out of range
        {"1,2", 0, {}},
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            // The 9s show which slots were written: for "1 2" the third must turn from 9 to 0.
            int slots[3] = {9, 9, 9};
            EXPECT_EQ(Kelo::parse_numbers(text, slots, 3), c.result);
            for (std::size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(slots[i], c.slots[i]) << "slot " << i;
        };
        BOTH_WIDTHS(c.text);
    }
    unsigned u[2];
    EXPECT_EQ(Kelo::parse_numbers("1 -2", u, 2), 0u);
    double d[2];
    EXPECT_EQ(Kelo::parse_numbers(u"0.5 -1e3", d, 2), 2u);
    EXPECT_EQ(d[1], -1000.0);
}

TEST(ParseNumbers, IntoVectorAppends) {
    std::vector<long long> v{7};
    // The largest size_t works as "no limit" and must not be taken for a size to reserve, unlike
    // the half of it further down.
    EXPECT_EQ(Kelo::parse_numbers("1 2 3", v, std::numeric_limits<std::size_t>::max()), 3u);
    EXPECT_EQ(v, (std::vector<long long>{7, 1, 2, 3}));
    // A failure keeps what was appended before it.
    EXPECT_EQ(Kelo::parse_numbers(u"4 5 x", v, 10), 0u);
    EXPECT_EQ(v, (std::vector<long long>{7, 1, 2, 3, 4, 5}));
    std::vector<float> f;
    // The third number exceeds the limit of 2, so the result is 0 although the first two numbers
    // stay in the vector.
    EXPECT_EQ(Kelo::parse_numbers("1 2 3", f, 2), 0u);
    EXPECT_EQ(f.size(), 2u);
    // An impossible reservation is a failure, not an exception.
    std::vector<double> huge;
    EXPECT_EQ(Kelo::parse_numbers("1", huge, std::numeric_limits<std::size_t>::max() / 2), 0u);
}

// With allow_trailing the call stops at the first thing it cannot use and returns how many numbers
// came before it: "1,,2" gives 1. Without it the same text fails as a whole and gives 0.
TEST(ParseSeparatedNumbers, Table) {
    struct Case {
        const char* text;
        std::size_t count;
        bool allow_trailing;
        std::size_t result;
    } cases[] = {
        {"1, 2 ,3", 3, false, 3},
        {"1,2,", 2, false, 2},     // trailing separator after the last slot
        {"1,2,3,", 3, false, 3},
        {"1,,2", 3, false, 0},     // two separators in a row
        {"1,,2", 3, true, 1},
        {"1,2,3,4", 3, false, 0},
        {"1,2,3,4", 3, true, 3},
        {"", 3, false, 0},
        {"1,x", 3, true, 1},
    };
    for (const auto& c : cases) {
        // The separator has to match the width of the text, so this lambda takes it as a second
        // argument and is called directly instead of through BOTH_WIDTHS.
        auto check = [&](const auto* text, auto sep) {
            int values[4] = {};
            EXPECT_EQ(Kelo::parse_separated_numbers(text, values, c.count, c.allow_trailing, sep), c.result);
            // The rows list 1, 2, 3 in order, so slot i must hold i + 1.
            for (std::size_t i = 0; i < c.result; ++i) EXPECT_EQ(values[i], int(i + 1));
            double d[4] = {};
            EXPECT_EQ(Kelo::xparse_separated_numbers(text, d, c.count, c.allow_trailing, sep), c.result);
        };
        SCOPED_TRACE(c.text);
        check(c.text, ',');
        check(wide(c.text).c_str(), u',');
    }
    short s[2];
    // 40000 is beyond the 32767 a 16-bit short can hold.
    EXPECT_EQ(Kelo::parse_separated_numbers("1;40000", s, 2, false, ';'), 0u);  // out of range
    double d[2];
    EXPECT_EQ(Kelo::xparse_separated_numbers("1;1e999", d, 2, false, ';'), 0u);
    EXPECT_EQ(Kelo::parse_separated_numbers("1 2", s, 2, false, ' '), 0u);   // a blank is no separator
}

// `consumed` is the distance from the text to the returned end: "-2.5E+2x" gives -250 and stops
// after 7 characters, before the 'x'. A 0 means that nothing was read.
TEST(Xstrtod, Table) {
    struct Case {
        const char* text;
        double value;
        std::size_t consumed;
    } cases[] = {
        {"1.5e3", 1500, 5},
        {"1e 3", 1000, 4},     // blanks after the 'e'
        {"1e", 1, 2},          // the 'e' is consumed alone
        {"1e-", 1, 2},
        {".5", 0.5, 2},
        {"5.", 5, 2},
        {"-", 0, 0},
        {".", 0, 0},
        {" 1", 0, 0},          // no leading blanks skipped
        {"-2.5E+2x", -250, 7},
        {"0.3", 0.3, 3},       // exact to the last bit
        {"123.456", 123.456, 7},
        {"1e-25", 1e-25, 5},
        {"2.5e30", 2.5e30, 6},
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            // The end pointer must have the character type of `text`, which differs between the
            // two widths, so it is derived from the argument.
            std::remove_cv_t<std::remove_pointer_t<decltype(text)>> const* end = nullptr;
            const double v = Kelo::xstrtod(text, &end);
            // This macro tolerates a difference of a few units in the last place; the plain
            // comparisons after the loop are the ones that demand the exact value.
            EXPECT_DOUBLE_EQ(v, c.value);
            EXPECT_EQ(static_cast<std::size_t>(end - text), c.consumed);
        };
        BOTH_WIDTHS(c.text);
    }
    EXPECT_EQ(Kelo::xstrtod("0.3"), 0.3);
    EXPECT_EQ(Kelo::xstrtod("0.1"), 0.1);
    EXPECT_TRUE(std::isinf(Kelo::xstrtod("1e999")));
}

// Up to 15 significant digits within ten to the +-22: the C library's
// correctly rounded conversion and xstrtod must agree to the last bit.
TEST(Xstrtod, MatchesTheCLibraryForShortDecimals) {
    std::uint64_t state = 99;
    auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 17; };
    for (int i = 0; i < 5000; ++i) {
        // At most 15 digits keep the digits, read as an integer, below 2^53, and powers of ten up
        // to 10^22 are exact doubles as well. One multiplication or division of two exact values
        // is correctly rounded, so full agreement can be demanded.
        const int digits = 1 + static_cast<int>(next() % 15);
        std::string text;
        for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + next() % 10);
        // May be 0 or `digits`, so texts such as ".5" and "5." occur as well.
        const int point = static_cast<int>(next() % (digits + 1));
        text.insert(text.begin() + point, '.');
        // Keep the total power of ten (exponent less fraction digits) within +-22.
        const int fraction = digits - point;
        // Adding `fraction` cancels the shift made by the point. With 12.345 and a draw of 44 the
        // exponent is 44 - 22 + 3 = 25, and 12.345e25 is 12345 * 10^22, just within the limit.
        const int exponent = static_cast<int>(next() % 45) - 22 + fraction;
        text += "e" + std::to_string(exponent);
        EXPECT_EQ(Kelo::xstrtod(text.c_str()), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// Follows xstrtod, which consumes a lone 'e': "1e" is therefore a whole number here, though
// parse_number refuses it. In "1e-" the '-' is left over, so the text fails.
TEST(Xstrtod, XparseNumberIsWholeText) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1e", true, 1}, {" 2.5 ", true, 2.5}, {"2.5x", false, 0}, {"", false, 0}, {"1e-", false, 0},
                 {"-", false, 0}};
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            double out = 99;
            EXPECT_EQ(Kelo::xparse_number(text, out), c.ok);
            EXPECT_EQ(out, c.ok ? c.value : 99);
        };
        BOTH_WIDTHS(c.text);
    }
}

// A number out of range returns 0 with the end set back to the start, just like a text without a
// number. Callers tell this from a real 0 by the end pointer, not by the value.
TEST(Xstrtol, OverflowIsAFailure) {
    struct Case {
        const char* text;
        std::int32_t value;
        std::size_t consumed;  // 0: nothing read, end is the text itself
    } cases[] = {
        {" -42x", -42, 4},
        {"+7", 7, 2},
        {"2147483647", INT32_MAX, 10},
        {"-2147483648", INT32_MIN, 11},
        {"2147483648", 0, 0},
        {"-2147483649", 0, 0},
        {"99999999999999999999", 0, 0},
        {"abc", 0, 0},
        {"  ", 0, 0},
        {"- 1", 0, 0},
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            std::remove_cv_t<std::remove_pointer_t<decltype(text)>> const* end = nullptr;
            EXPECT_EQ(Kelo::xstrtol(text, &end), c.value);
            EXPECT_EQ(static_cast<std::size_t>(end - text), c.consumed);
        };
        BOTH_WIDTHS(c.text);
    }
}

// These forms return the value itself and have no way to report a failure, so unreadable and
// overflowing texts give 0. Trailing characters are ignored: "12ab" gives 12. The unsigned form
// takes no sign, not even '+'.
TEST(CountedTexts, ValueForms) {
    struct Case {
        const char* text;
        std::size_t length;
        std::uint32_t natoui;
        std::int32_t natoi;
    } cases[] = {
        {"123456", 3, 123, 123},          // the length ends the number
        {" 42", 3, 42, 42},
        {"", 0, 0, 0},
        {" - 5", 4, 0, -5},               // the sign may be followed by blanks
        {"+8", 2, 0, 8},
        {"4294967295", 10, UINT32_MAX, 0},
        {"4294967296", 10, 0, 0},         // overflow gives 0
        {"-2147483648", 11, 0, INT32_MIN},
        {"2147483648", 10, 2147483648u, 0},
        {"12ab", 4, 12, 12},
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            EXPECT_EQ(Kelo::natoui(text, c.length), c.natoui);
            EXPECT_EQ(Kelo::natoi(text, c.length), c.natoi);
        };
        BOTH_WIDTHS(c.text);
    }
}

// These forms report success separately and, unlike parse_number, write the output on failure too.
// "99999999999" leaves 999999999: nine digits fit into 32 bits, a tenth would not. An empty text
// is a valid 0 for the unsigned form but a failure for the signed one.
TEST(CountedTexts, StrictForms) {
    struct Case {
        const char* text;
        std::size_t length;
        bool u_ok;
        std::uint32_t u;
        bool i_ok;
        std::int32_t i;
    } cases[] = {
        {"12a", 3, false, 12, false, 12},   // partial value stays
        {"123", 2, true, 12, true, 12},
        {"-12", 3, false, 0, true, -12},
        {"", 0, true, 0, false, 0},
        {"-", 1, false, 0, false, 0},       // a sign alone is no number
        {"99999999999", 11, false, 999999999, false, 999999999},
        {"-2147483648", 11, false, 0, true, INT32_MIN},
        {" 1", 2, false, 0, false, 0},      // no blanks allowed
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            // Starts at 77 to prove the overwrite: even a text refused at its first character must
            // leave 0.
            std::uint32_t u = 77;
            std::int32_t i = 77;
            EXPECT_EQ(Kelo::natoui(text, c.length, u), c.u_ok);
            EXPECT_EQ(u, c.u);
            EXPECT_EQ(Kelo::natoi(text, c.length, i), c.i_ok);
            EXPECT_EQ(i, c.i);
        };
        BOTH_WIDTHS(c.text);
    }
}

TEST(CountedTexts, NatofReadsAtMost4095Characters) {
    // The length ends the number right after the exponent digit, so the letters behind it are not
    // seen.
    EXPECT_EQ(Kelo::natof("2.5e1xyz", 5), 25.0);
    EXPECT_EQ(Kelo::natof("2.5", std::numeric_limits<std::size_t>::max()), 2.5);
    // 4094 zeros, a 7, then digits beyond the limit that must not be read.
    const std::string text = std::string(4094, '0') + "7" + "9999";
    // The 7 is character 4095; reading one more would give 79.
    EXPECT_EQ(Kelo::natof(text.c_str(), std::numeric_limits<std::size_t>::max()), 7.0);
    EXPECT_EQ(Kelo::natof(wide(text).c_str(), std::numeric_limits<std::size_t>::max()), 7.0);
    EXPECT_EQ(Kelo::natof(u"1.5\u00b2", 4), 1.5);
}

TEST(Digits, Table) {
    EXPECT_EQ(Kelo::digit_char('7'), 7);
    EXPECT_EQ(Kelo::digit_char('A'), 10);
    EXPECT_EQ(Kelo::digit_char('z'), 35);
    // 36 marks a character that is no digit. It is one more than the highest digit value, so it is
    // not below any base up to 36.
    EXPECT_EQ(Kelo::digit_char('-'), 36);
    EXPECT_EQ(Kelo::digit_char(0xFF21), 36);  // full-width 'A'

    // A failed conversion leaves what was read before the offending digit: "fg" gives 15, and
    // "100000000" gives its first eight digits, 0x10000000.
    struct Case {
        const char* text;
        int base;
        bool ok;
        std::uint32_t value;
    } cases[] = {
        {"ff", 16, true, 255},
        {"FF", 16, true, 255},
        {"fg", 16, false, 15},
        {"ffffffff", 16, true, UINT32_MAX},
        {"100000000", 16, false, 0x10000000},  // overflow is a failure
        {"zz", 36, true, 35 * 36 + 35},
        {"101", 2, true, 5},
        {"12", 2, false, 1},
        {"1", 37, false, 0},                   // no such base
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            std::uint32_t out = 77;
            // The length is taken from the narrow text in both runs; it fits the wide one too, as
            // widening maps each char to one unit.
            EXPECT_EQ(Kelo::strtoulong(text, std::char_traits<char>::length(c.text), out, c.base), c.ok);
            EXPECT_EQ(out, c.value);
        };
        BOTH_WIDTHS(c.text);
    }

    EXPECT_EQ(Kelo::count_digits(u"0123x4"), 4);
    EXPECT_EQ(Kelo::count_digits(u"x"), 0);
    // The signed form counts a place for the sign even at 0, hence 2 here and 1 for 0u. INT_MIN
    // needs ten digits and the sign.
    EXPECT_EQ(Kelo::calc_digits10(0), 2);
    EXPECT_EQ(Kelo::calc_digits10(-100), 4);
    EXPECT_EQ(Kelo::calc_digits10(INT_MIN), 11);
    EXPECT_EQ(Kelo::calc_digits10(0u), 1);
    EXPECT_EQ(Kelo::calc_digits10(UINT_MAX), 10);
}

// Runs of digits compare by value, so "a2" comes before "a10", where a plain comparison would put
// '1' before '2'. Leading zeros are not ignored: "x01" is larger than "x1".
TEST(CompareAsNumber, NaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"a2", "a10", -1},
        {"x01", "x1", 1},     // the longer run is larger
        {"007", "7", 1},
        {"a10b2", "a10b10", -1},
        {"abc", "abd", -1},
        {"a", "ab", -1},      // the end decides
        {"file9", "file9", 0},
        {"", "", 0},
        {"10", "9", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Kelo::compare_as_number(wide(c.a).c_str(), wide(c.b).c_str()), c.result);
        // Swapping the texts must flip the sign, otherwise the function could not serve as a sort
        // order.
        EXPECT_EQ(Kelo::compare_as_number(wide(c.b).c_str(), wide(c.a).c_str()), -c.result);
        EXPECT_EQ(Kelo::compare_as_number(c.a, c.b), c.result);
    }
}

// Numbers must lie within 1 to 10. A reversed range such as "5-3" is accepted and sets nothing,
// while a number outside the limits fails.
TEST(ParseIntList, Table) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> bits;  // bits set afterwards
    } cases[] = {
        {"1, 3-5", true, {1, 3, 4, 5}},
        {"0", false, {}},            // below min
        {"3-11", false, {}},         // above max
        {"5-3", true, {}},           // empty range
        {"", true, {}},
        {"2,", true, {2}},           // trailing ','
        {"2 - 4 ,7", true, {2, 3, 4, 7}},
        {"2;3", false, {2}},         // bits set before a failure stay
        {"2,,3", false, {2}},
        {"x", false, {}},
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            // Eleven bits hold 0 to 10, so with offset 0 a bit's index is the number itself.
            Kelo::bitvec bits(11);
            EXPECT_EQ(Kelo::parse_int_list(text, 1, 10, bits, 0), c.ok);
            std::vector<int> set;
            // Starts at 0, below the minimum, so a bit set there by mistake would be noticed.
            for (int n = 0; n < 11; ++n)
                if (bits.test(n)) set.push_back(n);
            EXPECT_EQ(set, c.bits);
        };
        BOTH_WIDTHS(c.text);
    }
}

TEST(ParseIntList, NeverWritesOutsideTheVector) {
    Kelo::bitvec bits(16);
    EXPECT_TRUE(Kelo::parse_int_list("1", 1, 10, bits, 5));
    // Offset 5 plus the number 1 gives bit 6.
    EXPECT_TRUE(bits.test(6));
    // The vector is smaller than offset + max claims: refused, nothing written.
    Kelo::bitvec small(4);
    EXPECT_FALSE(Kelo::parse_int_list("1-10", 1, 10, small, 0));
    // -3 is within the given limits, but with offset 0 it would land on bit -3, before the start
    // of the vector.
    EXPECT_FALSE(Kelo::parse_int_list("-3", -5, 5, small, 0));
    for (int n = 0; n < 8; ++n) EXPECT_FALSE(small.test(n));
    // Looks at the raw storage as well, so a bit set past the four valid ones in the first element
    // would show.
    EXPECT_EQ(small.data()[0], 0);
}

TEST(Blanks, OnlyAsciiWhiteSpace) {
    char narrow[] = "ab \t\r\n";
    EXPECT_STREQ(Kelo::erase_trailing_spaces(narrow), "ab");
    char utf8[] = "\xE6\x97\xA5\xE6\x9C\xAC \xC2\x85";  // a trailing U+0085 is not blank
    // The result points just behind the last character that is not blank. Here that is the
    // terminator, which the -1 takes off the array size.
    EXPECT_EQ(Kelo::rskip_white(utf8), utf8 + sizeof(utf8) - 1);
    char16_t ideographic[] = u"a\u3000 ";
    EXPECT_EQ(std::u16string(Kelo::erase_trailing_spaces(ideographic)), u"a\u3000");
    // The no-break space stops the skip, as it is not ASCII white space.
    EXPECT_EQ(*Kelo::skip_white(u" \u00a0x"), u'\u00a0');
    const char* t = "  ab cd";
    EXPECT_EQ(Kelo::skip_white(t), t + 2);
    EXPECT_EQ(Kelo::skip_non_white(t + 2), t + 4);
    // With an end pointer the skip stops there, even though the next character is still blank.
    EXPECT_EQ(Kelo::skip_white(t, t + 1), t + 1);
    EXPECT_EQ(Kelo::skip_non_white(t + 2, t + 3), t + 3);
}

TEST(Canonicalize, ShortestCleanText) {
    float f = 0.1f + 0.2f;
    Kelo::canonicalize_number(f);
    EXPECT_EQ(f, 0.3f);
    double d = 0.1 + 0.2;
    Kelo::canonicalize_number(d);
    EXPECT_EQ(d, 0.3);
    double e = 1.23456789;
    // The second argument counts decimals, not significant digits: three significant digits would
    // give 1.23.
    Kelo::canonicalize_number(e, 3);
    EXPECT_EQ(e, 1.235);
    float g = 2.0f / 3.0f;
    Kelo::canonicalize_number(g, 2);
    EXPECT_EQ(g, 0.67f);
    double big = 1e300;
    // Written out in fixed notation, 1e300 has 301 digits before the point, and 400 decimals come
    // on top, so a small fixed buffer would not do.
    Kelo::canonicalize_number(big, 400);  // long fixed texts stay correct
    EXPECT_EQ(big, 1e300);
}

}  // namespace

namespace {

// Turns the strings into standard ones, which can be compared with a literal list in a single
// check.
std::vector<std::u16string> texts(const std::vector<CKeloString>& v) {
    std::vector<std::u16string> out;
    for (const auto& s : v) out.emplace_back(s.GetString(), s.GetLength());
    return out;
}

using U16s = std::vector<std::u16string>;

TEST(ParseStrings, WordsAndSeparatedItems) {
    // The existing item shows that parse_strings appends; the returned 3 counts the new items
    // only.
    std::vector<CKeloString> v{CKeloString(u"kept")};
    EXPECT_EQ(Kelo::parse_strings(u"  alpha\tbeta\n gamma ", v), 3u);
    EXPECT_EQ(texts(v), (U16s{u"kept", u"alpha", u"beta", u"gamma"}));

    // With a separator the items are trimmed but empty ones are kept, so "a;;b;" gives four. A
    // text of nothing but blanks gives none.
    struct Case {
        const char16_t* text;
        std::size_t result;
        U16s items;
    } cases[] = {
        {u"a; b ;c", 3, {u"a", u"b", u"c"}},
        {u"a;;b;", 4, {u"a", u"", u"b", u""}},  // empty items and a trailing one
        {u"", 0, {}},
        {u"  ", 0, {}},
        {u" x ", 1, {u"x"}},
    };
    for (const auto& c : cases) {
        std::vector<CKeloString> items;
        EXPECT_EQ(Kelo::parse_strings(c.text, items, u';'), c.result);
        EXPECT_EQ(texts(items), c.items);
    }
    std::vector<CKeloStringA> narrow;
    EXPECT_EQ(Kelo::parse_strings("\xE6\x97\xA5 b", narrow), 2u);
    // The first word is one character of three UTF-8 bytes; the narrow length counts bytes.
    EXPECT_EQ(narrow[0].GetLength(), 3);
    EXPECT_EQ(Kelo::parse_strings(static_cast<const char*>(nullptr), narrow), 0u);
}

TEST(ParseStrings, StringListAndSplit) {
    std::vector<CKeloString> list;
    // Unlike parse_strings with a separator, the list form drops the blank item between the
    // commas.
    EXPECT_TRUE(Kelo::parse_string_list(u" JPN , ,ENG", list));
    EXPECT_EQ(texts(list), (U16s{u"JPN", u"ENG"}));

    struct Case {
        const char16_t* text;
        U16s pieces;
    } cases[] = {
        {u"a| b |", {u"a", u" b ", u""}},  // untrimmed, trailing empty piece
        {u"", {u""}},
        {u"||", {u"", u"", u""}},
    };
    for (const auto& c : cases) {
        // The old entry must vanish: split replaces the contents, where parse_strings appends. It
        // gives one piece more than there are separators, so an empty text still yields one empty
        // piece.
        std::vector<CKeloString> pieces{CKeloString(u"old")};
        Kelo::split(c.text, u'|', pieces);
        EXPECT_EQ(texts(pieces), c.pieces);
    }

    CKeloString s(u"text \t ");
    EXPECT_EQ(Kelo::erase_trailing_spaces(s).GetLength(), 4);
}

}  // namespace

namespace {

// Points are pairs of numbers, so an odd count fails the whole text. Three points with room for
// two also give 0 rather than the first two, and parse_point accepts exactly one.
TEST(ParsePoints, Table) {
    struct Case {
        const char* text;
        std::size_t result;  // points read with room for 2
        bool one_point;      // parse_point accepts it
    } cases[] = {
        {" 1.5 -2 ", 1, true},
        {"1 2 3 4", 2, false},
        {"1 2 3", 0, false},    // a point without y is not converted
        {"1", 0, false},
        {"1,2", 0, false},      // blanks only between x and y
        {"1 2 3 4 5 6", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        auto check = [&](const auto* text) {
            Kelo::point_2<double> pts[2] = {{9, 9}, {9, 9}};
            EXPECT_EQ(Kelo::parse_points(text, pts, 2), c.result);
            Kelo::point_2<float> p{7, 7};
            EXPECT_EQ(Kelo::parse_point(text, p), c.one_point);
        };
        BOTH_WIDTHS(c.text);
    }
    Kelo::point_2<double> p{};
    ASSERT_TRUE(Kelo::parse_point(u"\t3.25  -4e2 ", p));
    EXPECT_EQ(p.x, 3.25);
    EXPECT_EQ(p.y, -400.0);
    Kelo::point_2<float> f{};
    // 1e39 is a valid double but too large for a float, so the target type decides.
    EXPECT_FALSE(Kelo::parse_point("1 1e39", f));  // y out of float range
    std::vector<Kelo::point_2<float>> v;
    EXPECT_EQ(Kelo::parse_points("0 1  2 3", v, std::numeric_limits<std::size_t>::max()), 2u);
    // An ASSERT, because reading v[1] from a shorter vector would be out of bounds.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].x, 2.0f);
    EXPECT_EQ(v[1].y, 3.0f);
    Kelo::point_2<double> slots[2] = {{9, 9}, {9, 9}};
    EXPECT_EQ(Kelo::parse_points("5 6", slots, 2), 1u);
    EXPECT_EQ(slots[1].x, 0.0);  // the slot after the last point is set to zero
}

}  // namespace

}  // namespace parse_test
