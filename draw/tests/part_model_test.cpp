// Models of the parts library: the OBJ text they are read from, refusals
// with the line at fault, and the library's list file and folders.
#include <gtest/gtest.h>

#include "draw/part_model.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace part_model_test {

namespace {

using Kelo::draw::part_model;
using Kelo::draw::parts_library;

TEST(PartModel, ReadsVerticesColoursAndFacesAsFans) {
  part_model m;
  std::string error;
  ASSERT_TRUE(Kelo::draw::parse_part_model("# quad\r\nv 0 0 0 1 0 0.5\nv 2 0 0\nv 2 3 0\nv 0 3 1.5\n"
                                           "vt 0 0\nvn 0 0 1\nusemtl red\nf 1/1/1 2//1 3/1 -1\n",
                                           m, error))
      << error;
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_EQ(m.triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m.colours[0], (std::array<uint8_t, 3>{255, 0, 128}));
  EXPECT_EQ(m.colours[1], (std::array<uint8_t, 3>{204, 204, 204}));  // grey without a colour
  EXPECT_EQ(m.min, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(m.max, (std::array<float, 3>{2, 3, 1.5f}));
}

TEST(PartModel, RefusesWithTheLineAtFault) {
  struct row {
    const char* text;
    const char* error;
  } rows[] = {
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: no vertex 3"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 -4\n", "line 4: no vertex -4"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs three vertices"},
      {"v 0 0 0\nf 0 1 1\n", "line 2: not a vertex number: 0"},
      {"v 0 0 nan\n", "line 1: not a number: nan"},
      {"v 0 0 1e999\n", "line 1: not a number: 1e999"},
      {"v 0 0\n", "line 1: a vertex needs x, y, z and optionally r, g, b"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 0\n", "no faces"},
      {"", "no faces"},
  };
  for (const row& r : rows) {
    part_model m;
    std::string error;
    EXPECT_FALSE(Kelo::draw::parse_part_model(r.text, m, error)) << r.text;
    EXPECT_EQ(error, r.error) << r.text;
  }
}

TEST(PartsLibrary, LoadsTheListedPartsFromTheFolders) {
  kelo_test::temp_tree tree;
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  tree.file("a/parts.txt", "# parts\n\nhut = hut.obj\n; tower\ntower.obj\n");
  tree.file("a/hut.obj", triangle);
  tree.file("b/tower.obj", triangle + "v 0 0 5\nf 1 2 4\n");
  tree.file("b/broken.obj", "f 1 2 3\n");
  parts_library lib;
  std::string errors;
  ASSERT_TRUE(lib.load(tree.at("a") + ";" + tree.at("b"), "parts.txt", false, errors)) << errors;
  EXPECT_EQ(lib.size(), 2u);
  ASSERT_TRUE(lib.find(u"hut"));
  ASSERT_TRUE(lib.find(u"tower"));
  EXPECT_EQ(lib.find(u"tower")->triangles.size(), 6u);
  EXPECT_FALSE(lib.find(u"barn"));

  // A list naming a missing file and a broken model: false, each named; the rest loads.
  tree.file("a/more.txt", "barn = barn.obj\nbroken.obj\nshed=hut.obj\n");
  EXPECT_FALSE(lib.load(tree.at("a") + ";" + tree.at("b"), "more.txt", false, errors));
  EXPECT_NE(errors.find("more.txt: line 1: barn.obj not found"), std::string::npos) << errors;
  EXPECT_NE(errors.find("broken.obj: line 1: no vertex 1"), std::string::npos) << errors;
  EXPECT_TRUE(lib.find(u"shed"));
  EXPECT_TRUE(lib.find(u"hut"));  // kept: not replacing

  // No list: every model of the folders; replacing drops the others.
  EXPECT_FALSE(lib.load(tree.at("b"), "", true, errors));  // broken.obj
  EXPECT_TRUE(lib.find(u"tower"));
  EXPECT_FALSE(lib.find(u"hut"));
  EXPECT_FALSE(lib.load(tree.at("a"), "none.txt", true, errors));
  EXPECT_EQ(errors, "none.txt: not found\n");
  EXPECT_EQ(lib.size(), 0u);
}

}  // namespace

}  // namespace part_model_test
