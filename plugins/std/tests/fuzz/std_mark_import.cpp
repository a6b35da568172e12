// Marks imported from outside CSV bytes. The first byte picks the
// coordinate system, the columns and whether the content is read as CP932
// or UTF-8; the rest is the file. Every mark lies on the globe with a
// name that is not blank, the preview never takes more than five records
// besides a header, and the first row that gave no mark says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "kernel/foundation/tests/fuzz/fuzz_file.h"
#include "kernel/foundation/text_file.h"
#include "plugins/std/std_mark_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  using namespace std_plugin;
  if (size == 0) return 0;
  static const CoordinateSystem systems[] = {CoordinateSystem(cs_geog_grs, 0), CoordinateSystem(cs_geog_bsl, 0),
                                             CoordinateSystem(cs_proj_jpr_jgd, 9), CoordinateSystem(cs_proj_utm_n, 54)};
  const uint8_t mode = data[0];
  set_legacy_text_code_page(mode & 0x80 ? 65001 : 932);
  const auto& path = kelo_fuzz::input_file(data + 1, size - 1);
  csv_file_reader reader;
  reader.set_max_record(4096);
  if (!reader.open(0, pathname(from_utf8(path)), false, 0)) return 0;
  csv_records preview;
  const int columns = ReadPreviewRows(reader, preview);
  const std::vector<CKeloString> header = HeaderNames(preview);
  if (preview.size() > (header.empty() ? 5u : 6u) || columns < 0) std::abort();
  mark_columns chosen;
  DefaultImportColumns(chosen, columns, header);
  if (mode & 0x40) chosen.description = -1;
  mark_skips skips;
  const auto rows = ReadMarkRows(reader, systems[mode & 3], chosen, {}, &skips);
  if (skips.count < 0 || (skips.count > 0 && (skips.first.row < 1 || skips.first.why == mark_skip::none))) std::abort();
  for (const imported_mark& row : rows) {
    if (CKeloString(row.name).Trim().IsEmpty() || !std::isfinite(row.position.lat) || !std::isfinite(row.position.lon) ||
        std::fabs(row.position.lat) > std::numbers::pi / 2 || std::fabs(row.position.lon) > std::numbers::pi)
      std::abort();
  }
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  AppendImportedMarks(*folder, rows, CKeloString(), KML::vec2{});
  if (folder->children.size() != rows.size()) std::abort();
  return 0;
}
