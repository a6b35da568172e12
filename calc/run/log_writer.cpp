/*
 * Writes a run's log as a set: a data file, an index file and, for the kinds that have one, an
 * extension file. Create clears the way and writes the headers. EndBlock then queues an index
 * entry and FlushBlocks writes what is queued, so an entry reaches its file only after the data it
 * points at was flushed. Close settles which set stays: a result set that is kept deletes the
 * files moved aside for it, and a discarded one gives them their names back.
 */
#include "calc/run/log_writer.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "calc/run/calc_log.h"
#include "calc/run/exit_code.h"
#include "calc/run/log_bytes.h"
#include "calc/run/messages.h"
#include "kernel/foundation/systime.h"

namespace {

constexpr size_t kDataBuffer = 1048576;

// Moves one file of an earlier set aside; true when there is one to put
// back. Anything else in the way (a folder, a file that cannot be moved) is
// deleted as before, and what cannot go makes the new set's create fail.
bool SetAside(const Kelo::pathname& path) {
  struct stat st {};
  const std::string native = path.native();
  // lstat looks at a symbolic link itself, so a link is not a regular file here and is deleted
  // below instead of being renamed.
  if (::lstat(native.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    const Kelo::pathname aside = VelEarlierLogPath(path);
    // A leftover under the aside name goes first; rename would replace a plain file but fail on a
    // folder.
    VelDeleteLogFile(aside);
    if (::rename(native.c_str(), aside.native().c_str()) == 0) return true;
  }
  VelDeleteLogFile(path);
  return false;
}

}  // namespace

Kelo::pathname VelEarlierLogPath(const Kelo::pathname& path) { return path + u".earlier"; }

// A null extension means the kind has no such file. A path is recorded only once its file was
// created, so the one that failed is not entered.
bool CVelLogWriter::OpenFiles(const Kelo::pathname& base, int32_t kind, int& err) {
  const char16_t* const* ext = VelLog::Extensions(kind);
  for (int i = 0; i < 3; ++i) {
    if (!ext[i]) continue;
    const Kelo::pathname path = base + ext[i];
    if (!m_files[i].Create(path, err)) return false;
    m_paths[i] = path;
  }
  return true;
}

// False has two sources: a file that could not be created, reported in err, and a header that
// could not be written, which does not touch err.
bool CVelLogWriter::Create(const Kelo::pathname& base, const VelLog::RunDescriptor& run, int32_t kind,
                           int& err) {
  err = 0;
  // Ends a set this writer still holds and settles its m_earlier entries before the loop below
  // fills them anew.
  Close();
  const char16_t* const* ext = VelLog::Extensions(kind);
  if (!base.empty()) {
    for (int i = 0; i < 3; ++i) {
      if (!ext[i]) continue;
      if (kind != VelLog::kResultSet)
        VelDeleteLogFile(base + ext[i]);
      else if (SetAside(base + ext[i]))
        m_earlier[i] = base + ext[i];
    }
  }
  if (!OpenFiles(base, kind, err)) return false;
  m_files[kData].SetBuffer(kDataBuffer);

  // One creation time goes into the headers of all the set's files.
  m_created = Kelo::systime::current_time().value();
  uint8_t data[VelLog::kDataHeaderSize];
  VelLog::EncodeDataHeader(data, m_created, run);
  uint8_t index[16], extension[16];
  VelLog::EncodeShortHeader(index, VelLog::kIndexMagic, m_created);
  VelLog::EncodeShortHeader(extension, VelLog::kExtMagic, m_created);
  if (m_files[kData].Write(data, sizeof data) != sizeof data) return false;
  if (m_files[kIndex].Write(index, sizeof index) != sizeof index) return false;
  if (ext[kExt] && m_files[kExt].Write(extension, sizeof extension) != sizeof extension) return false;
  if (!m_files[kData].Flush() || !m_files[kIndex].Flush()) return false;
  return !ext[kExt] || m_files[kExt].Flush();
}

bool CVelLogWriter::Open(const Kelo::pathname& base, const VelLog::RunDescriptor& run, int32_t kind) {
  int err = 0;
  const CKeloString shown = VelShownPath(base);
  if (Create(base, run, kind, err)) {
    PrintLogFileOnly(Kelo::syslog_info, u"create %s: %d\n", shown.GetString(), int(kind));
    return true;
  }
  // Set before Close, so that Close discards the partly made files and puts the earlier set back.
  SetDeleteOnClose(true);
  Close();
  SetExitCode(err == 17 ? exitSimLogExists : exitCreateSimLog);
  PrintLog(Kelo::syslog_error, u"%s\n",
           VelMessageText(VelMsg::createSimulationLogFileFailed, shown.GetString()).GetString());
  return false;
}

bool CVelLogWriter::Close() {
  // Blocks first, then the entries that point at them.
  if ((!m_pendingIndex.empty() || !m_pendingExt.empty()) && !m_deleteOnClose) FlushBlocks();
  m_pendingIndex.clear();
  m_pendingExt.clear();
  m_holdRecords = false;
  // Read before the base class closes, because the loop below still needs to know which set stays.
  // The files are closed first so that the renames meet no open new set.
  const bool discarded = m_deleteOnClose;
  const bool closed = CVelLogFileSet::Close();
  for (Kelo::pathname& path : m_earlier) {
    if (path.empty()) continue;
    // Back over whatever of the new set could not be deleted.
    if (discarded)
      VelRenameLogFile(VelEarlierLogPath(path), path, true);
    else
      VelDeleteLogFile(VelEarlierLogPath(path));
    // Emptied so that a second Close does not touch these files again.
    path = Kelo::pathname();
  }
  return closed;
}

void CVelLogWriter::DropEarlierSet() {
  for (Kelo::pathname& path : m_earlier) {
    if (!path.empty()) VelDeleteLogFile(VelEarlierLogPath(path));
    path = Kelo::pathname();
  }
}

// Writes only the head, straight to the file even while records are held; the caller owes exactly
// length payload bytes after it.
bool CVelLogWriter::BeginRecord(int32_t kind, int32_t length) {
  uint8_t head[VelLog::kRecordHeadSize];
  VelBytes::PutI32(head, kind);
  VelBytes::PutI32(head + 4, length);
  return m_files[kExt].Write(head, sizeof head) == sizeof head;
}

bool CVelLogWriter::WriteRecord(int32_t kind, const void* payload, size_t length) {
  if (length > size_t(INT32_MAX)) return false;
  if (m_holdRecords) {
    // A held record is not written yet, so an unusable file is reported now and not at the next
    // FlushBlocks.
    if (!m_files[kExt].IsOpen() || m_files[kExt].Failed()) return false;
    const size_t at = m_pendingExt.size();
    m_pendingExt.resize(at + VelLog::kRecordHeadSize + length);
    VelBytes::PutI32(m_pendingExt.data() + at, kind);
    VelBytes::PutI32(m_pendingExt.data() + at + 4, int32_t(length));
    if (length) std::memcpy(m_pendingExt.data() + at + VelLog::kRecordHeadSize, payload, length);
    return true;
  }
  if (!BeginRecord(kind, int32_t(length))) return false;
  return length == 0 || m_files[kExt].Write(payload, length) == length;
}

bool CVelLogWriter::WriteBlockHeader(const VelLog::BlockHeader& header) {
  uint8_t bytes[VelLog::kBlockHeaderSize];
  header.Encode(bytes);
  return WriteData(bytes, sizeof bytes);
}

bool CVelLogWriter::EndBlock(int64_t position) {
  if (position < 0 || !IsOpen()) return false;
  const size_t at = m_pendingIndex.size();
  m_pendingIndex.resize(at + VelLog::kIndexEntrySize);
  VelBytes::PutI64(m_pendingIndex.data() + at, position);
  return FlushBlocks();
}

bool CVelLogWriter::FlushBlocks() {
  // In the order a reader trusts them: the data, the records the blocks'
  // units brought, and last the entries that make the blocks visible.
  if (!m_files[kData].Flush()) return false;
  if (!m_pendingExt.empty()) {
    const size_t n = m_pendingExt.size();
    const bool written = m_files[kExt].Write(m_pendingExt.data(), n) == n;
    // Cleared before the result is checked, so a later call cannot write the same records twice. A
    // failure here leaves the index entries queued and their blocks invisible.
    m_pendingExt.clear();
    if (!written || !m_files[kExt].Flush()) return false;
  }
  if (m_pendingIndex.empty()) return true;
  const size_t n = m_pendingIndex.size();
  const bool written = m_files[kIndex].Write(m_pendingIndex.data(), n) == n;
  m_pendingIndex.clear();
  return written && m_files[kIndex].Flush();
}
