#pragma once
// Rainfall products: the national product grid (3360 x 2400 cells of 30" x
// 45", row 0 at 20 N, column 0 at 120 E), its 480 x 480 PNG tiles named by
// product time and tile, the crop of the calculation's range, and the reader
// that gathers the cropped frames of analyses and forecasts.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/geo/latlon.h"

struct CVelCalcSettings;
namespace Kelo {
class CUnzip;
}

namespace Ombrix {

inline constexpr int32_t kRows = 3360, kColumns = 2400;  // the product grid
inline constexpr int32_t kTileCells = 480;               // a tile is 480 x 480 cells
inline constexpr int32_t kTileRows = 7, kTileColumns = 5;
inline constexpr int64_t kSouth = 72000, kWest = 432000;  // seconds of arc of row 0 and column 0
inline constexpr int32_t kCellLat = 30, kCellLon = 45;    // seconds of arc of one cell
inline constexpr int32_t kTileLat = kTileCells * kCellLat, kTileLon = kTileCells * kCellLon;
// An archive entry larger than this is refused before it is extracted (a
// tile is a few hundred kilobytes at most).
inline constexpr uint64_t kMaxEntryBytes = uint64_t(16) << 20;

// The calculation's range in product cells: rows and columns from the first
// (included) to the end (excluded), bounded by the product grid.
struct Crop {
  int32_t firstRow = 0, firstColumn = 0, endRow = 0, endColumn = 0;
  Kelo::latlon sw, ne;  // corners in radians

  int32_t Rows() const { return endRow > firstRow ? endRow - firstRow : 0; }
  int32_t Columns() const { return endColumn > firstColumn ? endColumn - firstColumn : 0; }
  bool Empty() const { return Rows() == 0 || Columns() == 0; }
};
// Corners are (latitude, longitude) in seconds of arc.
Crop CropOf(const uint32_t sw[2], const uint32_t ne[2]);

// The tiles that cover the range, inclusive, rows from the north; empty when
// the range misses the product grid.
struct TileRange {
  int32_t firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
  bool Empty() const { return firstRow > lastRow || firstColumn > lastColumn; }
};
TileRange TilesOf(const uint32_t sw[2], const uint32_t ne[2]);

// The product value (0.1 mm/h) of a palette index.
int32_t ValueOfIndex(uint8_t index);

// Expands a file-name pattern with the UTC fields of a time: %y %m %d %H %M
// %S, %b the tile (column, row numbers from 1; nothing for a negative index),
// %e the offset in minutes (nothing when offset is negative), %C nothing.
CKeloString ExpandPattern(const char16_t* pattern, const Kelo::dt& utc, int32_t tileColumn, int32_t tileRow,
                          int32_t offset);

// Decodes one tile's bytes into the product grid (kRows x kColumns, row 0 at
// the south). False, with the grid untouched, unless the bytes are an image
// of 480 x 480 pixels at 8 bits per pixel. The indexes must lie in the
// product grid's tile range.
bool DecodeTile(const Kelo::xbuffer& bytes, int32_t tileColumn, int32_t tileRow, int32_t* grid);

// Where one tile of a product time is read from: a PNG file, or an entry of
// an archive. Names are what the messages show.
struct TileSource {
  Kelo::pathname file;    // the PNG, or the archive
  std::string entry;      // empty for a PNG file
};
// Reads a tile's bytes; false when the file or entry cannot be read or an
// entry is larger than kMaxEntryBytes.
bool ReadTileBytes(const TileSource& source, Kelo::xbuffer& bytes);
// The named entry of an open archive, under the same size limit.
bool ExtractTileEntry(const Kelo::CUnzip& archive, const char* entry, Kelo::xbuffer& bytes);

// One product time cropped to the calculation's range: rows x columns of
// mm/h, row 0 at the south, each row from the west.
struct Frame {
  int64_t baseTime = 0;  // kernel time, ms
  int32_t offset = 0;    // minutes after the base time; 0 for an analysis
  std::vector<float> values;
};

}  // namespace Ombrix

class OmbrixProductReader {
 public:
  explicit OmbrixProductReader(const CVelCalcSettings& settings);

  const CVelCalcSettings& Settings() const { return m_settings; }
  const Ombrix::Crop& Crop() const { return m_crop; }
  const Ombrix::TileRange& Tiles() const { return m_tiles; }
  std::vector<Ombrix::Frame>& Frames() { return m_frames; }
  const std::vector<Ombrix::Frame>& Frames() const { return m_frames; }

  // Where the tile (i, j) of time t is read from: the analysis PNG for
  // offset 0, else the forecast's entry in the archive of t.
  Ombrix::TileSource SourceOf(int64_t t, int32_t offset, int32_t tileColumn, int32_t tileRow) const;

 private:
  const CVelCalcSettings& m_settings;
  Ombrix::Crop m_crop;
  Ombrix::TileRange m_tiles;
  std::vector<Ombrix::Frame> m_frames;
};

// Reads the tiles of one product time into a new frame at the end of the
// reader's list; false when no tile of the time could be read.
bool ReadProductFrame(OmbrixProductReader& reader, int64_t t, int32_t offset);
