#pragma once
// Kelo::CLegendPatternImpl: one legend, mapping the values of one attribute
// field to a colour, line style, fill style and label. Items are kept in
// ascending order; the boundary code says whether an item is one exact value
// or the range that ends at it. Lookups by value come as five operations for
// each of twelve key types, all answered by one template.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

enum KeloLegendValueType : int32_t {
  legend_value_none = 0,
  legend_value_int8 = 1,
  legend_value_uint8 = 2,
  legend_value_int16 = 3,
  legend_value_uint16 = 4,
  legend_value_int32 = 5,
  legend_value_uint32 = 6,
  legend_value_int64 = 7,
  legend_value_uint64 = 8,
  legend_value_float = 9,
  legend_value_double = 10,
  legend_value_string = 11,
  legend_value_char = 12,
};
using KeloLegendType = int32_t;
// 0: exact values; 1: ranges [previous, item); 2: ranges (previous, item].
using KeloLegendBoundary = int32_t;
// -1: below every value; 0: a value; 1: above every value.
using KeloLegendValueClass = int32_t;
// A class read from a file: anything but -1 or 1 is a value.
constexpr KeloLegendValueClass legend_class_from_stored(int stored) { return stored == -1 || stored == 1 ? stored : 0; }

// One 16-bit character, a key type of its own.
struct Char_t {
  char16_t ch;
};

template <class K>
struct legend_key;

class KELOBASE_API CLegendPatternImpl : public reference_counter_impl<CLegendPatternImpl> {
 public:
  using color_type = color_4<unsigned char>;

  // The value of an item in the pattern's type; strings are owned by the
  // pattern, not by the item (copies share the pointer).
  union value_slot {
    int64_t i;
    uint64_t u;
    float f;
    double d;
    char16_t* s;
    uint64_t raw;
  };

  class KELOBASE_API value_item {
   public:
    explicit value_item(const CLegendPatternImpl* owner);
    value_item(const value_item&) = default;
    value_item(value_item&&) = default;
    value_item& operator=(const value_item&) = default;
    value_item& operator=(value_item&&) = default;
    ~value_item() = default;

    void clear_value();
    bool set_value(const char16_t* text, KeloLegendValueClass value_class);
    CKeloString get_value() const;
    void allocate(size_t count);

    bool operator<(const value_item& other) const;
    bool operator==(const value_item& other) const;
    bool operator!=(const value_item& other) const { return !(*this == other); }

    value_slot value{};
    CKeloString display_text;
    shape_line_style line_style{0, 1, {}};
    shape_fill_style fill_style{0, 40, {}};
    KeloLegendValueClass value_class = 0;
    const CLegendPatternImpl* owner;
  };

  CLegendPatternImpl();
  CLegendPatternImpl(const CLegendPatternImpl&) = delete;
  CLegendPatternImpl& operator=(const CLegendPatternImpl&) = delete;
  virtual ~CLegendPatternImpl();

  const CKeloString& get_name() const { return m_name; }
  void set_name(const CKeloString& name) { m_name = name; }
  const CKeloString& get_unit() const { return m_unit; }
  void set_unit(const CKeloString& unit) { m_unit = unit; }
  const CKeloString& get_fieldname() const { return m_fieldname; }
  void set_fieldname(const CKeloString& name) { m_fieldname = name; }
  KeloLegendType get_type() const { return m_type; }
  void set_type(KeloLegendType type) { m_type = type; }
  KeloLegendBoundary get_boundary() const { return m_boundary; }
  void set_boundary(KeloLegendBoundary boundary) { m_boundary = boundary; }
  const bool& get_interpolation() const { return m_interpolation; }
  void set_interpolation(const bool& on) { m_interpolation = on; }
  KeloLegendValueType get_value_type() const { return m_value_type; }
  bool set_value_type(KeloLegendValueType type);

  bool empty() const { return m_items.empty(); }
  size_t size() const { return m_items.size(); }
  size_t legend_count() const;

  size_t append(const char16_t* value, const char16_t* display, color_type color, KeloLegendValueClass value_class);
  size_t append(const char16_t* value, const char16_t* display, const shape_line_style& line,
                KeloLegendValueClass value_class);
  size_t append(const char16_t* value, const char16_t* display, const shape_line_style& line,
                const shape_fill_style& fill, KeloLegendValueClass value_class);
  // The index must be below size().
  size_t modify_value(size_t index, const char16_t* value, KeloLegendValueClass value_class);
  bool modify_display_text(size_t index, const CKeloString& text);
  bool modify_color(size_t index, color_type color);
  bool modify_line_style(size_t index, const shape_line_style& style);
  bool modify_fill_style(size_t index, const shape_fill_style& style);
  void remove(size_t index);
  void clear();
  bool is_exists(const char16_t* value, KeloLegendValueClass value_class) const;

  bool get_value(size_t index, CKeloString& out, bool for_display) const;
  KeloLegendValueClass get_value_class(size_t index) const;
  bool get_display_text(size_t index, CKeloString& out) const;
  bool get_formatted_display_text(size_t index, CKeloString& out) const;
  bool get_color(size_t index, color_type& out) const;
  bool get_line_style(size_t index, shape_line_style& out) const;
  bool get_fill_style(size_t index, shape_fill_style& out) const;

  // Lookups by value, one set per key type.
#define KELO_LEGEND_LOOKUPS(K)                                                               \
  size_t get_value_index(K key, size_t def) const;                                           \
  color_type get_value_color(K key, color_type def) const;                                   \
  bool get_value_line_style(K key, shape_line_style& line) const;                            \
  bool get_value_line_fill_style(K key, shape_line_style& line, shape_fill_style& fill) const; \
  CKeloString get_value_display_text(K key) const;
  KELO_LEGEND_LOOKUPS(signed char)
  KELO_LEGEND_LOOKUPS(unsigned char)
  KELO_LEGEND_LOOKUPS(short)
  KELO_LEGEND_LOOKUPS(unsigned short)
  KELO_LEGEND_LOOKUPS(int)
  KELO_LEGEND_LOOKUPS(unsigned int)
  KELO_LEGEND_LOOKUPS(long long)
  KELO_LEGEND_LOOKUPS(unsigned long long)
  KELO_LEGEND_LOOKUPS(float)
  KELO_LEGEND_LOOKUPS(double)
  KELO_LEGEND_LOOKUPS(const char16_t*)
  KELO_LEGEND_LOOKUPS(Char_t)
#undef KELO_LEGEND_LOOKUPS

  // The target must be newly constructed.
  void copy_to(CLegendPatternImpl& target) const;
  bool equals(const CLegendPatternImpl& other, bool ignore_interpolation) const;
  static double calc_ratio(const value_item& previous, const value_item& entry);

  // XML form ("legendPattern").
  dom::node save(const dom::document& doc) const;
  bool load(const dom::node& element);
  bool load(const pathname& path);

 private:
  size_t append(const value_item& item);
  void free_value(value_item& item) const;
  void sort_items();
  size_t index_of_equal(const value_item& item) const;

  // Internal to the library: the one template behind every key type.
  template <class K>
  __attribute__((visibility("hidden"))) size_t find_entry(K key) const;
  template <class K>
  __attribute__((visibility("hidden"))) color_type value_color(K key, color_type def) const;

  KeloLegendValueType m_value_type = legend_value_none;
  KeloLegendType m_type = 0;
  KeloLegendBoundary m_boundary = 1;
  CKeloString m_name;
  CKeloString m_unit;
  CKeloString m_fieldname;
  bool m_interpolation = false;
  std::vector<value_item> m_items;
};

using legend_pattern_ptr = intrusive_ptr<CLegendPatternImpl>;

}  // namespace Kelo
