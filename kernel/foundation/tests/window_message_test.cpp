/*
 * Checks that registering a window message name yields a number that stays the same for that name
 * whatever its letter case, differs between names, and is zero for unusable names.
 */
#include "kernel/foundation/window_message.h"

#include <gtest/gtest.h>

#include <string>

namespace window_message_test {

namespace {

TEST(WindowMessage, OneNumberPerNameWhateverTheCase) {
    const std::uint32_t a = Kelo::register_window_message(u"Test::First");
    const std::uint32_t b = Kelo::register_window_message(u"Test::Second");
    EXPECT_GE(a, Kelo::first_registered_message);
    EXPECT_GE(b, Kelo::first_registered_message);
    EXPECT_NE(a, b);
    // Repeating a name must return the number already given, not take a new one.
    EXPECT_EQ(Kelo::register_window_message(u"test::FIRST"), a);
    EXPECT_EQ(Kelo::register_window_message(u"Test::Second"), b);
}

TEST(WindowMessage, UnusableNamesGiveZero) {
    // Both strings must outlive the rows, which hold only pointers into them.
    const std::u16string longest(255, u'x'), too_long(256, u'y');
    struct row {
        const char16_t* name;
        std::uint32_t expected_zero;
    } rows[] = {
        {nullptr, true},           // no name
        {u"", true},               // empty
        {too_long.c_str(), true},  // over the 255-character limit
        {longest.c_str(), false},  // at the limit
    };
    for (const row& r : rows) EXPECT_EQ(Kelo::register_window_message(r.name) == 0, bool(r.expected_zero));
}

}  // namespace

}  // namespace window_message_test
