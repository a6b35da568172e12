#pragma once
// Kelo::CKeloPropertyValue: one member of a property item. It holds one
// datum and knows its storage text (XML), its user text (shown, CSV), how
// to draw itself in the grid's value column, how to edit itself in place
// and how to store itself. Text, drawing and storage receive the map row's
// flags and extra word, so one class serves rows of different labels,
// formats and limits; the value stores only its datum.
#include <cstdint>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace kwin {
class canvas;
}

namespace Kelo {

class csv_file_writer;
class resource_mgr;
class CKeloPropertyCtrl;

// Handed to GetDisplayText when text is drawn, so a kind can shorten its
// text to the cell.
struct EllipsisInfo {
  kwin::canvas* dc = nullptr;
  kwin::RECT rect;
};

// The label source of booleans and selectable integers, a row's extra word.
struct KeloPropertyLabelId {
  std::int32_t value;
  std::int32_t id;  // -1 ends a table
};
struct KeloPropertyLabelText {
  std::int32_t value;
  const char16_t* text;  // null ends a table
};
struct KELOVIEW_API KeloPropertyLabelTable {
  // 0: 32-bit ids indexed by the value, ended by -1; 1: KeloPropertyLabelId
  // pairs; 2: KeloPropertyLabelText pairs.
  std::int32_t kind;
  const resource_mgr* resource;
  const void* labels;

  // Whether a kind 1 or 2 table holds the value (never for kind 0).
  bool Find(std::int32_t value) const;
  // The label of a value; false when the table has none.
  bool Label(std::int32_t value, CKeloString& out) const;
};

class KELOVIEW_API CKeloPropertyValue {
 public:
  CKeloPropertyValue() = default;
  CKeloPropertyValue(const CKeloPropertyValue&) = default;
  CKeloPropertyValue& operator=(const CKeloPropertyValue&) = default;

  // Storage text (XML); the result points into buffer or at constant text.
  virtual const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const;
  // User text: shown and exported to CSV.
  virtual const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const;
  // The text drawn in the cell; ellipsis is given while drawing.
  virtual const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                         const EllipsisInfo* ellipsis) const;
  // Parses a storage or user text; false leaves the datum unchanged.
  virtual bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text);
  virtual void Canonicalize();
  virtual ~CKeloPropertyValue();

  virtual void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                        std::int64_t extra, bool focused) const;
  virtual void OnActivate(CKeloPropertyCtrl& grid);
  // Closes the editor, applying its content unless cancel.
  virtual void OnDeactivate(CKeloPropertyCtrl& grid, bool cancel);
  virtual bool OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point,
                             bool newlyActivated);
  virtual bool OnLButtonUp(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point);
  virtual bool OnMouseMove(CKeloPropertyCtrl& grid, std::uint32_t keyFlags, kwin::POINT point);
  virtual bool OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t repeat, std::uint32_t keyFlags);
  virtual bool OnChar(CKeloPropertyCtrl& grid, std::uint32_t ch, std::uint32_t repeat, std::uint32_t keyFlags);
  virtual bool OnSetCursor(CKeloPropertyCtrl& grid, kwin::HWND window, std::uint32_t hitTest, std::uint32_t message);
  // Whether the window is part of this value's open editor.
  virtual bool IsDescendants(const CKeloPropertyCtrl& grid, kwin::HWND window) const;
  virtual bool IsNeedButton(std::uint32_t flags, std::int64_t extra) const;
  virtual void OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t extra);
  virtual void OnButtonClicked(CKeloPropertyCtrl& grid);
  // Moves the open editor to the cell.
  virtual void OnSize(CKeloPropertyCtrl& grid);
  // One attribute named name holding the storage text. DOM failures throw
  // dom::dom_error.
  virtual bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
                    const char16_t* name, std::uint32_t flags, std::int64_t extra) const;
  // False when the attribute is absent; a text that does not parse leaves
  // the datum and still answers true.
  virtual bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
                    std::uint32_t flags, std::int64_t extra);
  // label, separator, user text [, line end]; false as soon as a write fails.
  virtual bool SaveCSV(csv_file_writer& writer, const char16_t* label, std::uint32_t flags, std::int64_t extra,
                       bool lineEnd) const;

 protected:
  // Reports OnPropClicked to the grid's item; with redraw, the active cell
  // is invalidated afterwards.
  void ButtonClicked(CKeloPropertyCtrl& grid, bool redraw);
};

}  // namespace Kelo
