#pragma once
// The rules of the legend setting dialog and its two editors, kept apart
// from the windows so that they are tested without one: which buttons are
// offered, the names of new and copied patterns, the checks of an edited
// item, the entries of the pattern editor's lists, and the legend pattern
// file (one "legendPattern" element in a UTF-8 XML document).
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "kernel/data/legend_pattern.h"
#include "kernel/data/legend_value.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"

namespace Kelo {

// A legend holds at most this many patterns: new, copy and import stop there.
inline constexpr std::size_t legend_max_patterns = 10;
// An imported pattern holds at most this many items; more would make a
// legend nobody can read and a list that takes long to fill.
inline constexpr std::size_t legend_max_imported_items = 4096;

// One attribute field a pattern may colour by.
struct legend_field_name {
  KeloLegendValueType type;
  CKeloString name;
};
using legend_field_names = std::list<legend_field_name>;

// Operation bits of the setting dialog.
enum legend_operation : std::uint32_t {
  legend_op_new_pattern = 0x1,
  legend_op_copy_pattern = 0x2,
  legend_op_pattern_settings = 0x4,
  legend_op_delete_pattern = 0x8,
  legend_op_add_item = 0x10,
  legend_op_edit_item = 0x20,
  legend_op_delete_item = 0x40,
  legend_op_import = 0x100,
  legend_op_export = 0x200,
  legend_op_edit_item_value = 0x1000,
  legend_op_default = 0x137F
};

// What the setting dialog enables.
struct legend_setting_enables {
  bool new_pattern = false, copy_pattern = false, change_pattern = false, delete_pattern = false;
  bool add_item = false, edit_item = false, delete_item = false;
  bool export_pattern = false, import_pattern = false;
  // The pattern information, its group and the item list.
  bool information = false;
  // The interpolation label and value.
  bool interpolation = false;
  bool operator==(const legend_setting_enables&) const = default;
};

struct legend_setting_state {
  int tabs = 0;
  bool has_fields = false;
  bool tab_selected = false;
  int rows = 0;
  bool row_selected = false;
  std::uint32_t operations = legend_op_default;
  // The selected pattern; null when none.
  const CLegendPatternImpl* pattern = nullptr;
};

KELOVIEW_API legend_setting_enables legend_setting_enabling(const legend_setting_state& s);

// Whether a pattern's colours are interpolated at all: colour patterns of a
// numeric type with a boundary mode.
KELOVIEW_API bool legend_interpolation_applies(KeloLegendType kind, KeloLegendValueType type,
                                               KeloLegendBoundary boundary);
inline bool legend_is_text_type(KeloLegendValueType type) {
  return type == legend_value_string || type == legend_value_char;
}

// The first pattern of the legend with exactly that name, or null.
KELOVIEW_API legend_pattern_ptr legend_find_pattern(const CLegendValue& legend, const CKeloString& name);
// The base itself, else "base(2)", "base(3)", ... whichever is free first.
KELOVIEW_API CKeloString legend_new_pattern_name(const CLegendValue& legend, const CKeloString& base);
// The name of a copy: "name(n)" counts on from a trailing "(n)".
KELOVIEW_API CKeloString legend_copy_pattern_name(const CLegendValue& legend, const CKeloString& name);

// Whether a value text is a value of the type (texts always are).
KELOVIEW_API bool legend_value_text_valid(KeloLegendValueType type, const CKeloString& text);
// What an item value of the type may be, as the value field says it when
// it refuses one ("Please enter an integer between 0 and 255."); empty for
// the text types.
KELOVIEW_API CKeloString legend_value_prompt(KeloLegendValueType type);

// The item editor's checks on OK, in order; the text id of the first that
// fails, 0 when the item may be taken.
struct legend_item_input {
  const CLegendPatternImpl* pattern = nullptr;
  // 0 plus infinity, 1 a value, 2 minus infinity.
  int radio = 1;
  CKeloString text;
  bool editing = false;
  CKeloString previous_text;
  KeloLegendValueClass previous_class = 0;
};
KELOVIEW_API unsigned legend_check_item(const legend_item_input& in);
inline KeloLegendValueClass legend_class_of_radio(int radio) { return KeloLegendValueClass(1 - radio); }

// An entry of one of the pattern editor's drop-down lists.
struct legend_choice {
  CKeloString text;
  int data = 0;
};
// The kinds of the kind set (1 colour, 2 line, 4 fill), in that order.
KELOVIEW_API std::vector<legend_choice> legend_kind_choices(std::uint32_t kinds);
// No boundary, then the two boundary modes unless an existing text pattern
// is edited.
KELOVIEW_API std::vector<legend_choice> legend_boundary_choices(bool editing, KeloLegendValueType type);
// Every field for a new pattern; for an existing one those of its type.
KELOVIEW_API std::vector<legend_choice> legend_field_choices(const legend_field_names& fields, bool editing,
                                                             KeloLegendValueType type);
// The index of the entry with that data (or text), 0 when none has it.
KELOVIEW_API int legend_choice_index(const std::vector<legend_choice>& choices, int data);
KELOVIEW_API int legend_choice_index(const std::vector<legend_choice>& choices, const CKeloString& text);

// The legend pattern file. Writing goes through a temporary file and a
// rename and raises the XML layer's error when the file cannot be written.
KELOVIEW_API void write_legend_pattern_file(const CLegendPatternImpl& pattern, const pathname& path);
// The pattern of a file's bytes, or null when they are not a usable pattern
// file: not UTF-8 XML, another root, a missing attribute, an unknown kind,
// type or boundary, an item that does not read, a value that is not a
// finite number, or too many items. why (may be null) says which.
KELOVIEW_API legend_pattern_ptr read_legend_pattern(const void* data, std::size_t size, std::string* why);
KELOVIEW_API legend_pattern_ptr read_legend_pattern_file(const pathname& path, std::string* why);

}  // namespace Kelo
