/*
 * Implements the plain property values: numbers, strings, paths, booleans, selectable integers,
 * lists and date-times. GetTextRaw and SetTextRaw form the storage pair, while GetText and
 * GetDisplayText give what the user sees, such as labels, shortened paths or formatted dates. The
 * extra argument carries a pointer to a label table or item array for the types that need one.
 * Some getters fill the caller's buffer and others return a pointer into the value itself, so the
 * result should be used before either changes.
 */
#include "ui/property/property_values.h"

#include <cmath>
#include <limits>

#include "kernel/foundation/parse.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/canvas.h"
#include "ui/property/property_map.h"

namespace Kelo {

namespace {

// word must be in lower case, since only text is folded, and only for A to Z. A shorter text stops
// at its terminator, which differs from the current letter of word; a longer one such as "trueish"
// fails the final test.
bool equals_no_case(const char16_t* text, const char16_t* word) {
  for (; *word; ++text, ++word) {
    char16_t c = *text;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != *word) return false;
  }
  return *text == 0;
}

// A null text counts as blank, so it can clear a nullable boolean.
bool only_blanks(const char16_t* text) { return !text || *skip_white(text) == 0; }

}  // namespace

// ---- numbers ----------------------------------------------------------------

const char16_t* CKeloPropertyInt::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%d", m_value);
  return buffer.GetString();
}

bool CKeloPropertyInt::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return text && parse_number(text, m_value);
}

const char16_t* CKeloPropertyUint::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%u", m_value);
  return buffer.GetString();
}

bool CKeloPropertyUint::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return text && parse_number(text, m_value);
}

const char16_t* CKeloPropertyFloat::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  // Six digits are what a float holds reliably in decimal: 0.1f shows as 0.1, not as 0.100000001.
  buffer.Format(u"%.*g", 6, static_cast<double>(m_value));
  return buffer.GetString();
}

bool CKeloPropertyFloat::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  // Parsed into a local so that a refused or non-finite number leaves the stored value alone.
  float v = 0;
  if (!text || !parse_number(text, v) || !std::isfinite(v)) return false;
  m_value = v;
  return true;
}

void CKeloPropertyFloat::Canonicalize() { canonicalize_number(m_value); }

const char16_t* CKeloPropertyDouble::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  // Fifteen digits keep any decimal of that length intact through a double, and 0.1 does not show
  // as 0.10000000000000001.
  buffer.Format(u"%.*g", 15, m_value);
  return buffer.GetString();
}

bool CKeloPropertyDouble::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return text && parse_number(text, m_value);
}

void CKeloPropertyDouble::Canonicalize() { canonicalize_number(m_value); }

// ---- texts and paths --------------------------------------------------------

const char16_t* CKeloPropertyString::GetTextRaw(std::uint32_t, std::int64_t, CKeloString&) const {
  // The pointer refers to m_value and the buffer is left alone; it holds only until the string is
  // changed.
  return m_value.GetString();
}

bool CKeloPropertyString::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  m_value = text ? text : u"";
  return true;
}

const char16_t* CKeloPropertyPathname::GetTextRaw(std::uint32_t, std::int64_t, CKeloString&) const {
  return m_value.c_str();
}

bool CKeloPropertyPathname::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  m_value = pathname(text ? text : u"");
  return true;
}

namespace {

// Shortens a path to a width as path compaction does: the folders give way
// to "..." before the last component, which is cut at its end only when it
// alone does not fit. A folder's path ends in a separator: its last
// component is the folder's name with that separator.
CKeloString compact_path(const kwin::canvas& dc, const CKeloString& path, int width) {
  // Works by trial: each candidate is measured and the first that fits is returned. With
  // "C:\data\sets\a.txt" the last component is "\a.txt", and the candidates run from
  // "C:\data\set...\a.txt" down to "...\a.txt".
  const std::u16string full(path.GetString(), static_cast<std::size_t>(path.GetLength()));
  auto fits = [&](const std::u16string& s) { return dc.GetTextExtent(s).cx <= width; };
  if (fits(full)) return path;
  // Searching back from the last character that is not a separator skips a trailing one, so
  // "C:\data\sets\" yields "\sets\" as its last component. A path without a separator before its
  // name, or made only of separators, is treated as one component.
  const std::size_t named = full.find_last_not_of(u"/\\");
  std::size_t slash = named == std::u16string::npos ? std::u16string::npos : full.find_last_of(u"/\\", named);
  const std::u16string last = slash == std::u16string::npos ? full : full.substr(slash);
  if (slash != std::u16string::npos)
    for (std::size_t keep = slash; keep-- > 0;) {
      const std::u16string s = full.substr(0, keep) + u"..." + last;
      if (fits(s)) return CKeloString(s.c_str());
    }
  // Reached when even the bare last component is too wide. Characters come off the end until the
  // rest fits together with the closing dots; in a very narrow cell only "..." remains, whether it
  // fits or not.
  std::u16string tail = slash == std::u16string::npos ? last : u"..." + last;
  while (!tail.empty() && !fits(tail + u"...")) tail.pop_back();
  tail += u"...";
  return CKeloString(tail.c_str());
}

}  // namespace

const char16_t* CKeloPropertyPathname::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                      const EllipsisInfo* ellipsis) const {
  // Without a canvas there is nothing to measure with, so the full path is returned and the buffer
  // is not used.
  if (!ellipsis || !ellipsis->dc) return m_value.c_str();
  buffer = compact_path(*ellipsis->dc, m_value.string(), ellipsis->rect.width());
  return buffer.GetString();
}

const char16_t* CKeloPropertyClickableString::GetTextRaw(std::uint32_t, std::int64_t, CKeloString&) const {
  return m_value.GetString();
}

bool CKeloPropertyClickableString::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  m_value = text ? text : u"";
  return true;
}

bool CKeloPropertyClickableString::IsClickable() const {
  // The prefix must stand at the very start and in lower case; a leading blank makes the text not
  // clickable.
  const std::u16string_view v = m_value.view();
  return v.starts_with(u"http:") || v.starts_with(u"https:") || v.starts_with(u"file:");
}

// ---- booleans -----------------------------------------------------------------

void CKeloPropertyBool::Labels(std::int64_t extra, CKeloString& trueLabel, CKeloString& falseLabel) {
  // extra holds the address of a label table, or 0 for none. Only kind 0 is read here, as two
  // resource ids: index 0 for false, index 1 for true. If either id is -1 both labels fall back to
  // the built-in words, so the pair is not mixed.
  const auto* table = reinterpret_cast<const KeloPropertyLabelTable*>(extra);
  if (table && table->kind == 0 && table->resource && table->labels) {
    const auto* ids = static_cast<const std::int32_t*>(table->labels);
    if (ids[0] != -1 && ids[1] != -1) {
      trueLabel = table->resource->getString(static_cast<unsigned>(ids[1]));
      falseLabel = table->resource->getString(static_cast<unsigned>(ids[0]));
      return;
    }
  }
  trueLabel = u"True";
  falseLabel = u"False";
}

const char16_t* CKeloPropertyBool::GetTextRaw(std::uint32_t, std::int64_t, CKeloString&) const {
  // Fixed words whatever the label table says, so the raw text can be read back by SetTextRaw; the
  // labels from GetText are for showing only.
  return m_value ? u"True" : u"False";
}

const char16_t* CKeloPropertyBool::GetText(std::uint32_t, std::int64_t extra, CKeloString& buffer) const {
  CKeloString t, f;
  Labels(extra, t, f);
  buffer = m_value ? t : f;
  return buffer.GetString();
}

bool CKeloPropertyBool::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  if (!text) return false;
  if (equals_no_case(text, u"true")) {
    m_value = true;
    return true;
  }
  if (equals_no_case(text, u"false")) {
    m_value = false;
    return true;
  }
  return false;
}

const char16_t* CKeloPropertyNullableBool::GetTextRaw(std::uint32_t flags, std::int64_t extra,
                                                      CKeloString& buffer) const {
  // Null is an empty raw text, which SetTextRaw turns back into null when the value is nullable.
  return m_hasValue ? CKeloPropertyBool::GetTextRaw(flags, extra, buffer) : u"";
}

const char16_t* CKeloPropertyNullableBool::GetText(std::uint32_t flags, std::int64_t extra,
                                                   CKeloString& buffer) const {
  return m_hasValue ? CKeloPropertyBool::GetText(flags, extra, buffer) : u"";
}

bool CKeloPropertyNullableBool::SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) {
  // When null is not allowed, a blank text goes on to the base class, which refuses it because it
  // matches neither word.
  if (m_nullable && only_blanks(text)) {
    set_null();
    return true;
  }
  // A refused text returns before m_hasValue is touched, so a null value stays null and a set one
  // keeps its state.
  if (!CKeloPropertyBool::SetTextRaw(flags, extra, text)) return false;
  m_hasValue = true;
  return true;
}

// ---- selectable integers and lists --------------------------------------------

const char16_t* CKeloPropertySelectableInt::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%d", m_value);
  return buffer.GetString();
}

const char16_t* CKeloPropertySelectableInt::GetText(std::uint32_t, std::int64_t extra, CKeloString& buffer) const {
  const auto* table = reinterpret_cast<const KeloPropertyLabelTable*>(extra);
  // A missing table or a number without a label shows as empty text; the number itself is still in
  // GetTextRaw.
  if (!table || !table->Label(m_value, buffer)) buffer.Empty();
  return buffer.GetString();
}

bool CKeloPropertySelectableInt::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return text && parse_number(text, m_value);
}

// The value's own items take precedence when there are any; otherwise extra is the address of an
// array that must end with an item whose key is empty. The result points into that storage, so it
// is valid only while the items stay in place.
std::vector<const CKeloPropertyListItem*> CKeloPropertyList::Items(std::int64_t extra) const {
  std::vector<const CKeloPropertyListItem*> out;
  if (m_items && !m_items->empty()) {
    for (const CKeloPropertyListItem& item : *m_items) out.push_back(&item);
  } else if (extra) {
    for (auto* p = reinterpret_cast<const CKeloPropertyListItem*>(extra); !p->key().IsEmpty(); ++p)
      out.push_back(p);
  }
  return out;
}

const char16_t* CKeloPropertyList::GetTextRaw(std::uint32_t, std::int64_t, CKeloString&) const {
  return m_value.GetString();
}

const char16_t* CKeloPropertyList::GetText(std::uint32_t, std::int64_t extra, CKeloString& buffer) const {
  buffer.Empty();
  for (const CKeloPropertyListItem* item : Items(extra)) {
    // An empty key ends the search in the value's own items as well, matching the end mark of the
    // array form. A value without a matching key shows as empty.
    if (item->key().IsEmpty()) break;
    if (item->key() == m_value) {
      buffer = item->shown();
      break;
    }
  }
  return buffer.GetString();
}

bool CKeloPropertyList::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  // The text is taken without a look at the items, so the list can hold a key that none of them
  // has.
  m_value = text ? text : u"";
  return true;
}

// ---- date-times -----------------------------------------------------------------

const char16_t* CKeloPropertyDateTime::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%I64d", m_value.value());
  return buffer.GetString();
}

const char16_t* CKeloPropertyDateTime::GetText(std::uint32_t flags, std::int64_t, CKeloString& buffer) const {
  buffer = FormatText(flags & PROP_FORMAT_MASK, m_value);
  return buffer.GetString();
}

bool CKeloPropertyDateTime::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  unsigned long long v = 0;
  // Times beyond the signed range would turn negative: refused.
  if (!text || !parse_number(text, v) || v > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
    return false;
  m_value = systime(static_cast<std::int64_t>(v));
  return true;
}

CKeloString CKeloPropertyDateTime::FormatText(unsigned format, systime value) {
  CKeloString s;
  // Formats 5 and 6 show a length of time: no conversion to local time, and hours run past 24.
  // 93784000 ms gives 26 hours, 3 minutes and 4 seconds, so "26:03" or "26:03:04"; fractions of a
  // second are dropped.
  if (format == 5 || format == 6) {
    const std::int64_t ms = value.value();
    const std::int64_t hours = ms / 3600000;
    const int minutes = static_cast<int>(ms / 60000 % 60);
    const int seconds = static_cast<int>(ms / 1000 % 60);
    if (format == 5)
      s.Format(u"%I64d:%02d", hours, minutes);
    else
      s.Format(u"%I64d:%02d:%02d", hours, minutes, seconds);
    return s;
  }
  const dt d = value.localtime();
  const int y = d.year, mo = d.month, da = d.day, h = d.hour, mi = d.minute, se = d.second;
  switch (format) {
    case 0: s.Format(u"%04d/%02d/%02d %02d:%02d:%02d", y, mo, da, h, mi, se); break;
    case 1: s.Format(u"%04d/%02d/%02d %02d:%02d", y, mo, da, h, mi); break;
    case 2: s.Format(u"%04d/%02d/%02d", y, mo, da); break;
    case 3:
    case 9: s.Format(u"%02d:%02d:%02d", h, mi, se); break;
    case 7: s.Format(u"%04d", y); break;
    case 8: s.Format(u"%04d/%02d", y, mo); break;
    default: s.Format(u"%02d:%02d", h, mi); break;  // 4, 10, 11 to 15
  }
  return s;
}

// Cuts a time down to what its format shows, so that times looking alike become equal. For
// 2024/05/17 14:30:45, format 1 keeps 14:30:00 of that day and format 8 gives 2024/05/01 00:00:00.
systime CKeloPropertyDateTime::format_systime(unsigned format, systime value) {
  dt d = value.localtime();
  d.millisecond = 0;
  switch (format) {
    case 1: d.second = 0; break;
    case 2: d.hour = d.minute = d.second = 0; break;
    case 7:
      // Month and day start at 1, so the first of January stands for the whole year.
      d.month = d.day = 1;
      d.hour = d.minute = d.second = 0;
      break;
    case 8:
      d.day = 1;
      d.hour = d.minute = d.second = 0;
      break;
    case 9:
    case 10:
      // Formats 9 and 10 keep the time of day only: every date is replaced by the same one, so it
      // plays no part in a comparison.
      d.year = 0;
      d.month = d.day = 1;
      if (format == 10) d.second = 0;
      break;
    // The remaining formats lose only their milliseconds. Format 3 is one of them: it keeps its
    // date, although FormatText shows it just like format 9.
    default: break;
  }
  return systime(d);
}

}  // namespace Kelo
