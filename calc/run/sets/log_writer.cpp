#include "calc/run/sets/log_writer.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_bytes.h"
#include "kernel/foundation/systime.h"

namespace {

constexpr size_t kDataBuffer = 1048576;

bool IsFile(const Kelo::pathname& path, int64_t* size = nullptr) {
  struct stat st {};
  if (::lstat(path.native().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

// Whether the result set at base holds a block: an index file with an
// entry. A set without one (a run killed before its first step) carries no
// results to keep.
bool HoldsBlock(const Kelo::pathname& base) {
  int64_t size = 0;
  return IsFile(base + VelLog::Extensions(VelLog::kResultSet)[CVelLogFileSet::kIndex], &size) &&
         size >= int64_t(VelLog::kIndexHeaderSize + VelLog::kIndexEntrySize);
}

// Moves one file of an earlier set aside, over what was aside before.
// Anything else in the way (a folder, a file that cannot be moved) is
// deleted as before, and what cannot go makes the new set's create fail:
// false with the reason, said after that failure.
bool SetAside(const Kelo::pathname& path, std::string& why) {
  if (IsFile(path) && ::rename(path.native().c_str(), VelEarlierLogPath(path).native().c_str()) == 0) return true;
  return VelDeleteLogFileQuietly(path, why);
}

}  // namespace

Kelo::pathname VelEarlierLogPath(const Kelo::pathname& path) { return path + u".earlier"; }

bool CVelLogWriter::OpenFiles(const Kelo::pathname& base, int32_t kind, int& err,
                              const std::vector<uint8_t>* heads) {
  const char16_t* const* ext = VelLog::Extensions(kind);
  // The index last: a reader takes a set to be there once its index is.
  for (const int i : {kData, kExt, kIndex}) {
    if (!ext[i]) continue;
    const Kelo::pathname path = base + ext[i];
    const bool made = heads ? m_files[i].Create(path, err, heads[i].data(), heads[i].size())
                            : m_files[i].Create(path, err);
    if (!made) return false;
    m_paths[i] = path;
  }
  return true;
}

bool CVelLogWriter::Create(const Kelo::pathname& base, const VelLog::RunDescriptor& run, int32_t kind,
                           int& err) {
  err = 0;
  Close();
  const char16_t* const* ext = VelLog::Extensions(kind);
  if (!base.empty()) {
    // The index goes aside last and comes back first (Close): a set cut off
    // midway is one whose index holds its blocks, its other files at the
    // names or aside.
    const bool earlierSet = kind == VelLog::kResultSet && HoldsBlock(base);
    m_inTheWay = Kelo::pathname();
    for (const int i : {kData, kExt, kIndex}) {
      if (!ext[i]) continue;
      const Kelo::pathname path = base + ext[i];
      std::string why;
      const bool gone = earlierSet ? SetAside(path, why) : VelDeleteLogFileQuietly(path, why);
      if (!gone && m_inTheWay.empty()) {
        m_inTheWay = path;
        m_inTheWayWhy = why;
      }
      if (kind == VelLog::kResultSet && IsFile(VelEarlierLogPath(path))) m_earlier[i] = path;
    }
  }
  m_created = Kelo::systime::current_time().value();
  std::vector<uint8_t> heads[3];
  heads[kData].resize(VelLog::kDataHeaderSize);
  VelLog::EncodeDataHeader(heads[kData].data(), m_created, run);
  heads[kIndex].resize(VelLog::kIndexHeaderSize);
  VelLog::EncodeShortHeader(heads[kIndex].data(), VelLog::kIndexMagic, m_created);
  heads[kExt].resize(VelLog::kExtHeaderSize);
  VelLog::EncodeShortHeader(heads[kExt].data(), VelLog::kExtMagic, m_created);
  if (!OpenFiles(base, kind, err, heads)) return false;
  // The headers are on the disk; records reach the extension file whole.
  return m_files[kData].SetBuffer(kDataBuffer) && (!ext[kExt] || m_files[kExt].SetUnbuffered());
}

bool CVelLogWriter::Open(const Kelo::pathname& base, const VelLog::RunDescriptor& run, int32_t kind) {
  int err = 0;
  const CKeloString shown = VelShownPath(base);
  if (Create(base, run, kind, err)) {
    PrintLogFileOnly(Kelo::syslog_info, u"create %s: %d\n", shown.GetString(), int(kind));
    return true;
  }
  SetDeleteOnClose(true);
  Close();
  SetExitCode(err == 17 ? exitSimLogExists : exitCreateSimLog);
  PrintLog(Kelo::syslog_error, u"%s\n",
           VelMessageText(VelMsg::createSimulationLogFileFailed, shown.GetString()).GetString());
  // What was there is left as it was: the user must not read the failure as
  // the results being deleted.
  if (!m_inTheWay.empty())
    PrintLog(Kelo::syslog_warning, u"%s could be neither moved aside nor replaced (%S); the files at that name are "
                                   u"left as they were.\n",
             VelShownPath(m_inTheWay).GetString(), m_inTheWayWhy.c_str());
  return false;
}

bool CVelLogWriter::Close() {
  // Blocks first, then the entries that point at them.
  if ((!m_pendingIndex.empty() || m_wholeExt > 0) && !m_deleteOnClose) FlushBlocks();
  m_pendingIndex.clear();
  m_pendingExt.clear();
  m_wholeExt = 0;
  m_recordLeft = 0;
  const bool discarded = m_deleteOnClose;
  const bool closed = CVelLogFileSet::Close();
  for (Kelo::pathname& path : m_earlier) {
    if (path.empty()) continue;
    // Back over whatever of the new set could not be deleted, the index
    // first (m_earlier is in the order index, data, extension).
    if (discarded)
      VelRenameLogFile(VelEarlierLogPath(path), path, true);
    else
      VelDeleteLogFile(VelEarlierLogPath(path));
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

bool CVelLogWriter::BeginRecord(int32_t kind, int32_t length) {
  if (length < 0 || m_recordLeft != 0 || !m_files[kExt].IsOpen() || m_files[kExt].Failed()) return false;
  const size_t at = m_pendingExt.size();
  m_pendingExt.resize(at + VelLog::kRecordHeadSize);
  VelBytes::PutI32(m_pendingExt.data() + at, kind);
  VelBytes::PutI32(m_pendingExt.data() + at + 4, length);
  m_recordLeft = length;
  if (length == 0) m_wholeExt = m_pendingExt.size();
  return true;
}

bool CVelLogWriter::AddRecordBytes(const void* data, size_t size) {
  if (size == 0) return true;
  if (int64_t(size) > m_recordLeft) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_pendingExt.insert(m_pendingExt.end(), bytes, bytes + size);
  m_recordLeft -= int64_t(size);
  if (m_recordLeft == 0) m_wholeExt = m_pendingExt.size();
  return true;
}

bool CVelLogWriter::WriteRecord(int32_t kind, const void* payload, size_t length) {
  if (length > size_t(INT32_MAX)) return false;
  return BeginRecord(kind, int32_t(length)) && AddRecordBytes(payload, length);
}

bool CVelLogWriter::FlushExt() {
  if (m_wholeExt == 0) return m_files[kExt].IsOpen() && !m_files[kExt].Failed();
  // One write: the file grows by whole records only.
  const bool written = m_files[kExt].Write(m_pendingExt.data(), m_wholeExt) == m_wholeExt;
  m_pendingExt.erase(m_pendingExt.begin(), m_pendingExt.begin() + ptrdiff_t(m_wholeExt));
  m_wholeExt = 0;
  return written && m_files[kExt].Flush();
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
  if (m_wholeExt > 0 && !FlushExt()) return false;
  if (m_pendingIndex.empty()) return true;
  const size_t n = m_pendingIndex.size();
  const bool written = m_files[kIndex].Write(m_pendingIndex.data(), n) == n;
  m_pendingIndex.clear();
  return written && m_files[kIndex].Flush();
}
