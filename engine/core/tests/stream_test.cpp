// The state stream's framing and encoding, and the structure record.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/hydraulic_structure.h"
#include "core/stream.h"

namespace stream_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A file stand-in: saving appends, loading reads from the front.
struct Buffer {
    Bytes data;
    Bytes tags;
    size_t readPos = 0;
    std::vector<uint64_t> counts;  // count of every data call
};

int64_t Append(void* user, void* buf, uint64_t n)
{
    auto* b = static_cast<Buffer*>(user);
    const auto* p = static_cast<const uint8_t*>(buf);
    b->data.insert(b->data.end(), p, p + n);
    b->counts.push_back(n);
    return static_cast<int64_t>(n);
}

int64_t AppendTag(void* user, void* buf, uint64_t n)
{
    auto* b = static_cast<Buffer*>(user);
    const auto* p = static_cast<const uint8_t*>(buf);
    b->tags.insert(b->tags.end(), p, p + n);
    return static_cast<int64_t>(n);
}

int64_t Read(void* user, void* buf, uint64_t n)
{
    auto* b = static_cast<Buffer*>(user);
    const size_t avail = b->data.size() - b->readPos;
    const size_t take = n < avail ? static_cast<size_t>(n) : avail;
    std::memcpy(buf, b->data.data() + b->readPos, take);
    b->readPos += take;
    return static_cast<int64_t>(take);
}

void WriteSample(FlowcoreStream& s)
{
    Flowcore::StreamWriter w(s);
    w.Tag(7);
    w.F64(1.5);
    w.F32(-2.0f);
    w.I32(-2);
    w.U64(3);
    w.U8(9);
    w.U16(0x1234);
    const float arr[] = {1.0f, 0.5f};
    w.F32Array(arr, 2);
}

TEST(Stream, NullTagCallbackWritesTheTagsInline)
{
    Buffer b;
    FlowcoreStream* s = FlowcoreStream_Connect(&b, Append, nullptr);
    WriteSample(*s);
    FlowcoreStream_Disconnect(s);
    const Bytes expected = {
        7,                                   // tag
        0, 0, 0, 0, 0, 0, 0xF8, 0x3F,        // 1.5 double
        0, 0, 0, 0xC0,                       // -2.0f
        0xFE, 0xFF, 0xFF, 0xFF,              // -2
        3, 0, 0, 0, 0, 0, 0, 0,              // 3 as uint64
        9,                                   // byte
        0x34, 0x12,                          // uint16
        0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F,     // 1.0f, 0.5f
    };
    EXPECT_EQ(b.data, expected);
    EXPECT_EQ(b.counts.front(), 1u);  // the tag alone
}

TEST(Stream, TagCallbackTakesOnlyTheTagAndLoadingSkipsIt)
{
    Buffer b;
    FlowcoreStream* s = FlowcoreStream_Connect(&b, Append, AppendTag);
    WriteSample(*s);
    FlowcoreStream_Disconnect(s);
    EXPECT_EQ(b.tags, Bytes{7});
    EXPECT_EQ(b.data.size(), 8u + 4 + 4 + 8 + 1 + 2 + 8);

    // Loading reads the tag through the data callback: load from a file
    // written with the tags inline.
    Buffer file;
    FlowcoreStream* w = FlowcoreStream_Connect(&file, Append, nullptr);
    WriteSample(*w);
    FlowcoreStream_Disconnect(w);
    FlowcoreStream* r = FlowcoreStream_Connect(&file, Read, nullptr);
    Flowcore::StreamReader in(*r);
    in.Tag();
    EXPECT_EQ(in.F64(), 1.5);
    EXPECT_EQ(in.F32(), -2.0f);
    EXPECT_EQ(in.I32(), -2);
    EXPECT_EQ(in.U64(), 3u);
    EXPECT_EQ(in.U8(), 9);
    EXPECT_EQ(in.U16(), 0x1234);
    float arr[2];
    in.F32Array(arr, 2);
    EXPECT_EQ(arr[1], 0.5f);
    EXPECT_EQ(file.readPos, file.data.size());
    // Past the end the callback fills nothing: the field reads as zero.
    EXPECT_EQ(in.F64(), 0.0);
    FlowcoreStream_Disconnect(r);
    FlowcoreStream_Disconnect(nullptr);
}

BldgZero::CWeir CalculatedWeir()
{
    BldgZero::CWeir w;
    w.width = 3.0f;
    w.crestLevel = 0.0f;
    Flowcore::StructureSideState up, lo;
    up.waterLevel = 1.25f;
    up.wet = 1;
    up.bits = lo.bits = 0x1FF;
    lo.waterLevel = 0.3f;
    lo.wet = 1;
    w.SetUpperInput(&up);
    w.SetLowerInput(&lo);
    w.Calc();
    w.SetUpperInput(nullptr);
    w.SetLowerInput(nullptr);
    return w;
}

TEST(Stream, StructureRecordSaveLoadSaveIsByteIdentical)
{
    BldgZero::CWeir saved = CalculatedWeir();
    saved.lowerState.reserved = 5.0f;  // reserved is always written as 0
    Buffer first;
    FlowcoreStream* s = FlowcoreStream_Connect(&first, Append, nullptr);
    saved.SaveVar(*s);
    FlowcoreStream_Disconnect(s);
    ASSERT_EQ(first.data.size(), 72u);
    EXPECT_EQ(first.counts, (std::vector<uint64_t>{36, 36}));  // no tag
    float q;
    std::memcpy(&q, first.data.data() + 16, 4);
    EXPECT_EQ(q, saved.upperState.discharge);
    EXPECT_EQ(first.data[34], 0x18);  // weir output bits
    EXPECT_EQ(first.data[36 + 20], 0);

    BldgZero::CWeir loaded;
    FlowcoreStream* r = FlowcoreStream_Connect(&first, Read, nullptr);
    loaded.LoadVar(*r);
    FlowcoreStream_Disconnect(r);
    EXPECT_EQ(loaded.upperState.discharge, saved.upperState.discharge);
    EXPECT_EQ(loaded.lowerState.depth, saved.lowerState.depth);

    // LoadVar with a writing stream saves, as SaveVar does.
    Buffer second;
    FlowcoreStream* s2 = FlowcoreStream_Connect(&second, Append, nullptr);
    loaded.LoadVar(*s2);
    FlowcoreStream_Disconnect(s2);
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(loaded.upperState.discharge, saved.upperState.discharge);
}

// A read that comes back short ends the load: the reader fails with the
// place, calls the callback no more and gives zeros; vector reads sized by a
// count from the data grow only with what arrives.
TEST(StateStream, ReaderLearnsWhereTheDataEnds)
{
    Buffer b;
    b.data = {1, 2, 3, 4, 5, 6};
    int calls = 0;
    struct Counted {
        Buffer* b;
        int* calls;
    } counted{&b, &calls};
    FlowcoreStream* s = FlowcoreStream_Connect(
        &counted,
        [](void* user, void* buf, uint64_t n) -> int64_t {
            auto* c = static_cast<Counted*>(user);
            ++*c->calls;
            return Read(c->b, buf, n);
        },
        nullptr);
    Flowcore::StreamReader r(*s);
    r.Bytes(nullptr, 0);  // nothing asked: no call, no write
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.I32(), 0x04030201);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Consumed(), 4u);
    EXPECT_EQ(r.I32(), 0);  // two bytes left of four
    EXPECT_TRUE(r.Failed());
    EXPECT_NE(r.Error().find("after 6 bytes"), std::string::npos) << r.Error();
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(calls, 2);

    b.data.assign(1000, 7);
    b.readPos = 0;
    Flowcore::StreamReader big(*s);
    std::vector<int32_t> v;
    EXPECT_FALSE(big.I32Vector(v, uint64_t{1} << 40));
    EXPECT_LE(v.capacity() * sizeof(int32_t), 64u * 1024u);
    FlowcoreStream_Disconnect(s);
}

}  // namespace

}  // namespace stream_test
