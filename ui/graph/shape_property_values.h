#pragma once
// Property values of the shape styles: a line style, a fill style and a
// colour. The grid shows a sample beside the text (the line's pattern and
// width, the colour's display name); the row's button opens the matching
// style picker, and a changed choice goes through the grid's edit steps so
// the owning item hears of it.
#include <cstdint>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/keloview_export.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

class KELOVIEW_API CKeloShapePropertyLineStyle : public CKeloPropertyValueT<shape_line_style> {
 public:
  CKeloShapePropertyLineStyle(const shape_line_style& v = {0, 1, {0, 0, 0, 255}})  // NOLINT
      : CKeloPropertyValueT(v) {}
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;
};

class KELOVIEW_API CKeloShapePropertyFillColor : public CKeloPropertyValueT<shape_fill_style> {
 public:
  CKeloShapePropertyFillColor(const shape_fill_style& v = {0, 0, {255, 255, 255, 255}})  // NOLINT
      : CKeloPropertyValueT(v) {}
  // The display name of the fill colour.
  CKeloString name() const;
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;
};

class KELOVIEW_API CKeloShapePropertyColor : public CKeloPropertyValueT<color_4<unsigned char>> {
 public:
  CKeloShapePropertyColor(const color_4<unsigned char>& v = {0, 0, 0, 255}) : CKeloPropertyValueT(v) {}  // NOLINT
  CKeloString name() const;
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;
};

}  // namespace Kelo
