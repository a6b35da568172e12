#pragma once
// Reads a result set back: checks the three headers, then seeks to a block
// through its index entry and reads the block's header and payload.
#include <cstddef>
#include <cstdint>

#include "calc/run/sets/log_file.h"
#include "calc/run/sets/log_format.h"

class CVelLogReader : public CVelLogFileSet {
 public:
  ~CVelLogReader() override { Close(); }

  // Opens the result set at base; false (err the C runtime's number when a
  // file could not be opened, else 0) when a file is missing or the headers
  // do not form one set.
  bool Open(const Kelo::pathname& base, int& err);
  // The same over bytes held by the caller (index, data, extension).
  bool OpenMemory(const uint8_t* index, size_t indexSize, const uint8_t* data, size_t dataSize,
                  const uint8_t* ext, size_t extSize);

  // Positions the data file at block n (0 to BlockCount() - 1); an entry
  // outside the data file refuses the block.
  bool SeekBlock(int32_t n);
  // The header at the data file's position: the data header's block-header
  // size of bytes, the rest of the 80 zero.
  bool ReadBlockHeader(uint8_t header[VelLog::kBlockHeaderSize]);
  bool ReadBlockHeader(VelLog::BlockHeader& header);
  // Payload bytes at the data file's position.
  bool ReadData(void* buffer, size_t size) { return m_files[kData].Read(buffer, size) == size; }
  // An extension record head at the extension file's position.
  bool ReadRecordHead(int32_t& kind, int32_t& length);
  bool ReadExt(void* buffer, size_t size) { return m_files[kExt].Read(buffer, size) == size; }
  // Moves the extension file to a position inside it (its end included).
  bool SeekExt(int64_t pos) { return pos >= 0 && pos <= m_extSize && m_files[kExt].SetPos(pos); }
  int64_t ExtPos() const { return m_files[kExt].Pos(); }

  // The run descriptor's fields a reader of the results needs.
  float CellSize() const { return m_run.meshSize; }
  int64_t StartTime() const { return m_run.simTime; }
  bool IsLatLon() const { return (m_run.flags & VelLog::kFlagLatLon) != 0; }

  int32_t BlockCount() const { return m_blockCount; }
  int32_t SelectedBlock() const { return m_selected; }
  int64_t BlockPosition() const { return m_blockPos; }
  int64_t DataSize() const { return m_dataSize; }
  int64_t ExtSize() const { return m_extSize; }
  int64_t CreationTime() const { return m_created; }
  uint32_t DataVersion() const { return m_version; }
  int32_t BlockHeaderSize() const { return m_blockHeaderSize; }
  const VelLog::RunDescriptor& Run() const { return m_run; }

 private:
  bool CheckHeaders();

  int32_t m_blockCount = 0;
  int32_t m_selected = -1;
  int64_t m_blockPos = -1;
  int64_t m_dataSize = 0;
  int64_t m_extSize = 0;
  int64_t m_created = 0;
  uint32_t m_version = 0;
  int32_t m_blockHeaderSize = 0;
  VelLog::RunDescriptor m_run;
};
