#pragma once
// The caller's byte stream and its framing: a record starts with one tag
// byte (through the tag callback when saving, read into scratch and ignored
// when loading), then its fields back to back, little-endian, no padding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Loading: reads the same sequence. A read callback that hands back fewer
// bytes than asked ends the load: the reader is then failed, keeps the
// first error and gives zeros without calling the callback again, so a
// loader can test Failed() after a loop and leave its model untouched.
// Counts taken from the data are never trusted for sizing: the vector
// reads grow step by step with the bytes that really arrive.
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

    // n elements appended to v; false (and failed) when the data ends first.
    bool I32Vector(std::vector<int32_t>& v, uint64_t n);
    bool F32Vector(std::vector<float>& v, uint64_t n);
    bool U8Vector(std::vector<uint8_t>& v, uint64_t n);

    bool Failed() const { return failed_; }
    // Refuses the data (a value no saved model has); the first reason stays.
    void Fail(const std::string& why);
    const std::string& Error() const { return error_; }
    // Bytes read so far.
    uint64_t Consumed() const { return consumed_; }

private:
    template <class T, class Decode>
    bool ReadVector(std::vector<T>& v, uint64_t n, size_t size, Decode decode);

    FlowcoreStream& s_;
    bool failed_ = false;
    std::string error_;
    uint64_t consumed_ = 0;
};

// A record whose size follows from the model's shape (the river's) is read
// whole before anything is changed: SavedSize tells how many bytes the
// model's own save writes, and MemoryStream replays bytes already read to a
// loader that then cannot run short.
uint64_t SavedSize(void (*save)(void* model, FlowcoreStream& s), void* model);

class MemoryStream {
public:
    MemoryStream(const uint8_t* data, size_t size);
    FlowcoreStream& Stream() { return stream_; }

private:
    static int64_t Read(void* user, void* buffer, uint64_t count);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    FlowcoreStream stream_;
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
