#pragma once
// MD5 message digest (RFC 1321) and its upper-case hexadecimal text.
#include <cstdint>

#include "kernel/kelobase_export.h"

namespace Kelo {

struct MD5_CTX {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // bits hashed, low word first
  unsigned char buffer[64];
};

KELOBASE_API void MD5Init(MD5_CTX* context);
KELOBASE_API void MD5Update(MD5_CTX* context, const void* data, uint64_t length);
// Writes the digest and wipes the context; initialise it again before reuse.
KELOBASE_API void MD5Final(unsigned char digest[16], MD5_CTX* context);
KELOBASE_API void MD5ToAscii(const unsigned char digest[16], char text[33]);
KELOBASE_API void MD5ToAscii(const unsigned char digest[16], char16_t text[33]);

}  // namespace Kelo
