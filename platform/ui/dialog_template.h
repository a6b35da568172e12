#pragma once
// Dialog templates: the structure of one dialog (styles, dialog units,
// control classes, ids, texts, font) and its two binary forms, the classic
// and the extended one, byte for byte as the dialog resource format lays them
// out (little-endian, UTF-16 texts, items aligned to 4 bytes). Reading is
// bounded by the given size at every field. Nothing here uses the toolkit, so
// the build-time compiler of dialog sources shares it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/kwin_export.h"

namespace kwin {

// A field that is either a 16-bit ordinal or a text (menu, window class,
// control class, control title).
struct sz_or_ord {
  bool is_ordinal = false;
  std::uint16_t ordinal = 0;
  std::u16string text;

  static sz_or_ord of(std::uint16_t ord) { return {true, ord, {}}; }
  static sz_or_ord of(std::u16string s) { return {false, 0, std::move(s)}; }
  bool empty() const { return !is_ordinal && text.empty(); }
  friend bool operator==(const sz_or_ord&, const sz_or_ord&) = default;
};

struct dialog_font {
  std::uint16_t point_size = 0;
  std::uint16_t weight = 400;  // extended form only
  std::uint8_t italic = 0;     // extended form only
  std::uint8_t charset = 1;    // extended form only
  std::u16string face;
  friend bool operator==(const dialog_font&, const dialog_font&) = default;
};

struct dialog_item {
  std::uint32_t help_id = 0;  // extended form only
  std::uint32_t ex_style = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t id = 0;  // 16 bits in the classic form
  sz_or_ord window_class;
  sz_or_ord title;
  std::vector<std::uint8_t> creation_data;  // without its count or size word
  friend bool operator==(const dialog_item&, const dialog_item&) = default;
};

struct dialog_template {
  bool extended = true;
  std::uint32_t help_id = 0;  // extended form only
  std::uint32_t ex_style = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  sz_or_ord menu;
  sz_or_ord window_class;
  std::u16string title;
  std::optional<dialog_font> font;  // present exactly when style has DS_SETFONT
  std::vector<dialog_item> items;
  friend bool operator==(const dialog_template&, const dialog_template&) = default;
};

// The bytes of a template in its own form (t.extended); a font block is
// written when the style has DS_SETFONT (an absent font then writes size 0
// and an empty face).
KWIN_API std::vector<std::uint8_t> serialize_template(const dialog_template& t);

// Reads a template of either form; false with a reason when a field runs past
// size or the data is not a template. The form is chosen as the rewriter
// chooses it: from 26 bytes on, a second word of 0xFFFF means extended.
KWIN_API bool parse_template(const std::uint8_t* data, std::size_t size, dialog_template& out, std::string* reason);

// Little-endian byte cursor bounded by its size: every read checks the room
// left and fails, leaving the cursor where it was, when there is none.
class KWIN_API template_reader {
 public:
  template_reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::size_t offset() const { return m_pos; }
  std::size_t size() const { return m_size; }
  const std::uint8_t* at(std::size_t pos) const { return m_data + pos; }
  bool u8(std::uint8_t& v);
  bool u16(std::uint16_t& v);
  bool u32(std::uint32_t& v);
  bool skip(std::size_t n);
  // To the next multiple of 4 from the start of the data.
  bool align4();
  // A zero-terminated UTF-16 text; false when no terminator lies inside.
  bool text(std::u16string& s);
  bool field(sz_or_ord& f);
  // The raw bytes of a zero-terminated text or ordinal field, terminator
  // included, without decoding it.
  bool field_span(std::size_t& begin, std::size_t& length);

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// Appends little-endian fields to a growing byte vector.
class KWIN_API template_writer {
 public:
  explicit template_writer(std::vector<std::uint8_t>& out) : m_out(out) {}
  void u8(std::uint8_t v) { m_out.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void bytes(const std::uint8_t* p, std::size_t n) { m_out.insert(m_out.end(), p, p + n); }
  void text(const std::u16string& s);
  void field(const sz_or_ord& f);
  // Zero bytes up to the next multiple of 4 (or 2) of the output's size.
  void pad4();
  void pad2();
  std::size_t size() const { return m_out.size(); }
  void put_u16_at(std::size_t pos, std::uint16_t v);

 private:
  std::vector<std::uint8_t>& m_out;
};

}  // namespace kwin
