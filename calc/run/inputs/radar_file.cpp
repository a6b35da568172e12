// Radar mesh files (see radar_file.h).
#include "calc/run/inputs/radar_file.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "calc/run/model/replaced_file.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"

namespace Radar {

namespace {

constexpr uint8_t kNoData = 251;
constexpr uint8_t kEnd = 254;

int64_t FloorDivide(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Rounds to the nearest second, since the way through radians may land a hair below the whole
// second it came from.
int64_t Seconds(double radians) { return std::llround(radians * 648000.0 / std::numbers::pi); }

// The crop in seconds of arc and its squares.
struct Layout {
  int64_t lat0 = 0, lon0 = 0;  // south-west corner of the crop
  int32_t rows = 0, columns = 0;
  int64_t west = 0;            // west edge of the first square column
  int32_t squareColumns = 0;
  int64_t north = 0;           // south edge of the northernmost square row
  int32_t squareRows = 0;

  Layout(const Ombrix::Frame& frame, const Ombrix::Crop& crop) {
    rows = crop.Rows();
    columns = crop.Columns();
    // A frame whose size does not match the crop counts as empty, so no run comes of it and Cell
    // never indexes past its values.
    if (rows == 0 || columns == 0 || frame.values.size() != size_t(rows) * size_t(columns)) {
      rows = columns = 0;
      return;
    }
    lat0 = Seconds(crop.sw.lat);
    lon0 = Seconds(crop.sw.lon);
    west = FloorDivide(lon0, kSquareLon) * kSquareLon;
    const int64_t east = lon0 + int64_t(Ombrix::kCellLon) * columns;
    // West is rounded down and east up to whole squares. A crop from 432045 with 10 columns ends
    // at 432495 and needs the squares from 432000 to 432900, which is 2.
    squareColumns = int32_t((FloorDivide(east + kSquareLon - 1, kSquareLon) * kSquareLon - west) / kSquareLon);
    // Taken from the south edge of the top cell row; its north edge would add a square row without
    // cells whenever the crop ends on a square boundary.
    north = FloorDivide(lat0 + int64_t(Ombrix::kCellLat) * (rows - 1), kSquareLat) * kSquareLat;
    squareRows = int32_t((north - FloorDivide(lat0, kSquareLat) * kSquareLat) / kSquareLat + 1);
  }
  bool Empty() const { return rows == 0; }

  // The frame's value of the cell whose south-west corner is (lat, lon), or
  // null outside the frame's grid.
  const float* Cell(const Ombrix::Frame& frame, int64_t lat, int64_t lon) const {
    // Rounding down puts positions before the corner at -1 or lower, which the next test rejects.
    // This is a normal case, as the outer squares may reach past the crop.
    const int64_t r = FloorDivide(lat - lat0, Ombrix::kCellLat), c = FloorDivide(lon - lon0, Ombrix::kCellLon);
    if (r < 0 || r >= rows || c < 0 || c >= columns) return nullptr;
    return &frame.values[size_t(r * columns + c)];
  }
  // The ten cell rows of a square from the north, each from the west.
  template <class Visit>
  void ForEachCell(int64_t lat, int64_t lon, Visit visit) const {
    // FileBytes appends cells in this order, so changing it changes the file's layout.
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 10; ++c) visit(lat + int64_t(Ombrix::kCellLat) * (9 - r), lon + int64_t(Ombrix::kCellLon) * c);
  }
  bool Wet(const Ombrix::Frame& frame, int64_t lat, int64_t lon) const {
    bool wet = false;
    ForEachCell(lat, lon, [&](int64_t a, int64_t b) {
      const float* v = Cell(frame, a, b);
      // One cell above 0 makes the square wet; cells outside the frame and NaN do not count.
      if (v && *v > 0) wet = true;
    });
    return wet;
  }
};

// Overwrites bytes in place, so out must already reach at + bytes. The value 300 in two bytes
// becomes 01 2C.
void PutBigEndian(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out[at + size_t(k)] = uint8_t(value >> (8 * (bytes - 1 - k)));
}

}  // namespace

// The steps coarsen as the value grows, and each scale starts where the last one stops: 2 gives
// 20, 5 gives 32, 10 gives 42 and 180 gives 212. Fractions of a step are dropped, so 3.3 gives 20
// + int(5.2) = 25. From 256 upwards the byte stays 250.
uint8_t CellByte(float x) {
  if (!(x >= 0.0f)) return kNoData;  // negative or NaN
  if (x < 2.0f) return uint8_t(int(10.0f * x));
  if (x < 5.0f) return uint8_t(20 + int(4.0f * (x - 2.0f)));
  if (x < 10.0f) return uint8_t(32 + int(2.0f * (x - 5.0f)));
  if (x < 180.0f) return uint8_t(42 + int(x - 10.0f));
  if (x < 256.0f) return uint8_t(212 + int((x - 180.0f) / 2.0f));
  return 250;
}

std::vector<Run> RunsOf(const Ombrix::Frame& frame, const Ombrix::Crop& crop) {
  std::vector<Run> runs;
  const Layout layout(frame, crop);
  if (layout.Empty()) return runs;
  for (int32_t sr = 0; sr < layout.squareRows; ++sr) {
    const int64_t lat = layout.north - int64_t(kSquareLat) * sr;
    // Starting each square row without an open run keeps runs from crossing rows. The pointer
    // survives the vector's growth because it is taken again after each push_back.
    Run* open = nullptr;
    for (int32_t sc = 0; sc < layout.squareColumns; ++sc) {
      const int64_t lon = layout.west + int64_t(kSquareLon) * sc;
      if (!layout.Wet(frame, lat, lon)) {
        open = nullptr;
        continue;
      }
      // A full run is followed directly by a new one: 200 wet squares in a row become runs of 161
      // and 39.
      if (!open || open->squares == kMaxRunSquares) {
        runs.push_back(Run{lat, lon, 0});
        open = &runs.back();
      }
      ++open->squares;
    }
  }
  return runs;
}

// For lat 125700 and lon 502650 the bytes start with 125700 / 2400 = 52 and 139 - 100 = 39. The
// remainders 900 / 300 = 3 and 2250 / 450 = 5 share the third byte as 0x35, latitude in the high
// half.
void RunHead(const Run& run, uint8_t out[4]) {
  out[0] = uint8_t(run.lat / 2400);
  out[1] = uint8_t(run.lon / 3600 - 100);
  out[2] = uint8_t(((run.lat % 2400) / 300) << 4 | ((run.lon % 3600) / 450));
  out[3] = uint8_t(run.squares);
}

std::vector<uint8_t> FileBytes(const Ombrix::Frame& frame, const Ombrix::Crop& crop) {
  const std::vector<Run> runs = RunsOf(frame, crop);
  std::vector<uint8_t> out;
  if (runs.empty()) return out;
  const Layout layout(frame, crop);
  int64_t squares = 0;
  for (const Run& r : runs) squares += r.squares;
  // The 65 is the header and the end byte, so a single wet square gives 65 + 4 + 100 = 169. The
  // header states this size before the runs are appended, so it must change together with the loop
  // below.
  const int64_t size = 65 + 4 * int64_t(runs.size()) + 100 * squares;
  out.assign(size_t(kHeaderBytes), 0);
  out.reserve(size_t(size));
  out[0] = 0xFD;
  out[1] = 0x63;
  if (frame.offset == 0) {
    out[2] = 0x91, out[3] = 0x01;
  } else {
    // The offset is stored as four decimal digits, two to a byte: 90 minutes gives 0x00 0x90. An
    // analysis leaves both bytes 0.
    const unsigned m = unsigned(frame.offset) % 10000;
    out[2] = 0xDD, out[3] = 0x01;
    out[4] = uint8_t((m / 1000) << 4 | (m / 100) % 10);
    out[5] = uint8_t((m / 10) % 10 << 4 | m % 10);
  }
  out[6] = 0x01, out[7] = 0x04;
  const Kelo::dt local = Kelo::systime(frame.baseTime).localtime();
  // The field holds the 16 characters of a time in the years 0 to 9999, the
  // years of every product; the buffer has room for any broken-down time.
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d.%02d.%02d", local.year, local.month, local.day, local.hour,
                local.minute);
  for (int k = 0; k < 16 && stamp[k]; ++k) out[size_t(8 + k)] = uint8_t(stamp[k]);
  // Two bytes are enough on the product grid: 336 square rows of 240 squares hold at most 120
  // separate runs each, 40320 in all.
  PutBigEndian(out, 34, uint64_t(runs.size()), 2);
  PutBigEndian(out, 36, uint64_t(size), 4);
  for (const Run& run : runs) {
    uint8_t head[4];
    RunHead(run, head);
    out.insert(out.end(), head, head + 4);
    for (int32_t s = 0; s < run.squares; ++s)
      layout.ForEachCell(run.lat, run.lon + int64_t(kSquareLon) * s, [&](int64_t a, int64_t b) {
        const float* v = layout.Cell(frame, a, b);
        // A cell of a wet square that lies outside the crop is written as no data, while a dry
        // cell inside it is written as 0.
        out.push_back(v ? CellByte(*v) : kNoData);
      });
  }
  out.push_back(kEnd);
  return out;
}

}  // namespace Radar

bool WriteRadarFile(const Ombrix::Frame& frame, const Ombrix::Crop& crop, const Kelo::pathname& path) {
  const std::vector<uint8_t> bytes = Radar::FileBytes(frame, crop);
  // Returns before the folder is made, so a dry frame touches nothing on disk.
  if (bytes.empty()) return true;
  const Kelo::pathname folder = path.dirname();
  if (!folder.empty() && !folder.is_directory() && !folder.mkdirheir()) {
    PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(VelMsg::createOutputFolderFailed, VelShownPath(folder).GetString()).GetString());
    return false;
  }
  CKeloString error;
  const VelReplaceResult result = VelWriteReplacing(
      path, [&bytes](Kelo::stdio_file_ex& file) { return file.write(bytes.data(), 1, bytes.size()); }, error);
  if (result == VelReplaceResult::saved) return true;
  const unsigned id =
      result == VelReplaceResult::openFailed ? VelMsg::createRadarPrecipFileFailed : VelMsg::saveRadarPrecipFileFailed;
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(id, VelShownPath(path).GetString()).GetString());
  return false;
}

void WriteRadarFiles(const OmbrixProductReader& reader, const Kelo::pathname& radarFolder, int64_t referenceTime) {
  const Kelo::dt local = Kelo::systime(referenceTime).localtime();
  for (const Ombrix::Frame& frame : reader.Frames()) {
    // Frames of other base times are passed over, which lets the one local time computed above
    // name every file written here.
    if (frame.baseTime != referenceTime) continue;
    CKeloString name;
    if (frame.offset == 0) {
      PrintLog(Kelo::syslog_info, u"%s\n",
               VelMessageText(VelMsg::savingRadarPrecipData, VelShownPath(radarFolder).GetString()).GetString());
      name.Format(u"jma\\ObsrvtnTime\\%04d%02d%02d\\%02d%02d.bin", int(local.year), int(local.month), int(local.day),
                  int(local.hour), int(local.minute));
    } else {
      name.Format(u"kasen\\Analysis\\%04d%02d%02d\\%02d%02d\\ma%03d.bin", int(local.year), int(local.month),
                  int(local.day), int(local.hour), int(local.minute), int(frame.offset));
    }
    // The result is not needed: a failure is already logged, and the remaining frames are still
    // written.
    WriteRadarFile(frame, reader.Crop(), radarFolder + name.GetString());
  }
}
