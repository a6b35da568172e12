// The streaming element writer against the tree's serialiser: the same calls
// give the same bytes, for odd texts, names, attributes, depths and sizes;
// and its refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/dom/element_writer.h"
#include "kernel/xml/tests/tree_writer.h"

namespace element_writer_test {

using namespace Kelo;
using namespace Kelo::dom;
using kelo_test::streamed_text;
using kelo_test::tree_built_text;

namespace {

// Characters that each take a different way through escaping and encoding.
const std::vector<std::u16string> k_odd_pieces = {
    u"plain", u" ", u"<", u">", u"&", u"\"", u"'", u"\r", u"\n", u"\t", u"\r\n", u"\x01", u"\x1f", u"\x7f",
    u"\u00e9", u"\u0085", u"\u6771\u4eac", u"\ufffd", u"\ufffe", u"\uffff", u"\U0001F600", u"]]>", u"&amp;",
    std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)), std::u16string(1, u'\0'),
    u"12.5,-3e-07"};

const std::vector<std::u16string> k_names = {u"a", u"Placemark", u"kml:name", u"x-y.z", u"_u", u"\u00e9t\u00e9",
                                             u"\u6771"};

struct random_document {
  explicit random_document(unsigned seed) : rng(seed) {}

  std::u16string odd_text(size_t max_pieces) {
    std::u16string s;
    const size_t n = rng() % (max_pieces + 1);
    // Pieces are joined at random, so a lone high surrogate may be followed by a lone low one and
    // form a valid pair, and a text may be empty.
    for (size_t i = 0; i < n; ++i) s += k_odd_pieces[rng() % k_odd_pieces.size()];
    return s;
  }

  const std::u16string& name() { return k_names[rng() % k_names.size()]; }

  // An element with attributes (names may repeat) and one kind of content.
  void element(element_writer& out, int depth) {
    out.start_element(name());
    // Up to three attributes drawn from three names, so repeats are common and the replacing of an
    // earlier value is tested as well.
    for (unsigned n = rng() % 4; n > 0; --n) out.attribute(k_names[rng() % 3], odd_text(4));
    // From depth 7 on only the first two cases can be drawn, and neither nests, so the recursion
    // ends there.
    switch (depth > 6 ? rng() % 2 : rng() % 5) {
      case 0:  // empty
        break;
      case 1:  // text, in one or more calls
        for (unsigned n = 1 + rng() % 3; n > 0; --n) {
          if (rng() % 3 == 0)
            out.text_utf8(to_utf8(odd_text(3)));
          else
            out.text(odd_text(5));
        }
        break;
      case 2:
      case 3:  // elements
        for (unsigned n = 1 + rng() % 4; n > 0; --n) element(out, depth + 1);
        break;
      case 4:  // text first, then elements and text
        // This call has to come before the child: text after a child is refused in an element that
        // did not start with text. It counts even when the drawn text is empty.
        out.text(odd_text(2));
        element(out, depth + 1);
        out.text(odd_text(2));
        break;
    }
    out.end_element();
  }

  std::mt19937 rng;
};

TEST(ElementWriter, RandomDocumentsMatchTheTreeSerialiser) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const auto body = [seed](element_writer& out) {
      // Built anew in each call, because the body runs for each of the two writers and a shared
      // generator would give the second one other numbers.
      random_document d(seed);
      d.element(out, 0);
    };
    const std::string streamed = streamed_text(body);
    ASSERT_EQ(streamed, tree_built_text(body)) << "seed " << seed;
  }
}

TEST(ElementWriter, DeepNestingLongTextsAndManyPiecesMatchTheTreeSerialiser) {
  const auto body = [](element_writer& out) {
    out.start_element(u"kml");
    out.attribute(u"xmlns", u"http://www.opengis.net/kml/2.2");
    // Indenting stops growing past 30 levels.
    for (int i = 0; i < 40; ++i) out.start_element(u"Folder");
    // A childless element beneath forty open Folders, past the limit of the indenting. The loop
    // after it closes the Folders only and leaves kml open for what follows.
    out.start_element(u"empty");
    out.end_element();
    for (int i = 0; i < 40; ++i) out.end_element();
    // A text of many escaping pieces, a surrogate pair across each piece's end.
    std::u16string long_text;
    while (long_text.size() < 20000) long_text += u"ab<\U0001F600&\r\u6771";
    // The repeated group is 8 code units, the emoji counting as two, so the loop above stops at
    // exactly 20000 units after 2500 rounds, each with three characters to escape.
    out.start_element(u"description");
    out.text(long_text);
    out.end_element();
    // Far more than one buffer.
    for (int i = 0; i < 30000; ++i) {
      out.start_element(u"Placemark");
      out.attribute(u"id", u"p" + to_u16string(std::to_string(i)));
      out.start_element(u"name");
      out.text(u"gauge " + to_u16string(std::to_string(i)));
      out.end_element();
      out.end_element();
    }
    out.end_element();
  };
  const std::string streamed = streamed_text(body);
  // Makes sure that the output is as long as intended: one Placemark takes at least 62 bytes with
  // its indents and line ends, so 30000 of them give over 1.8 million, above the 1048576 asked for
  // here.
  EXPECT_GT(streamed.size(), size_t(1) << 20);
  EXPECT_EQ(streamed, tree_built_text(body));
}

TEST(ElementWriter, EscapingAndLayoutByExample) {
  const std::string text = streamed_text([](element_writer& out) {
    out.start_element(u"r");
    out.attribute(u"v", u"a\"<\t\n\u00e9\ufffe");
    out.attribute(u"w", u"1");
    out.attribute(u"v", u"again");  // replaces the first, in its place
    out.start_element(u"t");
    out.text(u"x<y>&\r\u00e9");
    out.end_element();
    out.start_element(u"e");
    out.end_element();
    out.start_element(u"n");
    // An empty text still counts as content: it gives a start and an end tag, while e, without a
    // text call, is closed in one tag.
    out.text(u"");
    out.end_element();
    out.end_element();
  });
  EXPECT_EQ(text, "<r v=\"again\" w=\"1\">\n  <t>x&lt;y&gt;&amp;&#13;\xc3\xa9</t>\n  <e/>\n  <n></n>\n</r>");
  // The value of v that was replaced above is written here, to show its escapes. Tab and line feed
  // become character references because an XML parser would read them back from an attribute as
  // spaces.
  EXPECT_EQ(streamed_text([](element_writer& out) {
              out.start_element(u"r");
              out.attribute(u"v", u"a\"<\t\n\u00e9\ufffe");
              out.end_element();
            }),
            "<r v=\"a&quot;&lt;&#9;&#10;\xc3\xa9 \"/>");  // U+FFFE is no XML character: a space
}

TEST(ElementWriter, RefusalsRaiseAndAnUnfinishedOrRefusedWriteFails) {
  struct bad_call {
    const char* what;
    void (*call)(element_writer&);
  };
  const bad_call cases[] = {
      {"a name starting with a digit", [](element_writer& out) { out.start_element(u"1a"); }},
      {"an empty name", [](element_writer& out) { out.start_element(u""); }},
      {"a name with a blank",
       [](element_writer& out) {
         out.start_element(u"a");
         out.attribute(u"b c", u"");
       }},
      {"an attribute after content",
       [](element_writer& out) {
         out.start_element(u"a");
         out.text(u"t");
         out.attribute(u"b", u"");
       }},
      {"text after a child element",
       [](element_writer& out) {
         out.start_element(u"a");
         out.start_element(u"b");
         out.end_element();
         out.text(u"t");
       }},
      {"text outside an element", [](element_writer& out) { out.text(u"t"); }},
      {"an end without a start", [](element_writer& out) { out.end_element(); }},
  };
  for (const bad_call& c : cases) {
    // The sink accepts and drops the bytes, so only the exception is judged. Each case gets its
    // own writer, so a refused call cannot affect the next.
    indented_writer out([](std::string_view) { return true; });
    EXPECT_THROW(c.call(out), dom_error) << c.what;
  }

  indented_writer open([](std::string_view) { return true; });
  open.start_element(u"a");
  EXPECT_FALSE(open.finish());

  int pieces = 0;
  indented_writer refused([&pieces](std::string_view) {
    ++pieces;
    return false;
  });
  refused.start_element(u"a");
  // A million characters, so that a writer that ignored the refusal would offer more pieces. The
  // calls after the refusal do not throw; the failure shows only in finish.
  for (int i = 0; i < 100000; ++i) refused.text(u"0123456789");
  refused.end_element();
  EXPECT_FALSE(refused.finish());
  EXPECT_EQ(pieces, 1);  // nothing more is offered after a refusal
}

}  // namespace

}  // namespace element_writer_test
