// The state stream: framing over the caller's callbacks and the
// little-endian field encoding.

#include "core/stream.h"

#include <cstring>
#include <vector>

namespace Flowcore {

// Shifting the value instead of copying its memory fixes the byte order on any host: 0x1234 goes
// out as 0x34, 0x12.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF32(uint8_t* p, float v)
{
    uint32_t bits;
    // Copies the bit pattern, so -0.0 and infinities survive; a cast would convert the number
    // instead. 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    PutU32(p, bits);
}

void PutF64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU64(p, bits);
}

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p)
{
    uint32_t v = 0;
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

uint64_t GetU64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

float GetF32(const uint8_t* p)
{
    uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double GetF64(const uint8_t* p)
{
    uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// ---- saving

void StreamWriter::Tag(uint8_t tag)
{
    // Goes through the tag callback, so a caller can tell record starts from fields. The pointer
    // is to a local and is valid only during the call.
    s_.tag(s_.userData, &tag, 1);
}

void StreamWriter::Bytes(const void* p, size_t n)
{
    // The callback takes a non-const buffer; it only reads it when saving.
    s_.data(s_.userData, const_cast<void*>(p), n);
}

void StreamWriter::U8(uint8_t v)
{
    Bytes(&v, 1);
}

void StreamWriter::U16(uint16_t v)
{
    uint8_t b[2];
    PutU16(b, v);
    Bytes(b, 2);
}

void StreamWriter::I32(int32_t v)
{
    uint8_t b[4];
    // The unsigned cast wraps modulo 2^32, so -1 is written as FF FF FF FF and I32() on the
    // loading side turns it back.
    PutU32(b, static_cast<uint32_t>(v));
    Bytes(b, 4);
}

void StreamWriter::U64(uint64_t v)
{
    uint8_t b[8];
    PutU64(b, v);
    Bytes(b, 8);
}

void StreamWriter::F32(float v)
{
    uint8_t b[4];
    PutF32(b, v);
    Bytes(b, 4);
}

void StreamWriter::F64(double v)
{
    uint8_t b[8];
    PutF64(b, v);
    Bytes(b, 8);
}

void StreamWriter::U8Array(const uint8_t* v, size_t n)
{
    Bytes(v, n);
}

void StreamWriter::F32Array(const float* v, size_t n)
{
    // Encodes the whole array first, so the callback sees one call of n * 4 bytes instead of n
    // small ones.
    std::vector<uint8_t> b(n * 4);
    for (size_t i = 0; i < n; ++i)
        PutF32(&b[i * 4], v[i]);
    Bytes(b.data(), b.size());
}

// ---- loading

void StreamReader::Fail(const std::string& why)
{
    // Later errors are mostly consequences of the first, so only the first reason is kept.
    if (!failed_)
        error_ = why;
    failed_ = true;
}

void StreamReader::Bytes(void* p, size_t n)
{
    // Nothing to read is a success even at the end of the data, and p may then be the null pointer
    // of an empty vector.
    if (n == 0)
        return;
    // Cleared before the failure check: the callers decode their local buffers without testing for
    // failure, and must find zeros there, not uninitialised bytes.
    std::memset(p, 0, n);
    if (failed_)
        return;
    const int64_t got = s_.data(s_.userData, p, n);
    // The sign is tested first, since a callback's -1 cast to unsigned would be huge and pass as a
    // full read.
    if (got < 0 || static_cast<uint64_t>(got) < n) {
        // Wipes a partly filled field so that half a number is never decoded. With 100 bytes
        // consumed and 2 of 4 delivered, the message says 102, while consumed_ stays at 100.
        std::memset(p, 0, n);
        Fail("the state data ends after " + std::to_string(consumed_ + (got > 0 ? static_cast<uint64_t>(got) : 0)) +
             " bytes, inside a field of " + std::to_string(n) + " bytes");
        return;
    }
    consumed_ += n;
}

void StreamReader::Tag()
{
    // Read through the data callback, not the tag callback, and counted in consumed_; the value is
    // dropped.
    uint8_t scratch = 0;
    Bytes(&scratch, 1);
}

uint8_t StreamReader::U8()
{
    uint8_t v = 0;
    Bytes(&v, 1);
    return v;
}

uint16_t StreamReader::U16()
{
    uint8_t b[2];
    Bytes(b, 2);
    return GetU16(b);
}

int32_t StreamReader::I32()
{
    uint8_t b[4];
    Bytes(b, 4);
    return static_cast<int32_t>(GetU32(b));
}

uint64_t StreamReader::U64()
{
    uint8_t b[8];
    Bytes(b, 8);
    return GetU64(b);
}

float StreamReader::F32()
{
    uint8_t b[4];
    Bytes(b, 4);
    return GetF32(b);
}

double StreamReader::F64()
{
    uint8_t b[8];
    Bytes(b, 8);
    return GetF64(b);
}

void StreamReader::U8Array(uint8_t* v, size_t n)
{
    Bytes(v, n);
}

void StreamReader::F32Array(float* v, size_t n)
{
    // Allocates all n * 4 bytes at once, so n should be a size the caller already knows; counts
    // read from the data belong in F32Vector. After a short read all of v is zero.
    std::vector<uint8_t> b(n * 4);
    Bytes(b.data(), b.size());
    for (size_t i = 0; i < n; ++i)
        v[i] = GetF32(&b[i * 4]);
}

// Reads and decodes in steps of up to 16 KiB: 10000 floats arrive as 4096, 4096 and 1808. Elements
// of completed steps stay in v when a later step fails, so callers should load into a temporary
// vector.
template <class T, class Decode>
bool StreamReader::ReadVector(std::vector<T>& v, uint64_t n, size_t size, Decode decode)
{
    // At most this many bytes are asked for at a time: a count from a damaged
    // record costs no more memory than the data that actually follows.
    constexpr uint64_t kStepBytes = 16 * 1024;
    const uint64_t perStep = kStepBytes / size;
    uint8_t buffer[kStepBytes];
    while (n > 0 && !failed_) {
        const uint64_t k = n < perStep ? n : perStep;
        Bytes(buffer, static_cast<size_t>(k * size));
        // The buffer holds only zeros now; leaving here keeps them from being appended as data.
        if (failed_)
            break;
        for (uint64_t e = 0; e < k; ++e)
            v.push_back(decode(buffer + e * size));
        n -= k;
    }
    return !failed_;
}

bool StreamReader::I32Vector(std::vector<int32_t>& v, uint64_t n)
{
    return ReadVector(v, n, 4, [](const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); });
}

bool StreamReader::F32Vector(std::vector<float>& v, uint64_t n)
{
    return ReadVector(v, n, 4, [](const uint8_t* p) { return GetF32(p); });
}

bool StreamReader::U8Vector(std::vector<uint8_t>& v, uint64_t n)
{
    return ReadVector(v, n, 1, [](const uint8_t* p) { return *p; });
}

namespace {

// Claims every byte as handled without touching the buffer, so a save runs through to its end.
int64_t CountBytes(void* user, void*, uint64_t count)
{
    *static_cast<uint64_t*>(user) += count;
    return static_cast<int64_t>(count);
}

}  // namespace

// Runs the model's real save against a counting stream, so the size cannot drift from the format.
// Both callbacks count: a tag and a 36-byte record give 37.
uint64_t SavedSize(void (*save)(void* model, FlowcoreStream& s), void* model)
{
    uint64_t total = 0;
    FlowcoreStream counter;
    counter.userData = &total;
    counter.data = &CountBytes;
    counter.tag = &CountBytes;
    save(model, counter);
    return total;
}

MemoryStream::MemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size)
{
    // The stream points back at this object, so a copied or moved MemoryStream would still read
    // through the original. The bytes are not copied either and must outlive it.
    stream_.userData = this;
    stream_.data = &Read;
    stream_.tag = &Read;
}

int64_t MemoryStream::Read(void* user, void* buffer, uint64_t count)
{
    auto* m = static_cast<MemoryStream*>(user);
    // pos_ never passes size_, so this cannot wrap; at the end it is 0 and the short count makes
    // StreamReader fail.
    const uint64_t left = m->size_ - m->pos_;
    const uint64_t k = count < left ? count : left;
    if (k > 0)
        std::memcpy(buffer, m->data_ + m->pos_, static_cast<size_t>(k));
    m->pos_ += static_cast<size_t>(k);
    return static_cast<int64_t>(k);
}

}  // namespace Flowcore

FLOWCORE_API FlowcoreStream* FlowcoreStream_Connect(void* user, FlowcoreStreamCallback data,
                                                    FlowcoreStreamCallback tag)
{
    auto* s = new FlowcoreStream;
    s->userData = user;
    s->data = data;
    // Without a tag callback the tags join the field bytes in one sequence, which is the order
    // StreamReader::Tag expects.
    s->tag = tag ? tag : data;
    return s;
}

FLOWCORE_API void FlowcoreStream_Disconnect(FlowcoreStream* stream)
{
    // Frees only the handle; userData stays with the caller. A null stream is allowed.
    delete stream;
}
