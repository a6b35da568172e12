/*
 * Exercises a table of resource bytes keyed by module address, name and type, which lookups reach
 * by constructing or loading a binary_resource. The fixture registers two entries for one module
 * before each test and clears both modules afterwards, so entries a test adds do not reach the
 * next one.
 */
#include "kernel/foundation/binary_resource.h"

#include <gtest/gtest.h>

namespace binary_resource_test {

namespace {

// The arrays differ in length, 4 and 2 bytes, so a size alone tells which one a lookup found.
const unsigned char g_icon[] = {1, 2, 3, 4};
const unsigned char g_table[] = {9, 8};
// Only the addresses serve as keys; the values are not used here.
int g_module_a, g_module_b;  // stand-ins for two loaded modules

class BinaryResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kelo::register_binary_resource(&g_module_a, "Logo", "PNG", g_icon, sizeof g_icon);
        Kelo::register_binary_resource(&g_module_a, 101, "RCDATA", g_table, sizeof g_table);
    }
    void TearDown() override {
        Kelo::remove_binary_resources(&g_module_a);
        // SetUp registers nothing for this module, but a test may.
        Kelo::remove_binary_resources(&g_module_b);
    }
};

TEST_F(BinaryResourceTest, FindsBytesWithoutCopying) {
    // An id keeps its low 16 bits: 0x10000 + 101 is 0x10065, which leaves 0x65, or 101, and finds
    // g_table.
    struct Case {
        const char* what;
        Kelo::binary_resource r;
        const unsigned char* data;
        std::uint64_t size;
    } cases[] = {
        {"narrow name", Kelo::binary_resource(&g_module_a, "Logo", "PNG"), g_icon, 4},
        {"wide name", Kelo::binary_resource(&g_module_a, u"Logo", u"PNG"), g_icon, 4},
        {"case folded", Kelo::binary_resource(&g_module_a, "LOGO", "png"), g_icon, 4},
        {"numeric id", Kelo::binary_resource(&g_module_a, 101u, "RCDATA"), g_table, 2},
        {"id by text", Kelo::binary_resource(&g_module_a, u"#101", u"RCDATA"), g_table, 2},
        {"low 16 bits", Kelo::binary_resource(&g_module_a, 0x10000u + 101, u"RCDATA"), g_table, 2},
        {"other module", Kelo::binary_resource(&g_module_b, "Logo", "PNG"), nullptr, 0},
        {"other type", Kelo::binary_resource(&g_module_a, "Logo", "GIF"), nullptr, 0},
        {"null name", Kelo::binary_resource(&g_module_a, static_cast<const char*>(nullptr), "PNG"), nullptr, 0},
    };
    for (const auto& c : cases) {
        // Compares addresses, so a copy holding equal bytes would fail.
        EXPECT_EQ(c.r.data(), c.data) << c.what;
        EXPECT_EQ(c.r.size(), c.size) << c.what;
        EXPECT_EQ(static_cast<bool>(c.r), c.data != nullptr) << c.what;
    }
}

TEST_F(BinaryResourceTest, FailedLoadLeavesItEmptyAndCopiesShareBytes) {
    Kelo::binary_resource r(&g_module_a, "Logo", "PNG");
    Kelo::binary_resource copy = r;
    EXPECT_EQ(copy.data(), r.data());
    // r already holds the icon, so this shows that a failed load drops the earlier bytes.
    EXPECT_FALSE(r.load(&g_module_a, "Missing", "PNG"));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.size(), 0u);
    copy.clear();
    EXPECT_EQ(copy.data(), nullptr);
}

TEST_F(BinaryResourceTest, RemovingAModuleForgetsOnlyItsResources) {
    Kelo::register_binary_resource(&g_module_b, "Logo", "PNG", g_table, sizeof g_table);
    Kelo::remove_binary_resources(&g_module_a);
    EXPECT_FALSE(Kelo::binary_resource(&g_module_a, "Logo", "PNG"));
    EXPECT_EQ(Kelo::binary_resource(&g_module_b, "Logo", "PNG").data(), g_table);
    // Registering again replaces.
    Kelo::register_binary_resource(&g_module_b, "logo", "png", g_icon, sizeof g_icon);
    // The size goes from 2 to 4 because the lower-case names match the existing entry.
    EXPECT_EQ(Kelo::binary_resource(&g_module_b, "Logo", "PNG").size(), 4u);
}

}  // namespace

}  // namespace binary_resource_test
