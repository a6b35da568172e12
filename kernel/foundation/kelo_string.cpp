// The string manager, the process-wide string hooks, text resources, the
// UTF conversions and the small formatting helpers around CKeloString.

#include "kernel/foundation/kelo_string.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "kernel/foundation/kelo_utf.h"

namespace Kelo {

// --- errors and the out-of-memory hook ----------------------------------------

namespace {

const char* hr_text(long code) {
  switch (code) {
    case hr_fail: return "string operation failed (E_FAIL)";
    case hr_out_of_memory: return "out of memory (E_OUTOFMEMORY)";
    case hr_invalid_arg: return "invalid argument (E_INVALIDARG)";
    default: return "string error";
  }
}

// The allocation failure the default handler throws copies of. Built on
// first use, which start-up makes early by installing the default handler,
// so it exists whichever library object happens to run out of memory first.
const std::bad_alloc& bad_alloc_prototype() {
  static const std::bad_alloc prototype;
  return prototype;
}

void default_no_memory() { throw bad_alloc_prototype(); }

no_memory_handler g_no_memory = &default_no_memory;

}  // namespace

string_exception::string_exception(long code) : std::runtime_error(hr_text(code)), code_(code) {}

void throw_string_exception(long code) { throw string_exception(code); }

no_memory_handler set_no_memory_handler(no_memory_handler handler) {
  bad_alloc_prototype();
  no_memory_handler old = g_no_memory;
  g_no_memory = handler ? handler : &default_no_memory;
  return old;
}

void no_memory() { g_no_memory(); }

void no_memory_noreturn() {
  no_memory();
  // A handler that returns leaves the caller without memory all the same.
  throw bad_alloc_prototype();
}

// --- managers -----------------------------------------------------------------

IKeloStringMgr::~IKeloStringMgr() = default;

CKeloStringMgr::CKeloStringMgr() noexcept : nil_(this) {}
CKeloStringMgr::~CKeloStringMgr() = default;

namespace {

// Bytes for a header and nChars characters plus terminator; 0 on overflow.
size_t block_size(int nChars, int nCharSize) {
  if (nChars < 0 || nCharSize <= 0)
    return 0;
  size_t chars = (size_t(nChars) + 1) * size_t(nCharSize);
  return sizeof(KeloStringData) + chars;
}

// Rounds a character count up so small strings grow in steps of 8. The
// capacity is one less than a multiple of 8: with the 24-byte header and
// the terminator, a UTF-16 block then fills the allocator's 16-byte steps
// instead of spilling 2 bytes into the next one.
int rounded(int nChars) {
  if (nChars > 0x7ffffff0 - 8)
    return nChars;
  return nChars | 7;
}

}  // namespace

KeloStringData* CKeloStringMgr::Allocate(int nChars, int nCharSize) noexcept {
  nChars = rounded(nChars);
  size_t bytes = block_size(nChars, nCharSize);
  if (!bytes)
    return nullptr;
  auto* p = static_cast<KeloStringData*>(std::malloc(bytes));
  if (!p)
    return nullptr;
  new (p) KeloStringData{this, 0, nChars, {1}};
  return p;
}

void CKeloStringMgr::Free(KeloStringData* pData) noexcept {
  pData->~KeloStringData();
  std::free(pData);
}

KeloStringData* CKeloStringMgr::Reallocate(KeloStringData* pData, int nChars, int nCharSize) noexcept {
  nChars = rounded(nChars);
  size_t bytes = block_size(nChars, nCharSize);
  if (!bytes)
    return nullptr;
  // The header holds only trivially relocatable members, so realloc may move it.
  auto* p = static_cast<KeloStringData*>(std::realloc(static_cast<void*>(pData), bytes));
  if (!p)
    return nullptr;
  p->nAllocLength = nChars;
  return p;
}

KeloStringData* CKeloStringMgr::GetNilString() noexcept { return &nil_.header; }

IKeloStringMgr* CKeloStringMgr::Clone() noexcept { return this; }

IKeloStringMgr* default_string_manager() {
  // Never destroyed: strings may be freed during static destruction.
  static CKeloStringMgr* mgr = new CKeloStringMgr;
  return mgr;
}

template <>
string_manager_fn StrTraitKelo<char16_t>::GetDefaultManager = &default_string_manager;
template <>
string_manager_fn StrTraitKelo<char>::GetDefaultManager = &default_string_manager;

void set_string_manager(string_manager_fn fn) {
  StrTraitKelo<char16_t>::GetDefaultManager = fn;
  StrTraitKelo<char>::GetDefaultManager = fn;
}

// --- text resources -------------------------------------------------------------

namespace {

struct ResourceModule {
  const void* module;
  const string_resource* table;
  size_t count;
};

std::mutex& resource_lock() {
  static std::mutex m;
  return m;
}

std::vector<ResourceModule>& resource_modules() {
  static std::vector<ResourceModule> list;
  return list;
}

const char16_t* lookup(const ResourceModule& m, unsigned id) {
  for (size_t i = 0; i < m.count; ++i)
    if (m.table[i].id == id)
      return m.table[i].text && m.table[i].text[0] ? m.table[i].text : nullptr;
  return nullptr;
}

}  // namespace

void add_string_resources(const void* module, const string_resource* table, size_t count) {
  std::lock_guard lock(resource_lock());
  for (auto& m : resource_modules()) {
    if (m.module == module) {
      m.table = table;
      m.count = table ? count : 0;
      return;
    }
  }
  resource_modules().push_back({module, table, table ? count : 0});
}

void remove_string_resources(const void* module) {
  std::lock_guard lock(resource_lock());
  auto& list = resource_modules();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->module == module) {
      list.erase(it);
      return;
    }
  }
}

const char16_t* find_string_resource(const void* module, unsigned id) {
  std::lock_guard lock(resource_lock());
  for (const auto& m : resource_modules())
    if (m.module == module)
      return lookup(m, id);
  return nullptr;
}

const void* find_string_resource_instance(unsigned id) noexcept {
  std::lock_guard lock(resource_lock());
  for (const auto& m : resource_modules())
    if (lookup(m, id))
      return m.module;
  return nullptr;
}

// --- UTF conversions --------------------------------------------------------------

size_t utf8_to_utf16(const char* src, size_t len, char16_t* dst, size_t capacity) noexcept {
  size_t n = 0;
  size_t i = 0;
  while (i < len) {
    auto c = static_cast<unsigned char>(src[i]);
    if (c < 0x80) {  // ASCII runs dominate
      if (n < capacity)
        dst[n] = c;
      ++n;
      ++i;
      continue;
    }
    char32_t cp;
    i += utf::decode_utf8(src + i, len - i, cp);
    char16_t units[2];
    size_t k = utf::encode_utf16(cp, units);
    for (size_t j = 0; j < k; ++j, ++n)
      if (n < capacity)
        dst[n] = units[j];
  }
  return n;
}

size_t utf16_to_utf8(const char16_t* src, size_t len, char* dst, size_t capacity) noexcept {
  size_t n = 0;
  size_t i = 0;
  while (i < len) {
    if (src[i] < 0x80) {
      if (n < capacity)
        dst[n] = char(src[i]);
      ++n;
      ++i;
      continue;
    }
    char32_t cp;
    i += utf::decode_utf16(src + i, len - i, cp);
    char units[4];
    size_t k = utf::encode_utf8(cp, units);
    for (size_t j = 0; j < k; ++j, ++n)
      if (n < capacity)
        dst[n] = units[j];
  }
  return n;
}

std::string to_utf8(std::u16string_view s) {
  std::string out;
  size_t n = utf16_to_utf8(s.data(), s.size(), nullptr, 0);
  out.resize(n);
  utf16_to_utf8(s.data(), s.size(), out.data(), n);
  return out;
}

std::string to_utf8(const CKeloString& s) { return to_utf8(s.view()); }

std::string to_utf8(const char16_t* s) { return s ? to_utf8(std::u16string_view(s)) : std::string(); }

CKeloString from_utf8(std::string_view s) { return CKeloString(s); }

std::u16string to_u16string(std::string_view s) {
  std::u16string out;
  size_t n = utf8_to_utf16(s.data(), s.size(), nullptr, 0);
  out.resize(n);
  utf8_to_utf16(s.data(), s.size(), out.data(), n);
  return out;
}

// --- formatting helpers --------------------------------------------------------------

CKeloString& AppendFormatString(CKeloString& text, const char16_t* pattern, const char16_t* const* args, unsigned count) {
  if (!pattern)
    return text;
  // The pattern or an argument may point into text itself. Holding a second
  // reference makes the first append copy the data and keeps the old
  // characters alive until we are done.
  auto inside = [&text](const char16_t* p) {
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(text.GetString());
    return p && a >= b && a <= b + size_t(text.GetLength()) * sizeof(char16_t);
  };
  bool aliased = inside(pattern);
  for (unsigned i = 0; args && i < count && i < 10 && !aliased; ++i)
    aliased = inside(args[i]);
  CKeloString keep;
  if (aliased)
    keep = text;
  const char16_t* pending = pattern;  // start of the literal run not yet appended
  const char16_t* p = pattern;
  auto flush = [&](const char16_t* end) {
    if (end > pending)
      text.Append(pending, int(end - pending));
  };
  while (*p) {
    if (p[0] == '{' && p[1] >= '0' && p[1] <= '9') {
      const char16_t* close = p + 2;
      while (*close && *close != '}')
        ++close;
      if (*close == '}') {
        flush(p);
        unsigned index = unsigned(p[1] - '0');
        if (index < count && args && args[index])
          text.Append(args[index]);
        p = close + 1;
        pending = p;
        continue;
      }
      ++p;  // no closing brace: literal
      continue;
    }
    if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}')) {
      flush(p);
      text.AppendChar(p[0]);
      p += 2;
      pending = p;
      continue;
    }
    ++p;
  }
  flush(p);
  return text;
}

CKeloString FormatString(const char16_t* pattern, const char16_t* const* args, unsigned count) {
  CKeloString s;
  AppendFormatString(s, pattern, args, count);
  return s;
}

void splice_string(CKeloString& s, int pos, int count, const char16_t* chars, int n) {
  int len = s.GetLength();
  if (pos < 0)
    pos = 0;
  if (pos > len)
    pos = len;
  if (count < 0)
    count = 0;
  if (count > len - pos)
    count = len - pos;
  if (!chars || n < 0)
    n = 0;
  if (count == 0 && n == 0)
    return;
  // chars may point into s itself: keep a copy before moving the tail.
  CKeloString insert(chars, n, s.GetManager());
  if (count > 0)
    s.Delete(pos, count);
  if (n > 0)
    s.Insert(pos, insert);
}

const char16_t* fixed_vformat(char16_t* buffer, size_t capacity, CKeloString& fallback, const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = vformat_to(buffer, capacity, format, copy);
  va_end(copy);
  if (n >= 0 && size_t(n) < capacity)
    return buffer;
  try {
    fallback.FormatV(format, args);
  } catch (const string_exception&) {
    throw std::invalid_argument("invalid format text");
  }
  return fallback.GetString();
}

// Every member of both widths is compiled here once.
template class CStringT<char16_t>;
template class CStringT<char>;

}  // namespace Kelo
