/*
 * Puts a dialog in front of each change to a KML document and applies the change once the dialog
 * returns IDOK, so a cancelled command leaves the document untouched. Adding and editing follow
 * one path: fill the dialog's members, run it through RunMarkDialog, copy the members back, then
 * flag the document with modify(true). The import adds a CSV reader that serves first the preview
 * and then the rows, and keeps the user's choices in the settings. Rows that give no mark are
 * counted on the way, and the helpers at the top word the first of them for the message.
 */
#include "plugins/std/std_mark_commands.h"

#include <wx/utils.h>

#include <utility>

#include "kernel/foundation/message_box.h"
#include "plugins/std/std_mark_edit.h"
#include "plugins/std/std_mark_import.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_settings.h"
#include "ui/framework/frame_progress.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_plugin {

using namespace Kelo;

namespace {

void warn(const CKeloString& text) { KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION | MB_OK); }

void warn_not_csv(const pathname& file) {
  warn(resources().formatString(text::invalidCSVFileFormat, file.filename().c_str()));
}

CKeloString number(std::int64_t n) { return FormatCString(u"%I64d", n); }

// A column as the user counts them, with its header's name where it has one.
CKeloString column_words(std::int32_t column, const std::vector<CKeloString>& header) {
  // Columns count from 0 here and from 1 in the message, so column 2 is told as 3. A row may be
  // wider than the header, and a negative column turns huge in the cast; both fall through to the
  // plain number.
  if (std::size_t(column) < header.size()) {
    CKeloString name = header[std::size_t(column)];
    name.Trim();
    if (!name.IsEmpty()) return resources().formatString(text::markNamedColumn, number(column + 1).GetString(), name.GetString());
  }
  return resources().formatString(text::markColumn, number(column + 1).GetString());
}

// Why the first row that gave no mark gave none.
CKeloString skip_words(const mark_skips& skips) {
  const mark_skip& s = skips.first;
  const CKeloString row = number(s.row), column = column_words(s.column, skips.header);
  unsigned id = text::markRowOutside;
  // The two cases that return at once take other arguments than the rest: few_fields tells the row
  // and how many fields it had, outside the row alone. The others share the row, column and value
  // form after the switch and differ in the text id.
  switch (s.why) {
    case mark_skip::few_fields:
      return resources().formatString(text::markRowFewFields, row.GetString(), number(std::int64_t(s.fields)).GetString());
    case mark_skip::blank_name: id = text::markRowBlankName; break;
    case mark_skip::not_a_coordinate: id = text::markRowNotCoordinate; break;
    case mark_skip::latitude_range: id = text::markRowLatitude; break;
    case mark_skip::longitude_range: id = text::markRowLongitude; break;
    case mark_skip::outside:
    case mark_skip::none: return resources().formatString(text::markRowOutside, row.GetString());
  }
  return resources().formatString(id, row.GetString(), column.GetString(), s.value.GetString());
}

bool same_color(const color_4<unsigned char>& a, const color_4<unsigned char>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// What of the dialog draws a mark: its icon and its label.
struct mark_look {
  explicit mark_look(const CKmlAttributeDialog& d)
      : icon_color(d.m_iconColor), label_color(d.m_textColor), icon_scale(d.m_iconScale),
        label_scale(d.m_textScale), href(d.m_href), hot_spot(d.m_hotSpot) {}
  // Scales compare exactly, without a tolerance, so the smallest difference counts as a new look.
  bool operator==(const mark_look& o) const {
    return same_color(icon_color, o.icon_color) && same_color(label_color, o.label_color) &&
           icon_scale == o.icon_scale && label_scale == o.label_scale && href == o.href && hot_spot == o.hot_spot;
  }
  color_4<unsigned char> icon_color, label_color;
  double icon_scale, label_scale;
  CKeloString href;
  KML::vec2 hot_spot;
};

}  // namespace

intrusive_ptr<KML::Placemark> AddMarkTo(const intrusive_ptr<KML::Kml>& kml, KML::Container& container,
                                        const latlon& position, const pathname& iconFolder,
                                        const mark_services& services) {
  CKmlAttributeDialog dialog(kml, iconFolder);
  const CKeloString base = resources().getString(text::newMark);
  dialog.m_name = services.unique_name ? services.unique_name(container, base) : base;
  dialog.m_href.Empty();
  KML::IconStyle::init_hotspot(dialog.m_hotSpot);
  // The mark is created after this point, so there is nothing to undo on cancel.
  if (RunMarkDialog(dialog) != kwin::IDOK) return {};
  intrusive_ptr<KML::Placemark> mark = NewMark(dialog, position);
  // Files are attached before the mark joins the container; both services are optional and an
  // empty function is skipped.
  if (services.set_files) services.set_files(*mark, dialog.m_files);
  container.children.push_back(mark);
  container.open = true;
  kml->modify(true);
  return mark;
}

bool EditFeatureProperties(const intrusive_ptr<KML::Kml>& kml, KML::Feature& feature, const pathname& iconFolder,
                           const mark_services& services, bool& renamed) {
  // Cleared first, so the caller reads false after a cancel as well.
  renamed = false;
  CKmlAttributeDialog dialog(kml, iconFolder);
  LoadAttributeDialog(*kml, feature, dialog);
  // Taken between loading and running: the dialog writes its results into the same members, so a
  // later copy would have nothing to differ from.
  const mark_look shown(dialog);
  if (RunMarkDialog(dialog) != kwin::IDOK) return false;
  // A confirmed dialog marks the document as modified even if no field was changed.
  kml->modify(true);
  feature.description = dialog.m_description;
  if (services.set_files) services.set_files(feature, dialog.m_files);
  if (dialog.m_name != feature.name) {
    feature.name = dialog.m_name;
    renamed = true;
  }
  // A look left as it was keeps the mark's styles as they are: written
  // down, it would only repeat what the mark already shows (for a mark
  // without styles, an empty style).
  if (MarkPoint(&feature) && !(mark_look(dialog) == shown))
    ApplyMarkStyle(static_cast<KML::Placemark&>(feature), dialog);
  return true;
}

std::size_t ImportMarksFromFile(const intrusive_ptr<KML::Kml>& kml, KML::Container& container, const pathname& file,
                                CStdSettings& settings, CKeloString* note) {
  csv_file_reader reader;
  if (!OpenMarkFile(reader, file)) {
    reader.show_error_message(0);
    return 0;
  }
  CKmlImportDialog dialog(kml, settings.kmlIconFolder);
  dialog.m_cs = CoordinateSystem(CoordinateSystemType(settings.csvCoordinateSystemType),
                                 std::uint32_t(settings.csvCoordinateSystemZone));
  dialog.m_columns = {settings.csvFields[0], settings.csvFields[1], settings.csvFields[2], settings.csvFields[3]};
  dialog.m_href.Empty();
  KML::IconStyle::init_hotspot(dialog.m_hotSpot);
  dialog.m_columnCount = ReadPreviewRows(reader, dialog.m_preview);
  // Name and two coordinates need three columns; the description is not counted. A file with two
  // columns is refused here, before the dialog opens.
  if (dialog.m_columnCount < 3) {
    warn_not_csv(file);
    return 0;
  }
  if (RunMarkDialog(dialog) != kwin::IDOK) return 0;
  // Stored as soon as the dialog is confirmed, so the choices are remembered even if the import
  // then yields nothing.
  settings.csvCoordinateSystemType = dialog.m_cs.type;
  settings.csvCoordinateSystemZone = std::int32_t(dialog.m_cs.zone);
  const mark_columns& c = dialog.m_columns;
  settings.csvFields[0] = c.name, settings.csvFields[1] = c.first, settings.csvFields[2] = c.second,
  settings.csvFields[3] = c.description;

  std::vector<imported_mark> rows;
  mark_skips skipped;
  {
    // The block ends the progress display and the busy cursor before a message box can appear
    // below. Progress runs in bytes against the file size, which is why the callback hands on
    // bytes and not rows.
    CKeloFrameProgress progress(resources().getString(text::importing), reader.file_size(), 500, true);
    wxBusyCursor wait;
    rows = ReadMarkRows(reader, dialog.m_cs, c, [&](std::int64_t bytes) { progress.SetPos(bytes); }, &skipped);
  }
  // A record too long to read ends the file early: nothing is imported.
  if (reader.file().is_failed()) {
    reader.show_error_message(0);
    return 0;
  }
  // With skipped rows the message can name the first bad one; without them the file held no
  // records to judge and is reported as not being CSV.
  if (rows.empty()) {
    if (skipped.count)
      warn(resources().formatString(text::marksNotImported, file.filename().c_str(), skip_words(skipped).GetString()));
    else
      warn_not_csv(file);
    return 0;
  }
  AppendImportedMarks(container, rows, dialog.m_href, dialog.m_hotSpot);
  kml->modify(true);
  if (skipped.count) {
    // With 98 marks made and 2 rows skipped, the text gets 98, the file name, 2 and the reason for
    // the first of the two.
    const CKeloString told = resources().formatString(text::marksRowsSkipped, number(std::int64_t(rows.size())).GetString(),
                                                      file.filename().c_str(), number(skipped.count).GetString(),
                                                      skip_words(skipped).GetString());
    if (note)
      *note = told;
    else
      KeloMessageBox(told.GetString(), MB_ICONINFORMATION | MB_OK);
  }
  return rows.size();
}

}  // namespace std_plugin
