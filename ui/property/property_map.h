#pragma once
// The rows of a property map: which value member of an item each row names
// (a byte offset into the item), its XML name, label, flags and the
// kind-specific extra word. Derived items and plug-ins fill these rows as
// static tables, so the field order and widths are fixed.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Kelo {

class resource_mgr;
class CKeloPropertyValue;

// Row flags; the low four bits belong to the value kind.
enum : std::uint32_t {
  PROP_CAPTION = 0x80000000u,       // label only: no value
  PROP_GROUP_HEADER = 0x40000000u,  // drawn across both columns
  PROP_DISABLED = 0x20000000u,      // greyed, no button, never edited
  PROP_HIDDEN = 0x10000000u,        // no row in the grid
  PROP_BUTTON = 0x8000000u,         // "..." button while focused
  PROP_NO_LOAD = 0x4000000u,
  PROP_NO_SAVE = 0x2000000u,
  PROP_NO_ACTIVATE = 0x1000000u,
  PROP_CSV_ALWAYS = 0x800000u,
  PROP_NO_CSV = 0x400000u,
  PROP_FORMAT_MASK = 0xFu,
};
// The flags of a group row: caption, group header, no load, no save, no CSV.
inline constexpr std::uint32_t PROP_GROUP_ROW = 0xC6400000u;

struct Kelo_PROPERTY_MAP_ENTRY {
  std::int64_t offset;             // of the value in the item; -1 ends the map; 0 for group rows
  const char16_t* name;            // XML name; null for group rows
  std::uint32_t id;                // label text id in resource
  std::uint32_t flags;
  std::int64_t extra;              // handed to every operation of the value
  const resource_mgr* resource;    // label texts; null only on the terminator
};
static_assert(offsetof(Kelo_PROPERTY_MAP_ENTRY, offset) == 0 && offsetof(Kelo_PROPERTY_MAP_ENTRY, name) == 8 &&
              offsetof(Kelo_PROPERTY_MAP_ENTRY, id) == 16 && offsetof(Kelo_PROPERTY_MAP_ENTRY, flags) == 20 &&
              offsetof(Kelo_PROPERTY_MAP_ENTRY, extra) == 24 && offsetof(Kelo_PROPERTY_MAP_ENTRY, resource) == 32 &&
              sizeof(Kelo_PROPERTY_MAP_ENTRY) == 40);

struct Kelo_PROPERTY_MAP {
  const Kelo_PROPERTY_MAP_ENTRY* entries;
};

inline constexpr Kelo_PROPERTY_MAP_ENTRY KELO_PROPERTY_MAP_END = {-1, nullptr, 0, 0, 0, nullptr};

namespace property_map_detail {
// The extra word from a number or a pointer to a table.
template <class T>
constexpr std::int64_t extra_word(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<std::int64_t>(v);
  else
    return static_cast<std::int64_t>(v);
}

template <class Value>
constexpr bool is_value() {
  static_assert(std::is_base_of_v<CKeloPropertyValue, Value>, "a map row must name a property value member");
  return true;
}
}  // namespace property_map_detail

}  // namespace Kelo

// One row naming a value member of Class. The member's type is checked at
// compile time; its offset is taken as the compiler lays the class out
// (items have virtual functions, so offsetof is only conditionally
// supported, which GCC and Clang do: the map's begin and end switch their
// warning off for the rows).
#define KELO_PROPERTY_ENTRY(Class, member, name, id, flags, extra, resource)                    \
  ::Kelo::Kelo_PROPERTY_MAP_ENTRY {                                                             \
    (static_cast<void>(::Kelo::property_map_detail::is_value<decltype(Class::member)>()),       \
     static_cast<std::int64_t>(offsetof(Class, member))),                                       \
        name, id, flags, ::Kelo::property_map_detail::extra_word(extra), resource                             \
  }
// A group row: its label across both columns.
#define KELO_PROPERTY_GROUP(id, resource) \
  ::Kelo::Kelo_PROPERTY_MAP_ENTRY { 0, nullptr, id, ::Kelo::PROP_GROUP_ROW, 0, resource }

// In a class body: the class's own static map and its GetPropertyMap.
#define KELO_DECLARE_PROPERTY_MAP()                                                      \
 public:                                                                                 \
  const ::Kelo::Kelo_PROPERTY_MAP& GetPropertyMap() const override { return _PropertyMap; } \
                                                                                         \
 private:                                                                                \
  static const ::Kelo::Kelo_PROPERTY_MAP_ENTRY _PropertyEntries[];                       \
  static const ::Kelo::Kelo_PROPERTY_MAP _PropertyMap;

// At namespace scope: the rows, ended by the terminator.
#define KELO_BEGIN_PROPERTY_MAP(Class)                                   \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
  const ::Kelo::Kelo_PROPERTY_MAP_ENTRY Class::_PropertyEntries[] = {
#define KELO_END_PROPERTY_MAP(Class)                                                  \
  ::Kelo::KELO_PROPERTY_MAP_END                                                       \
  }                                                                                   \
  ;                                                                                   \
  _Pragma("GCC diagnostic pop") const ::Kelo::Kelo_PROPERTY_MAP Class::_PropertyMap = { \
      Class::_PropertyEntries};
