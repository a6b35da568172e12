/*
 * Computes MD5 digests incrementally. A context goes through MD5Init, any number of MD5Update
 * calls and one MD5Final; the split of the input between updates does not affect the digest.
 * Update gathers bytes in the context's buffer and hands each full 64-byte block to transform,
 * which folds it into the four state words. Final pads through Update itself, then writes out the
 * state, and MD5ToAscii turns the result into text.
 */
#include "kernel/foundation/md5.h"

#include <cstring>

namespace Kelo {

namespace {

// Valid for n from 1 to 31, since a shift by 32 would be undefined; the shifts used here lie
// between 4 and 23.
constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One row per round; within a round the same four shifts repeat.
constexpr int k_shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), the table of RFC 1321.
constexpr uint32_t k_sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One round of 16 steps with the round's own mixing function; fully
// unrolled so the shifts, constants and message indexes become immediates.
template <int Round, typename Mix>
inline void md5_round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t x[16], Mix mix) {
#pragma GCC unroll 16
  for (int s = 0; s < 16; ++s) {
    const int i = Round * 16 + s;
    // Each round visits all 16 message words in its own order: round 0 straight through, round 1
    // as 1, 6, 11, ..., round 2 as 5, 8, 11, ..., round 3 as 0, 7, 14, ...
    const int g = Round == 0 ? s : Round == 1 ? (5 * i + 1) & 15 : Round == 2 ? (3 * i + 5) & 15 : (7 * i) & 15;
    const uint32_t next = b + rotl(a + mix(b, c, d) + k_sine[i] + x[g], k_shift[i]);
    // The four words change roles after each step. Sixteen steps are four full turns, so on return
    // every reference holds its own role again, as the next round expects.
    a = d;
    d = c;
    c = b;
    b = next;
  }
}

void transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t x[16];
  // Words are assembled low byte first, whatever the host's byte order or the block's alignment:
  // bytes 01 02 03 04 give 0x04030201.
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // The selection functions in forms with fewer operations:
  // (b & c) | (~b & d) == d ^ (b & (c ^ d)), (d & b) | (~d & c) == c ^ (d & (b ^ c)).
  md5_round<0>(a, b, c, d, x, [](uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); });
  md5_round<1>(a, b, c, d, x, [](uint32_t b, uint32_t c, uint32_t d) { return c ^ (d & (b ^ c)); });
  md5_round<2>(a, b, c, d, x, [](uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; });
  md5_round<3>(a, b, c, d, x, [](uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); });
  // The block's result is added to the previous state, modulo 2^32, which chains the blocks
  // together.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// Writes 32 digits, high half of each byte first, and a terminator, so the text needs room for 33
// characters.
template <typename Char>
void to_ascii(const unsigned char digest[16], Char text[33]) {
  static const char hex[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = static_cast<Char>(hex[digest[i] >> 4]);
    text[2 * i + 1] = static_cast<Char>(hex[digest[i] & 15]);
  }
  text[32] = 0;
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  // A zero count also marks the buffer as empty, so its bytes need no initialising.
  context->count[0] = context->count[1] = 0;
}

void MD5Update(MD5_CTX* context, const void* data, uint64_t length) {
  const auto* input = static_cast<const unsigned char*>(data);
  uint64_t bits = (static_cast<uint64_t>(context->count[1]) << 32 | context->count[0]);
  // The bit count also tells how many bytes wait in the buffer: after 70 bytes it is 560, and 70 &
  // 63 gives 6.
  size_t index = static_cast<size_t>((bits >> 3) & 63);
  bits += length << 3;  // modulo 2^64
  context->count[0] = static_cast<uint32_t>(bits);
  context->count[1] = static_cast<uint32_t>(bits >> 32);

  size_t room = 64 - index;
  // Completes the waiting block first, then hashes whole blocks directly from the input. With 6
  // bytes waiting and 200 new ones, 58 fill the buffer, two blocks follow, and 14 bytes remain.
  if (length >= room) {
    std::memcpy(context->buffer + index, input, room);
    transform(context->state, context->buffer);
    uint64_t i = room;
    for (; i + 63 < length; i += 64) transform(context->state, input + i);
    input += i;
    length -= i;
    index = 0;
  }
  // The rest, always less than a block, is appended behind bytes still waiting, or starts the
  // buffer anew after a transform.
  std::memcpy(context->buffer + index, input, static_cast<size_t>(length));
}

void MD5Final(unsigned char digest[16], MD5_CTX* context) {
  unsigned char bits[8];
  // The length is saved before padding, because the updates below advance the count.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<unsigned char>(context->count[0] >> (8 * i));
    bits[4 + i] = static_cast<unsigned char>(context->count[1] >> (8 * i));
  }
  size_t index = (context->count[0] >> 3) & 63;
  // Pads to 56 bytes modulo 64, leaving 8 for the length. At least one byte is needed for the 0x80
  // marker: index 55 takes 1, index 56 takes 64, the size of the padding array.
  size_t pad = index < 56 ? 56 - index : 120 - index;
  static const unsigned char padding[64] = {0x80};
  MD5Update(context, padding, pad);
  // These 8 bytes complete the block, so the last transform runs inside this call and nothing
  // stays in the buffer.
  MD5Update(context, bits, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(context->state[i] >> (8 * j));
  std::memset(context, 0, sizeof *context);
}

void MD5ToAscii(const unsigned char digest[16], char text[33]) { to_ascii(digest, text); }
void MD5ToAscii(const unsigned char digest[16], char16_t text[33]) { to_ascii(digest, text); }

}  // namespace Kelo
