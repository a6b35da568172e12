// What parsing and writing keep to under hostile and unusual text: entity
// references bounded by the document's size, nesting bounded, long text
// nodes read whole, and no written character that XML 1.0 forbids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/tests/log_capture.h"
#include "kernel/foundation/tests/memory_cap.h"
#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/dom/dom.h"
#include "kernel/dom/element_writer.h"

namespace xml_limits_test {

using namespace Kelo;
using namespace Kelo::dom;
using namespace kelo_test;

namespace {

std::string s8(const CKeloString& s) { return to_utf8(s); }

std::string repeated(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * size_t(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// One entity of `length` characters, referenced `references` times: in one
// text, or each in a text (and an attribute) of its own.
std::string wide_entity(int length, int references, bool spread) {
  std::string s = "<!DOCTYPE kml [<!ENTITY big \"" + std::string(size_t(length), 'x') + "\">]>\n<kml>";
  if (spread)
    s += repeated("<name a=\"&big;\">&big;</name>", references / 2);
  else
    s += "<name>" + repeated("&big;", references) + "</name>";
  return s + "</kml>";
}

// Entities of ten references to the one before, `levels` deep, the last
// referenced where `use` puts it.
std::string nested_entities(int levels, const std::string& use_open, const std::string& use_close) {
  std::string s = "<!DOCTYPE r [<!ENTITY e0 \"lollollollollollollollollollol\">";
  for (int i = 1; i < levels; ++i)
    s += "<!ENTITY e" + std::to_string(i) + " \"" + repeated("&e" + std::to_string(i - 1) + ";", 10) + "\">";
  return s + "]>" + use_open + "&e" + std::to_string(levels - 1) + ";" + use_close;
}

std::string nested_elements(int depth) { return repeated("<e>", depth) + "x" + repeated("</e>", depth); }

// Each case is a few hundred kilobytes at most; read without limits each
// would take a gigabyte or more once its text is read.
TEST(XmlLimits, EntityReferencesCostABoundedMultipleOfTheDocument) {
  const struct {
    const char* edge;
    std::string text;
  } cases[] = {
      {"50,000 characters referenced 24,000 times in one text", wide_entity(50000, 24000, false)},
      {"the same spread over 12,000 texts and attributes", wide_entity(50000, 24000, true)},
      {"nested entities in an attribute value", nested_entities(8, "<r a=\"", "\"/>")},
      {"nested entities in text", nested_entities(9, "<r>", "</r>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::string& text = c.text;
    const int rc = run_with_memory_cap(uint64_t(256) << 20, [&text] {
      document doc = document::create();
      if (doc.load_memory(text.data(), text.size())) {
        // Whatever was accepted must read within the cap.
        return int(doc.root_element().text().GetLength() > 0) + 10;
      }
      const parse_error& e = doc.last_parse_error();
      return e.code != 0 && s8(e.reason).find("Entity references expand") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(rc, 0) << "10/11: loaded, 2: another error, 254/256+: out of memory";
  }
}

TEST(XmlLimits, ReasonableEntityUseStillReads) {
  // 2,000 references to a 30-character entity in a 12 kB document.
  const std::string text = "<!DOCTYPE r [<!ENTITY co \"Lower Valley Flood Authority.\">]><r>" +
                           repeated("<n>&co;</n>", 2000) + "</r>";
  document doc = document::create();
  ASSERT_TRUE(doc.load_memory(text.data(), text.size())) << s8(doc.last_parse_error().reason);
  EXPECT_EQ(s8(doc.root_element().first_child().text()), "Lower Valley Flood Authority.");
}

TEST(XmlLimits, NestingStaysAtTwoHundredFiftySixLevels) {
  document doc = document::create();
  const std::string deep = nested_elements(256);
  EXPECT_TRUE(doc.load_memory(deep.data(), deep.size())) << s8(doc.last_parse_error().reason);
  const std::string deeper = nested_elements(257);
  EXPECT_FALSE(doc.load_memory(deeper.data(), deeper.size()));
  EXPECT_NE(s8(doc.last_parse_error().reason).find("depth"), std::string::npos);
  EXPECT_FALSE(doc.root_element());
  const std::string far = nested_elements(100000);
  EXPECT_FALSE(doc.load_memory(far.data(), far.size()));
}

// A coordinate list of 260,000 tuples is 10.7 MB of text; with CR LF between
// the tuples the parser delivers it in pieces, which libxml2 refuses past
// 10 MB unless told that huge text is fine.
TEST(XmlLimits, TextNodesPastTenMegabytesReadWhole) {
  for (const char* separator : {"\r\n", "\n"}) {
    SCOPED_TRACE(separator[0] == '\r' ? "CR LF" : "LF");
    const std::string tuple = "139.1234567890123,35.1234567890123,12.5";
    const std::string text = "<coordinates>" + repeated(tuple + separator, 260000) + "</coordinates>";
    ASSERT_GT(text.size(), size_t(10'000'000));  // libxml2's limit without the option
    document doc = document::create();
    ASSERT_TRUE(doc.load_memory(text.data(), text.size())) << s8(doc.last_parse_error().reason);
    // Line ends read as LF, as XML says.
    EXPECT_EQ(doc.root_element().text_utf8().size(), (tuple.size() + 1) * 260000);
  }
}

// Text a user typed or another file gave may hold characters XML 1.0
// forbids; written raw they make the file unreadable, so both writers put a
// space in their place, say so in the log, and the file reads back.
struct forbidden_case {
  const char* edge;
  std::u16string text;
  std::string written;
};

const forbidden_case k_forbidden_cases[] = {
    {"vertical tab (a spreadsheet's line break)", u"a\vb", "a b"},
    {"other control characters", u"\x01x\x1F", " x "},
    {"U+FFFE and U+FFFF", u"p\xFFFEq\xFFFF", "p q "},
    {"a lone surrogate, which reads as U+FFFD", u"s\xD800t", "s\xEF\xBF\xBDt"},
    {"tab, line feed and text outside the BMP stay", u"\t\n\U0001F30A", "\t\n\xF0\x9F\x8C\x8A"},
};

// Reads the written text back with our parser and with xmllint.
void expect_reads_back(const std::string& xml, const std::string& expected_text) {
  document back = document::create();
  ASSERT_TRUE(back.load_memory(xml.data(), xml.size())) << s8(back.last_parse_error().reason) << "\n" << xml;
  EXPECT_EQ(back.root_element().first_child().text_utf8(), expected_text);
  if (!tool_present("xmllint")) return;
  temp_tree t;
  t.file("w.xml", xml);
  const tool_result r = run_tool("xmllint --noout " + quoted(t.at("w.xml")));
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST(XmlWriters, TheTreeWritesNoForbiddenCharacter) {
  for (const auto& c : k_forbidden_cases) {
    SCOPED_TRACE(c.edge);
    log_capture log;
    document doc = document::create();
    node root = doc.create_element(u"r");
    doc.as_node().append_child(root);
    node text = doc.create_element(u"t");
    root.append_child(text);
    text.append_child(doc.create_text(CKeloString(c.text.c_str())));
    text.attributes().set_named_item(doc.create_attribute(u"a", CKeloString(c.text.c_str())));
    root.append_child(doc.create_comment(CKeloString(c.text.c_str())));
    const std::string xml = doc.to_indented_utf8();
    expect_reads_back(xml, c.written);
    const bool replaced = c.written != to_utf8(CKeloString(c.text.c_str()));
    EXPECT_EQ(log.text().find("XML 1.0 does not allow") != std::string::npos, replaced) << log.text();
  }
}

TEST(XmlWriters, TheElementWriterWritesNoForbiddenCharacter) {
  for (const auto& c : k_forbidden_cases) {
    SCOPED_TRACE(c.edge);
    log_capture log;
    std::string xml;
    indented_writer out([&xml](std::string_view piece) {
      xml.append(piece);
      return true;
    });
    out.start_element(u"r");
    out.start_element(u"t");
    out.attribute(u"a", c.text);
    out.text(c.text);
    out.end_element();
    out.start_element(u"u");
    out.text_utf8(to_utf8(CKeloString(c.text.c_str())));
    out.end_element();
    out.end_element();
    ASSERT_TRUE(out.finish());
    expect_reads_back(xml, c.written);
    document back = document::create();
    ASSERT_TRUE(back.load_memory(xml.data(), xml.size()));
    EXPECT_EQ(back.root_element().select_single(u"u").text_utf8(), c.written);
    const bool replaced = c.written != to_utf8(CKeloString(c.text.c_str()));
    EXPECT_EQ(log.text().find("XML 1.0 does not allow") != std::string::npos, replaced) << log.text();
  }
}

}  // namespace

}  // namespace xml_limits_test
