/*
 * Converts between code-page bytes and UTF-16 through iconv handles. A code page number is first
 * turned into an iconv name, with 0, 1 and 3 replaced by the process-wide setting, and the decoder
 * or encoder opens its handle under that name when constructed. Later changes of the setting
 * therefore do not reach existing objects. Without a handle, decoding and encoding produce
 * nothing, so callers need valid() to tell that from empty input.
 */
#include "kernel/foundation/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Kelo {
namespace {

std::atomic<int> g_content_code_page{932};

// iconv_open reports failure as -1 cast to a handle; null is used instead so that the members can
// test m_cd directly.
iconv_t open_cd(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

}  // namespace

int get_content_code_page() noexcept { return g_content_code_page.load(std::memory_order_relaxed); }
void set_content_code_page(int code_page) noexcept {
  g_content_code_page.store(code_page, std::memory_order_relaxed);
}

std::string codepage_iconv_name(int code_page) {
  if (code_page == 0 || code_page == 1 || code_page == 3) code_page = get_content_code_page();
  switch (code_page) {
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 20932: return "EUC-JP";
    case 50220: case 50221: case 50222: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65001: case 100004: return "UTF-8";
    default: break;
  }
  if (code_page >= 28591 && code_page <= 28599) return "ISO-8859-" + std::to_string(code_page - 28590);
  if (code_page == 28605) return "ISO-8859-15";
  return "CP" + std::to_string(code_page);
}

codepage_decoder::codepage_decoder(int code_page)
    : m_cd(open_cd("UTF-16LE", codepage_iconv_name(code_page).c_str())) {}

codepage_decoder::~codepage_decoder() {
  if (m_cd) iconv_close(static_cast<iconv_t>(m_cd));
}

void codepage_decoder::reset() noexcept {
  if (m_cd) iconv(static_cast<iconv_t>(m_cd), nullptr, nullptr, nullptr, nullptr);
}

size_t codepage_decoder::decode(const char* src, size_t length, char16_t* dst, size_t capacity, size_t& consumed,
                                bool final) {
  consumed = 0;
  if (!m_cd) return 0;
  char* in = const_cast<char*>(src);
  size_t in_left = length;
  char* out = reinterpret_cast<char*>(dst);
  size_t out_left = capacity * sizeof(char16_t);
  while (in_left > 0 && out_left >= sizeof(char16_t)) {
    if (iconv(static_cast<iconv_t>(m_cd), &in, &in_left, &out, &out_left) != size_t(-1)) break;
    if (errno == E2BIG) break;
    if (errno == EINVAL && !final) break;  // cut sequence: wait for the rest
    // An unusable byte (or a cut sequence at the very end) becomes '?'.
    char16_t q = u'?';
    // The loop test ran before iconv advanced the output, so room for this unit rests on the
    // caller's capacity of at least length units.
    std::memcpy(out, &q, sizeof q);
    out += sizeof q;
    out_left -= sizeof q;
    if (errno == EINVAL) {
      in += in_left;
      in_left = 0;
    } else {
      ++in;
      --in_left;
    }
    reset();
  }
  // With final false, 5 bytes ending in half a character give 4 here, and the caller must pass the
  // fifth again in front of the next piece.
  consumed = length - in_left;
  return (capacity * sizeof(char16_t) - out_left) / sizeof(char16_t);
}

codepage_encoder::codepage_encoder(int code_page)
    : m_cd(open_cd(codepage_iconv_name(code_page).c_str(), "UTF-16LE")) {}

codepage_encoder::~codepage_encoder() {
  if (m_cd) iconv_close(static_cast<iconv_t>(m_cd));
}

void codepage_encoder::encode(const char16_t* src, size_t length, std::string& out) {
  if (!m_cd || length == 0) return;
  iconv_t cd = static_cast<iconv_t>(m_cd);
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
  size_t in_left = length * sizeof(char16_t);
  char chunk[8192];
  while (in_left > 0) {
    char* o = chunk;
    size_t o_left = sizeof chunk;
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    // Saved at once, because growing the string may change errno.
    int err = errno;
    out.append(chunk, size_t(o - chunk));
    if (r != size_t(-1)) break;
    if (err == E2BIG) continue;
    // Not representable, or a surrogate without its partner: one '?'.
    out.push_back('?');
    size_t skip = sizeof(char16_t);
    char16_t unit;
    std::memcpy(&unit, in, sizeof unit);
    // A valid pair the code page lacks is skipped as 4 bytes, so D83D DE00 gives one '?', not two.
    // A high surrogate followed by anything else is skipped alone, and the next unit is tried on
    // its own.
    if (err == EILSEQ && unit >= 0xD800 && unit <= 0xDBFF && in_left >= 4) {
      char16_t next;
      std::memcpy(&next, in + 2, sizeof next);
      if (next >= 0xDC00 && next <= 0xDFFF) skip = 2 * sizeof(char16_t);
    }
    if (skip > in_left) skip = in_left;
    in += skip;
    in_left -= skip;
  }
  // Stateful targets (ISO-2022-JP) end in their initial shift state.
  char* o = chunk;
  size_t o_left = sizeof chunk;
  // A null input makes iconv write that sequence and return to its initial state, so the next call
  // does not depend on this one.
  if (iconv(cd, nullptr, nullptr, &o, &o_left) != size_t(-1)) out.append(chunk, size_t(o - chunk));
}

}  // namespace Kelo
