// File streams: every operation on a closed object fails cleanly and is
// recorded, empty transfers succeed, and null names or modes open nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/foundation/stdio_file.h"

namespace stdio_file_conformance2_test {

using Kelo::stdio_file;
using Kelo::stdio_file_ex;

namespace {

TEST(StdioFileCorners, ClosedObjectsFailAndRecord) {
  char buffer[4] = {};
  // `result` gives both expectations: what the operation returns and, inverted, whether a failure
  // and its message were recorded. The two empty transfers come out true even though no file is
  // open.
  struct row {
    const char* edge;
    std::function<bool(stdio_file_ex&)> op;  // true when the operation reported success
    bool result;
  } rows[] = {
      {"read of no items", [&](stdio_file_ex& f) { return f.read(buffer, 0, 4); }, true},
      {"write of no bytes", [&](stdio_file_ex& f) { return f.write(buffer, 4, 0); }, true},
      {"read", [&](stdio_file_ex& f) { return f.read(buffer, 1, 4); }, false},
      {"write", [&](stdio_file_ex& f) { return f.write(buffer, 1, 4); }, false},
      {"put", [](stdio_file_ex& f) { return f.put('x'); }, false},
      {"flush", [](stdio_file_ex& f) { return f.flush(); }, false},
      {"printf", [](stdio_file_ex& f) { return f.printf("%d", 1) >= 0; }, false},
      {"wprintf", [](stdio_file_ex& f) { return f.wprintf(u"%d", 1) >= 0; }, false},
      {"seek", [](stdio_file_ex& f) { return f.seek(0, SEEK_SET); }, false},
      {"seek64", [](stdio_file_ex& f) { return f.seek64(0, SEEK_SET); }, false},
  };
  for (const row& r : rows) {
    // A fresh object for each row, so that a failure recorded by one operation cannot pass for
    // that of the next.
    stdio_file_ex f;
    EXPECT_EQ(r.op(f), r.result) << r.edge;
    EXPECT_EQ(f.is_failed(), !r.result) << r.edge;
    EXPECT_EQ(f.has_error_message(), !r.result) << r.edge;
  }
  stdio_file_ex f;
  // These calls report failure in the value itself: EOF, zero bytes or position -1.
  EXPECT_EQ(f.get(), EOF);
  EXPECT_EQ(f.read_bytes(buffer, 4), 0u);
  EXPECT_EQ(f.getpos(), -1);
  EXPECT_EQ(f.show_error_message(0), 1);  // nothing pending
  // Closing what was never opened counts as success.
  EXPECT_TRUE(f.close());
}

TEST(StdioFileCorners, NullNamesAndModesOpenNothing) {
  stdio_file f;
  // The casts choose between the wide and the narrow overload, which a bare nullptr would leave
  // open.
  EXPECT_FALSE(f.open(static_cast<const char16_t*>(nullptr), u"r"));
  EXPECT_FALSE(f.open(static_cast<const char*>(nullptr), "r"));
  // The root folder exists, so it is the absent mode that has to stop this open.
  EXPECT_FALSE(f.open(u"/", static_cast<const char16_t*>(nullptr)));  // no mode: no stream
  EXPECT_FALSE(f);
  Kelo::gzip_file g;
  EXPECT_FALSE(g.open(static_cast<const char*>(nullptr), "rb", false));
  EXPECT_FALSE(g.open(u"/nonexistent/x.gz", nullptr, false));
  EXPECT_FALSE(g);
  EXPECT_TRUE(g.close());
  // A closed gzip stream fails even when asked for nothing, unlike the empty read on a closed
  // stdio_file_ex above.
  EXPECT_EQ(g.read(nullptr, 0), -1);
  EXPECT_EQ(g.getpos(), -1);
}

}  // namespace

}  // namespace stdio_file_conformance2_test
