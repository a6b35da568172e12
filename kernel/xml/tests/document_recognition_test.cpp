// Document recognition by the root element's qualified name.
#include <gtest/gtest.h>

#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/document_recognition.h"

namespace document_recognition_test {

using kelo_test::temp_tree;

namespace {

struct recognition_case {
  const char* edge;
  std::string content;
  const char16_t* root;
  bool expect;
};

TEST(DocumentRecognition, JudgedByTheRootAlone) {
  const std::string big_tail(200000, 'x');  // never read: the parse stops at the root
  // The root's name has to equal the expected one in full, letter case and prefix included:
  // project matches neither proj nor projects nor k:project. Damage after the root tag does not
  // count, but with the unterminated comment the parser never gets to a root, though the file
  // contains one as text.
  const recognition_case cases[] = {
      {"plain root", "<project/>", u"project", true},
      {"other root", "<settings/>", u"project", false},
      {"letter case differs", "<Project/>", u"project", false},
      {"broken after the root tag", "<project><a></b>&&&<<", u"project", true},
      {"huge broken tail", "<project>" + big_tail + "<", u"project", true},
      {"prefixed root, prefixed name", "<k:project xmlns:k='urn:k'/>", u"k:project", true},
      {"prefixed root, bare name", "<k:project xmlns:k='urn:k'/>", u"project", false},
      {"prolog before the root",
       "<?xml version='1.0' encoding='UTF-8'?>\n<!-- c -->\n<?pi data?>\n<!DOCTYPE project>\n<project/>", u"project",
       true},
      {"Shift_JIS declaration", "<?xml version='1.0' encoding='Shift_JIS'?><project/>", u"project", true},
      {"UTF-8 byte-order mark", "\xef\xbb\xbf<project/>", u"project", true},
      {"empty file", "", u"project", false},
      {"text file", "project\nnot xml at all\n", u"project", false},
      {"broken before the root", "<?xml version='1.0'?><!-- unterminated <project/>", u"project", false},
      {"root name is a prefix of the expected", "<proj/>", u"project", false},
      {"expected is a prefix of the root name", "<projects/>", u"project", false},
  };
  temp_tree t;
  // Each case writes the same f.xml again, so the answer must come from the file's present content
  // and not from anything kept for its path.
  for (const auto& c : cases) {
    t.file("f.xml", c.content);
    EXPECT_EQ(Kelo::xml::isRecognizedDocument(t.path("f.xml"), c.root), c.expect) << c.edge;
  }
  // A path that cannot be read as a file answers false like any other mismatch; nothing is thrown.
  EXPECT_FALSE(Kelo::xml::isRecognizedDocument(t.path("missing.xml"), u"project"));
  EXPECT_FALSE(Kelo::xml::isRecognizedDocument(t.path(), u"project"));  // a folder
}

TEST(DocumentRecognition, UsesTheFixtureFiles) {
  // The folder is joined directly with file names that begin with a slash, and the result is
  // converted from UTF-8 for the call.
  const std::string dir = KELO_TEST_DATA_DIR;
  struct {
    const char* file;
    const char16_t* root;
    bool expect;
  } cases[] = {
      {"/recognition/project.xml", u"hydroProject", true},
      {"/recognition/project.xml", u"hydroproject", false},
      {"/recognition/truncated_settings.xml", u"settings", true},
      {"/recognition/not_xml.csv", u"settings", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Kelo::xml::isRecognizedDocument(Kelo::from_utf8(dir + c.file), c.root), c.expect) << c.file;
}

}  // namespace

}  // namespace document_recognition_test
