// Metadata blocks read from description sections: keys, defaults from a
// common section, the checks that reject a block, sparse maps and the
// category and acknowledgement they put into their dataset.
#include <gtest/gtest.h>

#include "dataset_fixtures.h"
#include "kernel/data/metadata.h"

namespace metadata_test {

using namespace Kelo;
using kelo_test::profile_of;
using kelo_test::test_dataset_interface;

// Nothing below names this object. It is here for what its construction does, which happens before
// the first test runs.
kelo_test::gate_source_factory g_gate_factory;

// The members depend on each other in this order: the dataset takes the loader's address and the
// manager takes the dataset. Destruction runs the other way round.
struct block_test : ::testing::Test {
  loader tiles;  // never started: blocks only
  intrusive_ptr<test_dataset_interface> dataset{new kelo_test::test_dataset(u"test", 1, &tiles)};
  kelo_test::one_dataset_manager manager{dataset};

  // Passes no data source, so a block has to get one from its location key. The [sparseMap]
  // section is there even when rows is empty; a test that needs a file without it builds its own
  // profile.
  metadata_ptr single(const std::u16string& body, const std::u16string& rows = u"") {
    return metadata_impl::create(manager, data_source_ptr(), profile_of(u"[metadata]\n" + body + u"\n[sparseMap]\n" + rows));
  }
};

TEST_F(block_test, KeysAndDefaults) {
  metadata_ptr md = single(u"dataType=test\nlevel=5\nbounds=whole\nlocation=gate:t\ncompress=GZIP\nextension=png\n"
                           u"enableLighting=Yes\npixels=128x64\ndirDiv=10\nname=five");
  ASSERT_TRUE(md);
  EXPECT_EQ(md->name(), u"five");
  EXPECT_EQ(md->get_data_type(), 1);
  EXPECT_EQ(md->get_category_id(), 0);
  EXPECT_EQ(md->level(), 5);
  // Without a tiles key the level gives the size: 10 x 5 tiles at level 0, doubled per level, so
  // level 5 has 10 * 32 = 320 by 5 * 32 = 160.
  EXPECT_EQ(md->tiles().cx, 320);
  EXPECT_EQ(md->tiles().cy, 160);
  // Right and bottom are exclusive: column 319 and row 159 are the last that exist, and column 320
  // is outside.
  EXPECT_EQ(md->bounds().right, 320);
  EXPECT_EQ(md->bounds().bottom, 160);
  EXPECT_EQ(md->pixels().cx, 128);
  EXPECT_EQ(md->pixels().cy, 64);
  EXPECT_EQ(md->get_compress_type(), compress_gzip);
  EXPECT_EQ(md->extension(), u".png");
  EXPECT_EQ(md->dirdiv(), 10u);
  EXPECT_TRUE(md->is_lighting_enabled());
  EXPECT_EQ(to_utf8(CKeloString(md->location().c_str())), "gate:");
  ASSERT_TRUE(md->data_source());
  EXPECT_TRUE(md->exists(0, 0));
  EXPECT_TRUE(md->exists(319, 159));
  EXPECT_FALSE(md->exists(320, 0));

  // Only type, level and location are given; the remaining values are the defaults.
  metadata_ptr unnamed = single(u"dataType=test\nlevel=0\nlocation=gate:t");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->name(), u"unknown");
  EXPECT_EQ(unnamed->get_compress_type(), compress_none);
  EXPECT_EQ(unnamed->extension(), u"");
  EXPECT_EQ(unnamed->pixels().cx, 256);
}

TEST_F(block_test, AcceptedAndRejected) {
  // Limits seen from both sides: level 20 passes and 21 fails, dirDiv 100 passes and 101 fails. As
  // right is exclusive, bounds 3 to 3 are merely empty and pass, while 5 to 4 are reversed and
  // fail.
  struct {
    const char16_t* body;
    bool accepted;
  } cases[] = {
      {u"tiles=10 , 5", true},
      {u"tiles=10x5", true},
      {u"tiles=10 x 5\nbounds=3,4,3,9", true},  // no column covered
      {u"bounds=5,0,4,9", false},                // left beyond right
      {u"bounds=0,9,4,5", false},
      {u"dirDiv=100", true},
      {u"dirDiv=101", false},
      {u"dirDiv=", true},  // empty: ignored
      {u"level=21", false},
      {u"level=-1", false},
      {u"level=99999999999999999999", false},
      {u"level=20", true},
      {u"compress=zip", false},
      {u"compress=None", true},
      {u"dataType=texture", false},  // no such dataset here
      {u"tiles=0,5", false},
      {u"location=", true},
  };
  for (const auto& c : cases) {
    std::u16string body = u"dataType=test\nlocation=gate:x\n";
    // The default level is added only if the case brings none, so the level cases are judged by
    // their own value. The case text goes last, and for a repeated key such as dataType the later
    // one has to count.
    if (std::u16string_view(c.body).find(u"level=") == std::u16string_view::npos) body += u"level=3\n";
    body += c.body;
    EXPECT_EQ(bool(single(body)), c.accepted) << to_utf8(CKeloString(c.body));
  }
  // No level at all.
  EXPECT_FALSE(single(u"dataType=test\nlocation=gate:x"));
  // No section.
  EXPECT_FALSE(metadata_impl::create(manager, data_source_ptr(), profile_of(u"[other]\na=b")));
}

TEST_F(block_test, ExtensionsAndCategories) {
  metadata_ptr dotted = single(u"dataType=test\nlevel=1\nlocation=gate:x\nextension=.png");
  ASSERT_TRUE(dotted);
  // The dot is put in front without a look at the text, so a key that already has one ends up with
  // two.
  EXPECT_EQ(dotted->extension(), u"..png");

  // In the profile text this is a backslash followed by n, and then two backslashes. Reading turns
  // them into a line break and a single backslash. The category name is stored in its English
  // form.
  metadata_ptr road = single(u"dataType=test\nlevel=1\nlocation=gate:x\ncategory=道路地図\nacknowledgement=a\\nb\\\\c");
  ASSERT_TRUE(road);
  // Id 0 stands for no category, so the first category of a dataset gets 1.
  EXPECT_EQ(road->get_category_id(), 1);
  EXPECT_EQ(std::u16string(dataset->category_name(1)), u"roadMap");
  EXPECT_EQ(std::u16string(dataset->category_label(1)), u"roadMap");
  EXPECT_EQ(std::u16string(dataset->acknowledgement(1)), u"a\nb\\c");

  // Without a category the acknowledgement is dropped.
  metadata_ptr plain = single(u"dataType=test\nlevel=1\nlocation=gate:x\nacknowledgement=dropped");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_category_id(), 0);
  EXPECT_EQ(dataset->acknowledgement(0), nullptr);

  for (const auto* pair : {u"衛星写真", u"住宅地図", u"地形図"}) {
    // The second argument is what comes back for an unknown name. With null there, a non-null
    // result proves that the name was found.
    const char16_t* english = metadata_impl::translate_category(pair, nullptr);
    ASSERT_NE(english, nullptr);
  }
  EXPECT_EQ(std::u16string(metadata_impl::translate_category(u"地形図", nullptr)), u"terrainMap");
  EXPECT_EQ(metadata_impl::translate_category(u"other", u"fallback"), std::u16string_view(u"fallback"));
}

TEST_F(block_test, SparseMaps) {
  // Exclusive bounds again: columns 10 to 13 and rows 20 and 21.
  const std::u16string body = u"dataType=test\nlevel=5\nlocation=gate:x\nbounds=10,20,14,22\nsparse=yes";
  EXPECT_FALSE(single(body, u"20=10-11,13\n21=14"));  // 14 lies outside columns 10 to 13
  // Blanks around numbers, dashes and commas are allowed. Rows 19 and 22 lie outside the bounds
  // and are passed over, unlike a column outside them, which rejects the whole block.
  metadata_ptr md = single(body, u"20= 10 - 11 , 13\n21=12\n19=10\n022=10");
  ASSERT_TRUE(md);
  EXPECT_TRUE(md->is_sparse());
  // The scan reaches two tiles beyond the bounds on each side, so the sum of 4 also proves that
  // nothing outside is covered: 10, 11 and 13 in row 20, and 12 in row 21.
  int covered = 0;
  for (int y = 18; y < 24; ++y)
    for (int x = 8; x < 16; ++x) covered += md->exists(x, y);
  EXPECT_EQ(covered, 4);
  EXPECT_TRUE(md->exists(10, 20));
  EXPECT_TRUE(md->exists(11, 20));
  EXPECT_TRUE(md->exists(13, 20));
  EXPECT_TRUE(md->exists(12, 21));

  // Not a number, a reversed range, nothing after the comma, and a column left of the bounds.
  for (const char16_t* bad : {u"20=x", u"20=11-10", u"20=10,", u"20=9"})
    EXPECT_FALSE(single(body, bad)) << to_utf8(CKeloString(bad));
  // Without a rows section a sparse block covers nothing.
  metadata_ptr none = metadata_impl::create(manager, data_source_ptr(), profile_of(u"[metadata]\n" + body));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->exists(10, 20));
  // Bounds that would size a huge map are refused before anything is allocated.
  EXPECT_FALSE(single(u"dataType=test\nlevel=20\nlocation=gate:x\nbounds=-2147483648,-2147483648,2147483647,"
                      u"2147483647\nsparse=yes",
                      u"0=0"));
  // The width would be 4 - 5 = -1, which as an unsigned size would be enormous, so the order of
  // the bounds has to be checked before the map is made.
  EXPECT_FALSE(single(u"dataType=test\nlevel=5\nlocation=gate:x\nbounds=5,0,4,9\nsparse=yes", u""));
}

TEST_F(block_test, ListedBlocksWithCommonSections) {
  const profile file = profile_of(
      u"[metadataList]\nb1\nb2\nb3\n"
      u"[common]\ndataType=test\nlocation=gate:x\nsparse=true\nsparseMap=rows\nbounds=0,0,4,2\ncompress=gzip\n"
      u"[rows]\n0=1\n1=0-3\n"
      u"[b1]\ncommon=common\nlevel=2\nname=first\n"
      u"[b2]\ncommon=nothing\nlevel=2\n"
      u"[b3]\ncommon=common\nlevel=2\nsparse=no\n");
  // The last argument names the section to read in place of [metadata].
  metadata_ptr b1 = metadata_impl::create(manager, data_source_ptr(), file, u"b1");
  ASSERT_TRUE(b1);
  EXPECT_EQ(b1->name(), u"first");
  EXPECT_EQ(b1->get_compress_type(), compress_gzip);
  EXPECT_TRUE(b1->is_sparse());  // kept from the common section
  EXPECT_TRUE(b1->exists(1, 0));
  EXPECT_FALSE(b1->exists(0, 0));
  EXPECT_TRUE(b1->exists(3, 1));
  EXPECT_EQ(b1->tiles().cx, 40);  // the common section set no size: the block's level gives it
  // b2 names a common section that the file does not have, and it has no dataType or location of
  // its own.
  EXPECT_FALSE(metadata_impl::create(manager, data_source_ptr(), file, u"b2"));
  EXPECT_FALSE(metadata_impl::create(manager, data_source_ptr(), file, u"missing"));
  metadata_ptr b3 = metadata_impl::create(manager, data_source_ptr(), file, u"b3");
  ASSERT_TRUE(b3);
  // The block's own key wins over the common section. With the map off, (0, 0) exists although
  // [rows] lists just column 1 for row 0.
  EXPECT_FALSE(b3->is_sparse());
  EXPECT_TRUE(b3->exists(0, 0));
}

TEST_F(block_test, InflateDeflateAndIntRanges) {
  metadata_ptr gz = single(u"dataType=test\nlevel=1\nlocation=gate:x\ncompress=gzip");
  ASSERT_TRUE(gz);
  const std::string text = "tile bytes tile bytes tile bytes";
  // Packed by the test helper and not by deflate, so inflate is first checked on data that its own
  // counterpart did not make. An empty result means the helper failed.
  const std::string packed = kelo_test::gzipped(text);
  ASSERT_FALSE(packed.empty());
  xbuffer in, out;
  in.append(packed.data(), packed.size());
  ASSERT_TRUE(gz->inflate(in, out));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.cdata()), out.size()), text);
  xbuffer again, back;
  ASSERT_TRUE(gz->deflate(out, again));
  ASSERT_TRUE(gz->inflate(again, back));
  EXPECT_EQ(back.size(), text.size());
  xbuffer junk;
  // Eight bytes without a gzip header must give false. This comes last for out, whose text the
  // deflate above still needed.
  junk.append("not gzip", 8);
  EXPECT_FALSE(gz->inflate(junk, out));

  std::vector<std::pair<int64_t, int64_t>> r;
  EXPECT_TRUE(parse_int_ranges(u" 1 ,3-5,7", 0, 9, r));
  ASSERT_EQ(r.size(), 3u);
  // A range keeps both ends as one pair and is not spread into 3, 4, 5. An empty text, a foreign
  // separator and a value below the lower limit of 0 are all refused.
  EXPECT_EQ(r[1], std::make_pair(int64_t(3), int64_t(5)));
  EXPECT_FALSE(parse_int_ranges(u"", 0, 9, r));
  EXPECT_FALSE(parse_int_ranges(u"1;2", 0, 9, r));
  EXPECT_FALSE(parse_int_ranges(u"-1", 0, 9, r));
}

}  // namespace metadata_test
