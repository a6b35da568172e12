// Single gzip members in and out of byte buffers (RFC 1952 framing around raw
// deflate data from zlib).
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/xbuffer.h"

namespace Kelo {

namespace {

constexpr uint64_t k_window = 4194304;  // zlib is handed at most this much at a time
constexpr uint64_t k_step = 1048576;    // output between two checks of the limits
constexpr unsigned char k_flag_extra = 0x04, k_flag_name = 0x08, k_flag_comment = 0x10;
constexpr unsigned char k_unsupported_flags = 0xE2;  // header CRC and reserved bits

uint32_t read_le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void write_le32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t crc_of(const unsigned char* data, uint64_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length) {
    uInt piece = static_cast<uInt>(std::min<uint64_t>(length, UINT_MAX));
    crc = crc32(crc, data, piece);
    data += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

bool gzip_header(const unsigned char* data, uint64_t length, uint64_t* start) noexcept {
  if (length <= 18 || data[0] != 0x1F || data[1] != 0x8B || data[2] != 0x08 || (data[3] & k_unsupported_flags))
    return false;
  const unsigned char flags = data[3];
  uint64_t pos = 10;
  if ((flags & k_flag_extra) && pos + 2 <= length) pos += 2 + (data[pos] | data[pos + 1] << 8);
  for (unsigned char flag : {k_flag_name, k_flag_comment}) {
    if (!(flags & flag) || pos >= length) continue;
    const void* zero = std::memchr(data + pos, 0, length - pos);
    if (!zero) return false;
    pos = static_cast<uint64_t>(static_cast<const unsigned char*>(zero) - data) + 1;
  }
  if (start) *start = pos;
  return true;
}

// Empties the buffer before it receives a result: an unshared block is kept
// with size 0, a shared one is let go. A source inside the buffer's own block
// stays alive through `keep` until the caller is done with it.
void xbuffer::empty_for_result(const unsigned char* src, xbuffer& keep) {
  if (src && src >= cdata() && src < cdata() + capacity()) keep = *this;
  if (refcount() == 1) m_rep->size = 0;
  else release();
}

bool xbuffer::is_gzipped() const noexcept { return gzip_header(cdata(), size(), nullptr); }

bool xbuffer::inflate(xbuffer& target) const {
  xbuffer keep(*this);  // the target may be this buffer
  return target.inflate(keep.cdata(), keep.size());
}

bool xbuffer::inflate(const void* source, uint64_t length) {
  const auto* src = static_cast<const unsigned char*>(source);
  uint64_t start = 0;
  if (!src || !gzip_header(src, length, &start) || start >= length) return false;
  xbuffer keep;
  empty_for_result(src, keep);
  // A failure leaves the buffer empty, never holding part of the data.
  auto fail = [this] {
    release();
    return false;
  };
  const archive_limits limits = get_archive_limits();
  const uint64_t most = std::min(limits.max_total_bytes, max_size);

  uint32_t hint = read_le32(src + length - 4);
  if (hint >= length && hint < 50 * length && hint <= most) {
    resize(hint, 1);
  } else {
    resize(length, 0);
    resize(capacity(), 0);
  }

  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return fail();
  uint64_t in_pos = start, produced = 0;
  int rc = Z_OK;
  bool refused = false;
  while (rc == Z_OK) {
    if (produced == size()) {
      // Output past the largest buffer is damaged or hostile input, not a
      // reason to give up the process.
      if (size() >= max_size) {
        rc = Z_MEM_ERROR;
        break;
      }
      resize(std::min(size() + std::max<uint64_t>(std::min<uint64_t>(size(), k_window), 256), max_size), 0);
    }
    unsigned char* out = data();
    zs.next_in = const_cast<unsigned char*>(src + in_pos);
    zs.avail_in = static_cast<uInt>(std::min(length - in_pos, k_window));
    zs.next_out = out + produced;
    zs.avail_out = static_cast<uInt>(std::min({size() - produced, k_window, k_step}));
    uInt in_before = zs.avail_in, out_before = zs.avail_out;
    rc = ::inflate(&zs, Z_NO_FLUSH);
    in_pos += in_before - zs.avail_in;
    produced += out_before - zs.avail_out;
    // Checked step by step: a bomb is stopped within a few megabytes.
    if (produced > limits.max_total_bytes) {
      set_last_archive_error("gzip data expand past the limit of " + std::to_string(limits.max_total_bytes) +
                             " bytes");
      refused = true;
      break;
    }
    if (!limits.ratio_allows(produced, in_pos - start)) {
      set_last_archive_error("gzip data expand past the limit of " + std::to_string(limits.max_ratio) +
                             " bytes per stored byte");
      refused = true;
      break;
    }
    // No progress with input left and room to write: the data are damaged.
    if (rc == Z_BUF_ERROR && in_pos >= length) break;
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) rc = Z_OK;
  }
  inflateEnd(&zs);
  if (refused) set_last_error(win_error::invalid_data);
  if (rc != Z_STREAM_END || refused) return fail();
  resize(produced);
  if (length - in_pos < 8) return fail();
  if (read_le32(src + in_pos) != crc_of(cdata(), produced)) return fail();
  if (read_le32(src + in_pos + 4) != static_cast<uint32_t>(produced)) return fail();
  return true;
}

bool xbuffer::deflate(xbuffer& target, int level) const {
  xbuffer keep(*this);
  return target.deflate(keep.cdata(), keep.size(), level);
}

bool xbuffer::deflate(const void* source, uint64_t length, int level) {
  const auto* src = static_cast<const unsigned char*>(source);
  if (!src && length) return false;
  xbuffer keep;
  empty_for_result(src, keep);
  if (level < 0) level = Z_DEFAULT_COMPRESSION;
  if (level > 9) level = 9;

  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  static const unsigned char header[10] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0x00, 0x0B};
  // One output area big enough for the whole member, so zlib never waits on room.
  uint64_t bound = deflateBound(&zs, static_cast<uLong>(std::min<uint64_t>(length, ULONG_MAX)));
  resize(std::max<uint64_t>(1024, 10 + bound + 8), 0);
  std::memcpy(data(), header, sizeof header);

  uint64_t in_pos = 0, out_pos = 10;
  int rc = Z_OK;
  while (rc == Z_OK || rc == Z_BUF_ERROR) {
    if (size() - out_pos < 64) resize(size() + std::min<uint64_t>(size(), k_window), 0);
    unsigned char* out = data();
    zs.next_in = const_cast<unsigned char*>(src + in_pos);
    zs.avail_in = static_cast<uInt>(std::min(length - in_pos, k_window));
    zs.next_out = out + out_pos;
    zs.avail_out = static_cast<uInt>(std::min(size() - out_pos, k_window));
    uInt in_before = zs.avail_in, out_before = zs.avail_out;
    bool last = in_pos + in_before == length;
    rc = ::deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    in_pos += in_before - zs.avail_in;
    out_pos += out_before - zs.avail_out;
    if (rc == Z_BUF_ERROR && in_before == zs.avail_in && out_before == zs.avail_out) break;
  }
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    resize(0);
    return false;
  }
  unsigned char* out = resize(out_pos + 8, 0);
  write_le32(out + out_pos, crc_of(src, length));
  write_le32(out + out_pos + 4, static_cast<uint32_t>(length));
  return true;
}

}  // namespace Kelo
