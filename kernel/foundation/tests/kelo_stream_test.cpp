/*
 * Drives the stream classes through their COM-like interface, checking result codes together with
 * the byte counts handed back. A bare subclass of the base shows the reference counting and the
 * default answers, then the buffer and file streams are read and written. Streams are made with
 * new and are ended by Release, never by delete.
 */
#include "kernel/foundation/kelo_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_tree.h"

namespace kelo_stream_test {

namespace {

using namespace Kelo;

std::string text_of(const xbuffer& b) { return std::string(reinterpret_cast<const char*>(b.cdata()), b.size()); }

// Counts its own destruction, to watch the reference count end the object.
class probe_stream : public CKeloStreamBase {
 public:
  explicit probe_stream(int& deleted) : m_deleted(deleted) {}
  ~probe_stream() override { ++m_deleted; }

 private:
  int& m_deleted;
};

TEST(KeloStream, ReferenceCountAndInterfaces) {
  int deleted = 0;
  auto* s = new probe_stream(deleted);
  // A non-null start value proves that the failed query itself clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(s->QueryInterface(static_cast<stream_interface>(7), &out), hr_no_interface);
  EXPECT_EQ(out, nullptr);
  for (auto id : {stream_interface::unknown, stream_interface::sequential_stream, stream_interface::stream}) {
    EXPECT_EQ(s->QueryInterface(id, &out), hr_ok);
    EXPECT_EQ(out, s);
  }
  // The object starts at 0 and each of the three successful queries took a reference, so this call
  // gives 4. Three releases then leave 1, and the fourth destroys it.
  EXPECT_EQ(s->AddRef(), 4u);
  uint64_t pos;
  EXPECT_EQ(s->Seek(0, 0, &pos), hr_not_implemented);
  EXPECT_EQ(s->Stat(nullptr, 0), hr_not_implemented);
  unsigned long n;
  char c;
  EXPECT_EQ(s->Read(&c, 1, &n), hr_not_implemented);
  for (int i = 0; i < 3; ++i) s->Release();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(s->Release(), 0u);
  EXPECT_EQ(deleted, 1);
}

TEST(KeloStream, BufferStreamReadsAndAppends) {
  xbuffer empty;
  auto* e = new CKeloBufferStream(empty);
  e->AddRef();
  char chunk[8];
  // The count is preset to a wrong value, so the 0 below must have been written by Read.
  unsigned long n = 99;
  EXPECT_EQ(e->Read(chunk, sizeof chunk, &n), hr_ok);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(e->Read(nullptr, 1, &n), hr_pointer);
  EXPECT_EQ(e->Write("x", 1, nullptr), hr_pointer);
  EXPECT_EQ(e->Seek(0, 0, nullptr), hr_not_implemented);
  e->Release();

  xbuffer b;
  b.append("abcdefgh", 8);
  auto* s = new CKeloBufferStream(b);
  s->AddRef();
  ASSERT_EQ(s->Read(chunk, 4, &n), hr_ok);
  EXPECT_EQ(std::string(chunk, n), "abcd");
  ASSERT_EQ(s->Write("XYZ", 3, &n), hr_ok);  // appends at the end
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(s->size(), 11u);
  // Eight bytes are asked for but only 11 - 4 = 7 remain, and a short read still counts as
  // success.
  ASSERT_EQ(s->Read(chunk, sizeof chunk, &n), hr_ok);  // reading goes on where it stopped
  EXPECT_EQ(std::string(chunk, n), "efghXYZ");
  // The appended text shows up in b itself: the stream works on the caller's buffer, which must
  // therefore outlive it.
  EXPECT_EQ(text_of(b), "abcdefghXYZ");
  s->Release();
}

TEST(KeloStream, FileStream) {
  kelo_test::temp_tree t;
  auto* s = new CKeloFileStream;
  s->AddRef();
  char chunk[16];
  unsigned long n = 5;
  // With no file open the result is hr_false, while the end of an open file below gives hr_ok;
  // both set the count to 0.
  EXPECT_EQ(s->Read(chunk, sizeof chunk, &n), hr_false);  // nothing open
  EXPECT_EQ(n, 0u);
  n = 5;
  EXPECT_EQ(s->Write("ab", 2, &n), hr_false);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s->size(), 0);

  ASSERT_TRUE(s->open(t.path("s.bin"), u"wb"));
  ASSERT_EQ(s->Write("hello stream", 12, &n), hr_ok);
  EXPECT_EQ(n, 12u);
  ASSERT_TRUE(s->close());
  ASSERT_TRUE(s->open(t.path("s.bin"), u"rb"));
  EXPECT_EQ(s->size(), 12);
  ASSERT_EQ(s->Read(chunk, sizeof chunk, &n), hr_ok);
  EXPECT_EQ(std::string(chunk, n), "hello stream");
  EXPECT_EQ(s->Read(chunk, sizeof chunk, &n), hr_ok);  // end of file
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s->Write("x", 1, &n), hr_false);  // opened for reading
  EXPECT_EQ(s->Stat(nullptr, 0), hr_not_implemented);
  s->Release();  // closes the file
}

}  // namespace

}  // namespace kelo_stream_test
