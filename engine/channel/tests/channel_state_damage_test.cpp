// Damaged channel-network state records: cut at every record boundary, with
// a count set to 2^31-1 or -1, or with the high byte of a count flipped, a
// load gives no model; a large damaged record costs bounded memory and time.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "kernel/foundation/tests/sanitized_build.h"
#include "runoff_test_support.h"

namespace {

// Bytes asked of operator new while counting is on (this test program only).
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocated{0};

void* CountedAlloc(std::size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocated.fetch_add(n, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace runoff_test {
namespace channel_state_damage_test {
namespace {

// Where the records start and where the counts sit in a saved network,
// found by walking the layout independently of the loader.
struct Layout {
    struct Count {
        size_t offset;
        int width;  // 4 (int32) or 8 (uint64)
        std::string name;
    };
    std::vector<size_t> boundaries;
    std::vector<Count> counts;
};

Layout Walk(const std::vector<uint8_t>& b)
{
    Layout l;
    size_t p = 0;
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    auto u64 = [&](size_t at) {
        uint64_t v;
        std::memcpy(&v, &b[at], 8);
        return v;
    };
    auto count = [&](int width, const std::string& name) -> uint64_t {
        if (p + width > b.size()) {
            ADD_FAILURE() << "the walk ran past the record at " << name;
            p = b.size();
            return 0;
        }
        l.counts.push_back({p, width, name});
        const uint64_t v = width == 8 ? u64(p) : static_cast<uint64_t>(i32(p));
        p += static_cast<size_t>(width);
        return v;
    };
    l.boundaries.push_back(p);
    p += 1 + 4 + 4 + 4 + 4 + 1;  // tag 2, header
    l.boundaries.push_back(p);
    p += 1 + 8 + 8;  // tag 6, cell size
    const uint64_t drains = count(8, "drain count");
    for (uint64_t d = 0; d < drains; ++d) {
        l.boundaries.push_back(p);
        p += 1 + 4 + 8 + 8 + 4 + 4 + 1 + 4 + 8 + 4;
        p += 4 * count(8, "channel ids of drain " + std::to_string(d));
    }
    count(8, "catchment slots");
    const uint64_t present = count(8, "catchments present");
    for (uint64_t c = 0; c < present; ++c) {
        l.boundaries.push_back(p);
        p += 1 + 4;
        const uint64_t cap = count(4, "capacity of catchment " + std::to_string(c));
        p += 5 * 4;
        count(4, "cells of catchment " + std::to_string(c));
        p += cap * (5 * 4 + 1 + 4 + 4);
        const uint64_t groups = count(4, "groups of catchment " + std::to_string(c));
        p += groups * (16 + 4);
    }
    const uint64_t channels = count(8, "channel count");
    for (uint64_t c = 0; c < channels; ++c) {
        l.boundaries.push_back(p);
        p += 1 + 4;
        const uint64_t n = count(4, "cells of channel " + std::to_string(c));
        p += 4 * 4 + 3 * 4 + 1;
        const int32_t mode = i32(p);
        p += 4 + 8;
        p += (n > 0 ? n - 1 : 0) + n * 17;
        if (mode == 2)
            p += 7 * 4 + 4 * 4 * n;
    }
    EXPECT_EQ(p, b.size()) << "the walk must cover the record exactly";
    return l;
}

void Put(std::vector<uint8_t>& b, const Layout::Count& c, uint64_t v)
{
    for (int k = 0; k < c.width; ++k)
        b[c.offset + k] = static_cast<uint8_t>(v >> (8 * k));
}

// FlowcoreFormmatter_Load over the bytes: the model, or null.
CChannelNetSim* FormatterLoad(const std::vector<uint8_t>& bytes, CChannelNetSim** out)
{
    ByteSink sink{bytes, 0};
    FlowcoreStream* s = FlowcoreStream_Connect(&sink, &ByteSink::Read, nullptr);
    CChannelNetSim* sim = FlowcoreFormmatter_Load(s, out);
    FlowcoreStream_Disconnect(s);
    return sim;
}

// The engine's log, formatted.
std::string g_log;
void KeepLog(unsigned int, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_log += line;
}

std::vector<uint8_t> SavedNetwork(int mode)
{
    static const double rate = 0.0;
    NetShape shape;
    shape.offset = 2;
    shape.emptySlot = true;
    auto sim = MakeSim(shape, &rate, 1.0f, 0.1f, mode);
    return Save(sim.get());
}

TEST(ChannelStateDamage, EveryDamageGivesNoModel)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::vector<uint8_t> good = SavedNetwork(mode);
        const Layout l = Walk(good);
        ASSERT_GE(l.boundaries.size(), 8u);
        ASSERT_GE(l.counts.size(), 10u);
        {
            CChannelNetSim* out = nullptr;
            std::unique_ptr<CChannelNetSim> sim(FormatterLoad(good, &out));
            ASSERT_TRUE(sim) << "the undamaged record loads";
        }

        struct Case {
            std::string name;
            std::vector<uint8_t> bytes;
        };
        std::vector<Case> cases;
        for (size_t at : l.boundaries)
            cases.push_back({"cut at byte " + std::to_string(at), {good.begin(), good.begin() + at}});
        cases.push_back({"cut one byte short", {good.begin(), good.end() - 1}});
        for (const Layout::Count& c : l.counts) {
            for (uint64_t v : {uint64_t{0x7FFFFFFF}, ~uint64_t{0}}) {
                Case k{c.name + " = " + (v == ~uint64_t{0} ? std::string("-1") : std::to_string(v)), good};
                Put(k.bytes, c, v);
                cases.push_back(k);
            }
            Case k{c.name + " with its high byte flipped", good};
            k.bytes[c.offset + c.width - 1] ^= 0xFF;
            cases.push_back(k);
        }
        FcCtrl_SetPrintLogCallback(&KeepLog);
        for (const Case& c : cases) {
            g_log.clear();
            CChannelNetSim* out = reinterpret_cast<CChannelNetSim*>(&out);  // anything but null
            std::unique_ptr<CChannelNetSim> sim(FormatterLoad(c.bytes, &out));
            EXPECT_EQ(sim, nullptr) << c.name;
            EXPECT_EQ(out, nullptr) << c.name;
            EXPECT_NE(g_log.find("Channel network state not loaded: "), std::string::npos) << c.name;
        }
        FcCtrl_SetPrintLogCallback(nullptr);
    }
}

// The sanitizers make a sound loader several times slower: the thread
// sanitizer's build took 1.02 s on a busy machine.
constexpr double kLoadSecondsAllowed = 1.0 * kelo_test::k_sanitizer_slowdown;

// A capacity or count of 2^31-1 followed by a megabyte of data: the loader
// neither reserves for the count nor runs long.
TEST(ChannelStateDamage, MegabyteRecordCostsBoundedMemoryAndTime)
{
    const std::vector<uint8_t> good = SavedNetwork(1);
    const Layout l = Walk(good);
    for (const Layout::Count& c : l.counts) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        Put(bytes, c, 0x7FFFFFFF);
        bytes.resize(1 << 20, 0x41);
        g_allocated = 0;
        g_counting = true;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CChannelNetSim> sim(Load(bytes));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_counting = false;
        EXPECT_EQ(sim, nullptr);
        EXPECT_LT(g_allocated.load(), 16u << 20) << "bytes allocated";
        EXPECT_LT(seconds, kLoadSecondsAllowed);
    }
}

// The trunk walks down in j from its first cell: started at the bottom of
// the int range its next cell has no index, and the load is refused.
TEST(ChannelStateDamage, ChannelWalkingOutOfTheIndexRangeIsRefused)
{
    std::vector<uint8_t> bytes = SavedNetwork(1);
    const Layout l = Walk(bytes);
    const Layout::Count* trunk = nullptr;
    for (const Layout::Count& c : l.counts)
        if (c.name == "cells of channel 0")
            trunk = &c;
    ASSERT_NE(trunk, nullptr);
    const size_t j0 = trunk->offset + 4 + 4 * 4 + 3 * 4 + 1 + 4 + 4;
    struct Case {
        int32_t first;
        bool loads;
    } cases[] = {{INT32_MIN, false}, {INT32_MIN + 5, true}};
    for (const Case& c : cases) {
        std::memcpy(&bytes[j0], &c.first, 4);
        std::unique_ptr<CChannelNetSim> sim(Load(bytes));
        EXPECT_EQ(sim != nullptr, c.loads) << c.first;
        if (sim) {
            EXPECT_EQ(sim->channels[0]->j.back(), INT32_MIN);
        }
    }
}

// FLOWCORE_WRITE_STATE_SEEDS=1 writes the fuzz seeds again: saved networks
// of both equation modes, one with cells not starting at 0 and an empty
// catchment slot. Otherwise every committed seed must load.
TEST(ChannelStateDamage, FuzzSeedsAreSavedNetworks)
{
    const std::filesystem::path dir =
        std::filesystem::path(KELO_TEST_DATA_DIR).parent_path() / "fuzz" / "corpus" / "channel_net_state";
    if (std::getenv("FLOWCORE_WRITE_STATE_SEEDS")) {
        static const double rate = 0.0;
        const struct {
            const char* name;
            int mode, offset, tributaries;
            bool emptySlot;
        } seeds[] = {{"kinematic", 1, 0, 2, false},
                     {"three_layer", 2, 0, 1, false},
                     {"rebased_with_empty_slot", 1, 3, 2, true}};
        for (const auto& k : seeds) {
            NetShape shape;
            shape.offset = k.offset;
            shape.tributaries = k.tributaries;
            shape.emptySlot = k.emptySlot;
            shape.catchCells = 6;
            auto sim = MakeSim(shape, &rate, 1.0f, 0.1f, k.mode);
            const std::vector<uint8_t> bytes = Save(sim.get());
            std::ofstream out(dir / k.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    int seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(Load(bytes), nullptr) << e.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 1);
}

}  // namespace
}  // namespace channel_state_damage_test
}  // namespace runoff_test
