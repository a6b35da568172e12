/*
 * Reads a result set block by block, from disk or from memory. Opening ends in CheckHeaders, which
 * must succeed before a block can be selected. SeekBlock looks up a block's offset in the index
 * file and places the data file there; ReadBlockHeader then reads from that position. Extension
 * records are read separately, in file order, through ReadRecordHead.
 */
#include "calc/run/sets/log_reader.h"

#include <cstring>

#include "calc/run/sets/log_bytes.h"

using namespace VelBytes;

namespace {
constexpr size_t kReadBuffer = 256 * 1024;
}  // namespace

// After a failure, files already opened stay open until the next Close.
bool CVelLogReader::Open(const Kelo::pathname& base, int& err) {
  Close();
  err = 0;
  const char16_t* const* ext = VelLog::Extensions(VelLog::kResultSet);
  for (int i = 0; i < 3; ++i) {
    m_paths[i] = base + ext[i];
    if (!m_files[i].Open(m_paths[i], err)) return false;
  }
  // Blocks are read in order with short skips between their parts: a buffer
  // that spans several blocks turns most skips into moves inside it.
  m_files[kData].SetBuffer(kReadBuffer);
  return CheckHeaders();
}

// The caller keeps the three byte ranges alive while the reader uses them; the extensions serve
// only as names.
bool CVelLogReader::OpenMemory(const uint8_t* index, size_t indexSize, const uint8_t* data, size_t dataSize,
                               const uint8_t* ext, size_t extSize) {
  Close();
  const uint8_t* bytes[3] = {index, data, ext};
  const size_t sizes[3] = {indexSize, dataSize, extSize};
  const char16_t* const* names = VelLog::Extensions(VelLog::kResultSet);
  for (int i = 0; i < 3; ++i)
    if (!m_files[i].OpenMemory(bytes[i], sizes[i], Kelo::pathname(names[i]))) return false;
  return CheckHeaders();
}

// Reads from the current positions, so the files must be freshly opened; Size puts each position
// back.
bool CVelLogReader::CheckHeaders() {
  m_blockCount = 0;
  m_selected = -1;
  m_blockPos = -1;
  const int64_t indexSize = m_files[kIndex].Size();
  m_dataSize = m_files[kData].Size();
  m_extSize = m_files[kExt].Size();
  if (indexSize < int64_t(VelLog::kIndexHeaderSize) || m_dataSize < 0 || m_extSize < 0) return false;
  // An incomplete last entry is dropped: an index of 45 bytes has 29 after its header, which gives
  // 3 blocks.
  const int64_t blocks = (indexSize - int64_t(VelLog::kIndexHeaderSize)) / int64_t(VelLog::kIndexEntrySize);
  if (blocks > INT32_MAX) return false;

  uint8_t data[VelLog::kDataHeaderSize], index[16], ext[16];
  if (m_files[kData].Read(data, sizeof data) != sizeof data) return false;
  if (m_files[kIndex].Read(index, sizeof index) != sizeof index) return false;
  if (m_files[kExt].Read(ext, sizeof ext) != sizeof ext) return false;

  m_version = GetU32(data + 4);
  m_created = GetI64(data + 8);
  m_blockHeaderSize = GetI32(data + 24);
  if (GetU32(data) != VelLog::kDataMagic || !VelLog::VersionAccepted(m_version)) return false;
  if (GetI32(data + 16) != VelLog::kUnitCells || GetI32(data + 20) != VelLog::kUnitCells) return false;
  // A header larger than ours would have to be read past; none of ours is
  // smaller than one byte.
  if (m_blockHeaderSize < 1 || m_blockHeaderSize > int32_t(VelLog::kBlockHeaderSize)) return false;
  if (GetU32(index) != VelLog::kIndexMagic || !VelLog::VersionAccepted(GetU32(index + 4))) return false;
  if (GetU32(ext) != VelLog::kExtMagic || !VelLog::VersionAccepted(GetU32(ext + 4))) return false;
  // Equal creation stamps show that the three files belong to the same set.
  if (GetI64(index + 8) != m_created || GetI64(ext + 8) != m_created) return false;

  m_run = VelLog::RunDescriptor::Decode(data + 28);
  // Set last: after any failure the count is still 0 and SeekBlock refuses every number.
  m_blockCount = int32_t(blocks);
  return true;
}

// The index is read only when the block changes, but the data file is moved back to the block's
// start on each call, so a block can be read again.
bool CVelLogReader::SeekBlock(int32_t n) {
  if (n < 0 || n >= m_blockCount) return false;
  if (n != m_selected) {
    // Cleared first, so a failed lookup leaves no block selected and the next call reads the index
    // again.
    m_selected = -1;
    // Block 3 has its entry at 16 + 8 * 3 = 40.
    const int64_t at = int64_t(VelLog::kIndexHeaderSize) + int64_t(VelLog::kIndexEntrySize) * n;
    uint8_t entry[8];
    if (!m_files[kIndex].SetPos(at) || m_files[kIndex].Read(entry, 8) != 8) return false;
    const int64_t pos = GetI64(entry);
    // The block's header must start after the data header and lie wholly
    // inside the data file.
    if (pos < int64_t(VelLog::kDataHeaderSize) || pos > m_dataSize - m_blockHeaderSize) return false;
    m_blockPos = pos;
    m_selected = n;
  }
  return m_files[kData].SetPos(m_blockPos);
}

bool CVelLogReader::ReadBlockHeader(uint8_t header[VelLog::kBlockHeaderSize]) {
  const size_t n = size_t(m_blockHeaderSize);
  if (n == 0 || n > VelLog::kBlockHeaderSize) return false;
  // A file with shorter block headers leaves the tail zero, so the fields it lacks decode as 0.
  std::memset(header, 0, VelLog::kBlockHeaderSize);
  return m_files[kData].Read(header, n) == n;
}

bool CVelLogReader::ReadBlockHeader(VelLog::BlockHeader& header) {
  uint8_t bytes[VelLog::kBlockHeaderSize];
  if (!ReadBlockHeader(bytes)) return false;
  header = VelLog::BlockHeader::Decode(bytes);
  return true;
}

// Leaves the extension file at the first payload byte. In a file of 100 bytes, a head read at 16
// ends at 24 and allows a length of up to 76. The outputs may be set even when the result is
// false.
bool CVelLogReader::ReadRecordHead(int32_t& kind, int32_t& length) {
  uint8_t head[VelLog::kRecordHeadSize];
  if (m_files[kExt].Read(head, sizeof head) != sizeof head) return false;
  kind = GetI32(head);
  length = GetI32(head + 4);
  // A payload must fit in what is left of the file.
  return length >= 0 && m_files[kExt].Pos() >= 0 && int64_t(length) <= m_extSize - m_files[kExt].Pos();
}
