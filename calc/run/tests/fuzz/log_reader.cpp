// Fuzz entry of the log-set reader. The input holds the three files:
// uint16 index length, uint16 extension length, the index bytes, the
// extension bytes, then the data file to the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/run/sets/log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t indexSize = size_t(data[0] | data[1] << 8);
  const size_t extSize = size_t(data[2] | data[3] << 8);
  if (indexSize + extSize > size - 4) return 0;
  const uint8_t* index = data + 4;
  const uint8_t* ext = index + indexSize;
  const uint8_t* body = ext + extSize;
  const size_t bodySize = size - 4 - indexSize - extSize;

  CVelLogReader reader;
  if (!reader.OpenMemory(index, indexSize, body, bodySize, ext, extSize)) return 0;
  std::vector<uint8_t> payload;
  for (int32_t n = reader.BlockCount() - 1; n >= 0 && n >= reader.BlockCount() - 64; --n) {
    if (!reader.SeekBlock(n)) continue;
    VelLog::BlockHeader header;
    if (!reader.ReadBlockHeader(header)) continue;
    // The draw records at a block's end, bounded by what the file holds.
    const int64_t left = reader.DataSize() - reader.BlockPosition() - reader.BlockHeaderSize();
    const int64_t want = int64_t(header.drawPoints) * 20 + int64_t(header.drawLines) * 36;
    if (want > 0 && want <= left) {
      payload.resize(size_t(want));
      reader.ReadData(payload.data(), payload.size());
    }
  }
  int32_t kind = 0, length = 0;
  while (reader.ReadRecordHead(kind, length)) {
    payload.resize(size_t(length));
    if (length && !reader.ReadExt(payload.data(), payload.size())) break;
    if (kind == 0 && length == 0) break;
  }
  return 0;
}
