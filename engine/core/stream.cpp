// The state stream: framing over the caller's callbacks and the
// little-endian field encoding.

#include "core/stream.h"

#include <cstring>
#include <vector>

namespace Flowcore {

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
    std::vector<uint8_t> b(n * 4);
    for (size_t i = 0; i < n; ++i)
        PutF32(&b[i * 4], v[i]);
    Bytes(b.data(), b.size());
}

// ---- loading

void StreamReader::Bytes(void* p, size_t n)
{
    std::memset(p, 0, n);
    s_.data(s_.userData, p, n);
}

void StreamReader::Tag()
{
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
    std::vector<uint8_t> b(n * 4);
    Bytes(b.data(), b.size());
    for (size_t i = 0; i < n; ++i)
        v[i] = GetF32(&b[i * 4]);
}

}  // namespace Flowcore

FLOWCORE_API FlowcoreStream* FlowcoreStream_Connect(void* user, FlowcoreStreamCallback data,
                                                    FlowcoreStreamCallback tag)
{
    auto* s = new FlowcoreStream;
    s->userData = user;
    s->data = data;
    s->tag = tag ? tag : data;
    return s;
}

FLOWCORE_API void FlowcoreStream_Disconnect(FlowcoreStream* stream)
{
    delete stream;
}
