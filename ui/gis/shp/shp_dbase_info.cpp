/*
 * Shows a layer's attribute records as a grid and saves them as CSV on request. Shape::dBASEDialog
 * wraps the layer in a CdBASEInfo and hands it to the generic matrix dialog, which works through
 * the overrides for captions, cell contents and the extra button. The grid keeps row 0 for field
 * names, so records and fields counted from 0 in the layer appear from 1 on screen.
 */
#include "ui/gis/shp/shp_dbase_info.h"

#include <wx/utils.h>

#include "ui/base/keloview_resources.h"
#include "ui/controls/file_dialogs.h"
#include "ui/gis/shp/shp_csv_export.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"

namespace Kelo::SHP {
namespace {

std::u16string text(unsigned id) {
  const CKeloString s = keloview_resources().getString(id);
  return std::u16string(s.GetString(), size_t(s.GetLength()));
}

}  // namespace

std::u16string CdBASEInfo::caption() { return text(keloview_text::dbaseTableTitle); }

std::u16string CdBASEInfo::custom_button_caption() { return text(keloview_text::exportCSVButton); }

CKeloMatrixCtrl::align CdBASEInfo::column_align(char type) {
  switch (type) {
    case 'N':
    case 'F':
      return CKeloMatrixCtrl::align_right;
    case 'L':
      return CKeloMatrixCtrl::align_center;
    default:
      return CKeloMatrixCtrl::align_left;
  }
}

void CdBASEInfo::init_matrix(CKeloMatrixCtrl& m) {
  wxBusyCursor wait;
  m.set_allow_width_change(true);
  const auto& fields = m_layer->field_desc();
  const auto& objects = m_layer->objs();
  const int cols = int(fields.size());
  // The arguments are the highest indices, not counts: 3 records with 2 fields give cells 1 to 3
  // by 1 to 2, plus heading row 0.
  m.set_rowcol_max(int(objects.size()), cols);
  for (int k = 1; k <= cols; ++k) {
    m.set_text_align(0, k, column_align(fields[size_t(k - 1)].type), false);
    m.set_text(0, k, m_layer->table_text(fields[size_t(k - 1)].name).GetString());
  }
  int row = 1;
  for (const auto& object : objects) {
    for (int k = 1; k <= cols; ++k) {
      const FieldDesc& field = fields[size_t(k - 1)];
      m.set_readonly(row, k, true);
      m.set_text_align(row, k, column_align(field.type), false);
      m.set_text(row, k, m_layer->table_text(object->value(field)).GetString());
    }
    ++row;
  }
  m.adjust_all_column_widths(8, 0.0);
  // Column 0 receives no text here; its width is set after the automatic fit so that the fixed
  // value is the last one applied.
  m.set_width(0, 8);
  m.set_end_ellipsis(true);
  // set_pos sends the selection-change notification.
  m.set_pos(1, 1);
  m.ensurevisible(1, 1);
}

void CdBASEInfo::on_custom_button() {
  const pathname& file = m_layer->filename();
  pathname folder = file.empty() ? pathname() : file.dirname();
  pathname name;
  // A layer without a file starts the dialog with an empty folder and no proposed name.
  if (!file.empty()) name = file.filename().append_suffix(u".csv", true);
  CKeloFileDialog dialog(0, u"csv", name.empty() ? nullptr : name.c_str(), text(keloview_text::filterCSV).c_str(),
                         kwin::OFN_OVERWRITEPROMPT | kwin::OFN_HIDEREADONLY | kwin::OFN_NOCHANGEDIR |
                             kwin::OFN_PATHMUSTEXIST | kwin::OFN_ENABLESIZING);
  if (dialog.DoModal(folder) != kwin::IDOK) return;
  wxBusyCursor wait;
  export_attribute_csv(*m_layer, pathname(dialog.GetPathName()));
}

void Shape::dBASEDialog() {
  // init_matrix selects cell (1, 1), which exists only with at least one record and one field.
  if (m_objects.empty() || m_fields.empty()) return;
  CdBASEInfo info(this);
  CKeloGenericMatrixInputDialog dialog(info, nullptr);
  dialog.DoModal();
}

}  // namespace Kelo::SHP
