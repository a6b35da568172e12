// Copies of a path setting share the variable they are bound to; nothing
// reaches it before Apply.
#include <gtest/gtest.h>

#include "ui/base/keloview_resources.h"
#include "ui/controls/profile_data.h"

namespace profile_data_copy_test {

using namespace Kelo;

TEST(ProfileValueCopies, CopiesShareTheBoundVariableAndOnlyApplyWritesIt) {
  pathname bound(u"/data/a.csv");
  CKeloPathData file(keloview_text::labelZScale, keloview_resources(), bound, CKeloString(u"CSV|*.csv||"), true);
  // The copy takes over the name, the read-only flag and the binding to the same variable, but
  // holds an edited value of its own.
  CKeloPathData copy(file);
  EXPECT_TRUE(copy.IsReadOnly());
  EXPECT_EQ(copy.Name(), file.Name());
  copy.SetValue(pathname(u"/data/b.csv"));
  EXPECT_EQ(file.Value(), pathname(u"/data/a.csv")) << "the copy edits a value of its own";
  EXPECT_EQ(bound, pathname(u"/data/a.csv")) << "not before Apply";
  copy.Apply();
  EXPECT_EQ(bound, pathname(u"/data/b.csv"));
  // Apply on the copy changes the variable, not the original's edited value. The original sees
  // "/data/b.csv" only once InitValue reads the variable again, so a stale original applied before
  // that would write its old path back.
  file.InitValue();
  EXPECT_EQ(file.Value(), pathname(u"/data/b.csv")) << "the original reads the same variable";

  // The folder value must copy in the same way: what its copy applies lands in folderBound.
  pathname folderBound(u"/data");
  CKeloFolderData folder(keloview_text::labelZScale, keloview_resources(), folderBound, false);
  CKeloFolderData folderCopy(folder);
  folderCopy.SetValue(pathname(u"/other"));
  folderCopy.Apply();
  EXPECT_EQ(folderBound, pathname(u"/other"));
  EXPECT_FALSE(folderCopy.IsReadOnly());
}

}  // namespace profile_data_copy_test
