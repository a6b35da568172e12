/*
 * Holds a list of shared legend patterns and forwards lookups by value to the one that the active
 * index selects. The index is stored unchecked and tested when a lookup resolves it, so the list
 * and the index can be set in either order. Removing a pattern and loading from XML adjust the
 * index, while changes made through the list accessor do not.
 */
#pragma once
// Kelo::CLegendValue: the legend patterns one map item or layer can be shown
// with, the index of the one in use and a borders flag. Copies share the
// patterns; copy_to makes a deep copy.
#include <cstddef>
#include <vector>

#include "kernel/data/legend_pattern.h"
#include "kernel/dom/dom.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API CLegendValue {
 public:
  using pattern_array = std::vector<legend_pattern_ptr>;
  using color_type = CLegendPatternImpl::color_type;

  CLegendValue() = default;
  CLegendValue(const CLegendValue& other) = default;
  CLegendValue& operator=(const CLegendValue& other);
  ~CLegendValue() = default;

  // Gives direct access to the list: a caller that erases or reorders entries here must set the
  // active index itself.
  pattern_array& patterns() { return m_patterns; }
  const pattern_array& patterns() const { return m_patterns; }
  bool empty() const { return m_patterns.empty(); }
  size_t get_active() const { return m_active; }
  // Takes an index beyond the list too; until a pattern stands there, lookups behave as if there
  // were none.
  void set_active(size_t index) { m_active = index; }
  bool has_borders() const { return m_borders; }
  void set_borders(bool on) { m_borders = on; }
  legend_pattern_ptr active_pattern() const;

  void clear();
  void remove(const legend_pattern_ptr& pattern);
  void copy_to(CLegendValue& target) const;
  void swap(CLegendValue& other) noexcept;
  bool equals(const CLegendValue& other, bool ignore_interpolation) const;

  // The name is that of the element written under the parent, and load looks for the same name.
  bool save(const dom::document& doc, const dom::node& parent, const char16_t* name) const;
  bool load(const dom::node& parent, const char16_t* name);

#define KELO_LEGEND_VALUE_LOOKUPS(K)                                                  \
  color_type get_color(K key, color_type def) const;                                  \
  bool get_line_style(K key, shape_line_style& line) const;                           \
  bool get_line_fill_style(K key, shape_line_style& line, shape_fill_style& fill) const;
  // Each key type here needs its matching line in the list of definitions in legend_value.cpp, or
  // its lookups fail to link.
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

 private:
  pattern_array m_patterns;
  // May lie outside m_patterns, so go through active_pattern() instead of indexing directly.
  size_t m_active = 0;
  bool m_borders = true;
};

}  // namespace Kelo
