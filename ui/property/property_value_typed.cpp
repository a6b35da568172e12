/*
 * Converts plane points, integer sizes and row-by-column dimensions to and from raw text, and
 * stores saved views as a child element. Text goes through the property_scan readers, which move
 * along the text as they read, so the fields must be read in their written order. A refused text
 * resets the value instead of keeping the old one.
 */
#include "ui/property/property_value_typed.h"

#include "kernel/foundation/parse.h"
#include "ui/property/property_value_scan.h"

namespace Kelo {

// ---- plane points, sizes, dimensions -------------------------------------------

const char16_t* CKeloPropertyPoint2d::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%.*g %.*g", 15, m_value.x, 15, m_value.y);
  return buffer.GetString();
}

bool CKeloPropertyPoint2d::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  // Both numbers are scanned into a local array first, so "3 x" does not leave a point with only x
  // changed.
  return property_scan::set_from_doubles<2>(text, m_value, point_2<double>{0.0, 0.0},
                                            [](const double* v) { return point_2<double>{v[0], v[1]}; });
}

void CKeloPropertyPoint2d::Canonicalize() {
  canonicalize_number(m_value.x);
  canonicalize_number(m_value.y);
}

const char16_t* CKeloPropertySize2i::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%d %d", m_value.cx, m_value.cy);
  return buffer.GetString();
}

bool CKeloPropertySize2i::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  std::int32_t cx = 0, cy = 0;
  // The first call moves text behind cx, so the second continues there; with "12 abc" it fails,
  // and the 12 is dropped too.
  if (!property_scan::read_int32(text, cx) || !property_scan::read_int32(text, cy)) {
    m_value = {0, 0};
    return false;
  }
  m_value = {cx, cy};
  return true;
}

const char16_t* CKeloPropertyRowColDimension::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%u %u", m_value.rows, m_value.columns);
  return buffer.GetString();
}

bool CKeloPropertyRowColDimension::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  std::uint32_t rows = 0, columns = 0;
  // A zero in either field is refused like unreadable text, so "3 0" ends as an empty dimension.
  if (!property_scan::read_uint32(text, rows) || !property_scan::read_uint32(text, columns) || rows == 0 ||
      columns == 0) {
    m_value = {};
    return false;
  }
  m_value = {rows, columns};
  return true;
}

// ---- saved views --------------------------------------------------------------

bool CKeloPropertyViewParameters::Save(const dom::document& doc, const dom::node& element,
                                       const dom::attribute_map&, const char16_t* name, std::uint32_t,
                                       std::int64_t) const {
  // The child is attached before the views are written into it, so it stays in the document even
  // if that write reports failure.
  const dom::node child = element.append_child(doc.create_element(name));
  return m_value.Save(doc, child);
}

bool CKeloPropertyViewParameters::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                       std::uint32_t, std::int64_t) {
  const dom::node node = element.select_single(name);
  // The null test comes first, so without a matching node the stored views are not touched.
  return node && m_value.Load(node);
}

}  // namespace Kelo
