#pragma once
// Kelo::CDialogLoader: the XML dialog resources of one dialog in a module's
// resource texts: the "defaults" element, which applies to every dialog, and
// the dialog's own element under "dialogs". Elements are found by comparing
// their "id" attributes, so no name ever becomes part of a query.
#include <cstdint>
#include <map>
#include <string>

#include "kernel/dom/dom.h"
#include "kernel/xml/resource_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CDialogLoader {
 public:
  enum : unsigned { found_caption = 1, found_font = 2, found_size = 4 };

  struct DialogEntries {
    unsigned found = 0;  // found_caption, found_font, found_size
    std::u16string caption;
    std::u16string fontFace;
    std::uint16_t pointSize = 0;
    std::uint8_t charset = 1;
    std::int32_t cx = 0, cy = 0;
  };
  struct ControlEntries {
    unsigned found = 0;  // 1 caption, 2 location, 4 size
    std::u16string caption;
    std::int32_t x = 0, y = 0;
    std::int32_t cx = 0, cy = 0;
  };

  explicit CDialogLoader(const resource_mgr* mgr) : m_mgr(mgr) {}

  // Finds the defaults element and, when the manager names the dialog, its
  // element; true when one of them exists.
  bool Load(unsigned dialogId);
  unsigned DialogId() const { return m_dialogId; }
  const resource_mgr* Manager() const { return m_mgr; }
  const dom::node& DefaultsNode() const { return m_defaults; }
  const dom::node& DialogNode() const { return m_dialog; }

  void ReadDialogEntries(DialogEntries& entries) const;
  void ReadControlEntries(unsigned controlId, ControlEntries& entries) const;

  // The control's name: the manager's, else the name of a standard button
  // id (1 "ok" ... 11 "continue"); null when it has none.
  static const char16_t* ControlName(const resource_mgr* mgr, unsigned controlId);
  // The first child element `tag` of parent whose "id" attribute equals id.
  static dom::node FindChild(const dom::node& parent, const char16_t* tag, const std::u16string& id);
  // The dialogs elements' first child `tag` (with the given id when id is
  // not null) in the manager's document.
  static dom::node FindDialogElement(const resource_mgr* mgr, const char16_t* tag, const char16_t* id);
  // The attribute's text; false when the element has no such attribute.
  static bool Attribute(const dom::node& element, const char16_t* name, std::u16string& value);

 private:
  void ReadDialogElement(const dom::node& element, unsigned enabled, DialogEntries& entries) const;
  void ReadControlElement(const dom::node& element, unsigned enabled, ControlEntries& entries) const;
  using control_index = std::map<std::u16string, dom::node>;
  // The control elements of an element by their "id" (the first of an id wins).
  static void IndexControls(const dom::node& parent, control_index& index);
  dom::node FindControl(const control_index& index, unsigned controlId) const;
  void Warn(const dom::node& element, const char16_t* attribute, const std::u16string& value) const;

  const resource_mgr* m_mgr;
  dom::node m_defaults;
  dom::node m_dialog;
  control_index m_defaultControls;
  control_index m_dialogControls;
  unsigned m_dialogId = 0;
};

// Parses "a , b" as two decimal numbers ("%ld , %ld"): true only when both
// parse and both lie in -32768..32767.
KELOVIEW_API bool ParseDialogPair(const std::u16string& text, std::int32_t& a, std::int32_t& b);
// Removes blanks (space, tab, line ends) at both ends.
KELOVIEW_API std::u16string TrimBlanks(const std::u16string& text);

}  // namespace Kelo
