#pragma once
// Kelo::CKeloPropertyValueT: one value of a kernel type held inside the
// property framework, and the plain typed values built on it (plane
// points, sizes, row-by-column dimensions, saved views, legends). None of
// them edits in place: the grid shows the text and hands a button click to
// the owning item.
#include <cstdint>
#include <utility>

#include "kernel/data/legend_value.h"
#include "kernel/data/view_parameters.h"
#include "kernel/foundation/array_2.h"
#include "kernel/foundation/value_types.h"
#include "ui/property/property_value.h"

namespace Kelo {

template <class T>
class CKeloPropertyValueT : public CKeloPropertyValue {
 public:
  using value_type = T;

  CKeloPropertyValueT(const T& value = T()) : m_value(value) {}  // NOLINT: values convert from their datum
  CKeloPropertyValueT(const CKeloPropertyValueT&) = default;
  CKeloPropertyValueT(CKeloPropertyValueT&& o) noexcept : CKeloPropertyValue(), m_value(std::move(o.m_value)) {}
  CKeloPropertyValueT& operator=(const CKeloPropertyValueT& o) {
    m_value = o.m_value;
    return *this;
  }
  CKeloPropertyValueT& operator=(CKeloPropertyValueT&& o) noexcept {
    m_value = std::move(o.m_value);
    return *this;
  }
  ~CKeloPropertyValueT() override = default;

  T* operator->() { return &m_value; }
  const T* operator->() const { return &m_value; }
  T& operator*() { return m_value; }
  const T& operator*() const { return m_value; }

  using CKeloPropertyValue::OnButtonClicked;
  // The owning item edits the value; the cell is redrawn afterwards.
  void OnButtonClicked(CKeloPropertyCtrl& grid) override { ButtonClicked(grid, true); }

 protected:
  T m_value;
};

class KELOVIEW_API CKeloPropertyPoint2d : public CKeloPropertyValueT<point_2<double>> {
 public:
  CKeloPropertyPoint2d(const point_2<double>& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  // "x y", 15 significant digits each.
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // Two numbers; anything after them is not read. A refused text zeroes both.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

class KELOVIEW_API CKeloPropertySize2i : public CKeloPropertyValueT<size2i> {
 public:
  CKeloPropertySize2i(const size2i& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // Two signed 32-bit integers; a refused text zeroes both.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
};

class KELOVIEW_API CKeloPropertyRowColDimension : public CKeloPropertyValueT<CRowColDimension> {
 public:
  CKeloPropertyRowColDimension(const CRowColDimension& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  // "rows columns".
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // Two unsigned 32-bit integers, both non-zero; a refused text zeroes both.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
};

// Saved as a child element named by the row, holding the views.
class KELOVIEW_API CKeloPropertyViewParameters : public CKeloPropertyValueT<CKeloViewParameters> {
 public:
  CKeloPropertyViewParameters(const CKeloViewParameters& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // The row's name selects the node below the element; false without one.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;
};

class CKeloMultiLegendPrintContext;

// A module's legend: saved as a child element named by the row; draws its
// rows on the screen and prints a whole pattern. The row operations are
// virtual so that a derived legend can draw its own rows.
class KELOVIEW_API CKeloPropertyLegendValue : public CKeloPropertyValueT<CLegendValue> {
 public:
  CKeloPropertyLegendValue(const CLegendValue& v = CLegendValue()) : CKeloPropertyValueT(v) {}  // NOLINT

  // A legend has no raw text: the buffer comes back unchanged.
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;

  using CKeloPropertyValue::DrawItem;
  // One legend row on the screen: the swatch, then the item's text in the
  // caller's font and colour.
  virtual void DrawItem(kwin::canvas& dc, const kwin::RECT& row, const CLegendPatternImpl& pattern, size_t n) const;
  virtual void DrawItemStyle(kwin::canvas& dc, const kwin::RECT& swatch, const CLegendPatternImpl& pattern,
                             size_t n) const;
  // Printed size of one row in the font selected into the context.
  virtual kwin::SIZE GetExtent(CKeloMultiLegendPrintContext& pc, const CLegendPatternImpl& pattern, size_t n) const;
  // Every row of the pattern, the last item on top.
  virtual void Print(CKeloMultiLegendPrintContext& pc, const kwin::RECT& rect, const CLegendPatternImpl& pattern) const;
  virtual void PrintItem(CKeloMultiLegendPrintContext& pc, const kwin::RECT& row, const CLegendPatternImpl& pattern,
                         size_t n) const;
  virtual void PrintItemStyle(CKeloMultiLegendPrintContext& pc, const kwin::RECT& swatch,
                              const CLegendPatternImpl& pattern, size_t n) const;

 private:
  // The swatch on either target; printed pen widths scale from 96 dpi to
  // the device's.
  void draw_swatch(kwin::canvas& dc, const kwin::RECT& swatch, const CLegendPatternImpl& pattern, size_t n, int dpi,
                   bool printed) const;
};

}  // namespace Kelo
