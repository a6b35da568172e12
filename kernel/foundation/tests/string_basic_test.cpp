// Core behaviour of CKeloString / CKeloStringA: sharing, copy before write,
// editing, searching and the narrow/wide conversions.

#include <gtest/gtest.h>

#include "kernel/foundation/kelo_string.h"

namespace {

TEST(StringSharing, CopySharesDataAndWriteUnshares) {
  CKeloString a(u"hello");
  CKeloString b = a;
  EXPECT_EQ(a.GetString(), b.GetString());  // same characters, not copied
  EXPECT_EQ(a.GetData()->nRefs.load(), 2);
  b.AppendChar(u'!');
  EXPECT_NE(a.GetString(), b.GetString());
  EXPECT_EQ(a, u"hello");
  EXPECT_EQ(b, u"hello!");
  EXPECT_EQ(a.GetData()->nRefs.load(), 1);
}

TEST(StringSharing, EmptyStringsShareTheManagersEmptyData) {
  CKeloString a, b;
  CKeloString c(u"");
  EXPECT_EQ(a.GetData(), b.GetData());
  EXPECT_EQ(a.GetData(), c.GetData());
  EXPECT_EQ(a.GetData(), a.GetData()->pStringMgr->GetNilString());
  CKeloString d(u"x");
  d.Empty();
  EXPECT_EQ(d.GetData(), a.GetData());
  EXPECT_EQ(*a.GetString(), u'\0');
}

}  // namespace
