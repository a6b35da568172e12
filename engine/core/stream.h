#pragma once
// The caller's byte stream and its framing: a record starts with one tag
// byte (through the tag callback when saving, read into scratch and ignored
// when loading), then its fields back to back, little-endian, no padding.

#include <cstddef>
#include <cstdint>

#include "Flowcore.h"

struct FlowcoreStream {
    void* userData = nullptr;
    FlowcoreStreamCallback data = nullptr;
    FlowcoreStreamCallback tag = nullptr;  // the data callback when none was given
};

namespace Flowcore {

// Saving: each call hands one field (or one array) to the data callback.
class StreamWriter {
public:
    explicit StreamWriter(FlowcoreStream& s) : s_(s) {}
    void Tag(uint8_t tag);
    void U8(uint8_t v);
    void U16(uint16_t v);
    void I32(int32_t v);
    void U64(uint64_t v);
    void F32(float v);
    void F64(double v);
    void U8Array(const uint8_t* v, size_t n);
    void F32Array(const float* v, size_t n);
    void Bytes(const void* p, size_t n);  // already encoded bytes

private:
    FlowcoreStream& s_;
};

// Loading: reads the same sequence. A short read leaves zeros (scratch is
// cleared first); the callbacks track failure, the engine does not.
class StreamReader {
public:
    explicit StreamReader(FlowcoreStream& s) : s_(s) {}
    void Tag();
    uint8_t U8();
    uint16_t U16();
    int32_t I32();
    uint64_t U64();
    float F32();
    double F64();
    void U8Array(uint8_t* v, size_t n);
    void F32Array(float* v, size_t n);
    void Bytes(void* p, size_t n);

private:
    FlowcoreStream& s_;
};

// Little-endian encoding of single fields into and out of byte buffers.
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
void PutU64(uint8_t* p, uint64_t v);
void PutF32(uint8_t* p, float v);
void PutF64(uint8_t* p, double v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
uint64_t GetU64(const uint8_t* p);
float GetF32(const uint8_t* p);
double GetF64(const uint8_t* p);

}  // namespace Flowcore
