/*
 * Gives a property value its behaviour where a class overrides nothing, and looks up labels in the
 * three table layouts. Text passes down a chain: display text asks for user text, which asks for
 * storage text, which is empty here, so an override at one level also serves the levels above it.
 * Save writes the storage text as an XML attribute and Load passes that attribute to SetTextRaw,
 * while SaveCSV takes the user text. Most grid hooks near the end do nothing; the button hooks
 * lead to ButtonClicked, which reports to the grid.
 */
#include "ui/property/property_value.h"

#include "kernel/foundation/csv_file.h"
#include "kernel/xml/resource_mgr.h"

namespace Kelo {

// Walks the pairs to the end mark, an id of -1 or a null text, so a table must carry the mark of
// its kind. Unlike Label, it needs no resource.
bool KeloPropertyLabelTable::Find(std::int32_t value) const {
  if (!labels) return false;
  if (kind == 1) {
    for (auto* p = static_cast<const KeloPropertyLabelId*>(labels); p->id != -1; ++p)
      if (p->value == value) return true;
  } else if (kind == 2) {
    for (auto* p = static_cast<const KeloPropertyLabelText*>(labels); p->text; ++p)
      if (p->value == value) return true;
  }
  return false;
}

// Leaves out untouched whenever it answers false. Without a resource the answer is false for kind
// 2 as well. When a value occurs twice in a pair table, the first entry gives the label.
bool KeloPropertyLabelTable::Label(std::int32_t value, CKeloString& out) const {
  if (!resource || !labels) return false;
  switch (kind) {
    case 0: {
      if (value < 0) return false;
      auto* ids = static_cast<const std::int32_t*>(labels);
      // The table's length is known only from its end mark, so the entries before the index are
      // checked first. With ids {10, 11, -1}, value 5 stops at the mark instead of reading past
      // it, and value 2 passes the loop but fails the test below.
      for (std::int32_t i = 0; i < value; ++i)
        if (ids[i] == -1) return false;
      if (ids[value] == -1) return false;
      out = resource->getString(static_cast<unsigned>(ids[value]));
      return true;
    }
    case 1:
      for (auto* p = static_cast<const KeloPropertyLabelId*>(labels); p->id != -1; ++p)
        if (p->value == value) {
          out = resource->getString(static_cast<unsigned>(p->id));
          return true;
        }
      return false;
    case 2:
      for (auto* p = static_cast<const KeloPropertyLabelText*>(labels); p->text; ++p)
        if (p->value == value) {
          out = p->text;
          return true;
        }
      return false;
    default: return false;
  }
}

namespace {

// XML 1.0 cannot hold these even as character references; a document that
// held one would no longer load, so they are left out of the attribute.
bool xml_can_hold(char16_t c) {
  // Judges one UTF-16 unit at a time. Both halves of a surrogate pair pass, so characters above
  // 0xFFFF stay whole.
  return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == u'\t' || c == u'\n' || c == u'\r';
}

}  // namespace

CKeloPropertyValue::~CKeloPropertyValue() = default;

const char16_t* CKeloPropertyValue::GetTextRaw(std::uint32_t, std::int64_t, CKeloString&) const { return u""; }

const char16_t* CKeloPropertyValue::GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const {
  return GetTextRaw(flags, extra, buffer);
}

const char16_t* CKeloPropertyValue::GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                                   const EllipsisInfo*) const {
  return GetText(flags, extra, buffer);
}

// Refuses every text, so a kind that can be loaded must override this.
bool CKeloPropertyValue::SetTextRaw(std::uint32_t, std::int64_t, const char16_t*) { return false; }

void CKeloPropertyValue::Canonicalize() {}

bool CKeloPropertyValue::Save(const dom::document& doc, const dom::node&, const dom::attribute_map& attributes,
                              const char16_t* name, std::uint32_t flags, std::int64_t extra) const {
  // One buffer for all values: a fresh one per value costs more than the
  // attribute itself when thousands of items are saved.
  thread_local CKeloString buffer;
  // The text may point into the shared buffer, so it is good only until the next save on this
  // thread.
  const char16_t* text = GetTextRaw(flags, extra, buffer);
  if (!text) text = u"";
  const char16_t* p = text;
  while (*p && xml_can_hold(*p)) ++p;
  if (!*p) {
    attributes.set_named_item(doc.create_attribute(name, text));
    return true;
  }
  // Copies the clean start, then filters the rest. For an "a", a 0x01 and a "b", p stands at index
  // 1, kept starts as "a" and ends as "ab".
  CKeloString kept(text, static_cast<int>(p - text));
  for (; *p; ++p)
    if (xml_can_hold(*p)) kept += *p;
  attributes.set_named_item(doc.create_attribute(name, kept));
  return true;
}

bool CKeloPropertyValue::Load(const dom::node&, const dom::attribute_map& attributes, const char16_t* name,
                              std::uint32_t flags, std::int64_t extra) {
  const dom::node attribute = attributes.get_named_item(name);
  if (!attribute) return false;
  thread_local CKeloString text;  // reused, as in Save
  attribute.value(text);
  SetTextRaw(flags, extra, text.GetString());  // text that does not parse leaves the datum
  return true;
}

// Stops at the first failed write; what was put before it is not taken back.
bool CKeloPropertyValue::SaveCSV(csv_file_writer& writer, const char16_t* label, std::uint32_t flags,
                                 std::int64_t extra, bool lineEnd) const {
  if (!writer.put(label, false) || !writer.put_separator()) return false;
  CKeloString buffer;
  const char16_t* text = GetText(flags, extra, buffer);
  if (!writer.put(text ? text : u"", false)) return false;
  return !lineEnd || writer.put_newline();
}

}  // namespace Kelo

// ---- grid defaults ------------------------------------------------------------

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_map.h"

namespace Kelo {

void CKeloPropertyValue::DrawItem(CKeloPropertyCtrl&, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                                  std::int64_t extra, bool) const {
  EllipsisInfo info{&dc, rect};
  CKeloString buffer;
  const char16_t* text = GetDisplayText(flags, extra, buffer, &info);
  if (flags & PROP_DISABLED) dc.SetTextColor(kwin::GetSysColor(kwin::COLOR_GRAYTEXT));
  kwin::TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  // Centres the line in the cell: top 20, bottom 40 and a text height of 14 give (60 - 14) / 2 =
  // 23. The opaque flag fills the whole rectangle, so earlier content does not show around the
  // text.
  const int top = (rect.top + rect.bottom - tm.tmHeight) / 2;
  dc.ExtTextOut(rect.left + 1, top, kwin::ETO_OPAQUE | kwin::ETO_CLIPPED, &rect, text ? text : u"");
}

// These defaults suit a value without an in-place editor: there is nothing to open, close or move,
// and no window to claim.
void CKeloPropertyValue::OnActivate(CKeloPropertyCtrl&) {}
void CKeloPropertyValue::OnDeactivate(CKeloPropertyCtrl&, bool) {}
bool CKeloPropertyValue::OnLButtonDown(CKeloPropertyCtrl&, std::uint32_t, kwin::POINT, bool) { return false; }
bool CKeloPropertyValue::OnLButtonUp(CKeloPropertyCtrl&, std::uint32_t, kwin::POINT) { return false; }
bool CKeloPropertyValue::OnMouseMove(CKeloPropertyCtrl&, std::uint32_t, kwin::POINT) { return false; }
bool CKeloPropertyValue::OnKeyDown(CKeloPropertyCtrl&, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool CKeloPropertyValue::OnChar(CKeloPropertyCtrl&, std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool CKeloPropertyValue::OnSetCursor(CKeloPropertyCtrl&, kwin::HWND, std::uint32_t, std::uint32_t) { return false; }
bool CKeloPropertyValue::IsDescendants(const CKeloPropertyCtrl&, kwin::HWND) const { return false; }
bool CKeloPropertyValue::IsNeedButton(std::uint32_t flags, std::int64_t) const {
  return (flags & PROP_BUTTON) && !(flags & PROP_DISABLED);
}
// Drops the row's flags and extra word, so a kind that needs only the grid can override the
// shorter overload.
void CKeloPropertyValue::OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t, std::int64_t) {
  OnButtonClicked(grid);
}
void CKeloPropertyValue::OnButtonClicked(CKeloPropertyCtrl& grid) { ButtonClicked(grid, false); }
void CKeloPropertyValue::OnSize(CKeloPropertyCtrl&) {}

void CKeloPropertyValue::ButtonClicked(CKeloPropertyCtrl& grid, bool redraw) {
  if (!grid.GetCurrentProperty()) return;
  // Read before the report, so that the cell active at the click is redrawn even if the handler
  // changes the selection.
  const kwin::RECT cell = redraw ? grid.get_item_rect() : kwin::RECT{};
  grid.button_clicked(CKeloPropertyExchange(*this));
  if (redraw) grid.invalidate(&cell, true);
}

}  // namespace Kelo
