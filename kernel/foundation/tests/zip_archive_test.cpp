/*
 * Checks that archives written by CZip come back through CUnzip with the same names, dates,
 * attributes and contents, and that the command line tools zip, unzip and zipinfo agree with both
 * classes. The fixture holds a temporary folder and one recipe for a sample archive, which several
 * tests write to disk or into an xbuffer and then read back. An archive is closed before it is
 * opened for reading. Where an outside tool is not installed, the test or the step that needs it
 * is skipped. Other tests cover damaged input, refused names and zip64 fields.
 */
#include "kernel/foundation/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "oracle_tool.h"
#include "temp_tree.h"

namespace zip_archive_test {

namespace {

using Kelo::CUnzip;
using Kelo::CZip;
using Kelo::UnzipEntry;
using Kelo::xbuffer;
using Kelo::ZipFileAttribute;

std::string text_of(const xbuffer& b) { return std::string(reinterpret_cast<const char*>(b.cdata()), b.size()); }

// A local time of the process bias as a file time.
Kelo::file_time local_file_time(int y, int mo, int d, int h, int mi, int s) {
  Kelo::systime t(y, mo, d, h, mi, s);
  // The difference is taken from the file time's starting point before the factor of 10000 changes
  // the unit; scaling first would subtract an origin in the wrong unit.
  return Kelo::file_time{static_cast<uint64_t>(t.value() - Kelo::systime::file_time_origin) * 10000};
}

// Googletest builds a fresh fixture object for each test, so each works with its own temp_tree and
// no archive state passes from one to the next.
class ZipArchive : public ::testing::Test {
 protected:
  // Writes the archive every test here reads: a file, a folder, memory
  // entries with and without attributes, dates in and out of range, and an
  // encrypted entry.
  void write_sample(CZip& zip) {
    // The ASSERT macros need a function returning void, and a failure leaves only this helper. The
    // source file has to exist on disk before the add by path.
    t.file("src/file.txt", "file contents\n");
    // Backslashes and a leading separator are accepted; the name is expected back as
    // dir/sub/file.txt.
    ASSERT_TRUE(zip.add("\\dir\\sub\\file.txt", t.path("src/file.txt")));
    // The record asks for attributes 0, yet the entry is expected back as dir/ with 0x10, so
    // marking it as a folder is left to add_folder.
    ZipFileAttribute folder{0, local_file_time(2020, 5, 6, 7, 8, 10)};
    ASSERT_TRUE(zip.add_folder("dir", &folder));
    // Separators at both ends are dropped, giving plain.bin. The temporary string lives until the
    // end of the full expression, so its data stay valid during the call.
    ASSERT_TRUE(zip.add("//plain.bin//", std::string(5000, 'p').data(), 5000, nullptr, nullptr));
    // The flags add up to 0x23: read-only, hidden and archive. The seconds are even because the
    // DOS time in a ZIP counts in steps of two.
    ZipFileAttribute keep{0x01 | 0x02 | 0x20, local_file_time(2044, 12, 31, 23, 59, 58)};
    ASSERT_TRUE(zip.add("late.txt", "late", 4, &keep, nullptr));
    // This date is expected back as 1980-01-01 00:00:00, while the entry itself is still added.
    ZipFileAttribute out_of_range{0x20, local_file_time(2050, 1, 2, 3, 4, 6)};
    ASSERT_TRUE(zip.add("Doc.KML", "<kml/>", 6, &out_of_range, nullptr));
    xbuffer secret;
    // 15 is the length without the terminating null, so the decrypted text compares equal to the
    // bare string.
    secret.append("top secret text", 15);
    ASSERT_TRUE(zip.add("secret.txt", secret, nullptr, "pa55word"));
  }
  kelo_test::temp_tree t;
};

TEST_F(ZipArchive, NamesDatesAndAttributesReadBack) {
  CZip zip;
  ASSERT_TRUE(zip.create(t.path("a.zip")));
  write_sample(zip);
  EXPECT_FALSE(zip.create(t.path("b.zip")));  // already open; the first stays open
  EXPECT_TRUE(zip);
  ASSERT_TRUE(zip.close());
  EXPECT_FALSE(zip.close());

  // Rows stand in the order write_sample adds the entries, since the loop walks the archive in
  // step with them. A year of 0 leaves the date unchecked.
  struct row {
    const char* name;
    uint32_t attributes;
    int year, month, day, hour, minute, second;
  } const rows[] = {
      {"dir/sub/file.txt", 0x20, 0, 0, 0, 0, 0, 0},  // the file's own date: not checked
      {"dir/", 0x10, 2020, 5, 6, 7, 8, 10},
      {"plain.bin", 0x20, 1980, 1, 1, 0, 0, 0},  // no attribute record
      {"late.txt", 0x23, 2044, 12, 31, 23, 59, 58},
      {"Doc.KML", 0x20, 1980, 1, 1, 0, 0, 0},  // 2050 is out of range
      {"secret.txt", 0x20, 1980, 1, 1, 0, 0, 0},
  };
  CUnzip unzip;
  ASSERT_TRUE(unzip.open(t.path("a.zip")));
  UnzipEntry e;
  // Holds the result of the latest step, so a missing entry stops at the row that needed it, and
  // the check after the loop catches an extra one.
  bool more = unzip.get_first_item(e);
  for (const auto& r : rows) {
    ASSERT_TRUE(more) << r.name;
    EXPECT_STREQ(e.name, r.name);
    EXPECT_EQ(e.attributes, r.attributes) << r.name;
    if (r.year) {
      EXPECT_EQ(e.time.year, r.year) << r.name;
      EXPECT_EQ(e.time.month, r.month) << r.name;
      EXPECT_EQ(e.time.day, r.day) << r.name;
      EXPECT_EQ(e.time.hour, r.hour) << r.name;
      EXPECT_EQ(e.time.minute, r.minute) << r.name;
      EXPECT_EQ(e.time.second, r.second) << r.name;
    }
    more = unzip.get_next_item(e);
  }
  EXPECT_FALSE(more);

  // With true the search ignores case and hands back the stored spelling; with false the same
  // search has to fail.
  ASSERT_TRUE(unzip.find_item("doc.kml", e, true));
  EXPECT_STREQ(e.name, "Doc.KML");
  EXPECT_FALSE(unzip.find_item("doc.kml", e, false));

  ASSERT_TRUE(unzip.find_item("dir/sub/file.txt", e, false));
  xbuffer b;
  ASSERT_TRUE(unzip.extract(e, b, nullptr));
  EXPECT_EQ(text_of(b), "file contents\n");
  ASSERT_TRUE(unzip.extract(e, t.path("out.txt"), nullptr));
  EXPECT_EQ(t.read("out.txt"), "file contents\n");
  // The file holds 14 bytes, so the altered copy announces 13. Extraction has to fail instead of
  // returning a shortened text.
  UnzipEntry shorter = e;
  shorter.uncompressed_size -= 1;  // the data are longer than announced
  EXPECT_FALSE(unzip.extract(shorter, b, nullptr));
  UnzipEntry huge = e;
  // 5 << 30 is 5368709120, past the 32-bit range; the ull suffix keeps the shift from overflowing
  // int.
  huge.uncompressed_size = 5ull << 30;  // more than any buffer holds: refused, not thrown
  EXPECT_FALSE(unzip.extract(huge, b, nullptr));

  ASSERT_TRUE(unzip.find_item("secret.txt", e, false));
  ASSERT_TRUE(unzip.extract(e, b, "pa55word"));
  EXPECT_EQ(text_of(b), "top secret text");
  // A wrong password must show as a failed call, not as success with garbled bytes.
  EXPECT_FALSE(unzip.extract(e, b, "wrong"));
  ASSERT_TRUE(unzip.close());
}

TEST_F(ZipArchive, PassesUnzipAndZipinfo) {
  if (!kelo_test::tool_present("unzip") || !kelo_test::tool_present("zipinfo")) GTEST_SKIP() << "unzip not installed";
  CZip zip;
  ASSERT_TRUE(zip.create(t.path("a.zip")));
  write_sample(zip);
  ASSERT_TRUE(zip.close());
  std::string archive = kelo_test::quoted(t.at("a.zip"));

  // With -t unzip unpacks each entry and checks its CRC, so status 0 speaks for the stored data as
  // well as the headers.
  auto test = kelo_test::run_tool("unzip -t -P pa55word " + archive);
  EXPECT_EQ(test.status, 0) << test.output;
  auto secret = kelo_test::run_tool("unzip -p -P pa55word " + archive + " secret.txt");
  EXPECT_EQ(secret.output, "top secret text");
  auto wrong = kelo_test::run_tool("unzip -p -P nope " + archive + " secret.txt");
  EXPECT_NE(wrong.output, "top secret text");

  auto info = kelo_test::run_tool("zipinfo -v " + archive);
  ASSERT_EQ(info.status, 0) << info.output;
  // Cuts zipinfo's verbose report into one block per entry and returns the block for the name, or
  // an empty string if there is none. Requiring two blanks before the name and a line end after it
  // keeps dir/ from matching the block of dir/sub/file.txt.
  auto section = [&](const std::string& name) {
    size_t at = info.output.find("Central directory entry #");
    for (; at != std::string::npos; at = info.output.find("Central directory entry #", at + 1)) {
      size_t end = info.output.find("Central directory entry #", at + 1);
      std::string s = info.output.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (s.find("  " + name + "\n") != std::string::npos) return s;
    }
    return std::string();
  };
  // zipinfo's lines with their blank runs collapsed to one blank.
  struct row {
    const char* name;
    const char* date;
    const char* attributes;
    // 810000 hex is 0x8100 followed by one more byte: a regular file (0x8000) with owner read
    // (octal 0400), as fits a read-only entry. 0x8180 adds owner write, and 0x4180 is a folder
    // with the same two permissions.
    const char* mode;  // high 16 bits: type and owner permissions
  } const rows[] = {
      {"late.txt", "2044 Dec 31 23:59:58", "MS-DOS file attributes (23 hex): rdo hid arc", "attributes: 810000 hex"},
      {"Doc.KML", "1980 Jan 1 00:00:00", "MS-DOS file attributes (20 hex): arc", "attributes: 818000 hex"},
      {"dir/", "2020 May 6 07:08:10", "MS-DOS file attributes (10 hex): dir", "attributes: 418000 hex"},
      {"secret.txt", "1980 Jan 1 00:00:00", "file security status: encrypted", "attributes: 818000 hex"},
  };
  for (const auto& r : rows) {
    std::string s;
    // Collapsing makes the comparison independent of column padding: a day printed as two blanks
    // and a 6 still matches "May 6".
    for (char c : section(r.name))
      if (c != ' ' || s.empty() || s.back() != ' ') s += c;
    ASSERT_FALSE(s.empty()) << r.name << "\n" << info.output;
    EXPECT_NE(s.find(std::string("(DOS date/time): ") + r.date), std::string::npos) << s;
    EXPECT_NE(s.find(r.attributes), std::string::npos) << s;
    EXPECT_NE(s.find(r.mode), std::string::npos) << s;
  }
}

// Entries encrypted and compressed by the zip tool read back here.
TEST_F(ZipArchive, ReadsWhatZipWrote) {
  if (!kelo_test::tool_present("zip")) GTEST_SKIP() << "zip not installed";
  std::string big(200000, '\0');
  // Repeats a 12-character pattern whose characters move up by 0, 1 or 2 as each run of 977 bytes
  // ends. At i = 977 the pattern index is 5, a blank, and the shift is 1, giving '!'. The text
  // stays compressible without being one plain repetition.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>("levee river\n"[i % 12] + (i / 977) % 3);
  t.file("in/big.txt", big);
  t.file("in/small.txt", "tiny");
  // The second zip call adds to the archive the first one made, with -0 storing instead of
  // deflating. Changing folder first keeps the stored names bare, as find_item looks them up
  // below.
  auto r = kelo_test::run_tool("cd " + kelo_test::quoted(t.at("in")) + " && zip -q -P s3cret ../z.zip big.txt && zip -q -0 -P s3cret ../z.zip small.txt");
  ASSERT_EQ(r.status, 0) << r.output;
  CUnzip unzip;
  ASSERT_TRUE(unzip.open(t.path("z.zip")));
  const std::string tiny = "tiny";
  struct row {
    const char* name;
    const std::string* content;
  } const rows[] = {{"big.txt", &big}, {"small.txt", &tiny}};  // deflated, stored
  for (const auto& row : rows) {
    UnzipEntry e;
    ASSERT_TRUE(unzip.find_item(row.name, e, false));
    xbuffer b;
    ASSERT_TRUE(unzip.extract(e, b, "s3cret")) << row.name;
    EXPECT_EQ(text_of(b), *row.content);
    // A password wrong only in case and a missing one both have to fail. The extraction to a file
    // afterwards shows that these failures leave the archive usable.
    EXPECT_FALSE(unzip.extract(e, b, "S3cret")) << row.name;
    EXPECT_FALSE(unzip.extract(e, b, nullptr)) << row.name;
    ASSERT_TRUE(unzip.extract(e, t.path("out.txt"), "s3cret"));
    EXPECT_EQ(t.read("out.txt"), *row.content);
  }
}

TEST_F(ZipArchive, InMemory) {
  xbuffer archive;
  archive.append(std::string(100000, 'j').data(), 100000);  // old contents are replaced, not overwritten
  // Taken before create, so that there is a second holder of the 100000 bytes when the first is
  // written over.
  xbuffer old_holder = archive;
  {
    CZip zip;
    ASSERT_TRUE(zip.create(archive));
    write_sample(zip);
    ASSERT_TRUE(zip.close());
  }
  EXPECT_EQ(old_holder.size(), 100000u);  // a sharing copy keeps its bytes
  // A size under 20000 proves that the old 100000 bytes are gone, not kept in front of or behind
  // the archive.
  EXPECT_LT(archive.size(), 20000u);
  ASSERT_TRUE(archive.save(t.path("m.zip")));
  if (kelo_test::tool_present("unzip")) {
    auto test = kelo_test::run_tool("unzip -t -P pa55word " + kelo_test::quoted(t.at("m.zip")));
    EXPECT_EQ(test.status, 0) << test.output;
  }
  CUnzip unzip;
  ASSERT_TRUE(unzip.open(archive));
  // The refused second open must leave the first in force, as the lookups below depend on it.
  EXPECT_FALSE(unzip.open(archive));  // already open
  UnzipEntry e;
  ASSERT_TRUE(unzip.find_item("plain.bin", e, false));
  EXPECT_EQ(e.uncompressed_size, 5000u);
  // 5000 equal bytes deflate to very little, so a size under 100 shows that the entry was
  // compressed, not stored.
  EXPECT_LT(e.compressed_size, 100u);
  xbuffer b;
  ASSERT_TRUE(unzip.extract(e, b, nullptr));
  EXPECT_EQ(text_of(b), std::string(5000, 'p'));

  // A stored name longer than the entry's name field is cut and terminated.
  xbuffer long_names;
  const std::string long_name(1500, 'n');
  {
    CZip zip;
    ASSERT_TRUE(zip.create(long_names));
    ASSERT_TRUE(zip.add(long_name.c_str(), "x", 1, nullptr, nullptr));
    ASSERT_TRUE(zip.close());
  }
  CUnzip names;
  ASSERT_TRUE(names.open(long_names));
  ASSERT_TRUE(names.get_first_item(e));
  // 1500 characters go in and 1023 come out, with the terminating null after them.
  EXPECT_EQ(std::string(e.name), long_name.substr(0, 1023));

  // Damaged bytes are refused rather than read past.
  CUnzip broken;
  // A ZIP keeps its central directory and end record behind the data, so the first half alone
  // lacks them.
  EXPECT_FALSE(broken.open(archive.cdata(), archive.size() / 2));
  EXPECT_FALSE(broken.open(static_cast<const void*>(nullptr), 0));
}

TEST_F(ZipArchive, BadNamesAreRefused) {
  struct row {
    const char* name;
    bool add_ok;
  } const adds[] = {
      {"", false},      // nothing
      {"///", false},   // only separators
      {"\\\\", false},
  };
  xbuffer archive;
  CZip zip;
  ASSERT_TRUE(zip.create(archive));
  // Refused adds must leave the archive open, since the entries below go into the same one.
  for (const auto& r : adds) EXPECT_EQ(zip.add(r.name, "x", 1, nullptr, nullptr), r.add_ok) << r.name;

  // Names that would leave the target folder on extraction. A leading '/'
  // cannot be added, so it is patched into the archive below.
  const char* unsafe[] = {"../evil.txt", "a/../../evil.txt", "C:/evil.txt", "Xabs.txt", "ok/..x/fine.txt"};
  // Adding accepts these names; refusing them is expected only on extraction to a file.
  for (const char* n : unsafe) ASSERT_TRUE(zip.add(n, "bad", 3, nullptr, nullptr)) << n;
  ASSERT_TRUE(zip.close());
  std::string bytes = text_of(archive);
  // Swapping one character for another keeps lengths and offsets intact, and the entry's CRC
  // covers its data, not its name. The loop is needed because a ZIP holds the name in both the
  // local header and the central directory. A patched place no longer matches, so the search can
  // resume from the same position.
  for (size_t at = bytes.find("Xabs.txt"); at != std::string::npos; at = bytes.find("Xabs.txt", at)) bytes[at] = '/';
  xbuffer patched;
  patched.append(bytes.data(), bytes.size());

  struct extract_row {
    const char* name;
    bool ok;
  } const rows[] = {
      {"../evil.txt", false},       // parent folder
      {"a/../../evil.txt", false},  // parent folder inside
      {"C:/evil.txt", false},       // drive
      {"/abs.txt", false},          // leading separator
      {"ok/..x/fine.txt", true},    // ".." only as part of a name
  };
  CUnzip unzip;
  ASSERT_TRUE(unzip.open(patched));
  for (const auto& r : rows) {
    UnzipEntry e;
    ASSERT_TRUE(unzip.find_item(r.name, e, false)) << r.name;
    // The target path is given outright, yet the entry's own name decides. A refused entry must
    // not leave a file behind either.
    EXPECT_EQ(unzip.extract(e, t.path("target.txt"), nullptr), r.ok) << r.name;
    EXPECT_EQ(t.exists("target.txt"), r.ok) << r.name;
    // Lets the next row start without a target; removing a file that is not there is no error.
    std::filesystem::remove(t.at("target.txt"));
    xbuffer b;
    EXPECT_TRUE(unzip.extract(e, b, nullptr)) << r.name;  // reading into memory is harmless
  }
}

}  // namespace

namespace {

// Zip64 archives as the zip tool writes them (-fz: 64-bit sizes in the local
// headers and 0xFFFFFFFF in the 32-bit fields they stand for; from a pipe:
// sizes after the data). Sizes and offsets come from the zip64 extra fields,
// as unzip -l lists them.
TEST_F(ZipArchive, Zip64SizesAndOffsetsAsUnzipListsThem) {
  if (!kelo_test::tool_present("zip") || !kelo_test::tool_present("unzip")) GTEST_SKIP() << "zip not installed";
  std::string big(300000, '\0');
  // The multiplication scatters the bits and the cast keeps eight of them, so the bytes look
  // irregular but are the same on each run: i = 1 gives 324027 after the shift, of which 187
  // remains.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  t.file("in/big.bin", big);
  t.file("in/small.txt", "small text\n");
  const std::string in = kelo_test::quoted(t.at("in"));
  // For piped input zip stores the entry under the name "-", which is the name the last row looks
  // up.
  auto r = kelo_test::run_tool("cd " + in + " && zip -q -fz ../z64.zip big.bin small.txt && cat small.txt | zip -q -fz ../pipe.zip -");
  ASSERT_EQ(r.status, 0) << r.output;
  struct row {
    const char* archive;
    const char* entry;
    const std::string content;
  } const rows[] = {{"z64.zip", "big.bin", big}, {"z64.zip", "small.txt", "small text\n"}, {"pipe.zip", "-", "small text\n"}};
  for (const row& w : rows) {
    SCOPED_TRACE(std::string(w.archive) + " " + w.entry);
    auto listed = kelo_test::run_tool("unzip -l " + kelo_test::quoted(t.at(w.archive)));
    ASSERT_EQ(listed.status, 0) << listed.output;
    // unzip -l: "  <length>  <date> <time>   <name>"
    uint64_t listed_size = UINT64_MAX;
    for (size_t at = 0; at < listed.output.size();) {
      size_t end = listed.output.find('\n', at);
      std::string line = listed.output.substr(at, end - at);
      at = end == std::string::npos ? end : end + 1;
      // The length test keeps the start position from wrapping below zero. The blank in front of
      // the name stops the listing's rules of dashes from matching the entry "-". stoull skips the
      // leading blanks and ends at the first non-digit, which yields the length column.
      if (line.size() > std::strlen(w.entry) && line.compare(line.size() - std::strlen(w.entry) - 1, std::string::npos,
                                                             std::string(" ") + w.entry) == 0)
        listed_size = std::stoull(line);
    }
    ASSERT_EQ(listed_size, w.content.size()) << listed.output;
    CUnzip unzip;
    ASSERT_TRUE(unzip.open(t.path(w.archive)));
    UnzipEntry e;
    ASSERT_TRUE(unzip.find_item(w.entry, e, false));
    EXPECT_EQ(e.uncompressed_size, listed_size);
    // A reader that took the 32-bit field at face value would report 0xFFFFFFFF here.
    EXPECT_LT(e.compressed_size, 0xFFFFFFFFull);
    xbuffer b;
    ASSERT_TRUE(unzip.extract(e, b, nullptr));
    EXPECT_EQ(text_of(b), w.content);
  }
}

}  // namespace

}  // namespace zip_archive_test
