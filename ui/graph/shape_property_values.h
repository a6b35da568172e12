#pragma once
// Property values of the shape styles: a colour with alpha, a line style, a
// fill colour (or no fill) and a fill style. Each has a text form of blank-
// separated integers ("r g b a"; "code1 code2 r g b a"), paints a swatch in
// its cell and opens its popup editor from the cell's button, below the
// button; an edit reaches the owning item through the grid's after-edit step.
#include <cstdint>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/keloview_export.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

class CKeloPropertyPanel;

// Row flags bit 0: the colour's alpha is edited too.
inline constexpr std::uint32_t PROP_SHAPE_ALPHA = 0x1u;

// The swatch's place in a cell: at most 160 wide, 16 high (centred) when
// the cell is higher.
KELOVIEW_API kwin::RECT shape_swatch_rect(const kwin::RECT& cell);
// The popups' anchor: the button part of a value cell (client coordinates).
KELOVIEW_API kwin::RECT shape_button_anchor(const kwin::RECT& cell);

class KELOVIEW_API CKeloShapePropertyColor : public CKeloPropertyValueT<color_4<unsigned char>> {
 public:
  CKeloShapePropertyColor(const color_4<unsigned char>& v = {0, 0, 0, 255});  // NOLINT
  // The colour's display name, as of the last change through this value.
  const CKeloString& name() const { return m_name; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t extra) override;

 private:
  CKeloString m_name;
};

class KELOVIEW_API CKeloShapePropertyLineStyle : public CKeloPropertyValueT<shape_line_style> {
 public:
  CKeloShapePropertyLineStyle(const shape_line_style& v = {0, 1, {0, 0, 0, 255}})  // NOLINT
      : CKeloPropertyValueT(v) {}
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t extra) override;
};

// The fill values share their text forms and the name of the empty fill.
class KELOVIEW_API CKeloShapePropertyFillValue : public CKeloPropertyValueT<shape_fill_style> {
 public:
  CKeloShapePropertyFillValue(const shape_fill_style& v);  // NOLINT
  const CKeloString& name() const { return m_name; }
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  // The name of the empty fill for fill type 1.
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* info) const override;

 protected:
  void refresh_name();
  CKeloString m_name;
};

class KELOVIEW_API CKeloShapePropertyFillColor : public CKeloShapePropertyFillValue {
 public:
  CKeloShapePropertyFillColor(const shape_fill_style& v = {0, 0, {255, 255, 255, 255}})  // NOLINT
      : CKeloShapePropertyFillValue(v) {}
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;
};

class KELOVIEW_API CKeloShapePropertyFillStyle : public CKeloShapePropertyFillValue {
 public:
  CKeloShapePropertyFillStyle(const shape_fill_style& v = {0, 0, {255, 255, 255, 255}})  // NOLINT
      : CKeloShapePropertyFillValue(v) {}
  void DrawItem(CKeloPropertyCtrl& grid, kwin::canvas& dc, const kwin::RECT& rect, std::uint32_t flags,
                std::int64_t extra, bool focused) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t flags, std::int64_t extra) override;
};

}  // namespace Kelo
