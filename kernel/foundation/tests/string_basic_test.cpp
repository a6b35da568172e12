// Core behaviour of CKeloString / CKeloStringA: sharing, copy before write,
// editing, searching and the narrow/wide conversions.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kernel/foundation/kelo_string.h"

namespace string_basic_test {

namespace {

// A copy only adds a reference to the same characters. The first write through b gives it a block
// of its own and returns its reference, so the count on a's block goes from 2 back to 1.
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

// An empty string needs no block of its own: however it became empty, by default, from "" or
// through Empty(), it points at the one its manager keeps. Code that writes has to leave that
// block first.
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

// Four threads take and drop references on the same block 20000 times each. With a count that is
// not atomic, updates would be lost, and it would not end at exactly 1.
TEST(StringSharing, CopiesLiveOnSeveralThreads) {
  CKeloString shared(u"shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        CKeloString copy = shared;
        CKeloString other = copy;
        other.AppendChar(u'!');  // unshares this thread's copy only
      }
    });
  // The threads hold `shared` by reference, so they must end before it is read below and before it
  // goes out of scope.
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(shared.GetData()->nRefs.load(), 1);  // every reference taken was given back
  EXPECT_EQ(shared, u"shared between threads");
}

}  // namespace

namespace {

using Edit = void (*)(CKeloString&);

// Runs each edit on a string that shares its data, then checks the result, the untouched original
// and the terminator. A new edit needs only a new row.
TEST(StringEditing, EditTable) {
  // Positions and counts out of range are clamped, not refused: Mid(-2, 3) starts at 0 and still
  // takes three characters, while a start beyond the end gives an empty string.
  struct Case {
    const char* what;
    const char16_t* input;
    // A plain function pointer is enough because the lambdas capture nothing. Several pass the
    // string's own characters as the source, which must stay readable while the block is changed
    // or replaced. "Append self" first makes "abab", then adds that text from its second
    // character, "bab", giving "ababbab".
    Edit edit;
    const char16_t* expected;
  } cases[] = {
      {"Mid clamps", u"abcdef", [](CKeloString& s) { s = s.Mid(-2, 3); }, u"abc"},
      {"Mid past end", u"abcdef", [](CKeloString& s) { s = s.Mid(4, 10); }, u"ef"},
      {"Mid start beyond", u"abcdef", [](CKeloString& s) { s = s.Mid(9); }, u""},
      {"Mid negative count", u"abcdef", [](CKeloString& s) { s = s.Mid(1, -1); }, u""},
      {"Left too long", u"abc", [](CKeloString& s) { s = s.Left(10); }, u"abc"},
      {"Right", u"abcdef", [](CKeloString& s) { s = s.Right(2); }, u"ef"},
      {"Right negative", u"abc", [](CKeloString& s) { s = s.Right(-1); }, u""},
      {"Delete clamps count", u"abcdef", [](CKeloString& s) { s.Delete(4, 10); }, u"abcd"},
      {"Delete beyond end", u"abc", [](CKeloString& s) { s.Delete(5, 1); }, u"abc"},
      {"Insert clamps", u"abc", [](CKeloString& s) { s.Insert(99, u"X"); s.Insert(-3, u'Y'); }, u"YabcX"},
      {"Insert self", u"abc", [](CKeloString& s) { s.Insert(1, s); }, u"aabcbc"},
      {"Replace chars", u"a.b.c", [](CKeloString& s) { s.Replace(u'.', u'/'); }, u"a/b/c"},
      {"Replace grows", u"a.b.c", [](CKeloString& s) { s.Replace(u".", u"::"); }, u"a::b::c"},
      {"Replace shrinks", u"aaaa", [](CKeloString& s) { s.Replace(u"aa", u"b"); }, u"bb"},
      {"Replace by nothing", u"x-y-", [](CKeloString& s) { s.Replace(u"-", nullptr); }, u"xy"},
      {"Replace with self", u"ab", [](CKeloString& s) { s.Replace(u"b", s.GetString()); }, u"aab"},
      {"Remove", u"a b c", [](CKeloString& s) { s.Remove(u' '); }, u"abc"},
      {"Trim white space", u" \t\r\nx y\v\f ", [](CKeloString& s) { s.Trim(); }, u"x y"},
      {"Trim keeps ideographic space", u"\u3000x", [](CKeloString& s) { s.Trim(); }, u"\u3000x"},
      {"TrimLeft set", u"--=x=-", [](CKeloString& s) { s.TrimLeft(u"-="); }, u"x=-"},
      {"TrimRight char", u"x00", [](CKeloString& s) { s.TrimRight(u'0'); }, u"x"},
      {"Upper ASCII only", u"ab\u00e9z", [](CKeloString& s) { s.MakeUpper(); }, u"AB\u00e9Z"},
      {"Lower", u"MiXeD", [](CKeloString& s) { s.MakeLower(); }, u"mixed"},
      {"Append self", u"ab", [](CKeloString& s) { s.Append(s); s += s.GetString() + 1; }, u"ababbab"},
      {"SetString from inside", u"abcdef", [](CKeloString& s) { s.SetString(s.GetString() + 2, 3); }, u"cde"},
      {"Concatenation", u"b", [](CKeloString& s) { s = u"a" + s + u'c' + CKeloString(u"d") + u"e"; }, u"abcde"},
      {"Repeat constructor", u"", [](CKeloString& s) { s = CKeloString(u'z', 3); }, u"zzz"},
      {"SetAt", u"abc", [](CKeloString& s) { s.SetAt(1, u'X'); }, u"aXc"},
      {"Truncate", u"abcdef", [](CKeloString& s) { s.Truncate(2); }, u"ab"},
  };
  for (const auto& c : cases) {
    CKeloString original(c.input);
    CKeloString s = original;  // shared: the edit must not reach the original
    c.edit(s);
    EXPECT_EQ(s, c.expected) << c.what;
    EXPECT_EQ(original, c.input) << c.what;
    // Reads one past the last character: an edit that changes the length must also move the
    // terminator.
    EXPECT_EQ(s.GetString()[s.GetLength()], u'\0') << c.what;
  }
}

// The searches run on the untouched text; the edits after them build on each other, so their order
// matters. Replace returns the number of replacements, Delete and Insert the new length: "1 two 1"
// loses two characters to become "two 1", five long, and gains "ab" to make seven.
TEST(StringEditing, ResultsOfEditsAndSearches) {
  CKeloString s(u"one two one");
  EXPECT_EQ(s.Find(u'o'), 0);
  EXPECT_EQ(s.Find(u'o', 1), 6);
  EXPECT_EQ(s.Find(u"one", 1), 8);
  // A start beyond the end finds nothing, whereas the empty text is found at 0.
  EXPECT_EQ(s.Find(u"one", 99), -1);
  EXPECT_EQ(s.Find(u""), 0);
  EXPECT_EQ(s.ReverseFind(u'o'), 8);
  EXPECT_EQ(s.ReverseFind(u'z'), -1);
  EXPECT_EQ(s.FindOneOf(u"wt"), 4);
  EXPECT_EQ(s.Replace(u"one", u"1"), 2);
  // Empty search text matches nothing here, otherwise the replacing would have no end.
  EXPECT_EQ(s.Replace(u"", u"x"), 0);
  EXPECT_EQ(s.Replace(u'z', u'y'), 0);
  EXPECT_EQ(s.Delete(0, 2), 5);
  EXPECT_EQ(s.Insert(0, u"ab"), 7);
  EXPECT_EQ(s, u"abtwo 1");
}

// The results are exactly -1, 0 or 1, not just a sign. The '[' row fixes the direction of folding:
// its code 0x5B lies between 'Z' and 'a', so folding to upper case would turn the order round.
TEST(StringCompare, OrderAndCaseFolding) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int compare, noCase;
  } cases[] = {
      {u"abc", u"abc", 0, 0},  {u"abc", u"abd", -1, -1}, {u"ab", u"abc", -1, -1}, {u"ABC", u"abc", -1, 0},
      {u"a", u"", 1, 1},       {u"\uff41", u"a", 1, 1},  // code-unit order, no folding beyond ASCII
      {u"[", u"a", -1, -1},    // '[' sorts before 'a' once 'A'..'Z' fold to lower case
  };
  for (const auto& c : cases) {
    CKeloString a(c.a);
    EXPECT_EQ(a.Compare(c.b), c.compare) << Kelo::to_utf8(c.a) << " vs " << Kelo::to_utf8(c.b);
    EXPECT_EQ(a.CompareNoCase(CKeloString(c.b)), c.noCase) << Kelo::to_utf8(c.a) << " vs " << Kelo::to_utf8(c.b);
    EXPECT_EQ(a == c.b, c.compare == 0);
    EXPECT_EQ(a < CKeloString(c.b), c.compare < 0);
  }
  EXPECT_TRUE(CKeloString(u"x") != u"y");
  // A null pointer compares as an empty string.
  EXPECT_EQ(CKeloString(u"") .Compare(nullptr), 0);
}

// Follows the contract for direct writing: GetBuffer gives a block that is not shared, the caller
// writes, and ReleaseBuffer sets the length again. Until then the stored length may not match the
// characters.
TEST(StringBuffer, GetBufferAndRelease) {
  CKeloString s(u"abc");
  CKeloString shared = s;
  char16_t* p = s.GetBuffer(10);
  EXPECT_NE(p, shared.GetString());  // writing through the buffer never reaches a copy
  p[3] = u'd';
  // ReleaseBuffer without an argument finds the length by looking for the terminator, so one has
  // to be written after the new 'd'.
  p[4] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"abcd");
  EXPECT_EQ(shared, u"abc");
  p = s.GetBufferSetLength(2);
  EXPECT_EQ(s, u"ab");
  p[0] = u'X';
  // With a length given, the text is not searched for a terminator.
  s.ReleaseBuffer(2);
  EXPECT_EQ(s, u"Xb");
  EXPECT_THROW(s.ReleaseBuffer(s.GetAllocLength() + 1), Kelo::string_exception);
  // Without a terminator, the length stops at the allocated size.
  p = s.GetBuffer(4);
  // The loop includes GetAllocLength() itself, the place kept for the terminator, so no zero is
  // left to find. The block may be larger than the 4 asked for, hence the limit is read from the
  // string.
  for (int i = 0; i <= s.GetAllocLength(); ++i)
    p[i] = u'q';
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), s.GetAllocLength());
  // Even a zero-length buffer is writable memory of its own, never the shared empty data.
  CKeloString empty;
  char16_t* own = empty.GetBuffer(0);
  EXPECT_NE(empty.GetData(), CKeloString().GetData());
  own[0] = 0;
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty.IsEmpty());
}

// For a string of length 2, reading accepts 0 to 2, the last being the terminator. Writing accepts
// only 0 and 1, so the terminator cannot be overwritten, and Truncate accepts no length above the
// current one.
TEST(StringAccess, IndexChecks) {
  CKeloString s(u"ab");
  EXPECT_EQ(s[1], u'b');
  EXPECT_EQ(s[size_t(2)], u'\0');  // the terminator may be read
  EXPECT_EQ(s.GetAt(0), u'a');
  EXPECT_THROW(s.GetAt(3), Kelo::string_exception);
  EXPECT_THROW(s[-1], Kelo::string_exception);
  EXPECT_THROW(s.SetAt(2, u'x'), Kelo::string_exception);
  EXPECT_THROW(s.Truncate(3), Kelo::string_exception);
  const char16_t* raw = s;  // implicit conversion
  EXPECT_EQ(raw, s.GetString());
}

// Modules are searched in the order they were added, and an empty text counts as not found: id 2
// is empty in the first table, so the second one supplies it.
TEST(StringResources, LoadStringSearchesModulesInOrder) {
  static const Kelo::string_resource first[] = {{1, u"first one"}, {2, u""}};
  static const Kelo::string_resource second[] = {{2, u"second two"}, {3, u"second three"}};
  int a = 0, b = 0;  // module handles: any distinct addresses
  Kelo::add_string_resources(&a, first, 2);
  Kelo::add_string_resources(&b, second, 2);
  CKeloString s(u"unchanged");
  EXPECT_TRUE(s.LoadString(1));
  EXPECT_EQ(s, u"first one");
  EXPECT_TRUE(s.LoadString(2));  // the empty text of the first module does not count
  EXPECT_EQ(s, u"second two");
  // Tells which module holds the text by returning the handle it was added with.
  EXPECT_EQ(Kelo::StrTraitKelo<char16_t>::FindStringResourceInstance(3), &b);
  EXPECT_EQ(CKeloString(Kelo::string_id{3}), u"second three");
  // Constructing from an unknown id gives an empty string, while a failed LoadString returns false
  // and leaves the old text in place.
  EXPECT_TRUE(CKeloString(Kelo::string_id{4}).IsEmpty());
  EXPECT_FALSE(s.LoadString(4));
  EXPECT_EQ(s, u"second two");
  CKeloStringA narrow;
  // With a module given, the search is in that one alone, and the wide text is converted for the
  // narrow string.
  EXPECT_TRUE(narrow.LoadString(&b, 3));
  EXPECT_EQ(narrow, "second three");
  // The tables are registered for the whole process under the addresses of two locals, so they
  // must be removed before those go. The last check shows that id 1 can no longer be found.
  Kelo::remove_string_resources(&a);
  Kelo::remove_string_resources(&b);
  EXPECT_FALSE(s.LoadString(1));
}

}  // namespace

}  // namespace string_basic_test
