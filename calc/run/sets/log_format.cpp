/*
 * Turns the headers of a log set into bytes and back, each field at a fixed offset in
 * little-endian order. Encode and Decode of a type must change together, since the offsets are
 * written out in both. The data header is the short header, three layout numbers and the run
 * descriptor, in that order.
 */
#include "calc/run/sets/log_format.h"

#include <cstring>

#include "calc/run/sets/log_bytes.h"

namespace VelLog {

using namespace VelBytes;

// Every kind other than the drawing set gets the result names.
const char16_t* const* Extensions(int32_t kind) {
  static const char16_t* const result[] = {u".fsxidx", u".fsxdat", u".fsxext"};
  static const char16_t* const drawing[] = {u".fsaidx", u".fsadat", nullptr};
  return kind == kDrawingSet ? drawing : result;
}

// Fields are packed without alignment: simTime takes bytes 20 to 27, where a copied struct could
// have padding.
void RunDescriptor::Encode(uint8_t out[kDescriptorSize]) const {
  PutF32(out + 0, meshSize);
  PutF32(out + 4, terrainResolX);
  PutF32(out + 8, terrainResolY);
  PutI32(out + 12, logInterval);
  PutU32(out + 16, calcTime);
  PutI64(out + 20, simTime);
  PutF64(out + 28, originLat);
  PutF64(out + 36, originLon);
  PutU16(out + 44, flags);
  out[46] = utmZone;
  // The spare byte is set so that all 48 bytes are defined; Decode ignores it.
  out[47] = 0;
}

RunDescriptor RunDescriptor::Decode(const uint8_t in[kDescriptorSize]) {
  RunDescriptor r;
  r.meshSize = GetF32(in + 0);
  r.terrainResolX = GetF32(in + 4);
  r.terrainResolY = GetF32(in + 8);
  r.logInterval = GetI32(in + 12);
  r.calcTime = GetU32(in + 16);
  r.simTime = GetI64(in + 20);
  r.originLat = GetF64(in + 28);
  r.originLon = GetF64(in + 36);
  r.flags = GetU16(in + 44);
  r.utmZone = in[46];
  return r;
}

void BlockHeader::Encode(uint8_t out[kBlockHeaderSize]) const {
  // Bytes 48 to 51 get no field below and stay zero.
  std::memset(out, 0, kBlockHeaderSize);
  PutI64(out + 0, simTime);
  PutI64(out + 8, wallMs);
  PutF32(out + 16, dt);
  PutI32(out + 20, wetUnits);
  PutI32(out + 24, riverSteps);
  PutI32(out + 28, drawPoints);
  PutI32(out + 32, drawLines);
  PutI32(out + 36, channels);
  PutI32(out + 40, prConnUnits);
  PutI32(out + 44, drConnUnits);
  PutI32(out + 52, basins);
  PutI32(out + 56, storages);
  PutI32(out + 60, movableWeirs);
  PutI32(out + 64, throttled);
  PutI32(out + 68, breaches);
  PutI32(out + 72, pumps);
  // The storage count is stored a second time here; Decode takes it from offset 56.
  PutI32(out + 76, storages);
}

BlockHeader BlockHeader::Decode(const uint8_t in[kBlockHeaderSize]) {
  BlockHeader h;
  h.simTime = GetI64(in + 0);
  h.wallMs = GetI64(in + 8);
  h.dt = GetF32(in + 16);
  h.wetUnits = GetI32(in + 20);
  h.riverSteps = GetI32(in + 24);
  h.drawPoints = GetI32(in + 28);
  h.drawLines = GetI32(in + 32);
  h.channels = GetI32(in + 36);
  h.prConnUnits = GetI32(in + 40);
  h.drConnUnits = GetI32(in + 44);
  h.basins = GetI32(in + 52);
  h.storages = GetI32(in + 56);
  h.movableWeirs = GetI32(in + 60);
  h.throttled = GetI32(in + 64);
  h.breaches = GetI32(in + 68);
  h.pumps = GetI32(in + 72);
  return h;
}

void EncodeShortHeader(uint8_t out[16], uint32_t magic, int64_t created) {
  // Low byte first: 0x49786C46 becomes 46 6C 78 49, which reads "FlxI" in the file.
  PutU32(out, magic);
  PutU32(out + 4, kVersion);
  PutI64(out + 8, created);
}

void EncodeDataHeader(uint8_t out[kDataHeaderSize], int64_t created, const RunDescriptor& run) {
  EncodeShortHeader(out, kDataMagic, created);
  PutI32(out + 16, kUnitCells);
  PutI32(out + 20, kUnitCells);
  // Stored so that a reader can accept blocks with a shorter header.
  PutI32(out + 24, int32_t(kBlockHeaderSize));
  // 28 bytes before it plus 48 of its own fill the 76.
  run.Encode(out + 28);
}

}  // namespace VelLog
