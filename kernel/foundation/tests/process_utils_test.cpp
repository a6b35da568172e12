// File transfers in pieces, command-line quoting, variable references and the
// component notices.
#include "kernel/foundation/process_utils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/configuration.h"

namespace process_utils_test {

namespace {



constexpr std::uint32_t MiB = 1024 * 1024;

// A short piece means the end of the source and still counts as success, so callers learn of it
// only by comparing the moved count with the requested one. If the source ends exactly after a
// full piece, a further call is needed that returns 0: with 4 MiB available and 8 MiB wanted, two
// pieces are requested.
TEST(TransferInPieces, SplitsAtFourMebibytesAndStopsAtAShortPiece) {
  struct Case {
    const char* edge;
    std::uint32_t count;
    std::uint32_t available;  // bytes the source holds
    int fail_at;              // call index that fails, -1 for none
    bool ok;
    std::uint32_t done;
    std::vector<std::uint32_t> pieces;
  };
  const Case cases[] = {
      {"10 MiB in three pieces", 10 * MiB, 10 * MiB, -1, true, 10 * MiB, {4 * MiB, 4 * MiB, 2 * MiB}},
      {"end of file after 1 MiB", 10 * MiB, 1 * MiB, -1, true, 1 * MiB, {4 * MiB}},
      {"end of file on a piece boundary", 8 * MiB, 4 * MiB, -1, true, 4 * MiB, {4 * MiB, 4 * MiB}},
      {"failing second piece keeps the count so far", 10 * MiB, 10 * MiB, 1, false, 4 * MiB, {4 * MiB, 4 * MiB}},
      {"nothing to move makes no call", 0, 0, -1, true, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pieces;
    std::uint64_t left = c.available;
    // Stands in for a file: it ignores the offset and hands out bytes until left is used up. The
    // size is recorded before the failure check, so the failing call appears in the list of pieces
    // too.
    auto transfer = [&](std::uint64_t, std::uint32_t bytes) -> long long {
      const int call = int(pieces.size());
      pieces.push_back(bytes);
      if (call == c.fail_at) return -1;
      const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(bytes, left));
      left -= n;
      return n;
    };
    // A start value that no case expects, so the check also proves that the count is written when
    // no call is made at all.
    std::uint32_t done = 12345;
    EXPECT_EQ(Kelo::transfer_in_pieces(transfer, c.count, &done), c.ok) << c.edge;
    EXPECT_EQ(done, c.done) << c.edge;
    EXPECT_EQ(pieces, c.pieces) << c.edge;
  }
}

TEST(ReadWriteFile, MoveAFileLargerThanOnePieceIntact) {
  kelo_test::temp_tree tree;
  const std::string path = tree.at("big.bin");
  // One full piece of 4 MiB and a second of 1 MiB + 17; the odd 17 bytes are what the read at an
  // offset finds further down.
  std::vector<std::uint8_t> data(5 * MiB + 17);
  // i * 31 alone repeats every 256 bytes in a byte. Adding i >> 12 changes the values from one
  // 4096-byte block to the next, so a block that lands in its neighbour's place is noticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 31 + (i >> 12));

  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::uint32_t written = 0;
  EXPECT_TRUE(Kelo::WriteFile(fd, data.data(), std::uint32_t(data.size()), &written, nullptr));
  EXPECT_EQ(written, data.size());
  ::close(fd);

  fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> back(data.size() + 100);
  std::uint32_t read = 0;
  // Asking for more than the file holds ends at its end.
  EXPECT_TRUE(Kelo::ReadFile(fd, back.data(), std::uint32_t(back.size()), &read, nullptr));
  EXPECT_EQ(read, data.size());
  back.resize(read);
  EXPECT_EQ(back, data);

  // The read before this one left the descriptor at the end of the file, so data can only come
  // from the offset given here. Of the 32 bytes wanted, 17 lie behind 5 MiB.
  Kelo::overlapped_io at{5 * MiB};
  std::uint8_t tail[32];
  EXPECT_TRUE(Kelo::ReadFile(fd, tail, sizeof tail, &read, &at));
  EXPECT_EQ(read, 17u);
  EXPECT_EQ(tail[0], data[5 * MiB]);
  ::close(fd);

  // Preset to show that a failed read resets the count to 0 and does not leave an old one behind.
  std::uint32_t none = 7;
  EXPECT_FALSE(Kelo::ReadFile(-1, back.data(), 10, &none, nullptr));
  EXPECT_EQ(none, 0u);
}

TEST(WriteBuffer, StopsWhenTheStreamRefuses) {
  kelo_test::temp_tree tree;
  std::FILE* f = std::fopen(tree.at("out.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::string text(9 * MiB, 'x');
  EXPECT_EQ(Kelo::write_buffer(f, text.data(), text.size()), text.size());
  // Closing flushes the buffered bytes before the file is opened again.
  std::fclose(f);
  std::FILE* ro = std::fopen(tree.at("out.bin").c_str(), "rb");
  // The stream is open for reading only, so the write is refused and the count is 0.
  EXPECT_EQ(Kelo::write_buffer(ro, text.data(), 10), 0u);
  std::fclose(ro);
}

// The command-line form adds no surrounding quotes. A trailing backslash is doubled because a
// closing quote placed behind it would otherwise count as escaped.
TEST(CommandLineTexts, EscapeAndUnescape) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case escapes[] = {
      {u"a\\\"b", u"a\\\\\\\"b"},  // backslash before a quote: 2n + 1 and the quote
      {u"a\\", u"a\\\\"},          // trailing backslash doubled
      {u"a\\b", u"a\\b"},          // backslash elsewhere unchanged
      {u"x\\\\\"", u"x\\\\\\\\\\\""},  // two before a quote become five
      {u"say \"hi\"", u"say \\\"hi\\\""},
      {u"", u""},
  };
  for (const Case& c : escapes) EXPECT_EQ(Kelo::EscapeCommandLine(c.in), CKeloString(c.out)) << Kelo::to_utf8(c.in);
  EXPECT_EQ(Kelo::EscapeCommandLine(nullptr), CKeloString());

  // Different rules from the command line: \n becomes a line break, while other escaped characters
  // stand for themselves, so \t yields the letter t and not a tab.
  const Case unescapes[] = {
      {u"x\\ny", u"x\ny"},
      {u"x\\\\y", u"x\\y"},
      {u"x\\", u"x"},  // trailing backslash dropped
      {u"\\t\\\"", u"t\""},
      {u"plain", u"plain"},
  };
  for (const Case& c : unescapes) EXPECT_EQ(Kelo::Unescape(c.in), CKeloString(c.out)) << Kelo::to_utf8(c.in);
}

TEST(SubstituteVariables, ReplacesReferencesAndKeepsAnUnclosedOne) {
  // The name arrives without the blanks around it, so "${ name }" is found as "name". The answers
  // are literals and outlive the call.
  auto resolver = [](const CKeloString& name) -> const char16_t* {
    if (name == u"name") return u"C:\\dir";
    if (name == u"empty") return u"";
    return nullptr;
  };
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // A name runs up to the first closing brace. In "${${name}}" the name is therefore "${name",
  // which the resolver does not know; the reference vanishes and the second brace is left over.
  const Case cases[] = {
      {u"${ name }/data", u"C:\\dir/data"},
      {u"a${b", u"a${b"},  // unclosed: the rest stays as written
      {u"x${name}y${name", u"xC:\\dir" u"y${name"},
      {u"[${unknown}]", u"[]"},  // null answer disappears
      {u"$name}{$", u"$name}{$"},
      {u"${${name}}", u"}"},  // references do not nest
      {u"${empty}!", u"!"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Kelo::SubstituteVariables(c.in, resolver), CKeloString(c.out)) << Kelo::to_utf8(c.in);
}

TEST(LicenseData, BuiltInThenAddedNotices) {
  Kelo::LicenseData entry;
  // Rows with a notice text start with its byte-order mark.
  for (std::size_t i = 0; i < 9; ++i) {
    // Refilled before each call, so a title left from the previous row cannot pass for a new one.
    entry.title = u"stale";
    ASSERT_TRUE(Kelo::GetLicenseData(i, entry)) << i;
    EXPECT_FALSE(entry.title.IsEmpty()) << i;
    const bool has_text = i == 4 || i == 5 || i == 6 || i == 8;
    EXPECT_EQ(!entry.text.IsEmpty(), has_text) << i;
    if (has_text) { EXPECT_EQ(entry.text[0], u'\xFEFF') << i; }
  }
  Kelo::GetLicenseData(8, entry);
  EXPECT_NE(entry.text.Find(u"zlib"), -1);

  // Added notices stay for the life of the process, so the first free index is searched for and
  // not assumed to be 9; a repeated run would find earlier entries there.
  std::size_t first_added = 9;
  while (Kelo::GetLicenseData(first_added, entry)) ++first_added;
  EXPECT_FALSE(Kelo::GetLicenseData(first_added, entry));
  // A call past the end also empties the entry, which still held the last notice.
  EXPECT_TRUE(entry.title.IsEmpty());

  // Takes no index: "Widget kit" must appear at first_added. From a configuration, by contrast, a
  // notice without a title is accepted, as "Only a text" shows.
  Kelo::AddLicenseData(Kelo::LicenseData{u"", u"ignored without a title"});
  Kelo::AddLicenseData(Kelo::LicenseData{u"Widget kit", u"MIT"});

  kelo_test::temp_tree tree;
  tree.file("app.xml",
            "<configuration><licenses>"
            "<license brief=' Maps '>  Map data notice  </license>"
            "<license brief='  '>   </license>"
            "<license>Only a text</license>"
            "</licenses></configuration>");
  Kelo::xml::CConfiguration conf;
  ASSERT_TRUE(conf.loadDocument(tree.path("app.xml"), nullptr, false, false, u"configuration"));
  EXPECT_TRUE(Kelo::AddLicenseData(conf));

  // Titles and texts lose their outer blanks, and the entry that consists of blanks only is left
  // out, so three notices follow each other without a gap.
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"Widget kit", u"MIT"}, {u"Maps", u"Map data notice"}, {u"", u"Only a text"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    ASSERT_TRUE(Kelo::GetLicenseData(first_added + i, entry)) << i;
    EXPECT_EQ(entry.title, CKeloString(expected[i].first)) << i;
    EXPECT_EQ(entry.text, CKeloString(expected[i].second)) << i;
  }
  EXPECT_FALSE(Kelo::GetLicenseData(first_added + std::size(expected), entry));
}

TEST(LicenseData, LoadFromAModulesResources) {
  static const Kelo::string_resource titles[] = {{40, u"Some library"}};
  // UTF-16 in little-endian order: the mark FF FE, then 'O' and 'K' with a zero high byte each.
  // The mark must survive as the first character of the text.
  static const std::uint8_t notice[] = {0xFF, 0xFE, 'O', 0, 'K', 0};
  // The address is the key under which both resources are registered. It belongs to a local
  // variable, so the entries must be removed before the test returns, or they would stay behind
  // under an address that can be reused.
  int module = 0;  // any distinct address
  Kelo::add_string_resources(&module, titles, 1);
  Kelo::register_binary_resource(&module, 7, "TEXT", notice, sizeof notice);
  struct {
    const char* edge;
    unsigned title_id, text_id;
    // Only the title decides on success: with the unknown id 41 nothing is changed, not even the
    // text whose notice 7 exists. A text_id of 0 or one without a resource keeps the old text and
    // still succeeds.
    bool ok;
    const char16_t* title;
    const char16_t* text;
  } cases[] = {
      {"no such title", 41, 7, false, u"old", u"old"},
      {"title only", 40, 0, true, u"Some library", u"old"},
      {"title and notice, mark kept", 40, 7, true, u"Some library", u"\xFEFFOK"},
      {"missing notice leaves the text", 40, 8, true, u"Some library", u"old"},
  };
  for (const auto& c : cases) {
    Kelo::LicenseData entry{u"old", u"old"};
    EXPECT_EQ(Kelo::LoadLicenseData(&module, entry, c.title_id, c.text_id, "TEXT"), c.ok) << c.edge;
    EXPECT_EQ(entry.title, CKeloString(c.title)) << c.edge;
    EXPECT_EQ(entry.text, CKeloString(c.text)) << c.edge;
  }
  Kelo::remove_string_resources(&module);
  Kelo::remove_binary_resources(&module);
}

}  // namespace

}  // namespace process_utils_test
