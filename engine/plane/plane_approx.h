#pragma once
// Fast approximations shared by the plane kernels, in scalar form. The lane
// kernels compute exactly the same operations, lane by lane, so a cell gets
// the same bits whichever form ran it.

#include <cstdint>
#include <cstring>

namespace PlaneTwo {

inline int32_t FloatBits(float x) { int32_t n; std::memcpy(&n, &x, 4); return n; }
inline float BitsFloat(int32_t n) { float x; std::memcpy(&x, &n, 4); return x; }

// Truncation toward zero as the processor's conversion does it: values out of
// the int32 range and NaN give INT32_MIN.
inline int32_t TruncToInt(float x)
{
    if (x >= -2147483648.0f && x < 2147483648.0f)
        return (int32_t)x;
    return INT32_MIN;
}

inline int32_t WrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }

inline float FastSqrt(float s)
{
    float y = BitsFloat(WrapSub(0x5F3759DF, FloatBits(s) >> 1));
    y = y * (1.5f - ((0.5f * s) * y) * y);
    return y * s;
}

// About h^(-4/3).
inline float PowMinusFourThirds(float h)
{
    float t = (float)WrapSub(FloatBits(h + 1e-10f), 1064866804);
    return BitsFloat(TruncToInt(1064866816.0f - 1.3333334f * t));
}

// About r^(4/3) for r near 1/h, that is h^(-4/3).
inline float PowFourThirdsOfInverse(float r)
{
    float t = (float)WrapSub(FloatBits(r + 1e-10f), 1064866804);
    return BitsFloat(TruncToInt(1064866816.0f + 1.3333334f * t));
}

// One Newton step on a reciprocal estimate. The estimate is the correctly
// rounded quotient rather than the processor's reciprocal instruction, whose
// bits differ between processor makers; it is well inside the 1.5 * 2^-12
// error the step is designed for, and every machine gets the same result.
inline float RecipNewton(float h)
{
    float r0 = 1.0f / h;
    return 2.0f * r0 - (h * r0) * r0;
}

} // namespace PlaneTwo
