/*
 * Fills many unit-sized rooms from the allocator with byte patterns, then checks that they lie
 * apart and kept their contents before freeing and reusing them.
 */
#include "plane/unit_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <iterator>
#include <set>
#include <vector>

#include "plane/plane_unit.h"

namespace {

using PlaneTwo::AllocateUnitMemory;
using PlaneTwo::CPlaneTwoSimUnit;
using PlaneTwo::FreeUnitMemory;

// Rooms for more units than one block holds: each aligned, none
// overlapping another, all writable, freed and asked for again; a wider
// alignment is refused.
TEST(UnitMemory, RoomsAreAlignedApartAndReused)
{
    constexpr size_t kSize = sizeof(CPlaneTwoSimUnit), kAlign = alignof(CPlaneTwoSimUnit);
    std::vector<char *> rooms;
    // At about 160 KB a room, a 32 MB block holds some 200, so 450 rooms reach into a third block.
    for (int n = 0; n < 450; ++n) {
        auto *p = static_cast<char *>(AllocateUnitMemory(kSize, kAlign));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        std::memset(p, n & 0xFF, kSize);
        rooms.push_back(p);
    }
    std::set<char *> sorted(rooms.begin(), rooms.end());
    ASSERT_EQ(sorted.size(), rooms.size());
    // In address order, comparing each room with the next is enough to rule out overlap.
    for (auto it = sorted.begin(); std::next(it) != sorted.end(); ++it)
        EXPECT_GE(size_t(*std::next(it) - *it), kSize);
    for (size_t n = 0; n < rooms.size(); ++n)
        EXPECT_EQ(rooms[n][kSize - 1], char(n & 0xFF));

    FreeUnitMemory(rooms[7]);
    rooms[7] = static_cast<char *>(AllocateUnitMemory(kSize, kAlign));
    std::memset(rooms[7], 7, kSize);

    // The alignment is checked before anything is reserved, so no room is lost here.
    EXPECT_THROW(AllocateUnitMemory(kSize, 128), std::bad_alloc);
    for (char *p : rooms)
        FreeUnitMemory(p);
}

} // namespace
