// Text rules of Kelo::pathname: parts, roots, suffixes, folded comparison,
// wildcard and date patterns, resolution against a base folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "oracle_tool.h"
#include "temp_tree.h"

namespace pathname_test {

using Kelo::pathname;
using kelo_test::utf8;

namespace {

// Both overloads yield UTF-8, so a pathname result and a raw row text can be compared with plain
// literals and show up readable in a failure trace.
std::string s8(const pathname& p) { return utf8(p); }
std::string s8(const char16_t* p) { return Kelo::to_utf8(p); }

TEST(PathnameParts, SplitsDirectoryNameAndSuffix) {
  struct row {
    const char16_t* path;
    const char* dirname;
    const char* filename;
    const char* basename;
    const char* suffix;
    // Index of the suffix dot counted from the start of the whole path, or -1 without a suffix. In
    // "C:\Data\a.tar.gz" the folder and its separator take 0 to 7, the name starts at 8 and the
    // last dot is at 13. For "a..b" the dot is at 1, so the suffix is everything behind it, ".b",
    // and the basename stops before it.
    int dot;
  };
  const row rows[] = {
      {u"C:\\Data\\a.tar.gz", "C:\\Data", "a.tar.gz", "a.tar", "gz", 13},
      {u"C:\\Data\\README", "C:\\Data", "README", "README", "", -1},
      {u"/home/u/f.txt", "/home/u", "f.txt", "f", "txt", 9},
      {u"a.b.c", ".", "a.b.c", "a.b", "c", 3},
      {u"a..b", ".", "a..b", "a", ".b", 1},            // first dot of the last run
      {u"a.", ".", "a.", "a", "", 1},                  // empty suffix
      {u".profile", ".", ".profile", ".profile", "", -1},  // leading dots are no suffix
      {u"dir.x\\file", "dir.x", "file", "file", "", -1},   // a dot in the folder does not count
      {u"C:.x", ".", "C:.x", "C:.x", "", -1},          // the root is skipped
      {u"\\b", "", "b", "b", "", -1},
      {u"C:\\b", "C:", "b", "b", "", -1},
      {u"mixed/dir\\x.y", "mixed/dir", "x.y", "x", "y", 11},
      {u"", ".", "", "", "", -1},
  };
  for (const row& r : rows) {
    pathname p(r.path);
    SCOPED_TRACE(s8(r.path));
    EXPECT_EQ(s8(p.dirname()), r.dirname);
    EXPECT_EQ(s8(p.filename()), r.filename);
    EXPECT_EQ(s8(p.basename()), r.basename);
    EXPECT_EQ(s8(p.suffix()), r.suffix);
    EXPECT_EQ(p.find_suffix_dot(), r.dot);
  }
}

// Folder and suffix go first, then a trailing "64": "/opt/bin/viewer64.exe" becomes "viewer64" and
// then "viewer". One character in front of the digits is enough, as "x64" shows, but a name that
// is nothing but "64" is kept so that the result does not become empty.
TEST(PathnameParts, UnqualifiedFilenameDropsA64Tail) {
  EXPECT_EQ(s8(pathname(u"/opt/bin/viewer64.exe").unqualified_filename()), "viewer");
  EXPECT_EQ(s8(pathname(u"64.exe").unqualified_filename()), "64");  // too short to strip
  EXPECT_EQ(s8(pathname(u"x64").unqualified_filename()), "x");
}

TEST(PathnameParts, SplitWithoutSeparatorGivesDot) {
  pathname dir, file;
  // The same two outputs serve both calls, so split must overwrite what they held. It cuts at the
  // last separator of either kind and keeps that separator in neither part: "a/b\c" gives "a/b"
  // and "c".
  pathname(u"name.txt").split(dir, file);
  EXPECT_EQ(s8(dir), ".");
  EXPECT_EQ(s8(file), "name.txt");
  pathname(u"a/b\\c").split(dir, file);
  EXPECT_EQ(s8(dir), "a/b");
  EXPECT_EQ(s8(file), "c");
}

TEST(PathnameRoots, SkipRootAndAbsolute) {
  struct row {
    const char16_t* path;
    // Length of the root including its closing separator. "\\srv\share\" counts 2 + 3 + 1 + 5 + 1
    // = 12. A server path that lacks a share or the separator behind it gives -1, so callers must
    // check the sign before using the value as an index.
    int root;
    // In these rows a path is absolute exactly when its root is not 0. The incomplete server paths
    // with -1 therefore count as absolute too, and a test for "greater than 0" would miss them.
    bool absolute;
  };
  const row rows[] = {
      {u"\\\\srv\\share\\x", 12, true},
      {u"//srv/share/", 12, true},
      {u"\\\\srv", -1, true},         // no separator after the server
      {u"\\\\srv\\share", -1, true},  // none after the share
      {u"C:\\x", 3, true},
      {u"C:x", 2, true},  // drive-relative still counts as absolute
      {u"\\x", 1, true},
      {u"/usr/lib", 1, true},
      {u"x", 0, false},
      {u"", 0, false},
      {u"1:\\x", 0, false},  // only letters make drives
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.path));
    pathname p(r.path);
    EXPECT_EQ(p.skip_root(), r.root);
    EXPECT_EQ(p.is_absolute(), r.absolute);
  }
}

TEST(PathnameSeparators, AppendAndRemove) {
  struct row {
    const char16_t* path;
    // Appending leaves exactly one separator at the end: a run such as "\\" shrinks to one, and an
    // existing '/' is not exchanged for the requested '\'.
    const char* append;      // append_sepchar('\')
    // Differs from append_sepchar only for the empty path, which stays empty. Otherwise joining an
    // empty folder with a name would turn a relative path into a rooted one.
    const char* gracefully;  // append_sepchar_gracefully('\')
    // Takes away the separator of a root as well: "\" becomes empty and "C:\" becomes "C:", which
    // no longer names the root folder of the drive.
    const char* removed;     // remove_trail_sepchars
  };
  const row rows[] = {
      {u"C:\\dir\\\\", "C:\\dir\\", "C:\\dir\\", "C:\\dir"},
      {u"C:\\dir", "C:\\dir\\", "C:\\dir\\", "C:\\dir"},
      {u"/usr/", "/usr/", "/usr/", "/usr"},  // one trailing separator stays as it is
      {u"", "\\", "", ""},
      {u"\\", "\\", "\\", ""},
      {u"C:\\", "C:\\", "C:\\", "C:"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.path));
    EXPECT_EQ(s8(pathname(r.path).append_sepchar(u'\\')), r.append);
    EXPECT_EQ(s8(pathname(r.path).append_sepchar_gracefully(u'\\')), r.gracefully);
    EXPECT_EQ(s8(pathname(r.path).remove_trail_sepchars()), r.removed);
  }
  // The double slash shrinks to one before the component follows, so the result is "a/b" and not
  // "a//b".
  EXPECT_EQ(s8(pathname(u"a//").append_component(u"b", u'/')), "a/b");
}

TEST(PathnameSuffix, AppendSuffix) {
  struct row {
    const char16_t* path;
    const char16_t* suffix;
    // With false the new suffix goes behind an existing one, "a.b" to "a.b.txt"; with true it
    // takes its place, "a.txt". Only a dot in the file name counts, so "d.x\a" has nothing to
    // replace and just grows.
    bool replace;
    const char* result;
  };
  const row rows[] = {
      {u"a.", u".txt", false, "a.txt"},  // an empty suffix is replaced
      {u"a. ", u".txt", false, "a.txt"},  // so is one of blanks and dots
      {u"a.b", u".txt", false, "a.b.txt"},
      {u"a.b", u".txt", true, "a.txt"},
      {u"a", u".txt", true, "a.txt"},
      {u"d.x\\a", u".txt", true, "d.x\\a.txt"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.path));
    EXPECT_EQ(s8(pathname(r.path).append_suffix(r.suffix, r.replace)), r.result);
  }
  // The graceful form leaves a path without a file name alone, whether it is empty or ends in a
  // separator; a bare ".txt" would otherwise become the name.
  EXPECT_EQ(s8(pathname(u"").append_suffix_gracefully(u".txt")), "");
  EXPECT_EQ(s8(pathname(u"dir\\").append_suffix_gracefully(u".txt")), "dir\\");
  // The last argument decides about a suffix that is already there: true keeps "a.b" even though
  // replacing is asked for, false lets the replacement happen.
  EXPECT_EQ(s8(pathname(u"a.b").append_suffix_gracefully(u".txt", true, true)), "a.b");
  EXPECT_EQ(s8(pathname(u"a.b").append_suffix_gracefully(u".txt", true, false)), "a.txt");
}

TEST(PathnameSuffix, RemoveAndMatchFoldCase) {
  pathname p(u"c:\\x\\A.xml");
  // A suffix that does not match must leave the path untouched. The order of the checks matters,
  // since the successful removal below changes p.
  EXPECT_FALSE(p.remove_suffix(u".txt"));
  EXPECT_EQ(s8(p), "c:\\x\\A.xml");
  EXPECT_TRUE(p.match_suffix(u".XML"));
  EXPECT_TRUE(p.remove_suffix(u".XML"));
  EXPECT_EQ(s8(p), "c:\\x\\A");

  EXPECT_TRUE(pathname(u"README").match_suffix(nullptr));  // no suffix matches the empty text
  EXPECT_TRUE(pathname(u"README").match_suffix(u""));
  // Removing a null suffix reports false, although matching one against the same path reports
  // true.
  EXPECT_FALSE(pathname(u"README").remove_suffix(static_cast<const char16_t*>(nullptr)));

  pathname q(u"data.tar.GZ");
  // The null in the middle is skipped and does not end the list; the count passed with it does.
  // ".gz" behind it is still found and matches "GZ" by folded case. Only that one suffix goes, so
  // ".tar" remains.
  const char16_t* list[] = {u".zip", nullptr, u".gz"};
  EXPECT_TRUE(q.remove_suffix(list, 3));
  EXPECT_EQ(s8(q), "data.tar");

  pathname r(u"x.tif"), suffix;
  // Cuts the suffix off r and hands it over without its dot, unlike the texts given to
  // match_suffix and remove_suffix, which include it.
  r.split_suffix(suffix);
  EXPECT_EQ(s8(r), "x");
  EXPECT_EQ(s8(suffix), "tif");
}

TEST(PathnameCompare, FoldsCaseAndSeparators) {
  EXPECT_TRUE(pathname(u"c:/Foo\\BAR") == pathname(u"C:\\foo/bar"));
  EXPECT_TRUE(pathname(u"abc") < u"ABD");
  // A text that is a prefix of the other sorts before it.
  EXPECT_LT(pathname::compare(u"abc", u"abcd"), 0);
  // The third argument limits the comparison to three characters, so the differing 'X' and 'y' are
  // not looked at.
  EXPECT_EQ(pathname::compare(u"abcX", u"ABCy", 3), 0);
  EXPECT_EQ(pathname::compare(u"ab", u"AB", 10), 0);  // stops at the end of both
  EXPECT_TRUE(pathname(u"\u00e9t\u00e9") == u"\u00c9T\u00c9");  // beyond ASCII as well
  EXPECT_TRUE(pathname(u"/data/Run.LOG").ends_with(u".log"));
  EXPECT_FALSE(pathname(u"g").ends_with(u".log"));
  // Length of the common start under the same folding as compare: "C:\Data\" and "c:/data/" agree
  // over 8 characters, then 'x' meets 'y'.
  EXPECT_EQ(pathname::equal_length(u"C:\\Data\\x", u"c:/data/y"), 8);
  // The canonical spelling is upper case with forward slashes, and the case change reaches letters
  // beyond ASCII.
  EXPECT_EQ(s8(pathname(u"c:\\a\u00e9").canonicalize()), "C:/A\u00c9");
}

// A pattern has to cover the whole text, so the empty pattern matches only the empty text. "A*B*C"
// on "axxbyyc" shows the stars at work: they take "xx" and "yy", while the letters between them
// match by folded case. '?' needs exactly one character and refuses a separator.
TEST(PathnameMatch, Wildcards) {
  struct row {
    const char16_t* pattern;
    const char16_t* text;
    bool match;
  };
  const row rows[] = {
      {u"*.txt", u"a.txt", true},
      {u"*.txt", u"d\\a.txt", false},  // a single star stops at separators
      {u"**.txt", u"d\\a.txt", true},  // two stars cross them
      {u"a?c", u"a/c", false},
      {u"a?c", u"abc", true},
      {u"a?c", u"ac", false},
      {u"*", u"", true},
      {u"*", u"a:b", false},  // a colon ends a component too
      {u"**", u"a:b/c", true},
      {u"A*B*C", u"axxbyyc", true},
      {u"*.TXT", u"notes.txt", true},
      {u"d/*.txt", u"D\\x.txt", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"a*", u"a/b", false},
      {u"*a", u"aaa", true},
      {u"*x*y*z", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaxy", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.pattern) + " ~ " + s8(r.text));
    EXPECT_EQ(pathname::match(r.pattern, r.text), r.match);
  }
}

TEST(PathnameMatch, ManyStarsStayQuick) {
  // Backtracking over many stars must not explode.
  std::u16string text(4000, u'a');
  // The text holds no 'b', so the match must fail, but a matcher that retries every star would
  // first try all ways to spread the stars over 4000 letters. No time is measured here; a slow
  // matcher shows up as a test that does not finish.
  std::u16string pattern = u"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  EXPECT_FALSE(pathname::match(pattern.c_str(), text.c_str()));
}

// %y reads four digits and the other date codes two. In "log2024035.txt" the year takes 2024 and
// the month 03, and the day then finds "5." instead of two digits. In "any_name_2001.log" the star
// must give up the first underscore, since "name" is no year, and try again at the second.
TEST(PathnameGlob, DateCodesReadDigits) {
  struct row {
    const char16_t* pattern;
    const char16_t* text;
    bool match;
    int year, month, day, hour, minute, second;
  };
  const row rows[] = {
      {u"log%y%m%d.txt", u"log20240305.txt", true, 2024, 3, 5, 0, 0, 0},
      {u"log%y%m%d.txt", u"log2024035.txt", false, 0, 0, 0, 0, 0, 0},  // too few digits
      {u"run%y%m%d_%H%M%S.log", u"RUN20231231_235958.LOG", true, 2023, 12, 31, 23, 59, 58},
      {u"x%y", u"x20a4", false, 0, 0, 0, 0, 0, 0},  // a letter where digits belong
      {u"100%%_%y", u"100%_1999", true, 1999, 0, 0, 0, 0, 0},
      {u"*_%y.log", u"any_name_2001.log", true, 2001, 0, 0, 0, 0, 0},
      {u"%q", u"q", true, 0, 0, 0, 0, 0, 0},  // unknown codes are literal
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.pattern) + " ~ " + s8(r.text));
    // Starts at zero for each row, so a field whose code is missing from the pattern is expected
    // to stay 0, like the month for "100%%_%y".
    Kelo::dt d{};
    // A wrong verdict ends the test here, because the fields would mean nothing afterwards; the
    // zeros in the rows without a match are fillers and are not compared.
    ASSERT_EQ(pathname::glob(r.pattern, r.text, d), r.match);
    if (!r.match) continue;
    EXPECT_EQ(d.year, r.year);
    EXPECT_EQ(d.month, r.month);
    EXPECT_EQ(d.day, r.day);
    EXPECT_EQ(d.hour, r.hour);
    EXPECT_EQ(d.minute, r.minute);
    EXPECT_EQ(d.second, r.second);
  }
}

TEST(PathnameGlob, NumberedFields) {
  Kelo::glob_nums nums{};
  // The digit after "%n" picks the entry, and its width is the number of digits to read. "%n3"
  // thus takes "042" and stores 42. A width of 0 marks the field as unused and makes the match
  // fail.
  nums.width[3] = 3;
  Kelo::dt d{};
  EXPECT_TRUE(pathname::glob(u"tile_%n3.png", u"tile_042.png", d, &nums));
  EXPECT_EQ(nums.value[3], 42);
  EXPECT_FALSE(pathname::glob(u"tile_%n1.png", u"tile_042.png", d, &nums));  // width 0
  EXPECT_FALSE(pathname::glob(u"tile_%nx.png", u"tile_042.png", d, &nums));  // no digit
  EXPECT_TRUE(pathname::glob(u"%n", u"n", d));  // without fields "%n" is a literal n
  // Five digits would allow up to 99999, but a value must also fit its field: 32767 is accepted
  // and 40000 makes the whole match fail.
  nums.width[5] = 5;
  EXPECT_TRUE(pathname::glob(u"v%n5", u"v32767", d, &nums));
  EXPECT_EQ(nums.value[5], 32767);
  EXPECT_FALSE(pathname::glob(u"v%n5", u"v40000", d, &nums));  // does not fit the field
}

TEST(PathnameGlob, SearchTriesEachComponentTail) {
  Kelo::dt d{};
  // The whole text cannot match, as it starts with 'a' where the year belongs. The tail
  // "2020\x.txt" does, and the doubled separator in front of it does no harm.
  EXPECT_TRUE(pathname::glob_search(u"%y\\x.txt", u"a\\\\2020\\x.txt", d));
  EXPECT_EQ(d.year, 2020);
  // None of the tails "a\b\c.txt", "b\c.txt" and "c.txt" starts with digits, so all attempts fail.
  EXPECT_FALSE(pathname::glob_search(u"%y.txt", u"a\\b\\c.txt", d));
}

TEST(PathnameFormatDate, FillsCodes) {
  Kelo::dt d{};
  d.year = 2024;
  d.month = 3;
  d.day = 5;
  d.hour = 7;
  d.minute = 8;
  d.second = 9;
  Kelo::glob_nums nums{};
  // When writing, the width pads with zeros: value 17 at width 4 gives "0017".
  nums.width[2] = 4;
  nums.value[2] = 17;
  struct row {
    const char16_t* pattern;
    bool with_nums;
    const char* result;
  };
  const row rows[] = {
      {u"run%y%m%d.log", false, "run20240305.log"},
      {u"%H:%M:%S", false, "07:08:09"},
      {u"100%%", false, "100%"},
      {u"a%", false, "a"},  // a final '%' ends the pattern
      {u"t%n2", true, "t0017"},
      {u"t%n1x", true, "tx"},    // width 0 writes nothing
      {u"t%nqx", true, "tx"},    // a non-digit is consumed
      {u"t%n2", false, "tn2"},   // without fields: the character
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.pattern));
    // Filled beforehand to show that format_date replaces the old text and does not append to it.
    CKeloString out(u"old");
    pathname::format_date(out, r.pattern, d, r.with_nums ? &nums : nullptr);
    EXPECT_EQ(Kelo::to_utf8(out), r.result);
  }
  pathname p(u"/var/log/old.log");
  // Only the file name is formatted anew; the folder "/var/log" and its separator stay.
  p.format_date_filename(u"%y.log", d);
  EXPECT_EQ(s8(p), "/var/log/2024.log");
}

// A path with a leading separator but no drive takes just the root of the base: "C:" for a drive,
// "\\srv\share" for a server. "C:x" on the same drive is joined to the whole base, in the base's
// spelling of the letter. The joint is a backslash even behind "/home/b", and an empty path stays
// empty instead of becoming the base.
TEST(PathnameResolve, Combine) {
  struct row {
    const char16_t* path;
    const char16_t* base;
    const char* result;
  };
  const row rows[] = {
      {u"x\\y", u"C:\\b", "C:\\b\\x\\y"},
      {u"\\x", u"C:\\b", "C:\\x"},
      {u"D:x", u"C:\\b", "D:x"},      // another drive stays
      {u"C:x", u"c:\\b\\", "c:\\b\\x"},  // same drive, any case
      {u"C:\\x", u"C:\\b", "C:\\x"},  // already rooted
      {u"\\\\srv\\share\\x", u"C:\\b", "\\\\srv\\share\\x"},
      {u"x", u"\\\\srv\\share\\d", "\\\\srv\\share\\d\\x"},
      {u"\\x", u"\\\\srv\\share\\d", "\\\\srv\\share\\x"},
      {u"x/y", u"/home/b", "/home/b\\x/y"},  // a rooted base without drive
      {u"x", u"", "x"},
      {u"", u"C:\\b", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.path) + " @ " + s8(r.base));
    EXPECT_EQ(s8(pathname(r.path).combine(pathname(r.base))), r.result);
  }
}

// Common leading components are dropped, each one left in the base becomes "..\", and the rest of
// the path follows as written. For "/srv/data/x.tif" against "/srv/conf" that is one step up plus
// "data/x.tif", which explains the mixed separators. When only steps up remain, the result keeps
// its trailing separator. Different drives leave the path unchanged.
TEST(PathnameResolve, MakeRelative) {
  struct row {
    const char16_t* path;
    const char16_t* base;
    const char* result;
  };
  const row rows[] = {
      {u"C:\\a\\b\\c.txt", u"C:\\a\\d", "..\\b\\c.txt"},
      {u"C:\\a\\b\\c.txt", u"C:\\a", "b\\c.txt"},
      {u"C:\\a\\b\\c.txt", u"c:\\A\\", "b\\c.txt"},
      {u"C:\\a\\b\\c.txt", u"D:\\a", "C:\\a\\b\\c.txt"},
      {u"C:\\a\\b", u"C:\\a\\b\\c\\d", "..\\..\\"},
      {u"C:\\a\\bc\\x", u"C:\\a\\b", "..\\bc\\x"},  // components compare whole
      {u"/srv/data/x.tif", u"/srv/conf", "..\\data/x.tif"},
      {u"rel\\x", u"C:\\a", "rel\\x"},  // relative paths stay
  };
  for (const row& r : rows) {
    SCOPED_TRACE(s8(r.path) + " @ " + s8(r.base));
    EXPECT_EQ(s8(pathname(r.path).make_relative(pathname(r.base))), r.result);
  }
}

TEST(PathnameResolve, FullPathname) {
  EXPECT_EQ(s8(pathname(u"C:\\a\\.\\b\\..\\c").get_full_pathname()), "C:\\a\\c");
  // The first ".." removes "a"; the second finds nothing left and is dropped, since a path cannot
  // climb above its root.
  EXPECT_EQ(s8(pathname(u"/a/../../b").get_full_pathname()), "/b");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(s8(pathname(u"x/./y").get_full_pathname()), std::string(cwd) + "/x/y");
  EXPECT_TRUE(pathname(u"").get_full_pathname().empty());
  // Without a share there is no complete root, the case where skip_root gives -1, and the result
  // is empty.
  EXPECT_TRUE(pathname(u"\\\\srv").get_full_pathname().empty());
}

TEST(PathnameResolve, RelativePathname) {
  EXPECT_EQ(s8(pathname(u"/a/b/c.txt").get_relative_pathname(pathname(u"/a"))), "b/c.txt");
  // The step up is written with a backslash, while the remaining part keeps its own slash, as in
  // make_relative.
  EXPECT_EQ(s8(pathname(u"/a/b/c.txt").get_relative_pathname(pathname(u"/a/d"))), "..\\b/c.txt");
  EXPECT_EQ(s8(pathname(u"C:\\x").get_relative_pathname(pathname(u"D:\\y"))), "C:\\x");
  // With an empty base the path comes back as written and is not made absolute first.
  EXPECT_EQ(s8(pathname(u"x").get_relative_pathname(pathname(u""))), "x");
}

TEST(PathnameText, EditingAndFormatting) {
  // One path runs through the edits below and each step starts from the previous result, so the
  // positions hold only in this order.
  pathname p(u"C:\\dir\\file.txt");
  p.replace(3, 3, u"folder");
  EXPECT_EQ(s8(p), "C:\\folder\\file.txt");
  // Position 10 is the first character behind "C:\folder\"; everything from there on is exchanged.
  p.replace_tail(10, u"x");
  EXPECT_EQ(s8(p), "C:\\folder\\x");
  p.replace(100, -1, u"!");  // position clamped, nothing removed
  EXPECT_EQ(s8(p), "C:\\folder\\x!");
  p.erase(2);
  EXPECT_EQ(s8(p), "C:");
  p.format(u"%s\\%03d", u"run", 7);
  EXPECT_EQ(s8(p), "run\\007");
  p.format_filename(u"%s.log", u"day");
  EXPECT_EQ(s8(p), "run\\day.log");
  // Writes from position 3 and drops the old rest: "run" stays and "\day.log" gives way to "/1".
  p.format(3, u"/%d", 1);
  EXPECT_EQ(s8(p), "run/1");
  pathname q(u"  a b  ");
  q.trim();
  EXPECT_EQ(s8(q), "a b");
  EXPECT_EQ(s8(pathname(u"abc") + u'/' + u"d"), "abc/d");
  EXPECT_EQ(s8(pathname(u"a\\b/c").backsl_to_slash()), "a/b/c");
  EXPECT_EQ(s8(pathname(u"a\\b/c").slash_to_backsl()), "a\\b\\c");
  EXPECT_TRUE(pathname::is_dots(u".."));
  EXPECT_FALSE(pathname::is_dots(u"..."));
}

TEST(PathnameText, SharedPathCounts) {
  // After the copy the count must equal the number of owners, a and b, so building the first
  // pointer from the raw object has to leave exactly one reference.
  Kelo::intrusive_ptr<Kelo::shared_pathname_impl> a(new Kelo::shared_pathname_impl(pathname(u"/x")), true);
  Kelo::intrusive_ptr<Kelo::shared_pathname_impl> b = a;
  EXPECT_EQ(a->get_ref_count(), 2);
  EXPECT_EQ(s8(b->path()), "/x");
}

TEST(PathnameText, ModulePathIsAbsolute) {
  // A null address stands for the running program itself.
  pathname self(static_cast<const void*>(nullptr));
  EXPECT_TRUE(self.is_absolute());
  EXPECT_TRUE(self.exists());
  // The cast selects the overload with two arguments, as the address of an overloaded function is
  // ambiguous by itself. An address inside a module yields that module's file, so the check for
  // ".so" holds only while compare is linked from a shared library.
  auto fn = static_cast<int (*)(const char16_t*, const char16_t*)>(&pathname::compare);
  pathname lib(reinterpret_cast<const void*>(fn));
  EXPECT_TRUE(lib.ends_with(u".so")) << s8(lib);
}

}  // namespace

namespace {

// The lexical absolute form agrees with coreutils' realpath without symlink
// resolution.
std::string realpath_oracle(const std::string& path) {
  // The -m option accepts components that do not exist and -s leaves symbolic links alone, which
  // makes realpath purely lexical here. The path sits in single quotes, so the rows must not
  // contain one. Error output is discarded, and a missing tool simply gives empty text.
  const std::string out = kelo_test::run_tool("realpath -m -s -- '" + path + "' 2>/dev/null", false).output;
  // Drops the line end. Without one, find returns npos and substr keeps the whole text, so empty
  // output stays empty, which the skip check needs.
  return out.substr(0, out.find('\n'));
}

TEST(PathnameResolve, FullPathnameAgreesWithRealpath) {
  if (realpath_oracle("/").empty()) GTEST_SKIP() << "realpath is not available";
  // The relative rows agree only if the tool and this program resolve against the same working
  // folder.
  const char* rows[] = {
      "a/b/../c", "./x", "../y", "a//b", "/usr/./lib/../bin", "/../x", "x/./././y/..", "..", "/a/b/../../..",
      "dir.with.dots/../file",
  };
  for (const char* r : rows) {
    SCOPED_TRACE(r);
    EXPECT_EQ(s8(pathname(Kelo::from_utf8(r)).get_full_pathname()), realpath_oracle(r));
  }
}

}  // namespace

namespace {

// Malformed and extreme texts go through every text rule without harm; the
// parts of a path always lie within it.
TEST(PathnameText, OddInputsStayInBounds) {
  // Longer than the usual Linux limits for a name and for a whole path, so fixed buffers of those
  // sizes would overflow.
  const std::u16string long_name(5000, u'x');
  const std::u16string inputs[] = {
      u"", u"\\", u"\\\\", u"\\\\\\", u"//\\/", u":", u"C:", u"C:\\", u"..", u"...", u"a\\..\\..\\..",
      u"%", u"%%%n", u"%n9%y", u"*?*?", u"**", u".\\.", u"\u00e9\\\U0001F600.x", long_name, u"/" + long_name + u".y",
  };
  Kelo::glob_nums nums{};
  // Lets the input "%n9%y" reach the reading and writing of a numbered field instead of stopping
  // at width 0.
  nums.width[9] = 2;
  for (const std::u16string& in : inputs) {
    SCOPED_TRACE(Kelo::to_utf8(in));
    pathname p(in.c_str());
    // Only upper bounds are checked, since -1 is a valid answer of find_suffix_dot and skip_root.
    // The sum below says that the file name always reaches to the end of the path.
    EXPECT_LE(p.filename_pos(), p.length());
    EXPECT_LE(p.find_suffix_dot(), p.length());
    EXPECT_LE(p.skip_root(), p.length());
    EXPECT_EQ(p.filename().length() + p.filename_pos(), p.length());
    (void)p.dirname();
    (void)p.basename();
    (void)p.unqualified_filename();
    (void)p.get_full_pathname();
    // Every input meets every other, and itself, as base folder and as matched text. The results
    // are discarded: these calls are only required to return without a crash or a sanitizer
    // report.
    for (const std::u16string& other : inputs) {
      pathname q(other.c_str());
      (void)p.combine(q);
      (void)p.make_relative(q);
      (void)p.get_relative_pathname(q);
      Kelo::dt d{};
      (void)pathname::match(in.c_str(), other.c_str());
      (void)pathname::glob(in.c_str(), other.c_str(), d, &nums);
    }
    CKeloString out;
    pathname::format_date(out, in.c_str(), Kelo::dt{}, &nums);
    pathname e = p;
    e.append_sepchar(u'\\').remove_trail_sepchars().append_suffix(u".z", true);
    // The negative position is clamped to 0 and the count, larger than all the inputs, to the
    // length. The whole text is replaced and exactly "r" remains.
    e.replace(-5, 1 << 20, u"r");
    EXPECT_EQ(e.length(), 1);
  }
}

}  // namespace

}  // namespace pathname_test
