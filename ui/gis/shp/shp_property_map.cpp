// The layer in the property grid: its file, the attribute-table button and
// the default styles, and what an edit there changes.
#include "ui/base/keloview_resources.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/property/property_exchange.h"

namespace Kelo::SHP {

// The id is given without its keloview_text scope, which the macro adds, so a row's label must be
// a member of that scope.
#define SHAPE_ROW(member, name, id, flags) \
  KELO_PROPERTY_ENTRY(Shape, member, name, keloview_text::id, flags, 0, &keloview_resources())

KELO_BEGIN_PROPERTY_MAP(Shape)
SHAPE_ROW(m_filename, u"filename", shpFilenameLabel, PROP_DISABLED | PROP_BUTTON | PROP_NO_LOAD | PROP_NO_SAVE),
    SHAPE_ROW(m_attributes, u"attributes", shpAttributesLabel, PROP_BUTTON),
    SHAPE_ROW(m_line_style, u"lineStyle", shpLineStyleLabel, PROP_BUTTON | PROP_NO_CSV),
    SHAPE_ROW(m_fill_style, u"fillStyle", shpFillStyleLabel, PROP_BUTTON | PROP_NO_CSV),
    SHAPE_ROW(m_point_color, u"pointColor", shpPointColorLabel, PROP_BUTTON | PROP_NO_CSV),
KELO_END_PROPERTY_MAP(Shape)

#undef SHAPE_ROW

bool Shape::OnPropIsEnabled(const CKeloPropertyExchange& px) {
  // Reads as an implication: for any row but the attributes one the first test is already true, so
  // only that row depends on the table.
  return !px(m_attributes) || has_attribute_table();
}

void Shape::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  // Either edit sends both styles to both drawables, so the two stay in step. Edits of rows named
  // in neither branch change nothing here.
  if (px(m_line_style) || px(m_fill_style)) {
    if (m_shape) {
      m_shape->set_linestyle(nullptr, *m_line_style);
      m_shape->set_fillstyle(nullptr, *m_fill_style);
    }
    if (m_polylines) {
      m_polylines->set_linestyle(nullptr, *m_line_style);
      m_polylines->set_fillstyle(nullptr, *m_fill_style);
    }
    // Outside the null checks, so a style edited while there are no drawables is still reported as
    // modified.
    attributes_modified();
  } else if (px(m_point_color)) {
    update_point_style();
    attributes_modified();
  }
}

const char16_t* CKeloShapePropertyAttributes::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                              const EllipsisInfo*) const {
  // A row without a layer gets the same text as a layer without a table. The returned pointer
  // belongs to the caller's buffer and lasts only as long as its contents.
  buffer = keloview_resources().getString(m_value && m_value->has_attribute_table() ? keloview_text::shpAttributesShow
                                                                                     : keloview_text::shpAttributesNone);
  return buffer.GetString();
}

void CKeloShapePropertyAttributes::OnButtonClicked(CKeloPropertyCtrl&) {
  if (m_value) m_value->dBASEDialog();
}

}  // namespace Kelo::SHP
