/*
 * Collects the whole table as one flat list of cells, row after row with the header first, because
 * the encoding depends on all the text and must be settled before the first write. The list then
 * goes to a temporary file that is renamed over the target.
 */
#include "ui/gis/shp/shp_csv_export.h"

#include <vector>

#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "ui/gis/shp/shp_shape.h"

namespace Kelo::SHP {

bool export_attribute_csv(const Shape& layer, const pathname& target) {
  CTemporaryPathName temp;
  if (!static_cast<pathname&>(temp).temporary_file_name(target.dirname(), u"tmp")) {
    KeloWin32MessageBox(target.c_str(), get_last_error());
    return false;
  }
  const auto& fields = layer.field_desc();
  std::vector<CKeloString> cells;
  cells.reserve((layer.objs().size() + 1) * fields.size());
  for (const FieldDesc& f : fields) cells.push_back(layer.table_text(f.name));
  for (const auto& object : layer.objs())
    for (const FieldDesc& f : fields) cells.push_back(layer.table_text(object->value(f)));
  int encoding = layer.code_page() ? layer.code_page() : get_legacy_text_code_page();
  // One cell that does not fit is enough to switch the whole file to UTF-8.
  for (const CKeloString& cell : cells)
    if (!codepage_holds(encoding, cell.GetString(), size_t(cell.GetLength()))) {
      encoding = code_page::utf8;
      break;
    }

  csv_file_writer writer(u',');
  if (!writer.open(encoding, static_cast<const pathname&>(temp), true, share::secure)) {
    writer.show_error_message(MB_ICONEXCLAMATION);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < cells.size() && ok; ++i) {
    // With 3 fields, i = 2 gives 3 % 3 = 0 and ends the line. Without fields there are no cells,
    // so the division by zero is never reached.
    const int flags = (i + 1) % fields.size() ? csv_file_writer::sep_after : csv_file_writer::line_end;
    ok = writer.put(flags, cells[i].GetString());
  }
  ok = writer.close() && ok;
  if (!ok) {
    writer.show_error_message(MB_ICONEXCLAMATION);
    return false;  // the temporary file goes with `temp`
  }
  if (!static_cast<const pathname&>(temp).rename_file(target, true)) {
    KeloWin32MessageBox(target.c_str(), get_last_error());
    return false;
  }
  // The file now bears the target's name, so temp gives up its hold on it.
  temp.Detach();
  return true;
}

}  // namespace Kelo::SHP
