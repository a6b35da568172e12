#include "ui/gis/shp/shp_csv_export.h"

#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"

namespace Kelo::SHP {

bool export_attribute_csv(const Shape& layer, const pathname& target) {
  CTemporaryPathName temp;
  if (!static_cast<pathname&>(temp).temporary_file_name(target.dirname(), u"tmp")) {
    KeloWin32MessageBox(target.c_str(), get_last_error());
    return false;
  }
  csv_file_writer writer(u',');
  if (!writer.open(0, static_cast<const pathname&>(temp), true, share::secure)) {
    writer.show_error_message(MB_ICONEXCLAMATION);
    return false;
  }
  const auto& fields = layer.field_desc();
  bool ok = true;
  const auto put_row = [&](auto value_of) {
    for (size_t f = 0; f < fields.size() && ok; ++f) {
      const int flags = f + 1 < fields.size() ? csv_file_writer::sep_after : csv_file_writer::line_end;
      ok = writer.put(flags, content_to_wide(value_of(fields[f])).GetString());
    }
  };
  put_row([](const FieldDesc& f) { return f.name; });
  for (const auto& object : layer.objs()) {
    if (!ok) break;
    put_row([&](const FieldDesc& f) { return object->value(f); });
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
  temp.Detach();
  return true;
}

}  // namespace Kelo::SHP
