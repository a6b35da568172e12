// The HTTP-backed stdio file and the memory stream.
#include <gtest/gtest.h>

#include <string>

#include "kernel/data/http_stdio_file.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "loopback_server.h"

namespace http_stdio_file_test {

using namespace Kelo;
using kelo_test::served_bytes;
using kelo_test::shared_server;

namespace {
std::string read_all(FILE* f) {
  std::string out;
  char buf[1000];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}
}  // namespace

TEST(HttpStdioFile, ReadsAUrlFromMemory) {
  ASSERT_GT(shared_server().port(), 0);
  http_stdio_file f;
  std::string url = shared_server().base() + "/d/stdio?n=5000&gzip=1";
  ASSERT_TRUE(f.open(to_u16string(url).c_str(), u"rb"));
  EXPECT_EQ(f.scheme(), http_stdio_file::scheme_url);
  EXPECT_EQ(f.hr(), 0);
  EXPECT_EQ(f.file_length(), 5000);
  EXPECT_EQ(read_all(f), served_bytes("stdio", 5000));
  EXPECT_TRUE(feof(f));

  // Seek rules: the end is a valid place, past it or before the start is not.
  EXPECT_TRUE(f.seek(0, SEEK_END));
  EXPECT_FALSE(feof(f));
  EXPECT_EQ(fgetc(f), EOF);
  EXPECT_FALSE(f.seek(1, SEEK_END));
  ASSERT_TRUE(f.seek(10, SEEK_SET));
  EXPECT_FALSE(f.seek(-11, SEEK_CUR));
  EXPECT_EQ(f.getpos(), 10);
  EXPECT_FALSE(f.seek(0, 7));
  ASSERT_TRUE(f.seek(-4990, SEEK_END));
  EXPECT_EQ(f.getpos(), 10);
  EXPECT_EQ(fgetc(f), (10 + (served_bytes("stdio", 1)[0] & 255)) & 255);
  f.rewind();
  EXPECT_EQ(f.getpos(), 0);

  // A local file afterwards drops the downloaded bytes.
  kelo_test::temp_tree t;
  t.file("local.txt", "local");
  ASSERT_TRUE(f.open(t.path("local.txt").c_str(), u"rb"));
  EXPECT_EQ(f.scheme(), http_stdio_file::scheme_file);
  EXPECT_EQ(f.hr(), 0);
  EXPECT_EQ(read_all(f), "local");
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(f.close());

  // The 8-bit form takes URLs too.
  ASSERT_TRUE(f.open((shared_server().base() + "/d/narrow?n=10").c_str(), "rb"));
  EXPECT_EQ(read_all(f), served_bytes("narrow", 10));
}

TEST(HttpStdioFile, FailuresTellWhy) {
  ASSERT_GT(shared_server().port(), 0);
  http_stdio_file f;
  std::string base = shared_server().base();
  struct {
    std::string url;
    int32_t hr;
  } cases[] = {
      {base + "/d/auth?status=401", hresult::access_denied},
      {base + "/d/missing?status=404", hresult::resource_not_found},
      {base + "/d/broken?status=500", hresult::download_failure},
      {"http://user:secret@127.0.0.1:" + std::to_string(shared_server().port()) + "/d/creds",
       hresult::access_denied},  // no credentials are sent
      {"http://127.0.0.1:9/d/none", hresult::cannot_connect},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(f.open(to_u16string(c.url).c_str(), u"rb")) << c.url;
    EXPECT_EQ(f.hr(), c.hr) << c.url;
    EXPECT_EQ(f.scheme(), http_stdio_file::scheme_url);
    EXPECT_FALSE(f.is_open());
  }
  EXPECT_EQ(shared_server().count("creds"), 0);
  // A scheme in capitals is a local file name.
  EXPECT_FALSE(f.open(to_u16string("HTTP://127.0.0.1:" + std::to_string(shared_server().port()) + "/d/caps").c_str(), u"rb"));
  EXPECT_EQ(f.scheme(), http_stdio_file::scheme_file);
  EXPECT_EQ(shared_server().count("caps"), 0);
}

TEST(CrtStdioStream, ReadsSeeksAndCopies) {
  const char data[] = "0123456789";
  intl::crt_stdio_stream s;
  FILE* f = s.init(data, 10);
  ASSERT_TRUE(f);
  char buf[4] = {};
  ASSERT_EQ(fread(buf, 1, 3, f), 3u);
  EXPECT_EQ(std::string(buf, 3), "012");
  intl::crt_stdio_stream copy(s);
  EXPECT_EQ(fgetc(copy.stream()), '3');
  EXPECT_EQ(fgetc(f), '3');
  EXPECT_NE(fseek(f, 11, SEEK_SET), 0);
  EXPECT_NE(fseek(f, -1, SEEK_SET), 0);
  ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(fgetc(f), EOF);
  EXPECT_TRUE(feof(f));
  s.clear_eof();
  EXPECT_FALSE(feof(f));
  EXPECT_EQ(ftell(f), 10);
  // Writing is refused.
  EXPECT_EQ(fputc('x', f), EOF);
}

}  // namespace http_stdio_file_test
