// Large-file reading through aligned buffers, and mapped windows of files.
#include "kernel/foundation/large_file.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace large_file_test {

namespace {

using Kelo::CHugeFileReader;
using Kelo::mapf;

std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131) ^ (i >> 9));
  return s;
}

constexpr uint32_t kBuf = 4096;

TEST(HugeFileReader, ReadsAnyWindowAcrossBuffers) {
  kelo_test::temp_tree t;
  const std::string data = pattern(3 * kBuf + 100);
  t.file("big.bin", data);
  CHugeFileReader r;
  ASSERT_TRUE(r.Open(t.path("big.bin"), kBuf));
  EXPECT_EQ(r.GetFileSize(), int64_t(data.size()));
  struct Case {
    int64_t at, count, got;
  } cases[] = {
      {kBuf - 4, 10, 10},                      // 4 from one buffer, 6 from the next
      {0, int64_t(data.size()), int64_t(data.size())},
      {2 * kBuf + 7, 3 * kBuf, kBuf + 93},     // cut at the end of the file
      {5, 1, 1},                               // back to the start
      {int64_t(data.size()), 1, 0},            // at the end
  };
  for (const auto& c : cases) {
    std::string out(size_t(c.count), '\0');
    r.SetOffset(c.at);
    ASSERT_EQ(r.ReadBytes(out.data(), c.count), c.got) << c.at;
    EXPECT_EQ(out.substr(0, size_t(c.got)), data.substr(size_t(c.at), size_t(c.got))) << c.at;
  }
  // After the end was met nothing more is read until the offset is set.
  char b;
  EXPECT_EQ(r.ReadBytes(&b, 1), 0);
  r.SetOffset(1);
  EXPECT_EQ(r.ReadBytes(&b, 1), 1);
  EXPECT_EQ(b, data[1]);
}

TEST(HugeFileReader, ReadFailuresKeepAMessageNamingTheFile) {
  kelo_test::temp_tree t;
  t.file("s.bin", "12345");
  CHugeFileReader r;
  EXPECT_FALSE(r.Open(t.path("s.bin"), 1000));  // not a power of two
  EXPECT_FALSE(r.Open(t.path("none.bin"), kBuf));
  EXPECT_NE(r.GetMessageW().Find(u"none.bin"), -1);
  EXPECT_EQ(r.GetLastError(), Kelo::win_error::file_not_found);
  ASSERT_TRUE(r.Open(t.path("s.bin"), kBuf));
  EXPECT_TRUE(r.GetMessageW().IsEmpty());
  char buf[8];
  EXPECT_TRUE(r.Read(buf, 0, 5));  // nothing asked
  EXPECT_TRUE(r.Read(buf, 1, 5));
  EXPECT_FALSE(r.Read(buf, 2, 1));  // past the end
  EXPECT_NE(r.GetMessageW().Find(u"s.bin\n"), -1);
  r.SetOffset(0);
  EXPECT_FALSE(r.Read(buf, size_t(1) << 62, 8));  // the size overflows
  r.Close();
  EXPECT_FALSE(bool(r));
  EXPECT_EQ(r.GetFileSize(), -1);
}

TEST(MappedFile, WindowsOfAFile) {
  kelo_test::temp_tree t;
  const std::string data = pattern(200000);
  t.file("m.bin", data);
  t.file("empty.bin", "");
  mapf m;
  ASSERT_TRUE(m.open(t.path("m.bin")));
  ASSERT_TRUE(bool(m));
  EXPECT_EQ(m.size(), int64_t(data.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(m.base()), data.size()), data);
  struct Case {
    int64_t offset, length, size;
  } cases[] = {
      {70001, 100, 100},       // not on a 64 KiB boundary
      {199990, 100, 10},       // cut at the end
      {65536, 0, 200000 - 65536},  // the rest of the file
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(m.map(mapf::map_read, c.offset, c.length)) << c.offset;
    ASSERT_EQ(m.size(), c.size);
    EXPECT_EQ(std::string(static_cast<const char*>(m.base()), size_t(c.size)), data.substr(size_t(c.offset), size_t(c.size)));
  }
  const void* before = m.base();
  EXPECT_TRUE(m.map(mapf::map_read, 65536, 0));  // the same window: kept
  EXPECT_EQ(m.base(), before);
  EXPECT_FALSE(m.map(mapf::map_read, int64_t(data.size()), 1));
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::invalid_parameter);
  EXPECT_FALSE(m.map(mapf::map_write, 0, 10));
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::access_denied);
  ASSERT_TRUE(m.open(t.path("empty.bin")));  // an empty file opens with no view
  EXPECT_FALSE(bool(m));
  EXPECT_EQ(m.size(), 0);
  EXPECT_FALSE(m.open(t.path("missing.bin")));
}

}  // namespace

}  // namespace large_file_test
