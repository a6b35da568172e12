/*
 * Keeps what each ground tile lookup answered and converts that account to and from bytes. Entries
 * are added under a mutex and keyed by what was asked. List copies them in key order, so equal
 * accounts give equal bytes whatever order the threads worked in. VelWriteTilesRead and
 * VelReadTilesRead share one fixed entry layout and must be changed together.
 */
#include "calc/run/model/tiles_read.h"

#include <cstring>

#include "calc/run/sets/log_bytes.h"
#include "kernel/foundation/md5.h"

namespace {

constexpr char kTag[4] = {'T', 'I', 'L', 'E'};
// 34 bytes: kind at 0, four 32-bit values at 1, 5, 9 and 13, present at 17, digest from 18 to 33.
constexpr size_t kEntrySize = 1 + 4 * 4 + 1 + 16;
// More tiles than any run reads: a count above it is not an account.
constexpr int32_t kMostTiles = 1 << 24;

}  // namespace

// The keys are not compared, so both entries must be for the same tile asked. Two missing tiles
// match through their zero digests.
bool VelTileRead::SameAnswer(const VelTileRead& other) const {
  return present == other.present && std::memcmp(digest, other.digest, sizeof digest) == 0;
}

CKeloString VelTileRead::Name() const {
  CKeloString name;
  name.Format(u"%s tile %u_%u of level %d", kind == kDem ? u"DEM" : u"land-use", unsigned(x), unsigned(y),
              int(level));
  return name;
}

void VelTileDigest(uint32_t level, uint32_t x, uint32_t y, std::initializer_list<VelBytesSpan> bytes,
                   uint8_t out[16]) {
  uint8_t place[12];
  VelBytes::PutU32(place, level);
  VelBytes::PutU32(place + 4, x);
  VelBytes::PutU32(place + 8, y);
  Kelo::MD5_CTX md5;
  Kelo::MD5Init(&md5);
  Kelo::MD5Update(&md5, place, sizeof place);
  // Spans are hashed end to end without their lengths, so how the bytes are cut into spans does
  // not change the digest.
  for (const VelBytesSpan& span : bytes)
    if (span.data && span.size) Kelo::MD5Update(&md5, span.data, span.size);
  Kelo::MD5Final(out, &md5);
}

bool CVelTilesRead::Has(const VelTileRead& asked) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_reads.count(asked.Key()) != 0;
}

void CVelTilesRead::Note(const VelTileRead& read) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Two threads may both find a tile absent with Has and then both note it; try_emplace keeps the
  // first entry.
  m_reads.try_emplace(read.Key(), read);
}

std::vector<VelTileRead> CVelTilesRead::List() const {
  std::lock_guard<std::mutex> guard(m_lock);
  std::vector<VelTileRead> list;
  list.reserve(m_reads.size());
  for (const auto& entry : m_reads) list.push_back(entry.second);
  return list;
}

std::vector<VelTileRead> CVelTilesRead::Unread() const {
  // List takes the lock itself. Holding m_lock here as well would lock a non-recursive mutex
  // twice.
  std::vector<VelTileRead> list = List();
  std::erase_if(list, [](const VelTileRead& r) { return r.present || r.unreadFile.IsEmpty(); });
  return list;
}

void VelWriteTilesRead(CCacheUpdater& sink, const std::vector<VelTileRead>& reads) {
  sink.Write(kTag, sizeof kTag);
  CacheWriteI32(sink, int32_t(reads.size()));
  for (const VelTileRead& r : reads) {
    uint8_t entry[kEntrySize];
    entry[0] = r.kind;
    VelBytes::PutI32(entry + 1, r.category);
    VelBytes::PutI32(entry + 5, r.level);
    VelBytes::PutU32(entry + 9, r.x);
    VelBytes::PutU32(entry + 13, r.y);
    entry[17] = r.present ? 1 : 0;
    std::memcpy(entry + 18, r.digest, 16);
    sink.Write(entry, sizeof entry);
  }
}

bool VelReadTilesRead(FILE* file, std::vector<VelTileRead>& reads) {
  reads.clear();
  uint8_t head[8];
  if (std::fread(head, 1, sizeof head, file) != sizeof head || std::memcmp(head, kTag, 4) != 0) return false;
  const int32_t count = VelBytes::GetI32(head + 4);
  // Nothing is reserved from the count, so one larger than the file holds ends at the first short
  // read.
  if (count < 0 || count > kMostTiles) return false;
  for (int32_t k = 0; k < count; ++k) {
    uint8_t entry[kEntrySize];
    if (std::fread(entry, 1, sizeof entry, file) != sizeof entry) return false;
    VelTileRead r;
    r.kind = entry[0];
    r.category = VelBytes::GetI32(entry + 1);
    r.level = VelBytes::GetI32(entry + 5);
    r.x = VelBytes::GetU32(entry + 9);
    r.y = VelBytes::GetU32(entry + 13);
    // Only the values the writer produces pass: kind 0 or 1, present 0 or 1. On failure, reads may
    // still hold the earlier entries.
    if (r.kind > VelTileRead::kLanduse || entry[17] > 1) return false;
    r.present = entry[17] == 1;
    std::memcpy(r.digest, entry + 18, 16);
    reads.push_back(r);
  }
  return true;
}
