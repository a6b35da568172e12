#pragma once
// Radar mesh files: one frame of rainfall on the standard grid squares
// (second-level squares of 300" x 450", each 10 x 10 product cells), written
// as runs of wet squares after a 64-byte header, one byte per cell.
#include <cstdint>
#include <vector>

#include "calc/run/inputs/ombrix_product.h"
#include "kernel/foundation/pathname.h"

namespace Radar {

inline constexpr int32_t kSquareLat = 300, kSquareLon = 450;  // seconds of arc
inline constexpr int32_t kMaxRunSquares = 161;
inline constexpr int64_t kHeaderBytes = 64;

// The byte of a cell value (mm/h); 251 is no data.
uint8_t CellByte(float mmPerHour);

// A run of wet squares side by side eastwards; (lat, lon) is the south-west
// corner of its first square in seconds of arc.
struct Run {
  int64_t lat = 0, lon = 0;
  int32_t squares = 0;
};
// The runs of a frame over the crop, square rows from the north.
std::vector<Run> RunsOf(const Ombrix::Frame& frame, const Ombrix::Crop& crop);
// The 4-byte head of a run.
void RunHead(const Run& run, uint8_t out[4]);

// The whole file; empty when the frame has no wet square (nothing to write).
std::vector<uint8_t> FileBytes(const Ombrix::Frame& frame, const Ombrix::Crop& crop);

}  // namespace Radar

// Writes one frame to path (through a temporary file); true also when there
// was nothing to write. Failures are logged.
bool WriteRadarFile(const Ombrix::Frame& frame, const Ombrix::Crop& crop, const Kelo::pathname& path);
// The radar files of the frames of the reference time (the last analysis and
// every forecast) under the radar folder, named by the local time.
void WriteRadarFiles(const OmbrixProductReader& reader, const Kelo::pathname& radarFolder, int64_t referenceTime);
