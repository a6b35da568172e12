// Fuzz entry of a nested calculation's source reading: the input is the
// extension file's records after its header (scanned for ground and flag
// tiles) and, from its first byte on, the plane tiles of one block whose
// header counts the tiles the first byte asks for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/conditions/source_log_tiles.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_format.h"
#include "calc/run/sets/log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t created = 42;
  std::vector<uint8_t> index(VelLog::kIndexHeaderSize + VelLog::kIndexEntrySize);
  VelLog::EncodeShortHeader(index.data(), VelLog::kIndexMagic, created);
  VelBytes::PutI64(index.data() + VelLog::kIndexHeaderSize, int64_t(VelLog::kDataHeaderSize));

  std::vector<uint8_t> body(VelLog::kDataHeaderSize + VelLog::kBlockHeaderSize);
  VelLog::EncodeDataHeader(body.data(), created, VelLog::RunDescriptor{});
  VelLog::BlockHeader header;
  header.wetUnits = size ? int32_t(data[0]) - 8 : 0;
  header.Encode(body.data() + VelLog::kDataHeaderSize);
  body.insert(body.end(), data, data + size);

  std::vector<uint8_t> ext(VelLog::kExtHeaderSize);
  VelLog::EncodeShortHeader(ext.data(), VelLog::kExtMagic, created);
  ext.insert(ext.end(), data, data + size);

  CVelLogReader reader;
  if (!reader.OpenMemory(index.data(), index.size(), body.data(), body.size(), ext.data(), ext.size())) return 0;
  CVelSourceGround ground;
  if (ground.Scan(reader)) {
    (void)ground.Elevation(-1, 31);
    (void)ground.Flags(29, -2147483647 - 1);
  }
  VelLog::BlockHeader read;
  if (reader.SeekBlock(0) && reader.ReadBlockHeader(read)) {
    CVelSourceBlock block;
    int32_t entry = 0;
    if (block.Read(reader, read.wetUnits)) (void)block.Find(0, 0, entry);
  }
  return 0;
}
