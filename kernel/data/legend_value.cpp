// Legend values: a set of shared legend patterns and the active one (see
// legend_value.h). The XML form is in legend_xml.cpp.
#include "kernel/data/legend_value.h"

#include <algorithm>
#include <utility>

namespace Kelo {

// Assigning the vector copies only the pointers, so both objects then show later edits to a
// pattern. The self test covers just the list; assigning the index and flag to themselves changes
// nothing.
CLegendValue& CLegendValue::operator=(const CLegendValue& other) {
  if (this != &other) m_patterns = other.m_patterns;
  m_active = other.m_active;
  m_borders = other.m_borders;
  return *this;
}

// An index past the end gives a null pointer instead of an error, and so does an empty list. The
// lookups below rely on this and test the result before using it.
legend_pattern_ptr CLegendValue::active_pattern() const {
  return m_active < m_patterns.size() ? m_patterns[m_active] : legend_pattern_ptr();
}

// The borders flag keeps its value: only the list and the index start afresh.
void CLegendValue::clear() {
  m_patterns.clear();
  m_active = 0;
}

// The match is by object identity, so an equal but separate pattern stays. The argument is not
// read after the search and may therefore be a reference into m_patterns itself.
void CLegendValue::remove(const legend_pattern_ptr& pattern) {
  auto it = std::find_if(m_patterns.begin(), m_patterns.end(),
                         [&](const legend_pattern_ptr& p) { return p.get() == pattern.get(); });
  // A pattern that is not in the list leaves the list and the active index alone.
  if (it == m_patterns.end()) return;
  m_patterns.erase(it);
  if (m_patterns.empty())
    m_active = 0;
  else if (m_active >= m_patterns.size())
    --m_active;
}

// The target must be another object, since its list is emptied before this one is read.
void CLegendValue::copy_to(CLegendValue& target) const {
  target.m_active = m_active;
  target.m_borders = m_borders;
  target.m_patterns.clear();
  for (const legend_pattern_ptr& source : m_patterns) {
    // A null entry becomes an empty pattern instead of being left out. The copy thus has as many
    // entries as the source, and the copied active index points to the same position.
    legend_pattern_ptr copy(new CLegendPatternImpl);
    if (source) source->copy_to(*copy);
    target.m_patterns.push_back(copy);
  }
}

// Only the vectors' storage changes hands; no pattern is copied.
void CLegendValue::swap(CLegendValue& other) noexcept {
  m_patterns.swap(other.m_patterns);
  std::swap(m_active, other.m_active);
  std::swap(m_borders, other.m_borders);
}

// Patterns are compared position by position, so the same patterns in another order count as
// different. The active index and the borders flag take no part.
bool CLegendValue::equals(const CLegendValue& other, bool ignore_interpolation) const {
  if (m_patterns.size() != other.m_patterns.size()) return false;
  for (size_t i = 0; i < m_patterns.size(); ++i) {
    const CLegendPatternImpl* a = m_patterns[i].get();
    const CLegendPatternImpl* b = other.m_patterns[i].get();
    if (!a || !b) {
      // With a null on either side the pointers are equal only if both are null, which counts as a
      // match.
      if (a != b) return false;
      continue;
    }
    if (!a->equals(*b, ignore_interpolation)) return false;
  }
  return true;
}

// Each lookup holds the active pattern for its duration.
#define KELO_LEGEND_VALUE_LOOKUPS(K)                                                                       \
  CLegendValue::color_type CLegendValue::get_color(K key, color_type def) const {                          \
    const legend_pattern_ptr p = active_pattern();                                                         \
    return p ? p->get_value_color(key, def) : def;                                                         \
  }                                                                                                        \
  bool CLegendValue::get_line_style(K key, shape_line_style& line) const {                                 \
    const legend_pattern_ptr p = active_pattern();                                                         \
    return p && p->get_value_line_style(key, line);                                                        \
  }                                                                                                        \
  bool CLegendValue::get_line_fill_style(K key, shape_line_style& line, shape_fill_style& fill) const {     \
    const legend_pattern_ptr p = active_pattern();                                                         \
    return p && p->get_value_line_fill_style(key, line, fill);                                             \
  }
// Without an active pattern the colour lookup returns the caller's default, and the style lookups
// return false with their output arguments untouched.
KELO_LEGEND_VALUE_LOOKUPS(signed char)
KELO_LEGEND_VALUE_LOOKUPS(unsigned char)
KELO_LEGEND_VALUE_LOOKUPS(short)
KELO_LEGEND_VALUE_LOOKUPS(unsigned short)
KELO_LEGEND_VALUE_LOOKUPS(int)
KELO_LEGEND_VALUE_LOOKUPS(unsigned int)
KELO_LEGEND_VALUE_LOOKUPS(long long)
KELO_LEGEND_VALUE_LOOKUPS(unsigned long long)
KELO_LEGEND_VALUE_LOOKUPS(float)
KELO_LEGEND_VALUE_LOOKUPS(double)
KELO_LEGEND_VALUE_LOOKUPS(const char16_t*)
KELO_LEGEND_VALUE_LOOKUPS(Char_t)
#undef KELO_LEGEND_VALUE_LOOKUPS

}  // namespace Kelo
