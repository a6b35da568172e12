// Vector tile files: verification on load, conversion of the older record
// layout, damaged images refused at every cut, and the tile's own operations.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/data/vector_data.h"
#include "vector_bytes.h"

namespace vector_tile_test {

using namespace Kelo;
using vector_test::bytes;
using vector_test::record_spec;

namespace {

// A tile with a default id and no metadata, so loading and appending are tested without a dataset
// or files.
vector_data_ptr tile() { return vector_data_ptr(new vector_data({}, datum_id(), metadata_ptr())); }

// Uses a new tile for each image, so a refused image cannot influence the next attempt.
bool loads(const bytes& image) {
  xbuffer b;
  b.append(image.data(), image.size());
  return tile()->load(b);
}

vector_data_ptr loaded(const bytes& image) {
  xbuffer b;
  b.append(image.data(), image.size());
  vector_data_ptr t = tile();
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that has a result.
  EXPECT_TRUE(t->load(b));
  return t;
}

// Walks by the size stored in each record, so it relies on load having refused sizes of 0 or past
// the end. The headers are made from pointers into t, which must outlive the list.
std::vector<vobj_header> records(const vector_data& t) {
  std::vector<vobj_header> out;
  for (const uint8_t* r = t.begin(); r < t.end(); r += vobj_header(r).size()) out.emplace_back(r);
  return out;
}

}  // namespace

TEST(VectorTile, HeaderChecks) {
  EXPECT_TRUE(loads(vector_test::header()));
  EXPECT_EQ(records(*loaded(vector_test::header())).size(), 0u);
  const double pi = std::numbers::pi;
  // Bounds must rise strictly and stay strictly inside -pi to pi for latitude and -2 pi to 2 pi
  // for longitude: 3.1 and 6.2 pass, pi and 2 * pi do not. Of the record header sizes, 112 and 84
  // are known and 100 is refused.
  struct {
    double min_lat, max_lat, min_lon, max_lon;
    uint32_t layout;
    bool ok;
  } cases[] = {
      {0, 1, 0, 1, 112, true},          {0, 1, 0, 1, 84, true},       {0, 1, 0, 1, 100, false},
      {1, 1, 0, 1, 112, false},         {0, 1, 2, 1, 112, false},     {-pi, 1, 0, 1, 112, false},
      {-3.1, 3.1, -6.2, 6.2, 112, true}, {0, pi, 0, 1, 112, false},    {0, 1, -2 * pi, 1, 112, false},
      {0, 1, 0, 2 * pi, 112, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loads(vector_test::header(c.min_lat, c.max_lat, c.min_lon, c.max_lon, c.layout)), c.ok)
        << c.min_lat << " " << c.max_lat << " " << c.min_lon << " " << c.max_lon << " " << c.layout;
  bytes bad_magic = vector_test::header();
  bad_magic[3] = 'c';
  EXPECT_FALSE(loads(bad_magic));
  const bytes whole = vector_test::header();
  // One byte short of the 40 byte header.
  EXPECT_FALSE(loads(bytes(whole.begin(), whole.begin() + 39)));
}

TEST(VectorTile, CurrentLayoutClearsRunTimeFields) {
  record_spec a;
  // The two top bits and the revision hold run time state, so a file must not bring them in. Bit 2
  // belongs to the stored record and has to survive.
  a.flags = 0x80000000u | 0x40000000u | 4;
  a.revision = 77;
  a.id = {3, 4, 5, 6};
  bytes image = vector_test::header();
  vector_test::append(image, a, 112);
  vector_data_ptr t = loaded(image);
  auto rs = records(*t);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].flags(), 4u);  // the deleted record is visible again
  EXPECT_EQ(rs[0].revision(), 0u);
  EXPECT_EQ(le::u32(rs[0].bytes() + 84), 0u);
  EXPECT_TRUE(t->find_object({3, 4, 5, 6}));
}

// Builds the same two records in both layouts and expects loading to turn the older image into the
// newer one. The offsets inside a record must move along with its data: for the main piece the
// payload goes from 84 + 40 + 16 = 140 to 168, and the whole payload, 40 bytes further on, from
// 180 to 208.
TEST(VectorTile, OlderLayoutIsConverted) {
  record_spec main;
  main.flags = 1;
  main.tiles = {{7, 8}, {9, 10}};
  main.whole_points = {{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}};
  main.points = {{0.1, 0.2}, {0.2, 0.3}};
  main.edge_flags = true;
  main.id = {7, 8, 1, 1};
  record_spec other;
  other.type = vobj_polygon_attributes;
  // Four bytes in front of the point count, read back below as the 16 bit value 1 at the start of
  // the payload.
  other.prefix = {1, 0, 2, 0};
  other.points = {{0, 0}, {0, 1}, {1, 1}};
  other.id = {7, 8, 1, 1};
  other.flags = 2;
  bytes old = vector_test::header(0, 1, 0, 1, 84);
  vector_test::append(old, main, 84);
  vector_test::append(old, other, 84);
  bytes current = vector_test::header(0, 1, 0, 1, 112);
  vector_test::append(current, main, 112);
  vector_test::append(current, other, 112);

  vector_data_ptr t = loaded(old);
  // Each of the two records grows by 112 - 84 = 28 bytes.
  EXPECT_EQ(t->image().size(), old.size() + 2 * 28);
  EXPECT_EQ(t->file_header().record_header_size, 112u);
  // Byte for byte the image the current layout writes.
  EXPECT_EQ(bytes(t->image().cdata(), t->image().cdata() + t->image().size()), current);
  auto rs = records(*t);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].tile_count(), 2u);
  EXPECT_EQ(rs[0].tile(1).y, 10u);
  EXPECT_EQ(le::u32(rs[0].bytes() + rs[0].whole_payload_offset()), 3u);
  EXPECT_EQ(le::u32(rs[0].payload()), 2u);
  EXPECT_EQ(le::u16(rs[1].payload()), 1u);
  // The bytes that the older layout lacks must be zero, not leftovers of the payload that used to
  // stand there.
  for (int i = 80; i < 112; ++i) EXPECT_EQ(rs[1].bytes()[i], 0) << i;
}

TEST(VectorTile, DamagedImagesAreRefusedAtEveryCut) {
  record_spec main;
  main.flags = 1;
  main.tiles = {{1, 2}, {3, 4}, {5, 6}};
  main.whole_points = {{0.1, 0.2}, {0.3, 0.4}};
  main.points = {{0.1, 0.2}, {0.2, 0.3}};
  record_spec text;
  text.type = vobj_text;
  text.text = u"abc";
  record_spec named;
  named.type = vobj_polygon_name;
  named.prefix = bytes(16, 'n');
  named.points = {{0, 0}, {0, 1}, {1, 1}};
  named.edge_flags = true;
  for (uint32_t layout : {112u, 84u}) {
    bytes image = vector_test::header(0, 1, 0, 1, layout);
    // The file stores no record count, so an image that ends exactly behind a record is a valid
    // shorter tile. The header alone, 40 bytes, is the first such end.
    std::vector<size_t> ends{image.size()};
    for (const record_spec* r : {&main, &text, &named}) {
      vector_test::append(image, *r, layout);
      ends.push_back(image.size());
    }
    // Tries every length from 0 to the full image. A cut inside a record, even in the padding
    // behind its edge flags, must be refused.
    for (size_t cut = 0; cut <= image.size(); ++cut) {
      const bool boundary = std::find(ends.begin(), ends.end(), cut) != ends.end();
      EXPECT_EQ(loads(bytes(image.begin(), image.begin() + std::ptrdiff_t(cut))), boundary)
          << "layout " << layout << " cut " << cut;
    }
  }
  // Fields that point outside their record.
  struct {
    const char* what;
    size_t offset;  // within the first record
    uint32_t value;
    int width;
  } damage[] = {
      {"size 0", 0, 0, 4},          {"size below the header", 0, 100, 4}, {"huge size", 0, 0xFFFFFFF0u, 4},
      {"payload offset past size", 12, 5000, 4}, {"payload inside the header", 12, 16, 4},
      {"point count", 152 + 24, 0x10000000u, 4}, {"tile count", 150, 60000, 2},
      {"whole offset past size", 144, 4000, 4},   {"whole before payload", 144, 100, 4},
  };
  for (const auto& d : damage) {
    bytes image = vector_test::header();
    vector_test::append(image, main, 112);
    // The first record starts right behind the 40 byte file header.
    uint8_t* r = image.data() + 40;
    if (d.width == 4)
      le::put32(r + d.offset, d.value);
    else
      le::put16(r + d.offset, uint16_t(d.value));
    EXPECT_FALSE(loads(image)) << d.what;
  }
  // A text whose characters run past its record.
  bytes image = vector_test::header();
  vector_test::append(image, text, 112);
  // Claims 9 units, which need 8 + 18 = 26 bytes, while the payload has 8 + 6 = 14.
  le::put16(image.data() + 40 + 112, 9);
  EXPECT_FALSE(loads(image));
}

TEST(VectorTile, FindAndNewIds) {
  vector_data_ptr empty = loaded(vector_test::header());
  vobj_id id{1, 2, 3, 0};
  // The id goes in with its tile and group set, and the call fills in the serial. The first serial
  // is 1, so 0 is never handed out here.
  EXPECT_EQ(empty->new_object_id(id), 0);
  EXPECT_EQ(id.serial, 1u);

  bytes image = vector_test::header();
  record_spec r;
  r.id = {1, 2, 3, 9};
  vector_test::append(image, r, 112);
  r.id = {1, 2, 4, 20};  // another group
  vector_test::append(image, r, 112);
  vector_data_ptr t = loaded(image);
  EXPECT_EQ(t->new_object_id(id), 0);
  // One more than the highest serial in group 3. The 20 belongs to group 4 and is ignored, and so
  // is the serial that id still holds from the call before.
  EXPECT_EQ(id.serial, 10u);
  // A deleted record hides from lookups but still counts for serials.
  uint8_t* first = t->begin_writable();
  le::put32(first + 8, le::u32(first + 8) | vector_layout::flag_deleted);
  EXPECT_FALSE(t->find_object({1, 2, 3, 9}));
  EXPECT_TRUE(t->find_object({1, 2, 4, 20}));
  EXPECT_EQ(t->new_object_id(id), 0);
  // Counting deleted records keeps a serial from being given to a second object while the first
  // one's record is still in the tile.
  EXPECT_EQ(id.serial, 10u);
  // The id starts at offset 48 with four words, so the serial is at 60. With the last serial
  // taken, even by a deleted record, the call returns 8.
  le::put32(t->begin_writable() + 60, 0xFFFFFFFFu);
  EXPECT_EQ(t->new_object_id(id), 8);
}

TEST(VectorTile, DrawableTileAndAppends) {
  vector_data_ptr t = tile();
  // Makes an empty tile that covers the whole globe without reading a file. Its image is just the
  // 40 byte header, ready for records to be appended.
  t->create_drawable();
  EXPECT_TRUE(t->is_initialized());
  EXPECT_FALSE(t->is_purgable());
  const vector_file_header h = t->file_header();
  EXPECT_EQ(h.min_lat, -std::numbers::pi / 2);
  EXPECT_EQ(h.max_lon, std::numbers::pi);
  EXPECT_EQ(t->image().size(), 40u);

  element_info info;
  info.flags = element_info::has_lower | element_info::has_line_style;
  info.lower = -5;
  info.line_style = {2, 3, {1, 2, 3, 4}};
  object_data whole, piece;
  // A hand-made payload: the count 2 in the first byte, then two points with zero coordinates, 4 +
  // 32 = 36 bytes.
  bytes points(36, 0);
  points[0] = 2;
  piece.bytes.append(points.data(), points.size());
  piece.bounds = latlon_range(0.1, 0.2, 0.3, 0.4);
  whole.bytes = piece.bytes;
  std::vector<vobj_meshnum> tiles{{0, 0}, {1, 0}};
  EXPECT_EQ(t->prepare_create(whole, piece, tiles, 1), 0);
  EXPECT_EQ(t->create_object(info, {0, 0, 5, 1}, vobj_polyline, whole, piece, tiles, 1, 42), 0);
  EXPECT_TRUE(t->is_modified());
  auto rs = records(*t);
  ASSERT_EQ(rs.size(), 1u);
  // Header, main part, two tile entries and two payloads of 36 bytes: 112 + 40 + 16 + 36 + 36 =
  // 240. The piece starts at 168 and the whole object right behind it.
  EXPECT_EQ(rs[0].size(), 112u + 40 + 16 + 36 + 36);
  // Bit 0 marks the main piece and bit 2 the line style. The lower limit sets no bit here; its
  // value is simply stored in its own field.
  EXPECT_EQ(rs[0].flags(), 1u | 4u);
  EXPECT_EQ(rs[0].payload_offset(), 168u);
  EXPECT_EQ(rs[0].whole_payload_offset(), 168u + 36);
  EXPECT_EQ(rs[0].lower(), -5);
  EXPECT_EQ(rs[0].upper(), INT64_MAX);
  EXPECT_EQ(rs[0].revision(), 42u);
  EXPECT_EQ(rs[0].line_style().code2, 3);
  EXPECT_EQ(rs[0].line_style().color.alpha, 4);
  EXPECT_EQ(rs[0].fill_style().code2, 0);
  EXPECT_EQ(rs[0].bounds().max.lon, 0.4);
  // What was appended loads back.
  xbuffer copy;
  copy.append(t->image().cdata(), t->image().size());
  EXPECT_TRUE(tile()->load(copy));
  // Size limits write nothing.
  std::vector<vobj_meshnum> too_many(65536);
  EXPECT_EQ(t->create_object(info, {0, 0, 5, 2}, vobj_polyline, whole, piece, too_many, 1, 43), 3);
  EXPECT_EQ(records(*t).size(), 1u);
}

}  // namespace vector_tile_test
