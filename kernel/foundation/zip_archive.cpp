/*
 * Writes and reads zip archives over minizip, on files or on memory through callback tables that
 * treat a byte range as a stream. A CZip is opened by create, takes entries one after another, and
 * becomes a complete archive only when close writes the directory. A CUnzip is moved by
 * get_first_item, get_next_item or find_item, and extract reads the entry it stands on, whatever
 * entry it is passed. Extraction first holds the claimed sizes against the archive limits, then
 * pulls the data through entry_reader, which verifies CRC and length. Encryption is done here, so
 * minizip carries those entries as raw bytes.
 */
#include "kernel/foundation/zip_archive.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/text_codepage.h"

namespace Kelo {

namespace {

constexpr uint32_t k_attr_read_only = 0x01;
constexpr uint32_t k_attr_directory = 0x10;
constexpr uint32_t k_attr_archive = 0x20;
// The attribute bits kept both when an entry is written and when it is read back.
constexpr uint32_t k_attr_mask = 0x37;
constexpr size_t k_file_piece = 4096;
constexpr size_t k_memory_piece = 65536;
// zlib takes its lengths as 32-bit counts, so long blocks are fed to it in pieces of at most 4
// MiB.
constexpr uint64_t k_io_piece = 4194304;
constexpr int k_utf8_code_page = 65001;
constexpr uLong k_flag_utf8_name = 0x800;  // general purpose bit 11: the name is UTF-8
constexpr uint64_t k_unix_epoch_ticks = 116444736000000000ull;  // 1970-01-01 in file time

// ---- archives in memory -----------------------------------------------------

struct memory_writer {
  // Borrowed: the caller's buffer must outlive the open archive.
  xbuffer* buffer;
  uint64_t pos = 0;
};

// Borrows the bytes. The position never passes the length, since seeks are clamped and reads
// advance only by what was left, so length - pos cannot wrap.
struct memory_reader {
  const unsigned char* data;
  uint64_t length;
  uint64_t pos = 0;
};

// Seek within [0, end]; a positive offset past the end stops at the end.
long seek_to(uint64_t& pos, uint64_t end, ZPOS64_T offset, int origin) {
  int64_t base;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = static_cast<int64_t>(pos); break;
    case ZLIB_FILEFUNC_SEEK_END: base = static_cast<int64_t>(end); break;
    default: return -1;
  }
  // A backward offset arrives as a huge unsigned value and turns negative again in the cast. With
  // end 100, an offset of -22 from the end gives 78, and +10 gives 100.
  int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0) return -1;
  pos = std::min(static_cast<uint64_t>(target), end);
  return 0;
}

// minizip passes on the file name it was given, which for memory archives is the state pointer
// itself. It becomes the stream of the other callbacks.
voidpf ZCALLBACK mw_open(voidpf, const void* state, int) { return const_cast<void*>(state); }
uLong ZCALLBACK mw_read(voidpf, voidpf, void*, uLong) { return 0; }
// Writes at the current position, which may lie inside the existing bytes: minizip goes back to
// fill in an entry's CRC and sizes. The buffer therefore grows only when the write passes its end.
uLong ZCALLBACK mw_write(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* w = static_cast<memory_writer*>(stream);
  uint64_t end = w->pos + size;
  // An exception must not travel through minizip's C code. A failed resize becomes a write of 0
  // bytes, which minizip treats as an error, and the position stays put.
  try {
    if (end > w->buffer->size()) w->buffer->resize(end, 0);
    std::memcpy(w->buffer->data() + w->pos, buf, size);
  } catch (...) {
    return 0;
  }
  w->pos = end;
  return size;
}
ZPOS64_T ZCALLBACK mw_tell(voidpf, voidpf stream) { return static_cast<memory_writer*>(stream)->pos; }
long ZCALLBACK mw_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* w = static_cast<memory_writer*>(stream);
  return seek_to(w->pos, w->buffer->size(), offset, origin);
}
// The state is not freed here. The close methods and the failed opens of CZip and CUnzip delete
// it, and doing so here too would free it twice.
int ZCALLBACK m_close(voidpf, voidpf) { return 0; }
int ZCALLBACK m_error(voidpf, voidpf) { return 0; }

voidpf ZCALLBACK mr_open(voidpf, const void* state, int mode) {
  // The bytes belong to the caller and are read-only, so a mode that asks for writing gets no
  // stream.
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return const_cast<void*>(state);
}
uLong ZCALLBACK mr_read(voidpf, voidpf stream, void* buf, uLong size) {
  auto* r = static_cast<memory_reader*>(stream);
  uint64_t n = std::min<uint64_t>(size, r->length - r->pos);
  if (n) std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return static_cast<uLong>(n);
}
uLong ZCALLBACK mr_write(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK mr_tell(voidpf, voidpf stream) { return static_cast<memory_reader*>(stream)->pos; }
long ZCALLBACK mr_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* r = static_cast<memory_reader*>(stream);
  return seek_to(r->pos, r->length, offset, origin);
}

zlib_filefunc64_def writer_functions() {
  zlib_filefunc64_def f{};
  f.zopen64_file = mw_open;
  f.zread_file = mw_read;
  f.zwrite_file = mw_write;
  f.ztell64_file = mw_tell;
  f.zseek64_file = mw_seek;
  f.zclose_file = m_close;
  f.zerror_file = m_error;
  return f;
}

zlib_filefunc64_def reader_functions() {
  zlib_filefunc64_def f{};
  f.zopen64_file = mr_open;
  f.zread_file = mr_read;
  f.zwrite_file = mr_write;
  f.ztell64_file = mr_tell;
  f.zseek64_file = mr_seek;
  f.zclose_file = m_close;
  f.zerror_file = m_error;
  return f;
}

// ---- names, dates and attributes ------------------------------------------------

bool entry_name(const char* path, int code_page, bool folder, std::string& out) {
  // Brings a path to the stored form: no leading separator, forward slashes, no doubled ones, and
  // a trailing slash for folders only. The path /a//b/ becomes a/b as a file and a/b/ as a folder.
  out.clear();
  if (!path) return false;
  while (*path == '/' || *path == '\\') ++path;
  // Past this point the first character is not a separator, so out receives at least one byte and
  // back() below is valid.
  if (!*path) return false;
  for (const char* p = path; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    // The test of p[1] keeps a lead byte at the very end of the string from pulling in the
    // terminator and running past it.
    if (is_dbcs_lead_byte(code_page, c) && p[1]) {
      out += *p++;
      out += *p;  // a trail byte 0x5C is not a separator
      continue;
    }
    char ch = c == '\\' ? '/' : *p;
    if (ch == '/' && !out.empty() && out.back() == '/') continue;
    out += ch;
  }
  if (folder) {
    if (out.back() != '/') out += '/';
  } else if (out.back() == '/') {
    out.pop_back();
  }
  return !out.empty();
}

void set_zip_date(zip_fileinfo& info, const file_time* time) {
  dt d;
  bool ok = false;
  if (time) {
    d = systime(*time).localtime();
    // A missing time, or a local year outside 1980 to 2044, is stored as midnight on 1 January
    // 1980.
    ok = d.year >= 1980 && d.year <= 2044;
  }
  if (!ok) d = dt{1980, 1, 0, 1, 0, 0, 0, 0};
  info.tmz_date.tm_year = static_cast<uInt>(d.year);
  // minizip counts months from 0. CUnzip::fill adds the 1 back.
  info.tmz_date.tm_mon = static_cast<uInt>(d.month - 1);
  info.tmz_date.tm_mday = static_cast<uInt>(d.day);
  info.tmz_date.tm_hour = static_cast<uInt>(d.hour);
  info.tmz_date.tm_min = static_cast<uInt>(d.minute);
  info.tmz_date.tm_sec = static_cast<uInt>(d.second);
  // Zero tells minizip to build the stored date from tmz_date; any other value would be used in
  // its place.
  info.dosDate = 0;
}

// The low bits hold DOS attributes and the high 16 bits a Unix mode with owner rights only. An
// archive file (0x20) gives mode 0x8180 and the result 0x81800020; with read-only added it is
// 0x81000021.
uLong external_attributes(uint32_t attributes) {
  uLong mode = (attributes & k_attr_directory) ? 0x4000 : 0x8000;
  mode |= 0x0100;
  if (!(attributes & k_attr_read_only)) mode |= 0x0080;
  return (attributes & k_attr_mask) | mode << 16;
}

std::string utf8_path(const pathname& path) { return path.native(); }

void set_archive_error(const std::string& file, const char* entry, const std::string& why) {
  set_last_archive_error(file + ": entry \"" + entry + "\" " + why);
}


// ---- traditional PKWARE encryption -------------------------------------------
// The platform's minizip reads zlib's CRC table with the wrong element width
// on 64-bit systems, so its encrypted entries cannot be read by anyone. The
// kernel encrypts and decrypts itself and hands minizip the raw entry bytes.

constexpr size_t k_crypt_header = 12;

// The byte-wise table of the reflected CRC-32 polynomial, used for the cipher's key steps.
// Checksums of entry data go through zlib's crc32 instead.
struct crc_table {
  uint32_t v[256];
  crc_table() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[n] = c;
    }
  }
};
// Filled during start-up, so a zip_cipher gives right results only once this object has been
// constructed.
const crc_table g_crc;

// A stream cipher whose three keys advance with every plain byte. Both directions must therefore
// see all bytes of an entry in order and exactly once, starting with the 12-byte header; a skipped
// byte garbles everything after it.
class zip_cipher {
 public:
  explicit zip_cipher(const char* password) {
    for (const char* p = password; *p; ++p) update(static_cast<unsigned char>(*p));
  }
  unsigned char encode(unsigned char plain) {
    unsigned char out = plain ^ stream_byte();
    update(plain);
    return out;
  }
  unsigned char decode(unsigned char coded) {
    unsigned char plain = coded ^ stream_byte();
    // The keys advance with the plain byte, not the coded one, so they stay in step with those of
    // encode.
    update(plain);
    return plain;
  }

 private:
  static uint32_t crc_step(uint32_t c, unsigned char b) { return g_crc.v[(c ^ b) & 0xFF] ^ (c >> 8); }
  unsigned char stream_byte() const {
    // t is at most 65535, so the product fits in 32 bits. With the starting keys and an empty
    // password t is 0x7892, and the first stream byte is 171.
    uint32_t t = (m_keys[2] & 0xFFFF) | 2;
    return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
  }
  void update(unsigned char c) {
    // The order matters: the second key takes in the new first key, and the third takes in the top
    // byte of the new second key.
    m_keys[0] = crc_step(m_keys[0], c);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = crc_step(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
  }
  uint32_t m_keys[3] = {305419896u, 591751049u, 878082192u};
};

// A length of 0 yields 0 without touching the pointer, which may then be null.
uint32_t crc_of(const unsigned char* p, uint64_t length) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  for (uint64_t done = 0; done < length;) {
    uInt piece = static_cast<uInt>(std::min<uint64_t>(length - done, k_io_piece));
    crc = ::crc32(crc, p + done, piece);
    done += piece;
  }
  return static_cast<uint32_t>(crc);
}

// Raw deflate of a whole block as one encrypted entry body: the 12-byte
// header (ten random bytes, then the high word of the CRC), then the data.
bool encrypted_body(const unsigned char* data, uint64_t length, const char* password, uint32_t crc,
                    std::string& out) {
  z_stream zs{};
  // Negative window bits select raw deflate without zlib's own header and trailer, as zip entries
  // require.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.assign(k_crypt_header, '\0');
  std::random_device rd;
  for (size_t i = 0; i < 10; ++i) out[i] = static_cast<char>(rd() & 0xFF);
  // Only the very last header byte is compared by entry_reader::open, but both bytes of the CRC's
  // high word are written.
  out[10] = static_cast<char>((crc >> 16) & 0xFF);
  out[11] = static_cast<char>(crc >> 24);
  out.resize(k_crypt_header + deflateBound(&zs, static_cast<uLong>(length)));
  uint64_t in_pos = 0, out_pos = k_crypt_header;
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_in = const_cast<unsigned char*>(data + in_pos);
    zs.avail_in = static_cast<uInt>(std::min(length - in_pos, k_io_piece));
    zs.next_out = reinterpret_cast<unsigned char*>(out.data()) + out_pos;
    zs.avail_out = static_cast<uInt>(std::min<uint64_t>(out.size() - out_pos, k_io_piece));
    uInt in_before = zs.avail_in, out_before = zs.avail_out;
    // Z_FINISH is given only when the current piece holds all the remaining input. For 5000000
    // bytes the first call offers 4194304 with Z_NO_FLUSH and a later one the last 805696 with
    // Z_FINISH; an empty block finishes at once.
    rc = ::deflate(&zs, in_pos + in_before == length ? Z_FINISH : Z_NO_FLUSH);
    in_pos += in_before - zs.avail_in;
    out_pos += out_before - zs.avail_out;
    // deflateBound is normally enough. Should the space run out anyway, it is doubled so the next
    // call can go on.
    if (rc == Z_OK && out_pos == out.size()) out.resize(out.size() * 2);
  }
  deflateEnd(&zs);
  // The loop also ends on zlib errors, and only a finished stream is a usable body.
  if (rc != Z_STREAM_END) return false;
  out.resize(out_pos);
  // Encryption comes after compression and covers the header too. Its random bytes thus alter the
  // keys before the data, so equal data under one password differs from entry to entry.
  zip_cipher cipher(password);
  for (char& c : out) c = static_cast<char>(cipher.encode(static_cast<unsigned char>(c)));
  return true;
}

// The current entry's central directory record with its 64-bit sizes. The
// platform's minizip leaves the zip64 extra field unread, so a size of
// 0xFFFFFFFF is replaced here from that field (sizes in the order the format
// gives them: expanded, then stored).
bool current_info(unzFile zf, unz_file_info64& info, char* name, uLong name_size) {
  // The extra field's length is a 16-bit number, so this holds the longest one possible.
  unsigned char extra[65536];
  if (unzGetCurrentFileInfo64(zf, &info, name, name_size, extra, sizeof extra, nullptr, 0) != UNZ_OK) return false;
  const uint64_t extra_size = std::min<uint64_t>(info.size_file_extra, sizeof extra);
  // Each field is a little-endian id and size of two bytes each, followed by that many bytes. A
  // field claiming to run past the end stops the walk.
  for (uint64_t at = 0; at + 4 <= extra_size;) {
    const unsigned id = extra[at] | extra[at + 1] << 8, size = extra[at + 2] | extra[at + 3] << 8;
    at += 4;
    if (at + size > extra_size) break;
    if (id == 0x0001) {
      uint64_t field = at;
      // The zip64 field holds only those sizes that are 0xFFFFFFFF in the record, so the read
      // position advances only when a value is taken. If just the stored size is marked, it is the
      // first value in the field.
      auto take = [&](ZPOS64_T& value) {
        if (value != 0xFFFFFFFFu || field + 8 > at + size) return;
        value = 0;
        for (int i = 7; i >= 0; --i) value = value << 8 | extra[field + static_cast<uint64_t>(i)];
        field += 8;
      };
      take(info.uncompressed_size);
      take(info.compressed_size);
      break;
    }
    at += size;
  }
  return true;
}

// Reads the current entry's data: plain entries through minizip, encrypted
// ones as raw bytes decrypted and inflated here. The CRC and size are checked
// at close in both cases.
class entry_reader {
 public:
  // Borrows the handle, which must stay open and on the same entry until close or destruction.
  explicit entry_reader(unzFile zf) : m_zf(zf) {}
  ~entry_reader() {
    // Covers the early returns of open and extract. Each flag is set only after its step
    // succeeded, so nothing is closed that was never opened.
    if (m_open) unzCloseCurrentFile(m_zf);
    if (m_inflating) inflateEnd(&m_zs);
  }
  // A copy would close the entry and end the inflate state a second time.
  entry_reader(const entry_reader&) = delete;
  entry_reader& operator=(const entry_reader&) = delete;

  // Reading stops after `cap` bytes, whatever minizip would hand out.
  bool open(const char* password, uint64_t cap) {
    if (!current_info(m_zf, m_info, nullptr, 0)) return false;
    m_cap = cap;
    m_crc = ::crc32(0L, Z_NULL, 0);
    m_encrypted = (m_info.flag & 1) != 0;
    // Plain entries ignore a given password. minizip then inflates the data itself.
    if (!m_encrypted) return m_open = unzOpenCurrentFilePassword(m_zf, nullptr) == UNZ_OK;
    if (!password) return false;
    // Raw entries bypass minizip's decompression, so only the two methods handled in read are
    // accepted.
    if (m_info.compression_method != 0 && m_info.compression_method != Z_DEFLATED) return false;
    int method = 0, level = 0;
    // The 1 asks for raw bytes, still compressed and encrypted.
    if (unzOpenCurrentFile3(m_zf, &method, &level, 1, nullptr) != UNZ_OK) return false;
    m_open = true;
    m_cipher = zip_cipher(password);
    unsigned char header[k_crypt_header];
    if (unzReadCurrentFile(m_zf, header, k_crypt_header) != static_cast<int>(k_crypt_header)) return false;
    unsigned char check = 0;
    // All twelve bytes go through the cipher to advance its keys, although only the last one is
    // compared.
    for (unsigned char& b : header) check = m_cipher.decode(b);
    // The last header byte repeats the CRC's high byte, or the time's high
    // byte when sizes and CRC follow the data.
    unsigned char expected = (m_info.flag & 8) ? static_cast<unsigned char>((m_info.dosDate >> 8) & 0xFF)
                                               : static_cast<unsigned char>(m_info.crc >> 24);
    // One byte is a weak test: about one wrong password in 256 passes it. Those cases are left to
    // inflate and to the CRC check in close.
    if (check != expected) return false;
    if (m_info.compression_method == Z_DEFLATED) {
      if (inflateInit2(&m_zs, -MAX_WBITS) != Z_OK) return false;
      m_inflating = true;
    }
    return true;
  }

  // Bytes read (> 0), 0 at the end, negative on an error.
  int read(unsigned char* buf, unsigned n) {
    // Limits the request to what the cap leaves: with a cap of 10 and 8 bytes read, a request for
    // 4096 becomes 2. The inner min keeps the subtraction from wrapping. Reaching the cap looks
    // like the end of data, so the caller judges completeness by close.
    n = static_cast<unsigned>(std::min<uint64_t>(n, m_cap - std::min(m_total, m_cap)));
    if (n == 0) return 0;
    if (!m_encrypted) return account(buf, unzReadCurrentFile(m_zf, buf, n));
    if (!m_inflating) {
      int got = unzReadCurrentFile(m_zf, buf, n);
      for (int i = 0; i < got; ++i) buf[i] = m_cipher.decode(buf[i]);
      return account(buf, got);
    }
    m_zs.next_out = buf;
    m_zs.avail_out = n;
    while (m_zs.avail_out > 0 && !m_stream_end) {
      // More raw bytes are fetched only when inflate has used up the previous ones, since next_in
      // points into m_in. They are decrypted once, on arrival, to keep the keys in step.
      if (m_zs.avail_in == 0) {
        int got = unzReadCurrentFile(m_zf, m_in, sizeof m_in);
        if (got < 0) return got;
        for (int i = 0; i < got; ++i) m_in[i] = m_cipher.decode(m_in[i]);
        m_zs.next_in = m_in;
        m_zs.avail_in = static_cast<uInt>(got);
      }
      // Noted before the call, because afterwards avail_in is 0 also when inflate simply consumed
      // its input.
      bool no_input = m_zs.avail_in == 0;
      int rc = ::inflate(&m_zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) m_stream_end = true;
      else if (rc == Z_BUF_ERROR && no_input) return -1;  // data end before the stream end
      else if (rc != Z_OK && rc != Z_BUF_ERROR) return -1;
    }
    // May be 0 when the stream ended without further output, which callers read as the end.
    return account(buf, static_cast<int>(n - m_zs.avail_out));
  }

  // Whether the data were whole: the CRC and the `expected` size.
  bool close(uint64_t expected) {
    // Cleared first so the destructor does not close the entry again, even if minizip reports an
    // error.
    m_open = false;
    bool ok = unzCloseCurrentFile(m_zf) == UNZ_OK;
    if (m_inflating && !m_stream_end) ok = false;
    return ok && static_cast<uint32_t>(m_crc) == static_cast<uint32_t>(m_info.crc) && m_total == expected;
  }

 private:
  // CRC and total cover the expanded bytes handed to the caller. Errors and 0 pass through
  // uncounted.
  int account(const unsigned char* buf, int got) {
    if (got > 0) {
      m_crc = ::crc32(m_crc, buf, static_cast<uInt>(got));
      m_total += static_cast<uint64_t>(got);
    }
    return got;
  }
  unzFile m_zf;
  unz_file_info64 m_info{};
  bool m_open = false, m_encrypted = false, m_inflating = false, m_stream_end = false;
  zip_cipher m_cipher{""};
  z_stream m_zs{};
  unsigned char m_in[k_file_piece];
  uLong m_crc = 0;
  uint64_t m_total = 0, m_cap = 0;
};

}  // namespace

// Refuses empty names, rooted ones, drive prefixes such as C:, and any part that is exactly two
// dots. So a/../b and a/.. fail, while a..b and a part of three dots pass. Both slashes count as
// separators on every platform.
bool is_safe_entry_name(const char* name) {
  if (!name || !*name) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
  const char* part = name;
  for (const char* p = name;; ++p) {
    // The terminator counts as a separator so that the last part is checked as well.
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return true;
}

// ---- CZip -----------------------------------------------------------------

bool CZip::create(const pathname& path) {
  if (m_zip || path.empty()) return false;
  std::string native = utf8_path(path);
  zlib_filefunc64_def f;
  fill_fopen64_filefunc(&f);
  m_zip = zipOpen2_64(native.c_str(), APPEND_STATUS_CREATE, nullptr, &f);
  // errno can be 0 when minizip fails for a reason of its own, and EIO then keeps the failure from
  // reading as success.
  if (!m_zip) set_last_error_from_errno(errno ? errno : EIO);
  return m_zip != nullptr;
}

bool CZip::create(const char16_t* name) { return name && create(pathname(name)); }

// The archive grows inside the caller's buffer, which must stay alive and untouched until close.
bool CZip::create(xbuffer& buffer) {
  if (m_zip) return false;
  // Old bytes past the new archive's end would leave a second, stale
  // directory behind it.
  buffer.resize(0);
  // Handed to minizip in place of a file name and kept in m_memory, because the callbacks use it
  // until close.
  auto* state = new memory_writer{&buffer, 0};
  zlib_filefunc64_def f = writer_functions();
  m_zip = zipOpen2_64(state, APPEND_STATUS_CREATE, nullptr, &f);
  if (!m_zip) {
    delete state;
    return false;
  }
  m_memory = state;
  return true;
}

bool CZip::close() {
  if (!m_zip) return false;
  // zipClose still writes the directory through the callbacks, so the memory state may be deleted
  // only afterwards. The object is free for a new archive even if this fails.
  bool ok = zipClose(static_cast<zipFile>(m_zip), nullptr) == ZIP_OK;
  m_zip = nullptr;
  delete static_cast<memory_writer*>(m_memory);
  m_memory = nullptr;
  return ok;
}

bool CZip::open_entry(const char* name, bool folder, uint32_t attributes, const file_time* time, int method,
                      int level, bool zip64, bool raw_encrypted) {
  if (!m_zip) return false;
  std::string stored;
  if (!entry_name(name, m_code_page, folder, stored)) return false;
  zip_fileinfo info{};
  set_zip_date(info, time);
  info.internal_fa = 0;
  info.external_fa = external_attributes(attributes);
  // For encrypted entries the raw flag tells minizip that the data is already compressed, and flag
  // bit 0 marks the entry as encrypted. The zip64 choice is made now because it decides the room
  // reserved in the local header, before any data is written.
  return zipOpenNewFileInZip4_64(static_cast<zipFile>(m_zip), stored.c_str(), &info, nullptr, 0, nullptr, 0,
                                 nullptr, method, level, raw_encrypted ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                 nullptr, 0, 0,
                                 (raw_encrypted ? 1 : 0) | (m_code_page == k_utf8_code_page ? k_flag_utf8_name : 0),
                                 zip64 ? 1 : 0) == ZIP_OK;
}

bool CZip::add(const char* entry, const pathname& file) {
  if (!m_zip) return false;
  stdio_file in;
  if (!in.open(file, u"rb")) return false;
  struct stat st;
  if (::fstat(fileno(static_cast<FILE*>(in)), &st) != 0) return false;
  uint32_t attributes = S_ISDIR(st.st_mode) ? k_attr_directory : k_attr_archive;
  if (!(st.st_mode & S_IWUSR)) attributes |= k_attr_read_only;
  // File time counts 100 ns ticks: one second and 500 ns after the Unix epoch adds 10000000 + 5.
  file_time time{k_unix_epoch_ticks + static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000ull +
                 static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100};
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (!open_entry(entry, false, attributes, &time, Z_DEFLATED, Z_DEFAULT_COMPRESSION, size >= 0xFFFFFFFFull, false))
    return false;
  bool ok = true;
  unsigned char piece[k_file_piece];
  size_t n;
  while (ok && (n = std::fread(piece, 1, sizeof piece, in)) > 0)
    ok = zipWriteInFileInZip(static_cast<zipFile>(m_zip), piece, static_cast<unsigned>(n)) == ZIP_OK;
  if (std::ferror(in)) ok = false;
  // The entry is closed even after a failed read or write, so the archive can take further
  // entries. The failed one stays in it.
  return zipCloseFileInZip(static_cast<zipFile>(m_zip)) == ZIP_OK && ok;
}

bool CZip::add(const char* entry, const char16_t* file) { return file && add(entry, pathname(file)); }

bool CZip::add(const char* entry, const void* data, uint64_t length, const ZipFileAttribute* attribute,
               const char* password) {
  // A null pointer is accepted for an empty entry.
  if (!m_zip || (!data && length)) return false;
  uint32_t attributes = attribute ? attribute->attributes : k_attr_archive;
  const auto* p = static_cast<const unsigned char*>(data);
  bool zip64 = length > 0xFFFFFFFFull;
  const file_time* time = attribute ? &attribute->time : nullptr;
  if (password) {
    uint32_t crc = crc_of(p, length);
    std::string body;
    // The whole body is built before the entry is opened, so a failure here leaves the archive
    // unchanged.
    if (!encrypted_body(p, length, password, crc, body)) return false;
    if (!open_entry(entry, false, attributes, time, Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64, true)) return false;
    bool ok = true;
    for (uint64_t done = 0; ok && done < body.size();) {
      unsigned piece = static_cast<unsigned>(std::min<uint64_t>(body.size() - done, k_memory_piece));
      ok = zipWriteInFileInZip(static_cast<zipFile>(m_zip), body.data() + done, piece) == ZIP_OK;
      done += piece;
    }
    // minizip saw only encrypted bytes, so the plain length and CRC have to be supplied here.
    return zipCloseFileInZipRaw64(static_cast<zipFile>(m_zip), length, crc) == ZIP_OK && ok;
  }
  if (!open_entry(entry, false, attributes, time, Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64, false)) return false;
  bool ok = true;
  for (uint64_t done = 0; ok && done < length;) {
    unsigned piece = static_cast<unsigned>(std::min<uint64_t>(length - done, k_memory_piece));
    ok = zipWriteInFileInZip(static_cast<zipFile>(m_zip), p + done, piece) == ZIP_OK;
    done += piece;
  }
  return zipCloseFileInZip(static_cast<zipFile>(m_zip)) == ZIP_OK && ok;
}

bool CZip::add(const char* entry, const xbuffer& data, const ZipFileAttribute* attribute, const char* password) {
  // The extra reference keeps these bytes in place should the archive be writing into the same
  // buffer, as a shared block is copied before it is written.
  xbuffer keep(data);
  return add(entry, keep.cdata(), keep.size(), attribute, password);
}

// Stored without data using method 0; open_entry adds the trailing slash and refuses when no
// archive is open.
bool CZip::add_folder(const char* entry, const ZipFileAttribute* attribute) {
  uint32_t attributes = (attribute ? attribute->attributes : 0) | k_attr_directory;
  if (!open_entry(entry, true, attributes, attribute ? &attribute->time : nullptr, 0, 0, false, false))
    return false;
  return zipCloseFileInZip(static_cast<zipFile>(m_zip)) == ZIP_OK;
}

// ---- CUnzip -----------------------------------------------------------------

bool CUnzip::open(const pathname& path) {
  if (m_unzip || path.empty()) return false;
  std::string native = utf8_path(path);
  struct stat st;
  // The status call supplies both the error for a missing file and the archive size that
  // entry_allowed compares against.
  if (::stat(native.c_str(), &st) != 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  zlib_filefunc64_def f;
  fill_fopen64_filefunc(&f);
  m_unzip = unzOpen2_64(native.c_str(), &f);
  return opened(native.c_str(), static_cast<uint64_t>(st.st_size));
}

// Shared end of the open methods. The limits are fixed for this archive here, so a later change to
// them does not affect it, and the extracted total starts at 0.
bool CUnzip::opened(const char* name, uint64_t size) {
  if (!m_unzip) return false;
  m_name = name;
  m_size = size;
  m_limits = get_archive_limits();
  m_extracted = 0;
  return true;
}

bool CUnzip::refuse(const UnzipEntry& entry, const std::string& why) const {
  set_archive_error(m_name, entry.name, why);
  set_last_error(win_error::invalid_data);
  return false;
}

// The sizes an entry claims, checked before anything is allocated: stored
// bytes inside the archive, expanded bytes inside what is left of the total
// and within the ratio.
bool CUnzip::entry_allowed(const UnzipEntry& claimed, const UnzipEntry& current) const {
  // Both the caller's entry and the directory's own record must pass, because extract uses sizes
  // from each and the caller's copy may belong to another entry.
  for (const UnzipEntry* e : {&claimed, &current}) {
    if (e->compressed_size > m_size)
      return refuse(current, "claims " + std::to_string(e->compressed_size) + " stored bytes in an archive of " +
                                 std::to_string(m_size) + " bytes");
    // The total runs over all extractions since opening: with a limit of 1000 and 900 already
    // extracted, an entry of 101 bytes is refused. The min keeps the difference from wrapping.
    if (e->uncompressed_size > m_limits.max_total_bytes - std::min(m_extracted, m_limits.max_total_bytes))
      return refuse(current, "would take the archive past its limit of " + std::to_string(m_limits.max_total_bytes) +
                                 " extracted bytes");
    if (!m_limits.ratio_allows(e->uncompressed_size, e->compressed_size))
      return refuse(current, "claims " + std::to_string(e->uncompressed_size) + " bytes from " +
                                 std::to_string(e->compressed_size) + " stored, past the limit of " +
                                 std::to_string(m_limits.max_ratio) + " to 1");
  }
  return true;
}

bool CUnzip::open(const char16_t* name) { return name && open(pathname(name)); }

// The bytes are not copied and must stay valid until close.
bool CUnzip::open(const void* data, uint64_t length) {
  if (m_unzip || (!data && length)) return false;
  auto* state = new memory_reader{static_cast<const unsigned char*>(data), length, 0};
  zlib_filefunc64_def f = reader_functions();
  m_unzip = unzOpen2_64(state, &f);
  if (!m_unzip) {
    delete state;
    return false;
  }
  m_memory = state;
  return opened("(memory)", length);
}

bool CUnzip::open(const xbuffer& buffer) {
  if (m_unzip) return false;
  // Taken before opening, since the reader state keeps a pointer into this block. The held
  // reference lets the caller drop or change its own buffer.
  m_held = buffer;
  if (open(m_held.cdata(), m_held.size())) return true;
  m_held.release();
  return false;
}

bool CUnzip::close() {
  if (!m_unzip) return false;
  // The handle goes first, then its reader state, and last the bytes that state points to.
  bool ok = unzClose(static_cast<unzFile>(m_unzip)) == UNZ_OK;
  m_unzip = nullptr;
  delete static_cast<memory_reader*>(m_memory);
  m_memory = nullptr;
  m_held.release();
  return ok;
}

bool CUnzip::fill(UnzipEntry& entry) const {
  unz_file_info64 info{};
  char name[1024];
  if (!current_info(static_cast<unzFile>(m_unzip), info, name, 1023)) return false;
  // minizip adds a terminator only when the name is shorter than the space given. A name of 2000
  // bytes is cut to 1023 and ended here.
  name[std::min<uLong>(info.size_filename, 1023)] = 0;
  std::memcpy(entry.name, name, sizeof entry.name);
  entry.utf8_name = (info.flag & k_flag_utf8_name) != 0;
  entry.attributes = static_cast<uint32_t>(info.external_fa & k_attr_mask);
  // Directories marked only in the Unix mode half of the attributes are recognised too.
  if (((info.external_fa >> 16) & 0xF000) == 0x4000) entry.attributes |= k_attr_directory;
  entry.time = dt{};
  entry.time.year = static_cast<int16_t>(info.tmu_date.tm_year);
  entry.time.month = static_cast<int16_t>(info.tmu_date.tm_mon + 1);
  entry.time.day = static_cast<int16_t>(info.tmu_date.tm_mday);
  entry.time.hour = static_cast<int16_t>(info.tmu_date.tm_hour);
  entry.time.minute = static_cast<int16_t>(info.tmu_date.tm_min);
  entry.time.second = static_cast<int16_t>(info.tmu_date.tm_sec);
  entry.compressed_size = info.compressed_size;
  entry.uncompressed_size = info.uncompressed_size;
  return true;
}

// Moves the archive's current entry, which is what extract reads, even though the method is const.
bool CUnzip::get_first_item(UnzipEntry& entry) const {
  return m_unzip && unzGoToFirstFile(static_cast<unzFile>(m_unzip)) == UNZ_OK && fill(entry);
}

bool CUnzip::get_next_item(UnzipEntry& entry) const {
  return m_unzip && unzGoToNextFile(static_cast<unzFile>(m_unzip)) == UNZ_OK && fill(entry);
}

bool CUnzip::find_item(const char* name, UnzipEntry& entry, bool ignore_case) const {
  // In minizip 2 means ignoring case and 1 means an exact comparison.
  return m_unzip && name && unzLocateFile(static_cast<unzFile>(m_unzip), name, ignore_case ? 2 : 1) == UNZ_OK &&
         fill(entry);
}

bool CUnzip::extract(const UnzipEntry& entry, const pathname& target, const char* password) const {
  if (!m_unzip) return false;
  // Read again from the archive, so the name check, the cap and the final length test rest on the
  // entry actually extracted.
  UnzipEntry current;
  if (!fill(current)) return false;
  if (!is_safe_entry_name(current.name)) {
    set_last_error(win_error::invalid_parameter);
    return false;
  }
  if (!entry_allowed(entry, current)) return false;
  entry_reader reader(static_cast<unzFile>(m_unzip));
  // Opened before the target, so a wrong password or unsupported method does not truncate an
  // existing file.
  if (!reader.open(password, current.uncompressed_size)) return false;
  stdio_file out;
  if (!out.open(target, u"wb")) return false;
  bool ok = true;
  unsigned char piece[k_file_piece];
  int n;
  while ((n = reader.read(piece, sizeof piece)) > 0) {
    // Counted as soon as the bytes are produced, so failed extractions use up the archive's total
    // as well.
    m_extracted += static_cast<uint64_t>(n);
    if (std::fwrite(piece, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
  }
  if (n < 0) ok = false;
  // Buffered bytes may first fail to reach the disk here, and that has to count against the
  // result.
  if (std::fflush(out) != 0) ok = false;
  // The close runs whatever ok says. On failure the target file may be left with part of the data.
  return reader.close(current.uncompressed_size) && ok;
}

bool CUnzip::extract(const UnzipEntry& entry, xbuffer& target, const char* password) const {
  // Whatever fails, the buffer is left empty rather than sized for a claim.
  auto fail = [&target] {
    target.release();
    return false;
  };
  if (!m_unzip) return fail();
  UnzipEntry current;
  if (!fill(current)) return fail();
  if (!entry_allowed(entry, current)) return fail();
  // A size no buffer can hold comes from a damaged or hostile archive.
  if (entry.uncompressed_size > xbuffer::max_size) {
    set_archive_error(m_name, current.name, "is larger than a buffer can hold");
    set_last_error(win_error::not_enough_memory);
    return fail();
  }
  entry_reader reader(static_cast<unzFile>(m_unzip));
  // One byte past the caller's size tells data longer than announced.
  if (!reader.open(password, std::max(current.uncompressed_size, entry.uncompressed_size + 1))) return fail();
  // Sized from the caller's entry, which has passed the limits and the buffer maximum by now.
  target.resize(entry.uncompressed_size, 0);
  bool ok = true;
  unsigned char* p = target.data();
  for (uint64_t done = 0; ok && done < entry.uncompressed_size;) {
    unsigned piece = static_cast<unsigned>(std::min<uint64_t>(entry.uncompressed_size - done, k_memory_piece));
    int got = reader.read(p + done, piece);
    if (got > 0) m_extracted += static_cast<uint64_t>(got);
    // A short read is a failure, since data ending before the announced size would leave unfilled
    // bytes in the buffer.
    ok = got == static_cast<int>(piece);
    done += piece;
  }
  unsigned char extra;
  // With a caller's size of 10 and an entry of 12, this read returns a byte and the extraction
  // fails. For an exact size it finds the end, and also takes an encrypted deflate stream to its
  // end mark, which close requires.
  if (ok && reader.read(&extra, 1) != 0) ok = false;  // longer than announced
  if (!reader.close(current.uncompressed_size) || !ok) return fail();
  return true;
}

}  // namespace Kelo
