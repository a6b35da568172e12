#pragma once
// The kernel's string type: CKeloString (UTF-16 code units) and CKeloStringA
// (narrow, UTF-8 in memory).
//
// A string object is one pointer to its first character; in front of the
// characters lies a KeloStringData header (manager, length, allocated length,
// reference count). Copies share the data; any change to shared data copies it
// first. An empty string points at its manager's shared empty data, so default
// construction and copying never allocate. Every string allocates through the
// process-wide manager reached through StrTraitKelo<T>::GetDefaultManager and
// is freed through the manager recorded in its header.

#include <atomic>
#include <compare>
#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "kernel/foundation/kelo_format.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// HRESULT-like codes carried by string_exception.
inline constexpr long hr_fail = static_cast<long>(0x80004005u);
inline constexpr long hr_out_of_memory = static_cast<long>(0x8007000Eu);
inline constexpr long hr_invalid_arg = static_cast<long>(0x80070057u);

// The string type's failure exception (no manager, bad index, bad format).
class KELOBASE_API string_exception : public std::runtime_error {
public:
  explicit string_exception(long code);
  long code() const noexcept { return code_; }

private:
  long code_;
};

[[noreturn]] KELOBASE_API void throw_string_exception(long code);

// Out-of-memory hook. The default handler throws std::bad_alloc; callers treat
// no_memory() as not returning.
using no_memory_handler = void (*)();
KELOBASE_API no_memory_handler set_no_memory_handler(no_memory_handler handler);
KELOBASE_API void no_memory();
// no_memory() for callers that cannot go on: throws std::bad_alloc if a
// replaced handler returns after all.
[[noreturn]] KELOBASE_API void no_memory_noreturn();

class IKeloStringMgr;

// Header in front of a string's characters.
struct KeloStringData {
  IKeloStringMgr* pStringMgr;
  int nDataLength;   // characters, terminator excluded
  int nAllocLength;  // characters available, terminator excluded; 0 only for the shared empty data
  std::atomic<long> nRefs;

  void* data() noexcept { return this + 1; }
  const void* data() const noexcept { return this + 1; }
  bool IsNil() const noexcept { return nAllocLength == 0; }
  bool IsShared() const noexcept { return nRefs.load(std::memory_order_acquire) > 1; }
  void AddRef() noexcept {
    if (!IsNil())
      nRefs.fetch_add(1, std::memory_order_relaxed);
  }
  inline void Release() noexcept;
};

// Allocator of string data. Allocate returns data owned by this manager with
// nRefs 1 and nAllocLength >= nChars; Reallocate keeps the characters and the
// header. Both return null when memory runs out (the string then calls
// no_memory()); nChars excludes the terminator and is at least 1. The shared
// empty data must have nAllocLength 0, nDataLength 0 and a null character
// behind it.
class KELOBASE_API IKeloStringMgr {
public:
  virtual ~IKeloStringMgr();
  virtual KeloStringData* Allocate(int nChars, int nCharSize) noexcept = 0;
  virtual void Free(KeloStringData* pData) noexcept = 0;
  virtual KeloStringData* Reallocate(KeloStringData* pData, int nChars, int nCharSize) noexcept = 0;
  virtual KeloStringData* GetNilString() noexcept = 0;
  // The manager that copies of this manager's strings use: itself, normally.
  virtual IKeloStringMgr* Clone() noexcept = 0;
};

inline void KeloStringData::Release() noexcept {
  if (IsNil())
    return;
  // A sole owner cannot race with anyone (taking a reference needs one), so
  // it frees without the locked decrement.
  if (nRefs.load(std::memory_order_acquire) == 1 || nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    pStringMgr->Free(this);
}

// The shared empty data of one manager.
struct KeloNilStringData {
  KeloStringData header;
  char32_t terminator[2] = {0, 0};
  explicit KeloNilStringData(IKeloStringMgr* mgr) noexcept : header{mgr, 0, 0, {2}} {}
};

// The standard manager: string data on the C heap.
class KELOBASE_API CKeloStringMgr : public IKeloStringMgr {
public:
  CKeloStringMgr() noexcept;
  ~CKeloStringMgr() override;
  KeloStringData* Allocate(int nChars, int nCharSize) noexcept override;
  void Free(KeloStringData* pData) noexcept override;
  KeloStringData* Reallocate(KeloStringData* pData, int nChars, int nCharSize) noexcept override;
  KeloStringData* GetNilString() noexcept override;
  IKeloStringMgr* Clone() noexcept override;

private:
  KeloNilStringData nil_;
};

using string_manager_fn = IKeloStringMgr* (*)();

// The kernel's default manager function: one process-wide CKeloStringMgr,
// created on first use and never destroyed.
KELOBASE_API IKeloStringMgr* default_string_manager();

// Stores fn as the default manager function of both string widths. Strings
// that already exist are still freed by the manager that made them.
KELOBASE_API void set_string_manager(string_manager_fn fn);

// String resources. Linux has no module string tables, so the kernel keeps a
// small registry: modules (opaque handles) with their tables of texts, searched
// in the order they were added.
struct string_resource {
  unsigned id;
  const char16_t* text;
};
// A text resource id, for constructing a string from its resource text.
struct string_id {
  unsigned id;
};
// Adds a module with its table (the table must outlive the registration); a
// module added again has its table replaced.
KELOBASE_API void add_string_resources(const void* module, const string_resource* table, size_t count);
KELOBASE_API void remove_string_resources(const void* module);
// The text of id in module, or null when absent or empty.
KELOBASE_API const char16_t* find_string_resource(const void* module, unsigned id);

// Conversions between UTF-8 and UTF-16. Invalid UTF-8 and lone surrogates
// become U+FFFD. Return the number of units the whole result needs; at most
// capacity units are written (no terminator).
KELOBASE_API size_t utf8_to_utf16(const char* src, size_t len, char16_t* dst, size_t capacity) noexcept;
KELOBASE_API size_t utf16_to_utf8(const char16_t* src, size_t len, char* dst, size_t capacity) noexcept;

// Character operations per width (the counterpart of the platform's CRT
// character traits): lengths, ASCII case and white space, conversion from the
// other width.
template <typename T>
struct ChTraitsCRT {
  using XCHAR = T;
  using YCHAR = std::conditional_t<std::is_same_v<T, char>, char16_t, char>;

  static size_t StringLength(const T* p) noexcept { return p ? std::char_traits<T>::length(p) : 0; }
  static size_t StringLengthN(const T* p, size_t max) noexcept {
    if (!p)
      return 0;
    size_t n = 0;
    while (n < max && p[n])
      ++n;
    return n;
  }
  static bool IsSpace(T c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static T ToUpper(T c) noexcept { return (c >= 'a' && c <= 'z') ? T(c - 'a' + 'A') : c; }
  static T ToLower(T c) noexcept { return (c >= 'A' && c <= 'Z') ? T(c - 'A' + 'a') : c; }
  // Units of this width needed for n units of the other width.
  static size_t ConvertLength(const YCHAR* src, size_t n) noexcept { return Convert(src, n, nullptr, 0); }
  static size_t Convert(const YCHAR* src, size_t n, T* dst, size_t cap) noexcept {
    if constexpr (std::is_same_v<T, char16_t>)
      return utf8_to_utf16(src, n, dst, cap);
    else
      return utf16_to_utf8(src, n, dst, cap);
  }
  static int FormatV(T* buf, size_t cap, const T* fmt, va_list args) { return vformat_to(buf, cap, fmt, args); }
};

// The kernel's character trait: every string allocates through the
// process-wide manager behind GetDefaultManager (one pointer per width,
// exported as data so every library of the process reads the same one).
template <typename T, typename ChTraits = ChTraitsCRT<T>>
struct StrTraitKelo : ChTraits {
  static string_manager_fn GetDefaultManager;
  // The first registered module whose table has a non-empty text for id.
  static const void* FindStringResourceInstance(unsigned id) noexcept;
};

template <>
KELOBASE_API string_manager_fn StrTraitKelo<char16_t, ChTraitsCRT<char16_t>>::GetDefaultManager;
template <>
KELOBASE_API string_manager_fn StrTraitKelo<char, ChTraitsCRT<char>>::GetDefaultManager;

KELOBASE_API const void* find_string_resource_instance(unsigned id) noexcept;

template <typename T, typename ChTraits>
const void* StrTraitKelo<T, ChTraits>::FindStringResourceInstance(unsigned id) noexcept {
  return find_string_resource_instance(id);
}

// How one argument of a checked format call travels through the C variable
// argument list (defined below the string class).
template <typename A>
struct format_arg;

template <typename T, typename StringTraits = StrTraitKelo<T>>
class CStringT {
public:
  using XCHAR = T;
  using PXSTR = T*;
  using PCXSTR = const T*;
  using YCHAR = typename ChTraitsCRT<T>::YCHAR;
  using PCYSTR = const YCHAR*;
  using Other = CStringT<YCHAR, StrTraitKelo<YCHAR>>;

  // --- construction -------------------------------------------------------
  CStringT() { Attach(DefaultManager()->GetNilString()); }
  explicit CStringT(IKeloStringMgr* mgr) {
    if (!mgr)
      throw_string_exception(hr_fail);
    Attach(mgr->GetNilString());
  }
  CStringT(const CStringT& src) { Attach(CloneData(src.GetData())); }
  CStringT(CStringT&& src) noexcept : m_pszData(src.m_pszData) {
    src.m_pszData = static_cast<PXSTR>(src.GetData()->pStringMgr->GetNilString()->data());
  }
  CStringT(PCXSTR psz) : CStringT() { SetString(psz); }
  CStringT(PCXSTR pch, int nLength) : CStringT() { SetString(pch, nLength); }
  CStringT(PCXSTR psz, IKeloStringMgr* mgr) : CStringT(mgr) { SetString(psz); }
  CStringT(PCXSTR pch, int nLength, IKeloStringMgr* mgr) : CStringT(mgr) { SetString(pch, nLength); }
  explicit CStringT(std::basic_string_view<T> sv) : CStringT() { SetString(sv.data(), CheckedLength(sv.size())); }
  explicit CStringT(T ch, int nRepeat = 1) : CStringT() {
    if (nRepeat > 0) {
      PXSTR p = GetBuffer(nRepeat);
      for (int i = 0; i < nRepeat; ++i)
        p[i] = ch;
      ReleaseBufferSetLength(nRepeat);
    }
  }
  // From the other width (UTF-8 <-> UTF-16).
  CStringT(PCYSTR psz) : CStringT() { AssignOther(psz, psz ? ChTraitsCRT<YCHAR>::StringLength(psz) : 0); }
  CStringT(PCYSTR pch, int nLength) : CStringT() { AssignOther(pch, nLength > 0 ? size_t(nLength) : 0); }
  explicit CStringT(std::basic_string_view<YCHAR> sv) : CStringT() { AssignOther(sv.data(), sv.size()); }
  explicit CStringT(const Other& src) : CStringT() { AssignOther(src.GetString(), size_t(src.GetLength())); }
  // The resource text of id; empty when no registered module has it.
  explicit CStringT(string_id id) : CStringT() { LoadString(id.id); }
  ~CStringT() { GetData()->Release(); }

  // --- assignment -----------------------------------------------------------
  CStringT& operator=(const CStringT& src) {
    KeloStringData* pSrc = src.GetData();
    KeloStringData* pOld = GetData();
    if (pSrc == pOld)
      return *this;
    if (pSrc->pStringMgr != pOld->pStringMgr) {
      // Another manager's text: copy it and keep our own manager.
      SetString(src.GetString(), src.GetLength());
      return *this;
    }
    KeloStringData* pNew = CloneData(pSrc);
    pOld->Release();
    Attach(pNew);
    return *this;
  }
  CStringT& operator=(CStringT&& src) noexcept {
    if (this != &src) {
      KeloStringData* mine = GetData();
      m_pszData = src.m_pszData;
      src.m_pszData = static_cast<PXSTR>(mine->pStringMgr->GetNilString()->data());
      mine->Release();
    }
    return *this;
  }
  CStringT& operator=(PCXSTR psz) {
    SetString(psz);
    return *this;
  }
  CStringT& operator=(PCYSTR psz) {
    AssignOther(psz, psz ? ChTraitsCRT<YCHAR>::StringLength(psz) : 0);
    return *this;
  }
  CStringT& operator=(const Other& src) {
    AssignOther(src.GetString(), size_t(src.GetLength()));
    return *this;
  }
  CStringT& operator=(T ch) {
    SetString(&ch, 1);
    return *this;
  }
  CStringT& operator=(std::basic_string_view<T> sv) {
    SetString(sv.data(), CheckedLength(sv.size()));
    return *this;
  }

  void SetString(PCXSTR psz) { SetString(psz, psz ? CheckedLength(StringTraits::StringLength(psz)) : 0); }
  void SetString(PCXSTR pch, int nLength) {
    if (nLength <= 0 || !pch) {
      Empty();
      return;
    }
    // pch may point into our own data: work out its offset before any reallocation.
    size_t offset = 0;
    bool inside = IsInside(pch, offset);
    PXSTR buf = GetBuffer(nLength);
    const T* src = inside ? buf + offset : pch;
    std::memmove(buf, src, size_t(nLength) * sizeof(T));
    ReleaseBufferSetLength(nLength);
  }

  // --- appending ------------------------------------------------------------
  void Append(PCXSTR psz) {
    if (psz)
      Append(psz, CheckedLength(StringTraits::StringLength(psz)));
  }
  void Append(PCXSTR pch, int nLength) {
    if (nLength <= 0 || !pch)
      return;
    KeloStringData* d = GetData();
    int nOld = d->nDataLength;
    if (nLength <= d->nAllocLength - nOld && !d->IsShared()) {  // fits in place (never true for the empty data)
      std::memmove(m_pszData + nOld, pch, size_t(nLength) * sizeof(T));
      d->nDataLength = nOld + nLength;
      m_pszData[nOld + nLength] = 0;
      return;
    }
    AppendSlow(pch, nLength);
  }
  void AppendChar(T ch) {
    KeloStringData* d = GetData();
    int nOld = d->nDataLength;
    if (nOld < d->nAllocLength && !d->IsShared()) {
      m_pszData[nOld] = ch;
      d->nDataLength = nOld + 1;
      m_pszData[nOld + 1] = 0;
      return;
    }
    int nNew = AddLength(nOld, 1);
    PXSTR buf = PrepareWrite(nNew);
    buf[nOld] = ch;
    SetLengthUnchecked(nNew);
  }

private:
  void AppendSlow(PCXSTR pch, int nLength) {
    int nOld = GetLength();
    size_t offset = 0;
    bool inside = IsInside(pch, offset);
    int nNew = AddLength(nOld, nLength);
    PXSTR buf = PrepareWrite(nNew);
    const T* src = inside ? buf + offset : pch;
    std::memmove(buf + nOld, src, size_t(nLength) * sizeof(T));
    SetLengthUnchecked(nNew);
  }

public:
  void Append(const CStringT& s) { Append(s.GetString(), s.GetLength()); }
  void Append(std::basic_string_view<T> sv) { Append(sv.data(), CheckedLength(sv.size())); }
  void Append(PCYSTR psz) {
    if (psz)
      AppendOther(psz, ChTraitsCRT<YCHAR>::StringLength(psz));
  }
  void Append(const Other& s) { AppendOther(s.GetString(), size_t(s.GetLength())); }

  CStringT& operator+=(const CStringT& s) {
    Append(s);
    return *this;
  }
  CStringT& operator+=(PCXSTR psz) {
    Append(psz);
    return *this;
  }
  CStringT& operator+=(PCYSTR psz) {
    Append(psz);
    return *this;
  }
  CStringT& operator+=(const Other& s) {
    Append(s);
    return *this;
  }
  CStringT& operator+=(T ch) {
    AppendChar(ch);
    return *this;
  }
  CStringT& operator+=(std::basic_string_view<T> sv) {
    Append(sv);
    return *this;
  }

  friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a, a.GetString(), a.GetLength(), b.GetString(), b.GetLength()); }
  friend CStringT operator+(const CStringT& a, PCXSTR b) { return Concat(a, a.GetString(), a.GetLength(), b, b ? CheckedLength(StringTraits::StringLength(b)) : 0); }
  friend CStringT operator+(PCXSTR a, const CStringT& b) { return Concat(b, a, a ? CheckedLength(StringTraits::StringLength(a)) : 0, b.GetString(), b.GetLength()); }
  friend CStringT operator+(const CStringT& a, T b) { return Concat(a, a.GetString(), a.GetLength(), &b, 1); }
  friend CStringT operator+(T a, const CStringT& b) { return Concat(b, &a, 1, b.GetString(), b.GetLength()); }
  friend CStringT operator+(CStringT&& a, const CStringT& b) {
    a.Append(b);
    return std::move(a);
  }
  friend CStringT operator+(CStringT&& a, PCXSTR b) {
    a.Append(b);
    return std::move(a);
  }
  friend CStringT operator+(CStringT&& a, T b) {
    a.AppendChar(b);
    return std::move(a);
  }

  // --- comparison -----------------------------------------------------------
  // Code-unit order; CompareNoCase folds ASCII letters only.
  int Compare(PCXSTR psz) const noexcept { return CompareRuns(GetString(), GetLength(), psz, psz ? StringTraits::StringLength(psz) : 0, false); }
  int Compare(const CStringT& s) const noexcept { return CompareRuns(GetString(), GetLength(), s.GetString(), size_t(s.GetLength()), false); }
  int CompareNoCase(PCXSTR psz) const noexcept { return CompareRuns(GetString(), GetLength(), psz, psz ? StringTraits::StringLength(psz) : 0, true); }
  int CompareNoCase(const CStringT& s) const noexcept { return CompareRuns(GetString(), GetLength(), s.GetString(), size_t(s.GetLength()), true); }

  friend bool operator==(const CStringT& a, const CStringT& b) noexcept {
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), size_t(a.GetLength()) * sizeof(T)) == 0;
  }
  friend bool operator==(const CStringT& a, PCXSTR b) noexcept { return a.Compare(b) == 0; }
  friend std::strong_ordering operator<=>(const CStringT& a, const CStringT& b) noexcept { return a.Compare(b) <=> 0; }
  friend std::strong_ordering operator<=>(const CStringT& a, PCXSTR b) noexcept { return a.Compare(b) <=> 0; }

  // --- formatting -----------------------------------------------------------
  // Invalid formats throw string_exception(hr_invalid_arg).
  // Arguments are checked at compile time: numbers, pointers and strings
  // only; a string object is passed as its characters.
  template <typename... Args>
  void Format(PCXSTR fmt, const Args&... args) {
    FormatArgs(false, fmt, format_arg<Args>::get(args)...);
  }
  void FormatV(PCXSTR fmt, va_list args) { FormatInto(false, fmt, args); }
  template <typename... Args>
  void AppendFormat(PCXSTR fmt, const Args&... args) {
    FormatArgs(true, fmt, format_arg<Args>::get(args)...);
  }
  void AppendFormatV(PCXSTR fmt, va_list args) { FormatInto(true, fmt, args); }

  // --- extraction -----------------------------------------------------------
  CStringT Mid(int iFirst) const { return Mid(iFirst, GetLength() - (iFirst < 0 ? 0 : iFirst)); }
  CStringT Mid(int iFirst, int nCount) const {
    int len = GetLength();
    if (iFirst < 0)
      iFirst = 0;
    if (nCount < 0 || iFirst >= len)
      nCount = 0;
    if (nCount > len - iFirst)
      nCount = len - iFirst;
    if (iFirst == 0 && nCount == len)
      return *this;
    return CStringT(GetString() + iFirst, nCount, GetManager());
  }
  CStringT Left(int nCount) const { return Mid(0, nCount); }
  CStringT Right(int nCount) const {
    int len = GetLength();
    if (nCount < 0)
      nCount = 0;
    if (nCount >= len)
      return *this;
    return CStringT(GetString() + len - nCount, nCount, GetManager());
  }

  // --- editing --------------------------------------------------------------
  // Removes up to nCount characters at iIndex; returns the new length.
  int Delete(int iIndex, int nCount = 1) {
    int len = GetLength();
    if (iIndex < 0)
      iIndex = 0;
    if (nCount <= 0 || iIndex >= len)
      return len;
    if (nCount > len - iIndex)
      nCount = len - iIndex;
    PXSTR buf = PrepareWrite(len);
    std::memmove(buf + iIndex, buf + iIndex + nCount, size_t(len - iIndex - nCount) * sizeof(T));
    SetLengthUnchecked(len - nCount);
    return len - nCount;
  }
  // Inserts at iIndex (clamped to 0..length); returns the new length.
  int Insert(int iIndex, T ch) { return InsertRun(iIndex, &ch, 1); }
  int Insert(int iIndex, PCXSTR psz) { return InsertRun(iIndex, psz, psz ? CheckedLength(StringTraits::StringLength(psz)) : 0); }
  int Insert(int iIndex, const CStringT& s) { return InsertRun(iIndex, s.GetString(), s.GetLength()); }

  // Replaces every occurrence; returns the number of replacements.
  int Replace(T chOld, T chNew) {
    int n = 0;
    int len = GetLength();
    for (int i = 0; i < len; ++i) {
      if (m_pszData[i] != chOld)
        continue;
      PXSTR buf = PrepareWrite(len);  // copies shared data once
      buf[i] = chNew;
      ++n;
    }
    return n;
  }
  int Replace(PCXSTR pszOld, PCXSTR pszNew) {
    size_t nOld = pszOld ? StringTraits::StringLength(pszOld) : 0;
    if (nOld == 0)
      return 0;
    CStringT newText(pszNew);  // pszNew may point into this string
    CStringT oldText(pszOld, CheckedLength(nOld));
    return ReplaceRuns(oldText.GetString(), oldText.GetLength(), newText.GetString(), newText.GetLength());
  }
  int Replace(const CStringT& sOld, const CStringT& sNew) {
    CStringT o(sOld), n(sNew);
    return o.IsEmpty() ? 0 : ReplaceRuns(o.GetString(), o.GetLength(), n.GetString(), n.GetLength());
  }
  int Remove(T ch) {
    int len = GetLength();
    int first = Find(ch);
    if (first < 0)
      return 0;
    PXSTR buf = PrepareWrite(len);
    int out = first;
    for (int i = first; i < len; ++i)
      if (buf[i] != ch)
        buf[out++] = buf[i];
    SetLengthUnchecked(out);
    return len - out;
  }

  // --- searching --------------------------------------------------------------
  int Find(T ch, int iStart = 0) const noexcept {
    int len = GetLength();
    if (iStart < 0)
      iStart = 0;
    for (int i = iStart; i < len; ++i)
      if (m_pszData[i] == ch)
        return i;
    return -1;
  }
  int Find(PCXSTR psz, int iStart = 0) const noexcept {
    if (!psz)
      return -1;
    std::basic_string_view<T> hay(GetString(), size_t(GetLength()));
    if (iStart < 0)
      iStart = 0;
    if (iStart > GetLength())
      return -1;
    size_t pos = hay.find(psz, size_t(iStart));
    return pos == hay.npos ? -1 : int(pos);
  }
  int Find(const CStringT& s, int iStart = 0) const noexcept { return Find(s.GetString(), iStart); }
  int ReverseFind(T ch) const noexcept {
    for (int i = GetLength() - 1; i >= 0; --i)
      if (m_pszData[i] == ch)
        return i;
    return -1;
  }
  int FindOneOf(PCXSTR set) const noexcept {
    if (!set)
      return -1;
    for (int i = 0; i < GetLength(); ++i)
      if (std::char_traits<T>::find(set, StringTraits::StringLength(set), m_pszData[i]))
        return i;
    return -1;
  }

  // --- trimming (ASCII white space) ------------------------------------------
  CStringT& TrimLeft() { return TrimLeftIf([](T c) { return StringTraits::IsSpace(c); }); }
  CStringT& TrimLeft(T ch) { return TrimLeftIf([ch](T c) { return c == ch; }); }
  CStringT& TrimLeft(PCXSTR set) { return TrimLeftIf([set](T c) { return InSet(set, c); }); }
  CStringT& TrimRight() { return TrimRightIf([](T c) { return StringTraits::IsSpace(c); }); }
  CStringT& TrimRight(T ch) { return TrimRightIf([ch](T c) { return c == ch; }); }
  CStringT& TrimRight(PCXSTR set) { return TrimRightIf([set](T c) { return InSet(set, c); }); }
  CStringT& Trim() { return TrimRight().TrimLeft(); }
  CStringT& Trim(T ch) { return TrimRight(ch).TrimLeft(ch); }
  CStringT& Trim(PCXSTR set) { return TrimRight(set).TrimLeft(set); }

  // --- case (ASCII letters only) -----------------------------------------------
  CStringT& MakeUpper() { return MapChars([](T c) { return StringTraits::ToUpper(c); }); }
  CStringT& MakeLower() { return MapChars([](T c) { return StringTraits::ToLower(c); }); }
  CStringT& MakeReverse() {
    int len = GetLength();
    if (len > 1) {
      PXSTR buf = PrepareWrite(len);
      for (int i = 0, j = len - 1; i < j; ++i, --j)
        std::swap(buf[i], buf[j]);
    }
    return *this;
  }

  // --- access -----------------------------------------------------------------
  int GetLength() const noexcept { return GetData()->nDataLength; }
  int GetAllocLength() const noexcept { return GetData()->nAllocLength; }
  bool IsEmpty() const noexcept { return GetLength() == 0; }
  void Empty() noexcept {
    KeloStringData* old = GetData();
    if (old->IsNil())
      return;
    Attach(old->pStringMgr->GetNilString());
    old->Release();
  }
  T GetAt(int i) const {
    if (i < 0 || i > GetLength())  // the terminator may be read
      throw_string_exception(hr_invalid_arg);
    return m_pszData[i];
  }
  template <std::integral I>
  T operator[](I i) const {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0)
        throw_string_exception(hr_invalid_arg);
    }
    if (static_cast<unsigned long long>(i) > static_cast<unsigned long long>(GetLength()))
      throw_string_exception(hr_invalid_arg);
    return m_pszData[i];
  }
  void SetAt(int i, T ch) {
    if (i < 0 || i >= GetLength())
      throw_string_exception(hr_invalid_arg);
    PrepareWrite(GetLength())[i] = ch;
  }
  PCXSTR GetString() const noexcept { return m_pszData; }
  operator PCXSTR() const noexcept { return m_pszData; }
  std::basic_string_view<T> view() const noexcept { return {m_pszData, size_t(GetLength())}; }
  IKeloStringMgr* GetManager() const noexcept { return GetData()->pStringMgr->Clone(); }

  // --- buffer access ------------------------------------------------------------
  // The buffer is unshared and holds at least nMinBufferLength characters plus
  // a terminator; ReleaseBuffer sets the length afterwards.
  PXSTR GetBuffer() { return PrepareWrite(GetLength()); }
  PXSTR GetBuffer(int nMinBufferLength) { return PrepareWrite(nMinBufferLength < GetLength() ? GetLength() : nMinBufferLength); }
  PXSTR GetBufferSetLength(int nLength) {
    if (nLength < 0)
      throw_string_exception(hr_invalid_arg);
    PXSTR buf = PrepareWrite(nLength);
    SetLengthUnchecked(nLength);
    return buf;
  }
  // nNewLength -1: up to the first null within the buffer.
  void ReleaseBuffer(int nNewLength = -1) {
    if (nNewLength == -1)
      nNewLength = int(StringTraits::StringLengthN(m_pszData, size_t(GetAllocLength())));
    ReleaseBufferSetLength(nNewLength);
  }
  void ReleaseBufferSetLength(int nNewLength) {
    if (nNewLength < 0 || nNewLength > GetAllocLength()) {
      if (nNewLength != 0)
        throw_string_exception(hr_invalid_arg);
    }
    SetLengthUnchecked(nNewLength);
  }
  void Truncate(int nNewLength) {
    if (nNewLength < 0 || nNewLength > GetLength())
      throw_string_exception(hr_invalid_arg);
    if (nNewLength == GetLength())
      return;
    PrepareWrite(GetLength());
    SetLengthUnchecked(nNewLength);
  }
  void Preallocate(int nLength) {
    if (nLength > GetAllocLength())
      PrepareWrite(nLength);
  }

  // --- resources ----------------------------------------------------------------
  // Loads text id from the first registered module that has it; false (string
  // unchanged) when none has.
  bool LoadString(unsigned id) {
    const void* module = StringTraits::FindStringResourceInstance(id);
    return module && LoadString(module, id);
  }
  bool LoadString(const void* module, unsigned id) {
    const char16_t* text = find_string_resource(module, id);
    if (!text)
      return false;
    if constexpr (std::is_same_v<T, char16_t>)
      SetString(text);
    else
      AssignOther(text, ChTraitsCRT<char16_t>::StringLength(text));
    return true;
  }

  // --- raw data (for the manager and splice helpers) -------------------------------
  KeloStringData* GetData() const noexcept { return reinterpret_cast<KeloStringData*>(m_pszData) - 1; }

private:
  static IKeloStringMgr* DefaultManager() {
    string_manager_fn fn = StringTraits::GetDefaultManager;
    IKeloStringMgr* mgr = fn ? fn() : nullptr;
    if (!mgr)
      throw_string_exception(hr_fail);
    return mgr;
  }
  static int CheckedLength(size_t n) {
    if (n > size_t(INT_MAX_LENGTH))
      no_memory_noreturn();
    return int(n);
  }
  static int AddLength(int a, int b) {
    if (b > INT_MAX_LENGTH - a)
      no_memory_noreturn();
    return a + b;
  }
  static constexpr int INT_MAX_LENGTH = 0x7ffffff0 / int(sizeof(T));

  void Attach(KeloStringData* p) noexcept { m_pszData = static_cast<PXSTR>(p->data()); }
  void SetLengthUnchecked(int n) noexcept {
    KeloStringData* d = GetData();
    if (d->IsNil())  // shared by every empty string: never written
      return;
    d->nDataLength = n;
    m_pszData[n] = 0;
  }
  // Whether p points into our characters (terminator included); its offset if so.
  bool IsInside(const T* p, size_t& offset) const noexcept {
    auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(m_pszData);
    if (a < b || a > b + size_t(GetLength()) * sizeof(T))
      return false;
    offset = (a - b) / sizeof(T);
    return true;
  }

  static KeloStringData* CloneData(KeloStringData* src) {
    IKeloStringMgr* mgr = src->pStringMgr->Clone();
    if (mgr == src->pStringMgr) {
      src->AddRef();
      return src;
    }
    if (src->nDataLength == 0)
      return mgr->GetNilString();
    KeloStringData* p = mgr->Allocate(src->nDataLength, int(sizeof(T)));
    if (!p)
      no_memory_noreturn();
    std::memcpy(p->data(), src->data(), (size_t(src->nDataLength) + 1) * sizeof(T));
    p->nDataLength = src->nDataLength;
    return p;
  }

  // Makes the data unshared with room for nLength characters; keeps the text.
  PXSTR PrepareWrite(int nLength) {
    KeloStringData* old = GetData();
    if (!old->IsShared() && nLength <= old->nAllocLength)
      return m_pszData;
    return PrepareWriteSlow(nLength);
  }
  PXSTR PrepareWriteSlow(int nLength) {
    if (nLength < 0)
      throw_string_exception(hr_invalid_arg);
    KeloStringData* old = GetData();
    IKeloStringMgr* mgr = old->pStringMgr;
    if (old->IsShared() || old->IsNil()) {
      int keep = old->nDataLength;
      int want = nLength < 1 ? 1 : nLength;
      KeloStringData* p = mgr->Clone()->Allocate(want, int(sizeof(T)));
      if (!p)
        no_memory_noreturn();
      std::memcpy(p->data(), old->data(), size_t(keep) * sizeof(T));
      p->nDataLength = keep;
      static_cast<PXSTR>(p->data())[keep] = 0;
      Attach(p);
      old->Release();
      return m_pszData;
    }
    // Unshared and too small: grow geometrically so repeated appends stay linear.
    int cap = old->nAllocLength;
    int grown = cap < INT_MAX_LENGTH / 2 ? cap * 2 : INT_MAX_LENGTH;
    int want = nLength > grown ? nLength : grown;
    KeloStringData* p = mgr->Reallocate(old, want, int(sizeof(T)));
    if (!p)
      no_memory_noreturn();
    Attach(p);
    return m_pszData;
  }

  // Adopts data that already holds one reference.
  struct AdoptTag {};
  CStringT(KeloStringData* p, AdoptTag) noexcept { Attach(p); }

  static CStringT Concat(const CStringT& like, PCXSTR a, int na, PCXSTR b, int nb) {
    IKeloStringMgr* mgr = like.GetManager();
    int n = AddLength(na, nb);
    if (n == 0)
      return CStringT(mgr->GetNilString(), AdoptTag{});
    KeloStringData* p = mgr->Allocate(n, int(sizeof(T)));
    if (!p)
      no_memory_noreturn();
    PXSTR buf = static_cast<PXSTR>(p->data());
    if (na)
      std::memcpy(buf, a, size_t(na) * sizeof(T));
    if (nb)
      std::memcpy(buf + na, b, size_t(nb) * sizeof(T));
    buf[n] = 0;
    p->nDataLength = n;
    return CStringT(p, AdoptTag{});
  }

  static int CompareRuns(PCXSTR a, size_t na, PCXSTR b, size_t nb, bool fold) noexcept {
    size_t n = na < nb ? na : nb;
    using U = std::make_unsigned_t<T>;
    for (size_t i = 0; i < n; ++i) {
      U ca = U(fold ? StringTraits::ToLower(a[i]) : a[i]);
      U cb = U(fold ? StringTraits::ToLower(b[i]) : b[i]);
      if (ca != cb)
        return ca < cb ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
  }

  void AssignOther(PCYSTR src, size_t n) {
    if (!src || n == 0) {
      Empty();
      return;
    }
    size_t need = ChTraitsCRT<T>::ConvertLength(src, n);
    int len = CheckedLength(need);
    PXSTR buf = GetBuffer(len);
    ChTraitsCRT<T>::Convert(src, n, buf, need);
    ReleaseBufferSetLength(len);
  }
  void AppendOther(PCYSTR src, size_t n) {
    if (!src || n == 0)
      return;
    size_t need = ChTraitsCRT<T>::ConvertLength(src, n);
    int nOld = GetLength();
    int nNew = AddLength(nOld, CheckedLength(need));
    PXSTR buf = PrepareWrite(nNew);
    ChTraitsCRT<T>::Convert(src, n, buf + nOld, need);
    SetLengthUnchecked(nNew);
  }

  int InsertRun(int iIndex, PCXSTR pch, int n) {
    int len = GetLength();
    if (iIndex < 0)
      iIndex = 0;
    if (iIndex > len)
      iIndex = len;
    if (n <= 0)
      return len;
    CStringT keep(GetManager());
    size_t offset = 0;
    if (IsInside(pch, offset)) {  // inserting part of ourselves
      keep.SetString(pch, n);
      pch = keep.GetString();
    }
    int nNew = AddLength(len, n);
    PXSTR buf = PrepareWrite(nNew);
    std::memmove(buf + iIndex + n, buf + iIndex, size_t(len - iIndex) * sizeof(T));
    std::memcpy(buf + iIndex, pch, size_t(n) * sizeof(T));
    SetLengthUnchecked(nNew);
    return nNew;
  }

  int ReplaceRuns(PCXSTR o, int no, PCXSTR n, int nn) {
    std::basic_string_view<T> hay(GetString(), size_t(GetLength()));
    std::basic_string_view<T> needle(o, size_t(no));
    int count = 0;
    for (size_t pos = hay.find(needle); pos != hay.npos; pos = hay.find(needle, pos + size_t(no)))
      ++count;
    if (count == 0)
      return 0;
    long long newLen = (long long)GetLength() + (long long)count * (nn - no);
    if (newLen > INT_MAX_LENGTH)
      no_memory_noreturn();
    CStringT out(GetManager());
    PXSTR dst = out.GetBuffer(int(newLen));
    size_t from = 0;
    for (size_t pos = hay.find(needle); pos != hay.npos; pos = hay.find(needle, pos + size_t(no))) {
      std::memcpy(dst, hay.data() + from, (pos - from) * sizeof(T));
      dst += pos - from;
      std::memcpy(dst, n, size_t(nn) * sizeof(T));
      dst += nn;
      from = pos + size_t(no);
    }
    std::memcpy(dst, hay.data() + from, (hay.size() - from) * sizeof(T));
    out.ReleaseBufferSetLength(int(newLen));
    *this = std::move(out);
    return count;
  }

  static bool InSet(PCXSTR set, T c) noexcept {
    if (!set)
      return false;
    for (; *set; ++set)
      if (*set == c)
        return true;
    return false;
  }
  template <typename Pred>
  CStringT& TrimLeftIf(Pred pred) {
    int len = GetLength();
    int i = 0;
    while (i < len && pred(m_pszData[i]))
      ++i;
    if (i > 0)
      Delete(0, i);
    return *this;
  }
  template <typename Pred>
  CStringT& TrimRightIf(Pred pred) {
    int len = GetLength();
    int i = len;
    while (i > 0 && pred(m_pszData[i - 1]))
      --i;
    if (i < len)
      Truncate(i);
    return *this;
  }
  template <typename Map>
  CStringT& MapChars(Map map) {
    int len = GetLength();
    for (int i = 0; i < len; ++i) {
      T c = map(m_pszData[i]);
      if (c != m_pszData[i])
        PrepareWrite(len)[i] = c;
    }
    return *this;
  }

  void FormatArgs(bool append, PCXSTR fmt, ...) {
    va_list args;
    va_start(args, fmt);
    try {
      FormatInto(append, fmt, args);
    } catch (...) {
      va_end(args);
      throw;
    }
    va_end(args);
  }

  void FormatInto(bool append, PCXSTR fmt, va_list args) {
    if (!fmt)
      throw_string_exception(hr_invalid_arg);
    // Format into a local buffer first: an argument may be this very string.
    T local[512];
    va_list copy;
    va_copy(copy, args);
    int n = StringTraits::FormatV(local, sizeof local / sizeof local[0], fmt, copy);
    va_end(copy);
    if (n < 0)
      throw_string_exception(hr_invalid_arg);
    if (size_t(n) < sizeof local / sizeof local[0]) {
      if (append)
        Append(local, n);
      else
        SetString(local, n);
      return;
    }
    CStringT big(GetManager());
    PXSTR buf = big.GetBuffer(n);
    va_copy(copy, args);
    StringTraits::FormatV(buf, size_t(n) + 1, fmt, copy);
    va_end(copy);
    big.ReleaseBufferSetLength(n);
    if (append)
      Append(big);
    else
      *this = std::move(big);
  }

  PXSTR m_pszData;
};

}  // namespace Kelo

using CKeloString = Kelo::CStringT<char16_t>;
using CKeloStringA = Kelo::CStringT<char>;

namespace Kelo {

template <typename A>
struct format_arg {
  static auto get(const A& a) noexcept {
    if constexpr (std::is_convertible_v<const A*, const CKeloString*>) {
      return static_cast<const CKeloString&>(a).GetString();
    } else if constexpr (std::is_convertible_v<const A*, const CKeloStringA*>) {
      return static_cast<const CKeloStringA&>(a).GetString();
    } else if constexpr (std::is_array_v<A>) {
      return static_cast<const std::remove_extent_t<A>*>(a);
    } else {
      static_assert(std::is_arithmetic_v<A> || std::is_enum_v<A> || std::is_pointer_v<A> || std::is_null_pointer_v<A>,
                    "format arguments must be numbers, pointers or kernel strings");
      return a;
    }
  }
};

// UTF-8 helpers for the edges (file names, libxml2, the UI toolkit).
KELOBASE_API std::string to_utf8(const CKeloString& s);
KELOBASE_API std::string to_utf8(std::u16string_view s);
KELOBASE_API std::string to_utf8(const char16_t* s);  // null gives ""
KELOBASE_API CKeloString from_utf8(std::string_view s);
KELOBASE_API std::u16string to_u16string(std::string_view utf8);

// A new string formatted printf-style (wide format rules).
template <typename... Args>
CKeloString FormatCString(const char16_t* format, const Args&... args) {
  CKeloString s;
  s.Format(format, args...);
  return s;
}

// Appends pattern to text with "{0}".."{9}" replaced by args[index] (nothing
// for an index not below count or a null argument); "{{" and "}}" give single
// braces. Returns text.
KELOBASE_API CKeloString& AppendFormatString(CKeloString& text, const char16_t* pattern, const char16_t* const* args, unsigned count);
KELOBASE_API CKeloString FormatString(const char16_t* pattern, const char16_t* const* args, unsigned count);

// Replaces count characters at pos with n characters from chars. pos is
// clamped to 0..length, a count past the end is cut to the rest, a negative
// count removes nothing.
KELOBASE_API void splice_string(CKeloString& s, int pos, int count, const char16_t* chars, int n);

// Formats into `buffer`; falls back to `fallback` when the text does not fit or
// the bounded formatting fails. Throws std::invalid_argument when the format
// is invalid. Returns the text.
KELOBASE_API const char16_t* fixed_vformat(char16_t* buffer, size_t capacity, CKeloString& fallback, const char16_t* format, va_list args);

// printf-style formatting of short texts into inline storage; only a text of
// Capacity characters or more (terminator included) goes to the heap.
template <size_t Capacity>
class basic_fixed_format {
public:
  template <typename... Args>
  explicit basic_fixed_format(const char16_t* format, const Args&... args) : buffer_(chars_) {
    init(format, format_arg<Args>::get(args)...);
  }
  basic_fixed_format(const basic_fixed_format&) = delete;
  basic_fixed_format& operator=(const basic_fixed_format&) = delete;

  const char16_t* vformat(const char16_t* format, va_list args) {
    fallback_.Empty();
    result_ = fixed_vformat(buffer_, capacity_, fallback_, format, args);
    return result_;
  }
  const char16_t* c_str() const noexcept { return result_; }
  operator const char16_t*() const noexcept { return result_; }
  // True when the text went to the heap.
  bool on_heap() const noexcept { return result_ != chars_; }

private:
  const char16_t* result_ = chars_;
  char16_t* buffer_;
  unsigned long long capacity_ = Capacity;
  CKeloString fallback_;
  char16_t chars_[Capacity] = {};

  void init(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    try {
      result_ = fixed_vformat(buffer_, capacity_, fallback_, format, args);
    } catch (...) {
      va_end(args);
      throw;
    }
    va_end(args);
  }
};

using fixed_format = basic_fixed_format<256>;
using fixed_format64 = basic_fixed_format<64>;
using fixed_format32 = basic_fixed_format<32>;
using fixed_format16 = basic_fixed_format<16>;

}  // namespace Kelo

template <typename T, typename Tr>
struct std::hash<Kelo::CStringT<T, Tr>> {
  size_t operator()(const Kelo::CStringT<T, Tr>& s) const noexcept { return std::hash<std::basic_string_view<T>>{}(s.view()); }
};
