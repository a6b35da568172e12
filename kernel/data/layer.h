#pragma once
// Layers: the display style of the categories of vector and road data, one
// entry per entry number (1 to 10000). A layer is read from a definition file
// in XML or text form (a user's edited copy first), has a set of symbol
// images, keeps the edits the UI makes and writes an edited layer back as XML
// into the user's folder.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kernel/data/data_source.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

enum layer_flag : uint32_t {
  layer_visible = 0x01,
  layer_building = 0x02,
  layer_editable = 0x04,
  layer_textback = 0x08,
  layer_defined = 0x80000000,
};

constexpr uint32_t layer_max_entry = 10000;
constexpr size_t layer_name_units = 74;  // 72 characters, the terminator and one spare

// One style entry. A value made here holds zeros but line width 1 and fill
// pattern 40; `layer_impl::resize` gives new entries the defaults of a layer.
struct KELOBASE_API layer_entry {
  uint32_t no = 0;
  shape_line_style line_style{0, 1, {0, 0, 0, 0}};
  shape_fill_style fill_style{0, 40, {0, 0, 0, 0}};
  int32_t fontType = 0;
  int32_t scaleMin = 0;
  int32_t scaleMax = 0;
  uint32_t flags = 0;
  char16_t name[layer_name_units] = {};

  // Sets the name, cut to 72 code units.
  void set_name(const char16_t* text);
  // Equal in what the UI shows: styles, font, scale range, the four flags and the name.
  bool same_style(const layer_entry& other) const;
};

class KELOBASE_API ilayer_event {
 public:
  virtual ~ilayer_event();
  virtual void layer_data_changed(const std::vector<layer_entry>& entries) = 0;
};

class KELOBASE_API layer_impl : public reference_counter_impl<layer_impl> {
 public:
  layer_impl() = default;
  virtual ~layer_impl();

  size_t size() const { return m_entries ? m_entries->size() : 0; }
  const layer_entry& operator[](size_t n) const { return (*m_entries)[n]; }
  const CKeloString& name() const { return m_name; }
  const CKeloString& file_name() const { return m_file_name; }
  bool is_modified() const { return m_modified; }
  const data_source_ptr& data_source() const { return m_source; }

  void resize(size_t n);
  // A layer of another name read from the same definition: it shares this
  // layer's entry table until either of them is edited.
  intrusive_ptr<layer_impl> shared_copy(const char16_t* layer_name) const;
  bool attach(ilayer_event* listener);
  ilayer_event* detach();

  // The user's copy in user_folder + "layers/", else the XML form, else the
  // text form, both relative to the base source. The folder ends with a separator.
  bool load(const data_source_ptr& base, const pathname& layer_path, const char16_t* layer_name,
            const pathname& user_folder);
  bool load_symbol(const data_source_ptr& base, const pathname& symbol_path);
  bool get_symbol_data(int number, image_buffer& image) const;
  bool get_layer_data(std::vector<layer_entry>& entries) const;
  bool set_layer_data(const std::vector<layer_entry>& entries);
  // Writes an edited layer to user_folder + "layers/" + its file name.
  bool save(const pathname& user_folder);

  // The readers of the two forms, the entry points for outside bytes.
  bool load_layer_xml_format(const xbuffer& bytes);
  bool load_layer_text_format(const xbuffer& bytes);
  bool load_symbol_xml_format(const data_source_ptr& source, const xbuffer& bytes);
  bool load_symbol_text_format(const data_source_ptr& source, const xbuffer& bytes);
  bool save_layer_xml_format(const pathname& path) const;

 private:
  void add_symbol(int number, int cx, int cy, const data_source_ptr& source, const pathname& path);
  // The entry table, made this layer's own before it changes.
  std::vector<layer_entry>& writable_entries();

  data_source_ptr m_source;
  CKeloString m_file_name;
  CKeloString m_name;
  std::shared_ptr<std::vector<layer_entry>> m_entries;
  std::map<int, image_buffer> m_symbols;
  bool m_modified = false;
  ilayer_event* m_listener = nullptr;
};

using layer_ptr = intrusive_ptr<layer_impl>;

}  // namespace Kelo
