// Rainfall product tiles and the frames read from them (see ombrix_product.h).
#include "calc/run/inputs/ombrix_product.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/messages.h"
#include "kernel/foundation/zip_archive.h"
#include "kernel/imaging/image_buffer.h"

namespace Ombrix {

namespace {

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero.
// FloorDiv(-1, 30) is -((1 + 29) / 30) = -1, so a corner just outside the grid does not pass for
// cell 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The limit itself is allowed, because the end of a crop is excluded and may equal the grid's
// size. A first index at the limit leaves an empty crop.
int32_t Bound(int64_t v, int32_t limit) { return int32_t(std::clamp<int64_t>(v, 0, limit)); }

double Radians(int64_t seconds) { return double(seconds) * std::numbers::pi / 648000.0; }

// Built once, on the first call. The branches join without overlap: index 5 gives 8, 6 gives 10,
// 23 gives 95, 24 gives 100 and 254 gives 2400, in tenths of mm/h. Indexes 0 and 255 both give 0.
const std::array<int32_t, 256>& IndexValues() {
  static const std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> t{};
    for (int p = 0; p < 256; ++p) {
      int32_t v;
      if (p == 0 || p == 255) v = 0;
      else if (p == 1) v = 1;
      else if (p <= 5) v = 2 * p - 2;
      else if (p <= 23) v = 5 * p - 20;
      else v = 10 * p - 140;
      t[size_t(p)] = v;
    }
    return t;
  }();
  return table;
}

void AppendNumber(CKeloString& out, unsigned value, int width) {
  CKeloString part;
  part.Format(width == 4 ? u"%04u" : u"%02u", value);
  out += part;
}

}  // namespace

// Signed arithmetic throughout: a corner on the grid's south or west edge
// must give index 0, not a wrapped "limit - 1".
Crop CropOf(const uint32_t sw[2], const uint32_t ne[2]) {
  Crop c;
  c.firstColumn = Bound(FloorDiv(int64_t(sw[1]) - kWest, kCellLon), kColumns);
  c.firstRow = Bound(FloorDiv(int64_t(sw[0]) - kSouth, kCellLat), kRows);
  // Adding 44 before the division by 45 rounds the end up, so a partly covered cell is included.
  // With ne[1] = 432046 this is 90 / 45 = 2, columns 0 and 1; with 432045 it is 89 / 45 = 1,
  // column 0 alone. Rows use 29 and 30.
  c.endColumn = Bound(FloorDiv(int64_t(ne[1]) - (kWest - 44), kCellLon), kColumns);
  c.endRow = Bound(FloorDiv(int64_t(ne[0]) - (kSouth - 29), kCellLat), kRows);
  // The corners are computed back from the bounded indexes, so they lie on cell edges and can
  // differ from the corners passed in. The radar layout counts cells from them.
  c.sw = Kelo::latlon(Radians(kSouth + int64_t(kCellLat) * c.firstRow), Radians(kWest + int64_t(kCellLon) * c.firstColumn));
  c.ne = Kelo::latlon(Radians(kSouth + int64_t(kCellLat) * c.endRow), Radians(kWest + int64_t(kCellLon) * c.endColumn));
  return c;
}

TileRange TilesOf(const uint32_t sw[2], const uint32_t ne[2]) {
  TileRange r;
  // Tile row 6 holds the grid's southernmost cells. The extra second keeps a north edge on a tile
  // boundary out of the tile beyond: ne[0] = 86400 gives 14399 / 14400 = 0 and row 6, not row 5.
  const int64_t north = 6 - FloorDiv(int64_t(ne[0]) - (kSouth + 1), kTileLat);
  const int64_t south = 6 - FloorDiv(int64_t(sw[0]) - kSouth, kTileLat);
  const int64_t west = FloorDiv(int64_t(sw[1]) - kWest, kTileLon);
  const int64_t east = FloorDiv(int64_t(ne[1]) - (kWest + 1), kTileLon);
  r.firstRow = int32_t(std::max<int64_t>(north, 0));
  r.lastRow = int32_t(std::min<int64_t>(south, kTileRows - 1));
  r.firstColumn = int32_t(std::max<int64_t>(west, 0));
  r.lastColumn = int32_t(std::min<int64_t>(east, kTileColumns - 1));
  // Each bound was clamped on one side only, so a range beyond the grid shows as a first index
  // past the last tile or a last index below 0. It becomes 0 to -1, over which loops do not run.
  if (r.firstRow > kTileRows - 1 || r.lastRow < 0 || r.firstColumn > kTileColumns - 1 || r.lastColumn < 0) {
    r.firstRow = r.firstColumn = 0;
    r.lastRow = r.lastColumn = -1;
  }
  return r;
}

int32_t ValueOfIndex(uint8_t index) { return IndexValues()[index]; }

CKeloString ExpandPattern(const char16_t* pattern, const Kelo::dt& utc, int32_t tileColumn, int32_t tileRow,
                          int32_t offset) {
  CKeloString out;
  for (const char16_t* p = pattern; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    const char16_t code = *++p;
    switch (code) {
      case u'y': AppendNumber(out, unsigned(utc.year), 4); break;
      case u'm': AppendNumber(out, unsigned(utc.month), 2); break;
      case u'd': AppendNumber(out, unsigned(utc.day), 2); break;
      case u'H': AppendNumber(out, unsigned(utc.hour), 2); break;
      case u'M': AppendNumber(out, unsigned(utc.minute), 2); break;
      case u'S': AppendNumber(out, unsigned(utc.second), 2); break;
      // Column before row: column 0, row 6 gives 0107.
      case u'b':
        if (tileColumn >= 0 && tileRow >= 0) {
          AppendNumber(out, unsigned(tileColumn + 1), 2);
          AppendNumber(out, unsigned(tileRow + 1), 2);
        }
        break;
      case u'e':
        if (offset >= 0) AppendNumber(out, unsigned(offset), 4);
        break;
      case u'C': break;
      // Without this return the loop's own step would carry p past the terminator.
      case 0: return out;  // a '%' at the end
      default: out += code; break;
    }
  }
  return out;
}

bool DecodeTile(const Kelo::xbuffer& bytes, int32_t tileColumn, int32_t tileRow, int32_t* grid) {
  if (tileColumn < 0 || tileColumn >= kTileColumns || tileRow < 0 || tileRow >= kTileRows) return false;
  Kelo::image_buffer image;
  {
    // A tile's header must not make the decoder allocate more than a tile.
    Kelo::scoped_image_pixel_limit limit(uint64_t(kTileCells) * kTileCells);
    if (!image.load(bytes, Kelo::load_gray | Kelo::load_no_alpha | Kelo::load_palette)) return false;
  }
  // Checked before the first write; the loops below rely on exactly 480 pixels a row and one byte
  // a pixel.
  if (image.width() != kTileCells || image.height() != kTileCells || image.bit_count() != 8) return false;
  const std::array<int32_t, 256>& values = IndexValues();
  const unsigned char* pixels = image.pixels();
  const uint32_t stride = image.scanline_bytes();
  // Stored rows run from the image's bottom, as the grid's rows do: stored
  // row s is image row 479 - s, grid row 2880 - 480 j + s.
  const int64_t firstRow = int64_t(kRows - kTileCells) - int64_t(kTileCells) * tileRow;
  // Eight indexes read as one word: the lookups no longer wait on a byte
  // load each, which more than halves the cost of this loop.
  static_assert(kTileCells % 8 == 0);
  constexpr bool kLittle = std::endian::native == std::endian::little;
  for (int32_t s = 0; s < kTileCells; ++s) {
    const unsigned char* src = pixels + size_t(s) * stride;
    // Tile row 0 starts at grid row 2880 and tile row 6 at row 0, so column 1 of tile row 6 begins
    // at element 480 of the grid.
    int32_t* __restrict dst = grid + (firstRow + s) * kColumns + int64_t(kTileCells) * tileColumn;
    for (int32_t x = 0; x < kTileCells; x += 8) {
      uint64_t w;
      std::memcpy(&w, src + x, 8);
      // Byte k in memory must become cell x + k in either byte order: pixel 0 is the lowest byte
      // of the word on a little-endian machine and the highest on a big-endian one.
      for (int k = 0; k < 8; ++k) dst[x + k] = values[(w >> (kLittle ? 8 * k : 56 - 8 * k)) & 0xFF];
    }
  }
  return true;
}

bool ExtractTileEntry(const Kelo::CUnzip& archive, const char* name, Kelo::xbuffer& bytes) {
  // ReadProductFrame reuses one buffer for its tiles, so a failure must not leave the last tile's
  // bytes in it.
  bytes.clear();
  Kelo::UnzipEntry entry;
  if (!archive.find_item(name, entry, false)) return false;
  // Refused on the stored size, before anything is inflated; the extraction
  // itself refuses data longer than the stored size.
  if (entry.uncompressed_size > kMaxEntryBytes) return false;
  return archive.extract(entry, bytes, nullptr);
}

bool ReadTileBytes(const TileSource& source, Kelo::xbuffer& bytes) {
  bytes.clear();
  if (source.entry.empty()) return bytes.load(source.file);
  Kelo::CUnzip archive;
  return archive.open(source.file) && ExtractTileEntry(archive, source.entry.c_str(), bytes);
}

}  // namespace Ombrix

namespace {

constexpr const char16_t* kAnalysisPattern = u"121192-00%b-0000-%y%m%d%H%M00.png";
constexpr const char16_t* kArchivePattern = u"521192-00%b-0000-%y%m%d%H%M00.zip";
// The offset stands where the archive's own name has 0000, so one archive name serves every
// forecast offset of a time and tile.
constexpr const char16_t* kEntryPattern = u"121192-00%b-%e-%y%m%d%H%M00.png";

}  // namespace

// Crop and tiles come from the same corners. The settings are held by reference and must outlive
// the reader.
OmbrixProductReader::OmbrixProductReader(const CVelCalcSettings& settings)
    : m_settings(settings), m_crop(Ombrix::CropOf(settings.sw, settings.ne)),
      m_tiles(Ombrix::TilesOf(settings.sw, settings.ne)) {}

// The product folder is put before the expanded name rather than expanded
// with it, so that a '%' in a folder name stays what it is.
Ombrix::TileSource OmbrixProductReader::SourceOf(int64_t t, int32_t offset, int32_t tileColumn,
                                                 int32_t tileRow) const {
  // Product names carry universal time, whereas the radar files are named by local time.
  const Kelo::dt utc = Kelo::systime(t).universal_time();
  Ombrix::TileSource source;
  const Kelo::pathname& folder = m_settings.ombrixFolder;
  if (offset == 0) {
    source.file = folder + Ombrix::ExpandPattern(kAnalysisPattern, utc, tileColumn, tileRow, -1).GetString();
  } else {
    source.file = folder + Ombrix::ExpandPattern(kArchivePattern, utc, tileColumn, tileRow, -1).GetString();
    source.entry = Kelo::to_utf8(Ombrix::ExpandPattern(kEntryPattern, utc, tileColumn, tileRow, offset));
  }
  return source;
}

bool ReadProductFrame(OmbrixProductReader& reader, int64_t t, int32_t offset) {
  const Ombrix::TileRange& tiles = reader.Tiles();
  if (tiles.Empty()) return false;
  // Zero-filled, so a tile that fails leaves zeros in its cells. The grid takes 3360 x 2400 x 4
  // bytes, about 32 MB, during the call.
  std::vector<int32_t> grid(size_t(Ombrix::kRows) * Ombrix::kColumns, 0);
  bool any = false;
  Kelo::xbuffer bytes;
  for (int32_t j = tiles.firstRow; j <= tiles.lastRow; ++j)
    for (int32_t i = tiles.firstColumn; i <= tiles.lastColumn; ++i) {
      const Ombrix::TileSource source = reader.SourceOf(t, offset, i, j);
      const CKeloString entry = Kelo::from_utf8(source.entry);
      const bool read = Ombrix::ReadTileBytes(source, bytes) && Ombrix::DecodeTile(bytes, i, j, grid.data());
      if (read) {
        any = true;
        if (source.entry.empty()) PrintLog(Kelo::syslog_info, u"load %s.\n", VelShownPath(source.file).GetString());
        else PrintLog(Kelo::syslog_info, u"load %s(%s).\n", VelShownPath(source.file).GetString(), entry.GetString());
      } else if (source.entry.empty()) {
        PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(VelMsg::readFileFailed, VelShownPath(source.file).GetString()).GetString());
      } else {
        PrintLog(Kelo::syslog_error, u"%s\n",
                 VelMessageText(VelMsg::readZipFileFailed, VelShownPath(source.file).GetString(), entry.GetString()).GetString());
      }
    }
  // One readable tile is enough for a frame; each failure has already been logged.
  if (!any) return false;

  const Ombrix::Crop& crop = reader.Crop();
  Ombrix::Frame frame;
  frame.baseTime = t;
  frame.offset = offset;
  frame.values.resize(size_t(crop.Rows()) * size_t(crop.Columns()));
  float* out = frame.values.data();
  for (int32_t r = crop.firstRow; r < crop.endRow; ++r) {
    const int32_t* row = grid.data() + int64_t(r) * Ombrix::kColumns;
    // Tenths become mm/h: 95 gives 9.5. The loops visit exactly Rows() x Columns() cells, the size
    // given to values, and none for an empty crop.
    for (int32_t c = crop.firstColumn; c < crop.endColumn; ++c) *out++ = float(double(row[c]) * 0.1);
  }
  reader.Frames().push_back(std::move(frame));
  return true;
}
