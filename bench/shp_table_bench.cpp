// The attribute table of a Shapefile layer of 50,000 points: the table the
// dialog shows (every cell, the columns fitted to their texts) and its
// first page painted, beside the layer's own load of the same files. The
// table is to open within 2 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/xvfb_rerun.h"
#include "platform/ui/canvas.h"
#include "ui/gis/shp/shp_dbase_info.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/property/matrix_ctrl.h"

namespace {

using namespace Kelo;
using kelo_bench::fixture_pathname;
using kelo_bench::write_fixture;

// The file headers, the record loops and the checks after loading all use this one count, so it
// can be changed here alone.
constexpr int k_points = 50000;
constexpr int page_w = 900, page_h = 600;

pathname shp_path() { return fixture_pathname("shelters.shp"); }

// Appends the highest byte first: 10 becomes 00 00 00 0a. Shapefiles mix byte orders, with record
// headers and lengths big-endian and the coordinates little-endian.
void put_be32(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s += char((v >> (8 * k)) & 0xff);
}
// Copies the value's bytes as they lie in memory, so the output is little-endian only on a
// little-endian machine. T has to be a plain number type.
template <class T>
void put_le(std::string& s, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  s.append(b, sizeof(T));
}

// Points with an id, a name, a district, a capacity and a level: a point
// Shapefile set written byte by byte.
void prepare() {
  const auto header = [](uint32_t bytes) {
    std::string h;
    put_be32(h, 9994);
    for (int k = 0; k < 5; ++k) put_be32(h, 0);
    // Lengths are given in 16-bit words, hence the halving: the .shp of 100 + 28 * 50,000 =
    // 1,400,100 bytes is entered as 700,050.
    put_be32(h, bytes / 2);
    put_le<int32_t>(h, 1000);
    put_le<int32_t>(h, 1);  // points
    // The bounding box as x min, y min, x max, y max, then empty z and m ranges. The points below
    // have to stay inside it; they span about -34.95 to -34.85 and -8.10 to -8.02.
    for (double v : {-35.0, -9.0, -34.0, -7.0, 0.0, 0.0, 0.0, 0.0}) put_le<double>(h, v);
    return h;
  };
  // A point takes 28 bytes in the .shp, an 8-byte record header and 20 of content, and 8 bytes in
  // the .shx.
  std::string shp = header(100 + 28 * k_points), shx = header(100 + 8 * k_points);
  for (int i = 0; i < k_points; ++i) {
    // The index holds word offsets too: the second record starts at byte 128, entered as 64. The
    // 10 after it is the content length in words, for a 4-byte type and two doubles.
    put_be32(shx, uint32_t(100 + 28 * i) / 2);
    put_be32(shx, 10);
    // Record numbers in a Shapefile start at 1.
    put_be32(shp, uint32_t(i + 1));
    put_be32(shp, 10);
    put_le<int32_t>(shp, 1);
    put_le<double>(shp, -34.95 + (i % 250) * 0.0004);
    put_le<double>(shp, -8.10 + (i / 250) * 0.0004);
  }
  write_fixture("shelters.shp", shp);
  write_fixture("shelters.shx", shx);

  struct field {
    const char* name;
    char type;
    uint8_t length, decimals;
  };
  const std::vector<field> fields = {
      {"ID", 'N', 10, 0}, {"NAME", 'C', 40, 0}, {"DISTRICT", 'C', 24, 0}, {"CAPACITY", 'N', 8, 0}, {"LEVEL", 'N', 10, 2}};
  // Starts at 1 for the deletion flag that leads each record; the field lengths bring it to 1 + 10
  // + 40 + 24 + 8 + 10 = 93.
  uint16_t record = 1;
  for (const field& f : fields) record = uint16_t(record + f.length);
  std::string dbf;
  dbf += char(3);
  dbf += char(126);
  dbf += char(12);
  dbf += char(16);
  put_le<uint32_t>(dbf, k_points);
  // The header length is 32 bytes, 32 per field and 1 for the 0x0d that ends the field list: 193
  // for five fields.
  put_le<uint16_t>(dbf, uint16_t(32 + 32 * fields.size() + 1));
  put_le<uint16_t>(dbf, record);
  dbf.append(20, '\0');
  for (const field& f : fields) {
    // The array starts zeroed and at most 10 characters are copied, so the eleventh byte stays a
    // terminator.
    char name[11] = {};
    std::strncpy(name, f.name, 10);
    dbf.append(name, 11);
    dbf += f.type;
    dbf.append(4, '\0');
    dbf += char(f.length);
    dbf += char(f.decimals);
    // This padding completes the 32-byte descriptor: 11 + 1 + 4 + 1 + 1 + 14.
    dbf.append(14, '\0');
  }
  dbf += char(0x0d);
  char cell[64];
  for (int i = 0; i < k_points; ++i) {
    // A space marks the record as not deleted.
    dbf += ' ';
    // Each width below has to equal the field's length in the list above. Records have no
    // separators, so one cell too long would shift everything after it. The longest name, "Shelter
    // 50000 Harbour Street", takes 28 of its 40 characters.
    std::snprintf(cell, sizeof cell, "%10d", i + 1);
    dbf += cell;
    std::snprintf(cell, sizeof cell, "%-40s", ("Shelter " + std::to_string(i + 1) + " Harbour Street").c_str());
    dbf += cell;
    std::snprintf(cell, sizeof cell, "%-24s", ("District " + std::to_string(i % 23)).c_str());
    dbf += cell;
    std::snprintf(cell, sizeof cell, "%8d", 50 + (i * 37) % 900);
    dbf += cell;
    std::snprintf(cell, sizeof cell, "%10.2f", (i % 1000) * 0.01 + 1.5);
    dbf += cell;
  }
  dbf += char(0x1a);
  write_fixture("shelters.dbf", dbf);
}

intrusive_ptr<SHP::Shape> load_layer() {
  intrusive_ptr<SHP::Shape> layer(new SHP::Shape);
  // Failure gives an empty pointer, so callers test it before asking for the record count.
  if (!layer->load(shp_path(), nullptr)) return {};
  return layer;
}

void BM_layer_load(benchmark::State& state) {
  for (auto _ : state) {
    intrusive_ptr<SHP::Shape> layer = load_layer();
    if (!layer || layer->record_count() != k_points) state.SkipWithError("the layer did not load");
  }
}

void BM_attribute_table(benchmark::State& state) {
  // Loaded once outside the loop, so only the table is timed. The info object below gets a raw
  // pointer, and this reference keeps the layer alive for it.
  intrusive_ptr<SHP::Shape> layer = load_layer();
  if (!layer || layer->record_count() != k_points) {
    state.SkipWithError("the layer did not load");
    return;
  }
  kwin::image_canvas page(page_w, page_h);
  for (auto _ : state) {
    // A new control each pass, so filling starts from an empty table instead of one already
    // fitted.
    CKeloMatrixCtrl matrix;
    matrix.set_client_extent(page_w, page_h);
    SHP::CdBASEInfo info(layer.get());
    info.init_matrix(matrix);
    matrix.paint(page, page_w, page_h);
    if (matrix.get_row_max() != k_points) state.SkipWithError("rows missing");
  }
}

BENCHMARK(BM_layer_load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_attribute_table)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_with_fixtures(argc, argv, "shp_table_bench", prepare, [](const kelo_bench::RatioReporter& r) {
    // A run with a benchmark filter may have no such entry, so the line is printed only if it was
    // measured.
    if (const auto t = r.ms.find("BM_attribute_table"); t != r.ms.end())
      std::printf("attribute table of %d points: %.0f ms (target at most 2000)%s\n", k_points, t->second,
                  t->second > 2000 ? "  (off target)" : "");
    kelo_bench::print_ratios(r, {{"table 50k points", "BM_attribute_table", "BM_layer_load", "the layer's load", 0}},
                             "table");
  });
}
