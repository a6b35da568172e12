#include "kernel/foundation/xbuffer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/last_error.h"
#include "oracle_tool.h"
#include "temp_tree.h"

namespace xbuffer_test {

namespace {

using Kelo::xbuffer;

xbuffer bytes_of(const std::string& s) {
  xbuffer b;
  b.append(s.data(), s.size());
  return b;
}

std::string text_of(const xbuffer& b) { return std::string(reinterpret_cast<const char*>(b.cdata()), b.size()); }

std::string noisy_text(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* words[] = {"river ", "levee ", "flood ", "cell ", "0.25 ", "\n", "depth ", "1024 "};
  std::string s;
  while (s.size() < n) s += words[rng() % 8];
  s.resize(n);
  return s;
}

TEST(XBuffer, GrowthRules) {
  struct step {
    uint64_t size, extra, capacity;
  } const steps[] = {
      {1, 0, 40},     // geometric from empty: capacity + 40 doubles
      {41, 0, 120},
      {121, 0, 280},
      {200, 0, 280},  // fits: no new block
      {281, 0, 600},
      {10, 0, 600},   // the capacity never shrinks
      {700, 1, 700},  // exact
      {800, 50, 850}, // spare bytes
  };
  xbuffer b;
  for (const auto& s : steps) {
    b.resize(s.size, s.extra);
    EXPECT_EQ(b.size(), s.size) << s.size;
    EXPECT_EQ(b.capacity(), s.capacity) << s.size;
  }
  b.resize(0);
  EXPECT_FALSE(b);
  EXPECT_EQ(b, xbuffer());  // resize to 0 shares the empty block

  // Beyond the largest size the out-of-memory handler throws; nothing changes.
  xbuffer big;
  EXPECT_THROW(big.resize(xbuffer::max_size + 1), std::bad_alloc);
  EXPECT_THROW(big.reserve(xbuffer::max_size + 1), std::bad_alloc);
  EXPECT_FALSE(big);
}

TEST(XBuffer, CopiesShareUntilWritten) {
  xbuffer a = bytes_of("abcdef");
  xbuffer b = a;
  EXPECT_EQ(a.refcount(), 2);
  EXPECT_TRUE(a == b);
  b[0] = 'X';  // unshares b only
  EXPECT_EQ(text_of(a), "abcdef");
  EXPECT_EQ(text_of(b), "Xbcdef");
  EXPECT_EQ(a.refcount(), 1);
  EXPECT_NE(a, bytes_of("abcdef"));  // equal bytes, different blocks
  EXPECT_EQ(b.capacity(), 6u);       // the copy is exact

  xbuffer c = a;
  c.resize(3);  // a shared buffer changing size gets its own block
  EXPECT_EQ(text_of(a), "abcdef");
  EXPECT_EQ(text_of(c), "abc");

  xbuffer d;
  d.deep_copy(a);
  EXPECT_NE(d, a);
  EXPECT_EQ(text_of(d), "abcdef");

  xbuffer e;
  EXPECT_FALSE(e);
  e.data();  // writing an empty buffer gives it a block of size 0
  EXPECT_TRUE(e);
  EXPECT_TRUE(e.empty());
}

TEST(XBuffer, AppendFromItsOwnBytes) {
  xbuffer b = bytes_of("0123456789");
  for (int i = 0; i < 6; ++i) b.append(b.cdata(), b.size());  // reallocates on the way
  ASSERT_EQ(b.size(), 640u);
  EXPECT_EQ(text_of(b).substr(630), "0123456789");
  b += 'z';
  b.append(static_cast<unsigned char>(0xFF));
  EXPECT_EQ(b[640], 'z');
  EXPECT_EQ(b[641], 0xFF);
}

TEST(XBuffer, LoadAndSaveFiles) {
  kelo_test::temp_tree t;
  t.file("empty.bin", "");
  xbuffer b;
  ASSERT_TRUE(b.load(t.path("empty.bin")));
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(b);  // owns a block of size 0

  EXPECT_FALSE(b.load(t.path("missing.bin")));
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::file_not_found);

  std::string content = noisy_text(5 << 20, 1);  // more than one 4 MiB piece
  xbuffer c = bytes_of(content);
  ASSERT_TRUE(c.save(t.path("out.bin")));
  EXPECT_EQ(t.read("out.bin"), content);
  ASSERT_TRUE(c.save_direct(t.path("direct.bin")));
  xbuffer back;
  ASSERT_TRUE(back.load(t.path("direct.bin")));
  EXPECT_EQ(back.capacity(), content.size());  // one exact allocation
  EXPECT_EQ(text_of(back), content);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.root()), {}), 3);  // no temporary left

  // Nothing listens on the discard port: the fetcher reports failure.
  EXPECT_FALSE(c.load_http(u"http://127.0.0.1:9/x", nullptr, false, false));
}

// A save that fails while writing leaves the old file byte for byte and no
// temporary file behind. The write fails on a file-size limit.
TEST(XBuffer, FailedSaveKeepsTheOldFile) {
  kelo_test::temp_tree t;
  t.file("data.bin", "old contents");
  xbuffer big = bytes_of(noisy_text(1 << 20, 2));

  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved = big.save(t.path("data.bin"));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(saved);
  EXPECT_EQ(t.read("data.bin"), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.root()), {}), 1);
}

TEST(XBuffer, LoadsModuleResources) {
  static const char bytes[] = "resource bytes";
  static const int module_tag = 0;
  Kelo::register_binary_resource(&module_tag, "DATA", "RCDATA", bytes, sizeof bytes - 1);
  xbuffer b = bytes_of("old");
  EXPECT_TRUE(b.load(&module_tag, "data", "rcdata"));
  EXPECT_EQ(text_of(b), "resource bytes");
  EXPECT_FALSE(b.load(&module_tag, "other", "rcdata"));
  EXPECT_EQ(text_of(b), "resource bytes");  // unchanged
  Kelo::remove_binary_resources(&module_tag);
}

// ---- gzip ------------------------------------------------------------------

TEST(Gzip, OutputPassesGzipAndReadsBack) {
  if (!kelo_test::tool_present("gzip")) GTEST_SKIP() << "gzip not installed";
  kelo_test::temp_tree t;
  struct row {
    size_t length;
    int level;  // -7 is zlib's default, 12 acts as 9
  } const rows[] = {{0, -1}, {1, 6}, {300, 1}, {70000, -7}, {1 << 20, 12}};
  for (const auto& r : rows) {
    std::string plain = noisy_text(r.length, static_cast<unsigned>(r.length));
    xbuffer gz;
    ASSERT_TRUE(gz.deflate(plain.data(), plain.size(), r.level));
    ASSERT_TRUE(gz.is_gzipped());
    ASSERT_TRUE(gz.save(t.path("m.gz")));
    auto check = kelo_test::run_tool("gzip -t " + kelo_test::quoted(t.at("m.gz")));
    EXPECT_EQ(check.status, 0) << r.length << ": " << check.output;
    auto out = kelo_test::run_tool("gzip -dc " + kelo_test::quoted(t.at("m.gz")));
    EXPECT_EQ(out.output, plain) << r.length;
    xbuffer back;
    ASSERT_TRUE(gz.inflate(back));
    EXPECT_EQ(text_of(back), plain);
  }
  // Level clamping: 12 compresses as 9, -7 as zlib's default (6).
  std::string plain = noisy_text(200000, 3);
  xbuffer l9, l12, l6, lneg;
  ASSERT_TRUE(l9.deflate(plain.data(), plain.size(), 9));
  ASSERT_TRUE(l12.deflate(plain.data(), plain.size(), 12));
  ASSERT_TRUE(l6.deflate(plain.data(), plain.size(), 6));
  ASSERT_TRUE(lneg.deflate(plain.data(), plain.size(), -7));
  EXPECT_EQ(text_of(l9), text_of(l12));
  EXPECT_EQ(text_of(l6), text_of(lneg));
}

TEST(Gzip, InflatesWhatGzipWrote) {
  if (!kelo_test::tool_present("gzip")) GTEST_SKIP() << "gzip not installed";
  kelo_test::temp_tree t;
  std::string first = noisy_text(100000, 4), second = "second member";
  t.file("a.txt", first);
  t.file("b.txt", second);
  // A named member (FNAME flag) followed by a second member.
  auto r = kelo_test::run_tool("cd " + kelo_test::quoted(t.root()) + " && gzip -N -c a.txt > two.gz && gzip -c b.txt >> two.gz");
  ASSERT_EQ(r.status, 0) << r.output;
  xbuffer gz, plain;
  ASSERT_TRUE(gz.load(t.path("two.gz")));
  ASSERT_TRUE(gz.inflate(plain));
  EXPECT_EQ(text_of(plain), first);  // the first member only
}

// Optional header fields (extra field, name, comment) are stepped over.
TEST(Gzip, ReadsOptionalHeaderFields) {
  std::string plain = noisy_text(3000, 6);
  xbuffer gz;
  ASSERT_TRUE(gz.deflate(plain.data(), plain.size(), 6));
  std::string g = text_of(gz);
  std::string fields = std::string("\x04\x00xyzw", 6) + "name.txt" + '\0' + "a comment" + '\0';
  std::string full = g.substr(0, 3) + '\x1c' + g.substr(4, 6) + fields + g.substr(10);
  xbuffer member = bytes_of(full), out;
  ASSERT_TRUE(member.is_gzipped());
  ASSERT_TRUE(member.inflate(out));
  EXPECT_EQ(text_of(out), plain);
  // An extra field longer than the member leaves no data: a header, but nothing to inflate.
  std::string overlong = g.substr(0, 3) + '\x04' + g.substr(4, 6) + "\xff\xff" + std::string(20, 'x');
  xbuffer bad = bytes_of(overlong);
  EXPECT_TRUE(bad.is_gzipped());
  EXPECT_FALSE(bad.inflate(out));
}

TEST(Gzip, RejectsBadMembers) {
  std::string plain = noisy_text(5000, 5);
  xbuffer good;
  ASSERT_TRUE(good.deflate(plain.data(), plain.size(), 6));
  std::string g = text_of(good);

  struct row {
    const char* what;
    std::string bytes;
    bool gzipped;  // is_gzipped
  } const rows[] = {
      {"18 bytes", g.substr(0, 18), false},
      {"header checksum flag", std::string(g).replace(3, 1, 1, '\x02'), false},
      {"reserved flag", std::string(g).replace(3, 1, 1, '\x20'), false},
      {"not deflate", std::string(g).replace(2, 1, 1, '\x07'), false},
      {"name without end", std::string("\x1f\x8b\x08\x08", 4) + std::string(6, '\0') + std::string(20, 'a'), false},
      {"truncated data", g.substr(0, g.size() / 2), true},
      {"crc wrong", std::string(g).replace(g.size() - 8, 1, 1, static_cast<char>(g[g.size() - 8] ^ 1)), true},
      {"length wrong", std::string(g).replace(g.size() - 4, 1, 1, static_cast<char>(g[g.size() - 4] ^ 1)), true},
      {"no trailer", g.substr(0, g.size() - 8), true},
      {"damaged data", std::string(g).replace(12, 4, "\xff\xff\xff\xff"), true},
  };
  for (const auto& r : rows) {
    xbuffer b = bytes_of(r.bytes), out;
    EXPECT_EQ(b.is_gzipped(), r.gzipped) << r.what;
    EXPECT_FALSE(b.inflate(out)) << r.what;
  }
}

TEST(Gzip, HighRatioAndSelfTarget) {
  // Zeros deflate at about 1000:1, past the default ratio limit.
  const Kelo::archive_limits old = Kelo::get_archive_limits();
  Kelo::set_archive_limits({0, 2000});
  struct restore {
    Kelo::archive_limits limits;
    ~restore() { Kelo::set_archive_limits(limits); }
  } restore_limits{old};
  std::string zeros(3 << 20, '\0');  // compresses far beyond 50:1
  xbuffer b = bytes_of(zeros);
  xbuffer keep = b;
  ASSERT_TRUE(b.deflate(b, 9));  // the target is the source
  EXPECT_LT(b.size() * 50, zeros.size());
  EXPECT_EQ(text_of(keep), zeros);  // a sharing copy is untouched
  ASSERT_TRUE(b.inflate(b));
  EXPECT_EQ(b.size(), zeros.size());
  EXPECT_EQ(text_of(b), zeros);

  // Inflating into a target that shares the source's block.
  xbuffer gz;
  ASSERT_TRUE(gz.deflate(zeros.data(), 1000, 1));
  xbuffer target = gz;
  ASSERT_TRUE(gz.inflate(target));
  EXPECT_EQ(target.size(), 1000u);
  EXPECT_TRUE(gz.is_gzipped());
}

// ---- code pages --------------------------------------------------------------

TEST(XBufferText, ConvertsCodePages) {
  const std::u16string jp = u"河川の水位 \\~ ～";
  xbuffer wide;
  wide.append(jp.data(), jp.size() * 2);
  struct row {
    int code_page;
  } const rows[] = {{932}, {65001}, {1200}, {54936}};  // 54936: iconv knows it only by name
  for (const auto& r : rows) {
    xbuffer narrow, back;
    ASSERT_TRUE(wide.tombs(narrow, r.code_page)) << r.code_page;
    ASSERT_TRUE(narrow.towcs(back, r.code_page)) << r.code_page;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back.cdata()), back.size() / 2), jp) << r.code_page;
  }
  // CP932 keeps the backslash and the ASCII tilde; the full-width tilde has its own code.
  xbuffer sjis;
  ASSERT_TRUE(wide.tombs(sjis, 932));
  EXPECT_NE(text_of(sjis).find("\\~ \x81\x60"), std::string::npos);

  // Bytes that are no text of the code page become U+FFFD, as the platform's
  // conversion without flags does; characters the code page lacks become '?'.
  struct lossy_row {
    const char* bytes;
    std::u16string text;
  } const lossy[] = {
      {"a\xff" "b", u"a\uFFFD" "b"},  // not a CP932 byte
      {"ab\x82", u"ab\uFFFD"},         // lead byte cut off at the end
  };
  for (const auto& r : lossy) {
    xbuffer in = bytes_of(r.bytes), out;
    ASSERT_TRUE(in.towcs(out, 932)) << r.bytes;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.cdata()), out.size() / 2), r.text) << r.bytes;
  }
  const std::u16string emoji = u"x\U0001F30A";
  xbuffer wide_emoji, narrow_emoji;
  wide_emoji.append(emoji.data(), emoji.size() * 2);
  ASSERT_TRUE(wide_emoji.tombs(narrow_emoji, 932));
  EXPECT_EQ(text_of(narrow_emoji), "x?");

  // An unknown code page is a failure, with an empty target.
  xbuffer out = bytes_of("old");
  EXPECT_FALSE(wide.tombs(out, 987654));
  EXPECT_TRUE(out.empty());
  out = bytes_of("old");
  EXPECT_FALSE(sjis.towcs(out, 987654));
  EXPECT_TRUE(out.empty());

  // The target may be the source.
  xbuffer self = bytes_of("abc");
  ASSERT_TRUE(self.towcs(self, 65001));
  EXPECT_EQ(self.size(), 6u);
}

// ---- aligned buffers ------------------------------------------------------------

TEST(XAlignedBuffer, PagesAndPool) {
  uint64_t pooled = Kelo::aligned_pool::pooled_bytes();
  {
    Kelo::xaligned_buffer a(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 8, 0u);
    EXPECT_EQ(a.capacity(), 4096u - 32);
    Kelo::xaligned_buffer b = a;  // copies share the bytes
    b[0] = 7;
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a.refcount(), 2);
  }
  EXPECT_EQ(Kelo::aligned_pool::pooled_bytes(), pooled + 4096);  // back in the pool
  {
    Kelo::xaligned_buffer c(50);  // the pooled page is used again
    EXPECT_EQ(Kelo::aligned_pool::pooled_bytes(), pooled);
    c.append("xyz", 3);
    EXPECT_EQ(c.size(), 53u);
    xbuffer x = bytes_of(std::string(10000, 'q'));
    c = x;  // copies the bytes
    EXPECT_EQ(c.size(), 10000u);
    EXPECT_EQ(c.capacity() % 4096, 4096u - 32);
    EXPECT_EQ(c[9999], 'q');
  }
  {
    Kelo::xaligned_buffer big(25 << 20);  // beyond 128 pages: back to the system
  }
  EXPECT_LE(Kelo::aligned_pool::pooled_bytes(), 20971519u);
}

}  // namespace

}  // namespace xbuffer_test
