// Include expansion: includes by file and by pointer, nesting across files,
// cycles, and the error texts.
#include "kernel/xml/include_processing.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/tests/kernel_texts_scope.h"

namespace include_processing_test {

using namespace Kelo;
using namespace Kelo::xml;
using kelo_test::temp_tree;

namespace {

std::string s8(const CKeloString& s) { return to_utf8(s); }

// The document without its declaration, on one line.
std::string flat(const dom::document& doc) {
  std::string text = doc.to_own_text();
  // The first "?>" closes the declaration, as these documents hold no other processing
  // instruction. Just newlines are dropped afterwards, so blanks inside the text would still show
  // in a comparison.
  const auto decl = text.find("?>");
  if (decl != std::string::npos) text.erase(0, decl + 2);
  std::string out;
  for (char c : text)
    if (c != '\n') out += c;
  return out;
}

// The configuration is a member, so the expanded document and the nodes handed out from it stay
// alive after expand() returns and can be inspected. A further expand() loads into the same
// configuration. The texts are in scope because several tests compare whole messages.
class Includes : public ::testing::Test {
 protected:
  // Loads rel and expands it; returns the message ("" on success).
  std::string expand(const std::string& rel, dom::node* result = nullptr) {
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function returning a string.
    EXPECT_TRUE(conf.loadDocument(tree.path(rel), nullptr, false, false, nullptr)) << rel;
    // A new context for every call keeps the message of one expansion out of the next.
    CInclusion::CContext context;
    CInclusion inclusion(context, conf);
    dom::node node = inclusion.Process();
    if (result) *result = node;
    // A failure without a message would come back as "", the same as success, so it is caught
    // here.
    if (!node) { EXPECT_FALSE(context.GetMessage().IsEmpty()); }
    return node ? std::string() : s8(context.GetMessage());
  }
  // Error texts name files by full path, so expected messages are built with it.
  std::string full(const std::string& rel) { return s8(tree.path(rel).get_full_pathname().string()); }

  kelo_test::kernel_texts_scope texts{"ENG"};
  temp_tree tree;
  CConfiguration conf;
};

// The last row shows that a pointer sees the included file after its own expansion: n.xml holds
// just an include, and /n/b/c exists once b.xml has replaced it.
TEST_F(Includes, ExpansionsReplaceTheIncludeElements) {
  ASSERT_TRUE(texts.loaded());
  struct {
    const char* edge;
    const char* main;
    const char* expect;
  } cases[] = {
      {"href alone copies the root element", "<r><include href='parts/b.xml'/></r>",
       "<r><b><c>1</c><d/></b></r>"},
      {"href and pointer", "<r><include href='parts/b.xml' pointer='/b/c'/></r>", "<r><c>1</c></r>"},
      {"forward slashes and blanks", "<r><include href='  parts\\b.xml ' pointer=' /b/d '/></r>", "<r><d/></r>"},
      {"pointer alone, same document", "<r><src a='1'><x>t</x></src><include pointer='/r/src'/></r>",
       "<r><src a=\"1\"><x>t</x></src><src a=\"1\"><x>t</x></src></r>"},
      {"nested across files", "<r><include href='parts/n.xml'/></r>", "<r><n><b><c>1</c><d/></b></n></r>"},
      {"the same file twice", "<r><include href='parts/n.xml'/><include href='parts/n.xml' pointer='/n/b/c'/></r>",
       "<r><n><b><c>1</c><d/></b></n><c>1</c></r>"},
  };
  tree.file("parts/b.xml", "<b><c>1</c><d/></b>");
  // The href is relative to the including file: b.xml is found beside n.xml in parts, and there is
  // none beside main.xml.
  tree.file("parts/n.xml", "<n><include href='b.xml'/></n>");
  for (const auto& c : cases) {
    tree.file("main.xml", c.main);
    EXPECT_EQ(expand("main.xml"), "") << c.edge;
    EXPECT_EQ(flat(conf.document()), c.expect) << c.edge;
  }
}

// The include is the root itself, so replacing it changes the document's root. The node returned
// must be the new live root, not the element that was removed.
TEST_F(Includes, RootIncludeIsReplacedAndReturned) {
  tree.file("b.xml", "<b><c/></b>");
  tree.file("main.xml", "<include href='b.xml'/>");
  dom::node result;
  ASSERT_EQ(expand("main.xml", &result), "");
  EXPECT_EQ(s8(result.name()), "b");
  EXPECT_TRUE(result == conf.document().root_element());
}

// Cycles are reported at the include where the expansion entered them. For p and q pointing at
// each other, the include in p needs q, whose include needs p again, and the message names
// //r/p/include.
TEST_F(Includes, FailuresGiveTheirTexts) {
  ASSERT_TRUE(texts.loaded());
  tree.file("cyc/a.xml", "<a><x/><include href='b.xml'/></a>");
  tree.file("cyc/b.xml", "<b><include href='a.xml'/></b>");
  tree.file("attr.xml", "<r k='v'><include pointer='/r/@k'/></r>");
  const std::string main = full("main.xml");
  struct {
    const char* edge;
    const char* main;  // null: expand cyc/a.xml
    std::string message;
  } cases[] = {
      {"pointer selects nothing", "<r><include pointer='/r/none'/></r>",
       "The pointer \"/r/none\" selects nothing."},
      {"pointer selects an attribute", "<r k='v'><include pointer='/r/@k'/></r>",
       "The pointer \"/r/@k\" does not select an element."},
      {"pointer is not an expression", "<r><include pointer='/r/[[['/></r>",
       "The pointer \"/r/[[[\" is not a valid expression."},
      {"neither attribute", "<r><include/></r>",
       "Neither href nor pointer is given in " + main + " at //r/include."},
      {"pointer to an ancestor", "<r><s><include pointer='/r/s'/></s></r>",
       "Circular reference in " + main + " at //r/s/include."},
      {"two pointers at each other",
       "<r><p><include pointer='/r/q'/></p><q><include pointer='/r/p'/></q></r>",
       "Circular reference in " + main + " at //r/p/include."},
      {"files that include each other", nullptr,
       "Circular reference in " + full("cyc/a.xml") + " at //a/include."},
  };
  // A null main leaves main.xml alone and expands the pair in cyc, starting from a.xml.
  for (const auto& c : cases) {
    if (c.main) tree.file("main.xml", c.main);
    EXPECT_EQ(expand(c.main ? "main.xml" : "cyc/a.xml"), c.message) << c.edge;
  }
}

// The middle include has neither attribute and fails. Nothing is rolled back, so after a failure
// the document is left partly expanded.
TEST_F(Includes, FirstFailureStopsTheRun) {
  tree.file("b.xml", "<b/>");
  tree.file("main.xml", "<r><include href='b.xml'/><include/><include href='b.xml'/></r>");
  EXPECT_NE(expand("main.xml"), "");
  // The one before stays replaced, the one after stays as it was.
  EXPECT_EQ(flat(conf.document()), "<r><b/><include/><include href=\"b.xml\"/></r>");
}

TEST_F(Includes, UnreadableFileGivesTheLoadError) {
  // The inner element is not closed, so this file exists but does not parse, while missing.xml is
  // not there at all.
  tree.file("bad.xml", "<b><unclosed></b>");
  struct {
    const char* href;
  } cases[] = {{"missing.xml"}, {"bad.xml"}};
  for (const auto& c : cases) {
    tree.file("main.xml", std::string("<r><include href='") + c.href + "'/></r>");
    // The load error's wording is left open; the message just has to name the file that could not
    // be read.
    EXPECT_NE(expand("main.xml").find(c.href), std::string::npos) << c.href;
  }
}

TEST_F(Includes, ExpansionThatDoublesAtEveryLevelStopsAtItsBudget) {
  // Level k holds two includes of level k + 1: 26 levels are 2^26 copies.
  auto doubling = [](int levels) {
    std::string text = "<r>";
    for (int k = 0; k < levels; ++k) {
      const std::string next = "/r/l" + std::to_string(k + 1);
      text += "<l" + std::to_string(k) + "><include pointer='" + next + "'/><include pointer='" + next + "'/></l" +
              std::to_string(k) + ">";
    }
    return text + "<l" + std::to_string(levels) + ">x</l" + std::to_string(levels) + "></r>";
  };
  // The full expansion would need 2^26 = 67108864 copies of the last level, far beyond the budget
  // of 100000 nodes, so it has to stop with a message long before that.
  tree.file("main.xml", doubling(26));
  EXPECT_EQ(expand("main.xml"), "include expansion copies more than 100000 nodes");
  // Eight levels stay well inside it: 2^8 leaves under the first level.
  tree.file("main.xml", doubling(8));
  dom::node root;
  ASSERT_EQ(expand("main.xml", &root), "");
  // The path starts at l0 because the other levels are also children of r and hold l8 elements of
  // their own, which would add to the 256.
  EXPECT_EQ(root.select_nodes(u"/r/l0//l8").nodes().size(), 256u);
}

TEST_F(Includes, ProcessByPathChecksItsPointer) {
  tree.file("main.xml", "<r><a><include pointer='/r/b'/></a><b>x</b></r>");
  ASSERT_TRUE(conf.loadDocument(tree.path("main.xml"), nullptr, false, false, nullptr));
  CInclusion::CContext context;
  CInclusion inclusion(context, conf);
  // A failed call leaves the document and the inclusion usable: the next call, on the same
  // objects, expands /r/a and returns that element.
  EXPECT_FALSE(inclusion.Process(u"/r/zzz"));
  EXPECT_EQ(s8(context.GetMessage()), "The pointer \"/r/zzz\" selects nothing.");
  dom::node a = inclusion.Process(u"/r/a");
  ASSERT_TRUE(a);
  EXPECT_EQ(s8(a.name()), "a");
  EXPECT_EQ(flat(conf.document()), "<r><a><b>x</b></a><b>x</b></r>");
}

}  // namespace

}  // namespace include_processing_test
