#pragma once
// The byte layout of a simulation log set: the headers of its index, data and
// extension files, the run descriptor both sets of a run share and the
// 80-byte header at the start of every block.
#include <cstddef>
#include <cstdint>

namespace VelLog {

inline constexpr uint32_t kIndexMagic = 0x49786C46;  // "FlxI"
inline constexpr uint32_t kDataMagic = 0x44786C46;   // "FlxD"
inline constexpr uint32_t kExtMagic = 0x45786C46;    // "FlxE"
inline constexpr uint32_t kVersion = 0x01000004;
inline constexpr uint32_t kVersionMin = 0x01000001;
inline constexpr int32_t kUnitCells = 30;

inline constexpr size_t kIndexHeaderSize = 16;
inline constexpr size_t kIndexEntrySize = 8;
inline constexpr size_t kDataHeaderSize = 76;
inline constexpr size_t kExtHeaderSize = 16;
inline constexpr size_t kBlockHeaderSize = 80;
inline constexpr size_t kRecordHeadSize = 8;
inline constexpr size_t kDescriptorSize = 48;  // data header bytes 28 to 75

// Kinds of set: 0 the result set, 1 the drawing set (no extension file).
enum SetKind : int32_t { kResultSet = 0, kDrawingSet = 1 };

// Extension file names of a kind in the order index, data, extension; the
// drawing set has no extension file (null).
const char16_t* const* Extensions(int32_t kind);

// Flags of the run descriptor.
enum DescriptorFlags : uint16_t {
  kFlagWatershed = 1,
  kFlagDiffusionalRiver = 2,
  kFlagSweptAwayIndex = 4,
  kFlagLatLon = 8,
};

// Bytes 28 to 75 of the data header: what the run is.
struct RunDescriptor {
  float meshSize = 0;
  float terrainResolX = 0;
  float terrainResolY = 0;
  int32_t logInterval = 0;
  uint32_t calcTime = 0;
  int64_t simTime = 0;
  double originLat = 0;  // radians
  double originLon = 0;
  uint16_t flags = 0;
  uint8_t utmZone = 0;

  void Encode(uint8_t out[kDescriptorSize]) const;
  static RunDescriptor Decode(const uint8_t in[kDescriptorSize]);
  bool operator==(const RunDescriptor&) const = default;
};

// The header of a block. A drawing-set block fills only the two draw counts
// and the throttled mark.
struct BlockHeader {
  int64_t simTime = 0;
  int64_t wallMs = 0;
  float dt = 0;
  int32_t wetUnits = 0;
  int32_t riverSteps = 0;
  int32_t drawPoints = 0;
  int32_t drawLines = 0;
  int32_t channels = 0;
  int32_t prConnUnits = 0;
  int32_t drConnUnits = 0;
  int32_t basins = 0;
  int32_t storages = 0;
  int32_t movableWeirs = 0;
  int32_t throttled = 0;
  int32_t breaches = 0;
  int32_t pumps = 0;

  void Encode(uint8_t out[kBlockHeaderSize]) const;
  static BlockHeader Decode(const uint8_t in[kBlockHeaderSize]);
  bool operator==(const BlockHeader&) const = default;
};

// The 16-byte header of an index or extension file.
void EncodeShortHeader(uint8_t out[16], uint32_t magic, int64_t created);
// The 76-byte data header.
void EncodeDataHeader(uint8_t out[kDataHeaderSize], int64_t created, const RunDescriptor& run);

inline bool VersionAccepted(uint32_t v) { return v >= kVersionMin && v <= kVersion; }

}  // namespace VelLog
