#pragma once
// Floor 2 of the run, sets/: the result and log sets, their bytes, files, writer and reader.
// Writes a simulation log set: the headers when the set is created, blocks
// into the data file with their index entries, and records into the
// extension file.
#include <cstdint>
#include <string>
#include <vector>

#include "calc/run/sets/log_file.h"
#include "calc/run/sets/log_format.h"

class CVelLogWriter : public CVelLogFileSet {
 public:
  ~CVelLogWriter() override { Close(); }

  // Creates the files of the kind (a kind without an extension file skips
  // it); a file that exists is refused (err 17). With heads (index, data,
  // extension), each file shows under its name only with its header in it,
  // the index file last: a set is there once its index is.
  bool OpenFiles(const Kelo::pathname& base, int32_t kind, int& err, const std::vector<uint8_t>* heads = nullptr);
  // Opens new files with their headers. The files of an earlier result set
  // at the base are moved aside ("<file>.earlier"), not deleted: a run that
  // fails before its first block puts them back (see DropEarlierSet). A set
  // at the base that holds no block is no earlier set: it is deleted, and
  // earlier files already aside stay there. An earlier drawing set is
  // deleted.
  bool Create(const Kelo::pathname& base, const VelLog::RunDescriptor& run, int32_t kind, int& err);
  // Create with its log lines; a failure records exit code 17 (the file
  // exists) or 16 and leaves nothing behind.
  bool Open(const Kelo::pathname& base, const VelLog::RunDescriptor& run, int32_t kind);
  bool Close() override;
  // The new set holds what the earlier one held: the earlier files go. A
  // set closed before this, when marked for deletion, gives way to them.
  void DropEarlierSet();

  // Extension records wait in memory and reach the file whole, at FlushExt
  // or with the next block, so that the file always ends on a record. A
  // record: its head, then `length` payload bytes through AddRecordBytes.
  bool BeginRecord(int32_t kind, int32_t length);
  bool AddRecordBytes(const void* data, size_t size);
  // A whole extension record.
  bool WriteRecord(int32_t kind, const void* payload, size_t length);

  // A block: BeginBlock gives the data position the index entry will hold,
  // the header and the payload go to Data(), EndBlock writes the block out:
  // the data, the waiting records, then the entry, each file flushed. A set
  // cut off at any moment is readable up to its last whole block.
  int64_t BeginBlock() const { return m_files[kData].Pos(); }
  bool WriteBlockHeader(const VelLog::BlockHeader& header);
  bool WriteData(const void* data, size_t size) { return m_files[kData].Write(data, size) == size; }
  bool EndBlock(int64_t position);
  // Flushes the data file, then the waiting records and the index entries
  // behind it.
  bool FlushBlocks();
  // Writes the whole records that wait.
  bool FlushExt();

  // A set is open while its index file is.
  bool IsOpen() const { return m_files[kIndex].IsOpen(); }
  int64_t CreationTime() const { return m_created; }
  CVelLogFile& Data() { return m_files[kData]; }

 private:
  // Index entries wait here so that none reaches the disk before its block.
  std::vector<uint8_t> m_pendingIndex;
  // Extension records; only the first m_wholeExt bytes are whole records.
  std::vector<uint8_t> m_pendingExt;
  size_t m_wholeExt = 0;
  int64_t m_recordLeft = 0;  // payload bytes the open record still needs
  int64_t m_created = 0;
  // Where the earlier set's files were, by part; empty when there was none.
  Kelo::pathname m_earlier[3];
  // The first file at the set's name that could not go, and why.
  Kelo::pathname m_inTheWay;
  std::string m_inTheWayWhy;
};

// Where Create keeps an earlier set's file while the new set is made.
Kelo::pathname VelEarlierLogPath(const Kelo::pathname& path);
