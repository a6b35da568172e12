/*
 * Checks the MD5 functions against fixed digests, against themselves with the input cut into
 * pieces, and against the md5sum tool where it is installed. Every digest takes the same path:
 * init, one or more updates, final, then conversion to upper-case hexadecimal text. The random
 * messages use fixed seeds, so a failure can be repeated.
 */
#include "kernel/foundation/md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "oracle_tool.h"
#include "temp_tree.h"

namespace md5_test {

namespace {

std::string md5_text(const std::string& s) {
  Kelo::MD5_CTX ctx;
  Kelo::MD5Init(&ctx);
  Kelo::MD5Update(&ctx, s.data(), s.size());
  unsigned char digest[16];
  Kelo::MD5Final(digest, &ctx);
  // Two digits for each of the 16 bytes, plus the terminating zero.
  char text[33];
  Kelo::MD5ToAscii(digest, text);
  return text;
}

TEST(MD5, Rfc1321Suite) {
  struct row {
    const char* input;
    const char* digest;
  } const rows[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& r : rows) EXPECT_EQ(md5_text(r.input), r.digest) << r.input;
}

TEST(MD5, PiecesWideTextAndWipedContext) {
  std::string msg(1000, '\0');
  std::mt19937 rng(7);
  for (char& c : msg) c = static_cast<char>(rng());
  Kelo::MD5_CTX ctx;
  Kelo::MD5Init(&ctx);
  for (size_t i = 0; i < msg.size();) {  // uneven pieces across block edges
    // The pieces begin 1, 2, 4, 8, 16, 32, so the next starts at offset 63, is 64 bytes long and
    // crosses the block edge at 64. The minimum cuts the last piece to what is left.
    size_t n = std::min<size_t>(1 + i % 71, msg.size() - i);
    Kelo::MD5Update(&ctx, msg.data() + i, n);
    i += n;
  }
  unsigned char digest[16];
  Kelo::MD5Final(digest, &ctx);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&ctx);
  // Final must clear the whole context, so a context has to be initialised again before another
  // message.
  EXPECT_TRUE(std::all_of(raw, raw + sizeof ctx, [](unsigned char b) { return b == 0; }));
  char16_t wide[33];
  Kelo::MD5ToAscii(digest, wide);
  std::string narrow(wide, wide + 32);
  EXPECT_EQ(narrow, md5_text(msg));
  EXPECT_EQ(wide[32], 0);
}

TEST(MD5, AgreesWithMd5sum) {
  if (!kelo_test::tool_present("md5sum")) GTEST_SKIP() << "md5sum not installed";
  kelo_test::temp_tree t;
  std::mt19937 rng(11);
  // Padding needs one marker byte and eight length bytes: 55 + 9 fills a 64-byte block exactly, 56
  // spills into a second, and 119 + 9 fills two.
  for (size_t length : {55u, 56u, 64u, 119u, 65537u}) {  // padding edges and a long run
    std::string msg(length, '\0');
    for (char& c : msg) c = static_cast<char>(rng());
    t.file("m.bin", msg);
    auto r = kelo_test::run_tool("md5sum " + kelo_test::quoted(t.at("m.bin")));
    ASSERT_EQ(r.status, 0) << r.output;
    // The tool prints its 32 digits first, in lower case, and they are raised to match MD5ToAscii.
    std::string expected = r.output.substr(0, 32);
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(md5_text(msg), expected) << length;
  }
}

}  // namespace

}  // namespace md5_test
