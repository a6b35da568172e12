// Byte sources of the data-file readers (see byte_source.h).
#include "calc/conditions/byte_source.h"
#include "calc/conditions/data_file_fault.h"
#include "calc/run/services/calc_log.h"
#include "kernel/foundation/syslog.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

size_t CVelMemorySource::Read(void* buffer, size_t size) {
  // Seek never lets m_pos pass m_size, so the subtraction cannot wrap. With 3 bytes left, a
  // request for 10 copies 3.
  const size_t n = std::min(size, m_size - m_pos);
  if (n) std::memcpy(buffer, m_data + m_pos, n);
  m_pos += n;
  return n;
}

bool CVelMemorySource::Seek(int64_t pos) {
  // A position equal to the size is allowed: it is the end, where Read returns 0.
  if (pos < 0 || uint64_t(pos) > m_size) return false;
  m_pos = size_t(pos);
  return true;
}

CVelFileSource::CVelFileSource(Kelo::stdio_file_ex& file) : m_file(file), m_size(file.file_length()) {
  // Starts at byte 0 wherever the file stood, to agree with the initial m_pos.
  m_file.seek64(0, SEEK_SET);
}

size_t CVelFileSource::Read(void* buffer, size_t size) {
  const size_t n = size ? m_file.read_bytes(buffer, size) : 0;
  m_pos += int64_t(n);
  return n;
}

bool CVelFileSource::Seek(int64_t pos) {
  if (pos < 0 || !m_file.seek64(pos, SEEK_SET)) return false;
  m_pos = pos;
  return true;
}

size_t CVelGzipSource::Read(void* buffer, size_t size) {
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < size) {
    // The count comes back as an int, so a piece is at most 1 GiB; a 3 GiB request takes three
    // rounds.
    const uint32_t piece = uint32_t(std::min<size_t>(size - done, size_t(1) << 30));
    const int n = m_file.read(p + done, piece);
    if (n <= 0) break;
    done += size_t(n);
    if (uint32_t(n) < piece) break;
  }
  m_pos += int64_t(done);
  return done;
}

bool CVelGzipSource::Seek(int64_t pos) {
  if (pos < 0 || !m_file.seek64(pos, SEEK_SET)) return false;
  m_pos = pos;
  return true;
}

void LogDataFault(Kelo::stdio_file_ex& file, const VelDataFault& fault) {
  // The error state is set first because the message printed below is taken from the file.
  if (fault.kind == VelDataFault::kInvalidFormat) file.set_invalid_format();
  else file.set_read_error();
  const CKeloString place = Kelo::from_utf8(fault.Describe());
  PrintLog(Kelo::syslog_error, u"%s (%s)\n", file.get_error_message().GetString(), place.GetString());
}
