#pragma once
// Marks from comma-separated text: the preview records the import dialog
// shows, the records that make usable marks (converted to GRS80 latitude and
// longitude), and the placemarks built from them in a KML container.
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/foundation/csv_file.h"
#include "kernel/geo/coordinate_system.h"
#include "ui/gis/kml/kml_features.h"

namespace std_plugin {

using csv_records = std::vector<std::vector<CKeloString>>;

// Opens a mark file: UTF-8 after a byte-order mark, else the content code
// page. False with the reader's error pending when it cannot be read.
bool OpenMarkFile(Kelo::csv_file_reader& reader, const Kelo::pathname& path);

// The non-empty records among the first ten, at most five, and the header
// above them when the first is one (HeaderNames); answers the largest
// field count among them and rewinds the reader.
int ReadPreviewRows(Kelo::csv_file_reader& reader, csv_records& rows);

// The columns of one import: -1 means none (only the description may be
// none and still give marks).
struct mark_columns {
  std::int32_t name = -1;
  std::int32_t first = -1;   // latitude, or the plane x
  std::int32_t second = -1;  // longitude, or the plane y
  std::int32_t description = -1;
};

struct imported_mark {
  CKeloString name;
  Kelo::latlon position;  // GRS80, radians
  CKeloString description;
};

// Why a record gave no mark.
struct mark_skip {
  enum reason : std::uint8_t { none, few_fields, blank_name, not_a_coordinate, latitude_range, longitude_range, outside };
  reason why = none;
  std::int64_t row = 0;      // the record's number in the file, from 1
  std::int32_t column = -1;  // the field at fault, from 0
  std::size_t fields = 0;    // the record's field count
  CKeloString value;         // the text of the field at fault
};

// The records that gave no mark: how many, and the first of them. A first
// record whose coordinates are not numbers is the file's header, no skip.
struct mark_skips {
  std::int64_t count = 0;
  mark_skip first;
  std::vector<CKeloString> header;  // its fields, when the file has one
};

// Every record from the reader's position on that makes a mark, in file
// order. Skipped: too few fields, a blank name (empty, or of blanks alone,
// the full-width space among them), coordinates that are not finite
// numbers, and geographic values outside latitude -90..90 and longitude
// -360..360, and plane values the projection cannot take back to a
// position. Records without any field are no rows. The progress hears the
// bytes read so far.
std::vector<imported_mark> ReadMarkRows(Kelo::csv_file_reader& reader, const Kelo::CoordinateSystem& cs,
                                        const mark_columns& columns,
                                        const std::function<void(std::int64_t)>& progress = {},
                                        mark_skips* skips = nullptr);

// The inline style all marks of one import hold; written as any Style.
// ApplyMarkStyle gives a mark a style of its own before changing it.
class shared_mark_style final : public Kelo::KML::Style {};

// One placemark with a point per row, appended to the container (which is
// opened); all carry one shared_mark_style with the icon and its hot spot.
void AppendImportedMarks(Kelo::KML::Container& container, const std::vector<imported_mark>& rows,
                         const CKeloString& href, const Kelo::KML::vec2& hot_spot);

// The import dialog's column rules. Valid: the name and both coordinates
// name existing columns and all four differ.
bool ImportColumnsValid(const mark_columns& columns, int column_count);
// Invalid choices start over: at the header's columns whose names say
// what they hold (name, latitude and longitude or x and y, description),
// the name and coordinates not named so on the first columns left and no
// description; without such names at columns 0, 1, 2, 3 (as far as there
// are columns), the others keeping their values.
void DefaultImportColumns(mark_columns& columns, int column_count, const std::vector<CKeloString>& header = {});
// A preview column is right-aligned when it has a text and every text in it
// reads as a number.
bool IsNumericColumn(const csv_records& rows, int column);
// The names of the columns when the first record is a header: none of its
// fields reads as a number, and a column where it has a text holds numbers
// in every record below. Empty when the first record is data.
std::vector<CKeloString> HeaderNames(const csv_records& rows);

}  // namespace std_plugin
