// Text files in several code pages, against iconv where it applies.
#include "kernel/foundation/text_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernel/foundation/kept_conversions.h"
#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/foundation/text_codepage.h"

namespace text_file_test {

namespace {

using Kelo::text_file_reader;
using Kelo::text_file_writer;
namespace cp = Kelo::code_page;

// Runs a shell command and returns its standard output; false when it fails.
bool run_tool(const std::string& cmd, std::string& out) {
  kelo_test::tool_result r = kelo_test::run_tool(cmd, false);
  out = std::move(r.output);
  return r.status == 0;
}

bool have_iconv() { return kelo_test::tool_present("iconv"); }

std::u16string read_all(text_file_reader& r) {
  std::u16string s;
  for (char16_t c; (c = r.get()) != text_file_reader::end_of_text;) s.push_back(c);
  return s;
}

std::vector<std::u16string> read_lines(text_file_reader& r) {
  std::vector<std::u16string> lines;
  CKeloString line;
  while (r.read_line(line)) lines.emplace_back(line.GetString(), size_t(line.GetLength()));
  return lines;
}

std::u16string utf16le_bytes_to_u16(const std::string& b) {
  std::u16string s(b.size() / 2, 0);
  for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8));
  return s;
}

std::string u16_to_le_bytes(const std::u16string& s) {
  std::string b;
  for (char16_t c : s) b += char(c & 0xFF), b += char(c >> 8);
  return b;
}

TEST(TextFileReader, LineEndsInStringsAndAcrossFills) {
  std::u16string long_run(text_file_reader::buffer_units - 1, u'x');
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"a\r\r\nb", {u"a\r", u"b"}},       // a lone CR stays in the line
      {u"a\n\nb\n", {u"a", u"", u"b"}},  // empty line; final LF ends the last line
      {u"\xFEFFx\r", {u"x\r"}},          // leading mark dropped; CR at the end delivered
      {u"a\xFFFF", {u"a?"}},             // U+FFFF would read as the end
      {long_run + u"\r\nz", {long_run, u"z"}},  // first fill ends in CR, the LF comes with the second
      {long_run + u"a\r\nz", {long_run + u"a", u"z"}},
  };
  for (const auto& c : cases) {
    text_file_reader r;
    r.from_string(c.text.c_str(), int(c.text.size()));
    EXPECT_EQ(read_lines(r), c.lines) << c.text.size();
  }
}

TEST(TextFileReader, Utf16FilesBothOrdersAndFillBoundary) {
  kelo_test::temp_tree t;
  std::u16string body(text_file_reader::buffer_units - 1, u'\u3042');
  body += u"\r\nend";
  std::string le = "\xFF\xFE" + u16_to_le_bytes(body), be;
  for (size_t i = 0; i < le.size(); i += 2) be += le[i + 1], be += le[i];
  t.file("le.txt", le);
  t.file("be.txt", be);
  for (auto [name, page] : {std::pair{"le.txt", cp::utf16le}, std::pair{"be.txt", cp::utf16be_nomark}}) {
    text_file_reader r;
    ASSERT_TRUE(r.open(page, t.path(name), false, 0)) << name;
    auto lines = read_lines(r);
    ASSERT_EQ(lines.size(), 2u) << name;
    EXPECT_EQ(lines[0], body.substr(0, text_file_reader::buffer_units - 1)) << name;
    EXPECT_EQ(lines[1], u"end") << name;
    EXPECT_EQ(r.approximate_bytes(), int64_t(le.size()));
    // Rewinding drops the mark again.
    ASSERT_TRUE(r.rewind());
    EXPECT_EQ(r.get(), u'\u3042') << name;
  }
}

TEST(TextFileReader, Utf8DecodingRules) {
  struct Case {
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"\xC3\x41z", u"?z"},                  // broken sequence swallows the byte after the lead
      {"\xC3\xA9", u"\u00E9"},               // two bytes
      {"\xE2\x82\xAC", u"\u20AC"},           // three bytes
      {"\xF0\x9F\x98\x80", u"\U0001F600"},   // four bytes become a surrogate pair
      {"\xC0\xAF", u"?"},                    // overlong '/' refused
      {"\xE0\x80\xAF", u"?"},                // overlong in three bytes
      {"\xF0\x82\x82\xAC", u"?"},            // overlong euro sign in four bytes
      {"\xF8\x88\x80\x80\x80", u"?"},        // five bytes, beyond Unicode
      {"\xF4\x90\x80\x80", u"?"},            // above U+10FFFF
      {"\x80" "a\xFE\xFF", u"?a??"},         // stray continuation, FE and FF
      {"ab\xE2\x82", u"ab?"},                // end of file inside a sequence
      {"\xEF\xBB\xBFhi", u"hi"},             // the mark is dropped
  };
  kelo_test::temp_tree t;
  for (const auto& c : cases) {
    t.file("u.txt", c.bytes);
    text_file_reader r;
    ASSERT_TRUE(r.open(cp::utf8_nomark, t.path("u.txt"), false, 0));
    EXPECT_EQ(read_all(r), c.text) << c.bytes;
    EXPECT_EQ(r.get(), text_file_reader::end_of_text);  // and again at the end
  }
}

// Text built from a pool of characters, with multi-byte characters falling on
// every offset of the byte reads.
std::string sample_utf8(size_t chars, unsigned seed) {
  static const char* pool[] = {"a", "Z", " ", ",", "\n", "\r\n", "\\", "~", "\xE3\x81\x82", "\xE6\xBC\xA2",
                               "\xEF\xBD\xB1", "\xE2\x80\x95", "\xEF\xBD\x9E", "\xE2\x88\x92", "\xE2\x91\xA0",
                               "\xE9\xAB\x99", "\xF0\x9F\x98\x80"};
  std::mt19937 rng(seed);
  std::string s;
  for (size_t i = 0; i < chars; ++i) s += pool[rng() % (sizeof pool / sizeof pool[0])];
  return s;
}

TEST(TextFileReader, MatchesIconvOnCp932AndUtf8) {
  if (!have_iconv()) GTEST_SKIP() << "iconv not installed";
  kelo_test::temp_tree t;
  std::string utf8 = sample_utf8(20000, 7);
  t.file("u8.txt", utf8);
  std::string cp932, expect932, expect8;
  // U+1F600 has no CP932 form: drop it on the way there.
  ASSERT_TRUE(run_tool("iconv -c -f UTF-8 -t CP932 " + t.at("u8.txt") + " 2>/dev/null || true", cp932));
  t.file("sj.txt", cp932);
  ASSERT_TRUE(run_tool("iconv -f CP932 -t UTF-16LE " + t.at("sj.txt"), expect932));
  ASSERT_TRUE(run_tool("iconv -f UTF-8 -t UTF-16LE " + t.at("u8.txt"), expect8));
  struct Case {
    const char* file;
    int page;
    std::string* expect;
  } cases[] = {{"sj.txt", cp::ansi, &expect932}, {"sj.txt", 932, &expect932}, {"u8.txt", cp::utf8_nomark, &expect8}};
  for (const auto& c : cases) {
    std::u16string want;
    for (char16_t u : utf16le_bytes_to_u16(*c.expect))
      if (!(u == u'\n' && !want.empty() && want.back() == u'\r')) want.push_back(u);
      else want.back() = u'\n';
    text_file_reader r;
    ASSERT_TRUE(r.open(c.page, t.path(c.file), false, 0));
    EXPECT_EQ(read_all(r), want) << c.file << " " << c.page;
  }
}

// Double-byte characters cut at the end of a block of bytes: trail bytes of
// CP932 may look like lead bytes, so only an odd run of them is cut.
TEST(TextFileReader, Cp932CharactersAcrossByteBlocks) {
  if (!have_iconv()) GTEST_SKIP() << "iconv not installed";
  kelo_test::temp_tree t;
  struct Case {
    size_t pad;
    const char* tail;
  } cases[] = {
      {65535, "\x82\xA0"},              // the lead byte ends the block
      {65534, "\x88\x9F"},              // both bytes in the lead range, whole
      {65533, "\x88\x9F\x88\x9F"},      // a run of three: the last one is cut
      {4095, "\x82\xA0\x82"},           // a lead byte at the very end of the file
  };
  for (const auto& c : cases) {
    bool cut_at_end = std::string(c.tail).size() == 3;
    t.file("c.txt", std::string(c.pad, 'a') + c.tail + (cut_at_end ? "" : "z"));
    std::string want;
    run_tool("iconv -c -f CP932 -t UTF-16LE " + t.at("c.txt") + " 2>/dev/null", want);
    text_file_reader r;
    ASSERT_TRUE(r.open(932, t.path("c.txt"), false, 0));
    std::u16string got = read_all(r);
    std::u16string expect = utf16le_bytes_to_u16(want);
    if (cut_at_end) expect += u"?";  // iconv -c drops the lone lead byte
    EXPECT_EQ(got, expect) << c.pad;
  }
}

TEST(TextFileReader, DetectsOnlyTheUtf8Mark) {
  kelo_test::temp_tree t;
  struct Case {
    std::string bytes;
    int page;
  } cases[] = {
      {"\xEF\xBB\xBF\xE3\x81\x82", cp::utf8},
      {std::string("\xFF\xFE" "A\0", 4), cp::ansi},  // UTF-16 reads as ANSI text
      {"ab", cp::ansi},                             // shorter than a mark
  };
  for (const auto& c : cases) {
    t.file("d.txt", c.bytes);
    text_file_reader r;
    ASSERT_TRUE(r.open(cp::detect, t.path("d.txt"), false, 0));
    EXPECT_EQ(r.code_page(), c.page);
    if (c.page == cp::utf8) { EXPECT_EQ(read_all(r), u"\u3042"); }
  }
}

TEST(TextFileReader, TokensUngetAndMove) {
  text_file_reader r;
  r.from_string(u"  ab\tcd\r\n\x0B" u"e");
  CKeloString tok;
  ASSERT_TRUE(r.read_token(tok, true));
  EXPECT_EQ(tok, u"ab");
  EXPECT_EQ(r.get(), u'\t');  // the delimiter was kept
  ASSERT_TRUE(r.read_token(tok, false));
  EXPECT_EQ(tok, u"cd");
  text_file_reader moved(std::move(r));
  EXPECT_FALSE(bool(r));
  ASSERT_TRUE(moved.read_token(tok, false));
  EXPECT_EQ(tok, u"e");
  EXPECT_FALSE(moved.read_token(tok, false));
  EXPECT_TRUE(moved.rewind());
  EXPECT_FALSE(moved.unget(u' '));  // nothing read yet
}

TEST(TextFileReader, UnknownCodePageAndMissingFileFailWithMessage) {
  kelo_test::temp_tree t;
  t.file("x.txt", "x");
  text_file_reader r;
  EXPECT_FALSE(r.open(424242, t.path("x.txt"), false, 0));
  EXPECT_TRUE(r.file().is_failed());
  EXPECT_FALSE(r.open(cp::utf8, t.path("missing.txt"), false, 0));
  EXPECT_NE(r.file().get_error_message().Find(u"missing.txt"), -1);
  EXPECT_FALSE(bool(r));
}

TEST(TextFileWriter, BytesPerCodePage) {
  struct Case {
    int page;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {cp::utf8, u"a\n", "\xEF\xBB\xBF" "a\r\n"},
      {cp::utf8_nomark, u"\u00E9\u20AC\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {cp::utf8_nomark, u"\xD800x", "?"},   // high half and the unit after it: one '?'
      {cp::utf8_nomark, u"a\xD800", "a?"},  // high half at the close
      {cp::utf8_nomark, u"\xDC00", "\xED\xB0\x80"},  // lone low half in three bytes
      {cp::utf16le, u"A\n", std::string("\xFF\xFE" "A\0\r\0\n\0", 8)},
      {cp::utf16be_nomark, u"A", std::string("\0A", 2)},
      {cp::utf16be, u"", "\xFE\xFF"},
      {932, u"\u3042\\~\uFF5E", "\x82\xA0\\~\x81\x60"},
      {cp::ansi, u"\U0001F600", "?"},  // no CP932 form: one '?' for the whole pair
  };
  kelo_test::temp_tree t;
  for (const auto& c : cases) {
    text_file_writer w;
    ASSERT_TRUE(w.open(c.page, t.path("w.txt"), false, 0));
    EXPECT_TRUE(w.put(c.text.c_str(), c.text.size()));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(t.read("w.txt"), c.bytes) << c.page;
  }
}

TEST(TextFileWriter, LongTextRoundTripsThroughEveryCodePage) {
  // Surrogate pairs and line ends land on the buffer limit somewhere.
  std::u16string text;
  for (int i = 0; i < 30000; ++i) text += (i % 7 == 0) ? u"\n" : (i % 5 == 0) ? u"\U0001F600" : u"\u6F22a";
  kelo_test::temp_tree t;
  for (int page : {cp::utf8, cp::utf8_nomark, cp::utf16le, cp::utf16be, cp::utf16le_nomark}) {
    text_file_writer w;
    ASSERT_TRUE(w.open(page, t.path("r.txt"), false, 0));
    ASSERT_TRUE(w.format(u"%s", text.c_str()));
    ASSERT_TRUE(w.close());
    text_file_reader r;
    ASSERT_TRUE(r.open(page, t.path("r.txt"), false, 0));
    EXPECT_EQ(read_all(r), text) << page;
  }
}

TEST(TextFileWriter, WriteFailureIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  text_file_writer w;
  ASSERT_TRUE(w.open(cp::utf8_nomark, u"/dev/full", false, 0));
  std::u16string text(3 * text_file_writer::buffer_units, u'x');
  bool ok = w.put(text.c_str(), text.size()) && w.flush();
  EXPECT_FALSE(ok && w.close());
  EXPECT_TRUE(w.file().is_failed());
  EXPECT_NE(w.file().get_error_message().Find(u"/dev/full"), -1);
}

}  // namespace

namespace {

// A line over the limit is refused whole, with the file and line named, both
// by read_line and by read_token; the limit is the CSV reader's by default.
TEST(TextFileReader, OverlongLineFailsNamingFileAndLine) {
  EXPECT_EQ(text_file_reader::default_max_line, 16 * 1024 * 1024);
  kelo_test::temp_tree t;
  t.file("long.txt", "a\nb\n" + std::string(300, 'x') + "\ne\n");
  for (int code_page : {cp::utf8_nomark, 932, cp::detect}) {
    text_file_reader r;
    r.set_max_line(100);
    ASSERT_TRUE(r.open(code_page, t.path("long.txt"), false, 0));
    CKeloString line;
    EXPECT_TRUE(r.read_line(line));
    EXPECT_TRUE(r.read_line(line));
    EXPECT_FALSE(r.read_line(line));
    EXPECT_TRUE(line.IsEmpty());
    ASSERT_TRUE(r.file().is_failed());
    CKeloString msg = r.file().get_error_message();
    EXPECT_NE(msg.Find(u"long.txt"), -1);
    EXPECT_NE(msg.Find(u"line 3"), -1);
  }
  text_file_reader r;
  r.set_max_line(10);
  std::u16string tokens = u"short " + std::u16string(50, u'z');
  r.from_string(tokens.c_str());
  CKeloString token;
  EXPECT_TRUE(r.read_token(token, false));
  EXPECT_FALSE(r.read_token(token, false));
  EXPECT_TRUE(r.file().is_failed());
}

}  // namespace

// The encoding a ".cpg" names, and whether text survives a code page.
TEST(CodePageNames, DeclarationsNameCodePagesIconvKnows) {
  const struct {
    const char* name;
    int code_page;
  } cases[] = {
      {"UTF-8", 65001},      {"utf8\r\n", 65001},  {" 65001 ", 65001},   {"1252", 1252},
      {"CP932", 932},        {"cp1251", 1251},     {"windows-1252", 1252}, {"ANSI 1252", 1252},
      {"Shift_JIS", 932},    {"sjis", 932},        {"EUC-JP", 20932},    {"ISO-8859-1", 28591},
      {"iso-8859-5", 28595}, {"ISO8859-15", 28605}, {"GB18030", 54936},
      // Nothing known: no guess.
      {"", 0},               {"0", 0},             {"UTF-9", 0},         {"99999", 0},
      {"CP", 0},             {"ISO-8859-99", 0},   {"1252x", 0},         {"12345678", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Kelo::code_page_from_name(c.name), c.code_page) << c.name;

  const std::u16string japanese = u"\u6771\u4eac\u99c5";  // Tokyo station
  EXPECT_TRUE(Kelo::codepage_holds(932, japanese.data(), japanese.size()));
  EXPECT_TRUE(Kelo::codepage_holds(65001, japanese.data(), japanese.size()));
  EXPECT_FALSE(Kelo::codepage_holds(1252, japanese.data(), japanese.size()));
  const std::u16string replaced = u"a\ufffdb";  // what an unreadable byte became
  EXPECT_FALSE(Kelo::codepage_holds(932, replaced.data(), replaced.size()));
  EXPECT_TRUE(Kelo::codepage_holds(1252, u"caf\u00e9", 4));
}

// Conversions are kept open between calls: each call starts from the
// conversion's initial state, whatever the one before left (a stateful
// code page's shift, a refused character, the other direction).
TEST(CodePageConversion, EachCallStartsAfreshOnAKeptConversion) {
  const std::u16string japanese = u"\u6771\u4eac a";
  std::string first;
  ASSERT_TRUE(Kelo::utf16_to_codepage(50220, japanese.data(), japanese.size(), first));
  EXPECT_EQ(first.substr(0, 3), "\x1b$B") << "shifts into the double-byte set";
  EXPECT_EQ(first.substr(first.size() - 5), "\x1b(B a") << "shifts back before the ASCII";
  const std::u16string cut = u"\u6771";
  std::string shifted;
  ASSERT_TRUE(Kelo::utf16_to_codepage(50220, cut.data(), cut.size(), shifted));
  EXPECT_EQ(shifted.substr(shifted.size() - 3), "\x1b(B") << "a call ends in the initial state";
  for (int round = 0; round < 3; ++round) {
    std::string again;
    ASSERT_TRUE(Kelo::utf16_to_codepage(50220, japanese.data(), japanese.size(), again));
    EXPECT_EQ(again, first) << round;
    std::u16string back;
    ASSERT_TRUE(Kelo::codepage_to_utf16(50220, again.data(), again.size(), back));
    EXPECT_EQ(back, japanese) << round;
    // A shift with no way back, then a refused character, in between.
    std::u16string half;
    ASSERT_TRUE(Kelo::codepage_to_utf16(50220, "\x1b$B", 3, half));
    EXPECT_FALSE(Kelo::codepage_holds(1252, japanese.data(), japanese.size()));
  }
  std::u16string plain;
  ASSERT_TRUE(Kelo::codepage_to_utf16(50220, "a", 1, plain));
  EXPECT_EQ(plain, u"a") << "read as ASCII, not in the shift the call before left";
  // A conversion cut off inside its double-byte shift: the kept one comes
  // back in its initial state.
  Kelo::kept_conversions kept;
  const auto convert = [&](const std::string& bytes, bool to_the_end) {
    iconv_t cd = kept.get("UTF-16LE", "ISO-2022-JP");
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char out[64];
    char* o = out;
    size_t o_left = sizeof out;
    EXPECT_NE(iconv(cd, &in, &in_left, &o, &o_left), static_cast<size_t>(-1)) << bytes;
    if (to_the_end) iconv(cd, nullptr, nullptr, &o, &o_left);
    return std::string(out, o);
  };
  EXPECT_EQ(convert("\x1b$B\x45\x6c", false), std::string("\x71\x67", 2)) << "U+6771";
  EXPECT_EQ(convert("a", true), std::string("a\0", 2)) << "read as ASCII, not in the shift a cut-off conversion left";
}

}  // namespace text_file_test
