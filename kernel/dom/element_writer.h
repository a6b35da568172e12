#pragma once
// XML written element by element, without building a tree: the writer the
// object models save through, and one that gives, straight into a byte sink,
// the same indented text as the tree's serialiser (document::to_indented_utf8
// without its declaration and its final line break).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/kelobase_export.h"
#include "kernel/dom/xml_chars.h"

namespace Kelo::dom {

// Elements are opened and closed in nesting order. A name that is not an XML
// name raises dom_error, as the tree's node factory does.
class KELOBASE_API element_writer {
 public:
  virtual ~element_writer();

  virtual void start_element(std::u16string_view name) = 0;
  // Before the element's content; an attribute of a name already given
  // replaces the earlier one in its place.
  virtual void attribute(std::u16string_view name, std::u16string_view value) = 0;
  // A text node, even when empty. Text stops at a NUL character.
  virtual void text(std::u16string_view text) = 0;
  // The same for text already in UTF-8 (numbers, codes).
  virtual void text_utf8(std::string_view text) = 0;
  virtual void end_element() = 0;
};

// The serialiser's indented form: two spaces a level (at most 60), an
// element holding text written on one line with all it holds, an element
// without children as "<name/>". An element whose first child is an element
// takes no text after it (raises dom_error): its indenting would already be
// wrong.
class KELOBASE_API indented_writer final : public element_writer {
 public:
  // Receives the text in pieces; false stops the writing.
  using sink = std::function<bool(std::string_view)>;
  explicit indented_writer(sink out);
  ~indented_writer() override;

  void start_element(std::u16string_view name) override;
  void attribute(std::u16string_view name, std::u16string_view value) override;
  void text(std::u16string_view text) override;
  void text_utf8(std::string_view text) override;
  void end_element() override;

  // Hands on what is held. False when an element is still open or the sink
  // refused a piece.
  bool finish();

 private:
  struct open_element {
    const std::string* name;
    bool has_children = false;
    bool turned_format_off = false;
  };
  struct name_hit {
    std::u16string wide;
    const std::string* utf8;
  };

  const std::string& utf8_name(std::u16string_view name);
  void write_attributes();
  void close_start_tag(bool text_follows);
  void begin_child(bool is_text);
  // Room for n more bytes at the end of the buffer.
  char* room(size_t n);
  void put(std::string_view bytes);
  void indent(size_t level);
  void flush();

  sink m_sink;
  std::unique_ptr<char[]> m_data;
  size_t m_used = 0;
  size_t m_capacity = 0;
  bool m_failed = false;
  bool m_format = true;
  bool m_tag_open = false;
  std::vector<open_element> m_open;
  std::vector<std::pair<const std::string*, std::string>> m_attributes;
  // Names checked once, kept for the writer's life; found by the address
  // of their characters (verified against the characters on each hit),
  // else by the characters.
  std::unordered_map<std::u16string, std::string> m_names;
  std::unordered_map<const char16_t*, name_hit> m_name_hits;
  // Characters written as spaces since the last finish, logged by it.
  forbidden_chars m_forbidden;
};

}  // namespace Kelo::dom
