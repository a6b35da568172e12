// Marks imported from a CSV file of 100,000 rows into a KML folder, beside
// the kernel's CSV reader alone over the same file in the same run; and the
// icon dialog opened on a folder of 2,000 icons, beside decoding those
// files alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/foundation/csv_file.h"
#include "kernel/imaging/image_buffer.h"
#include "plugins/std/std_mark_dialogs.h"
#include "plugins/std/std_mark_import.h"
#include "xvfb_rerun.h"

namespace {

using namespace Kelo;
namespace fs = std::filesystem;

constexpr int row_count = 100000, icon_count = 2000;

// The process id in the name keeps runs at the same time apart. The folder is made on the first
// call, and main removes it at the end.
fs::path scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("std-marks-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Written on the first call and shared by the import and its reference. The stream closes as the
// lambda returns, so the rows are flushed before a caller gets the path.
const pathname& csv_file() {
  static const pathname path = [] {
    const fs::path p = scratch() / "marks.csv";
    std::ofstream out(p);
    out << "name,latitude,longitude,note\n";
    // Row 1234 reads "Gauge 1234",32.34,133.081,level 10. The periods 1000 and 997 share no
    // factor, so no position repeats within the 100,000 rows.
    for (int i = 0; i < row_count; ++i)
      out << "\"Gauge " << i << "\"," << 30 + (i % 1000) * 0.01 << ',' << 130 + (i % 997) * 0.013 << ",level "
          << i % 17 << '\n';
    return pathname(from_utf8(p.string()));
  }();
  return path;
}

// 2,000 small PNG icons in a few subfolders (copies of one fixture icon).
const fs::path& icon_folder() {
  static const fs::path dir = [] {
    const fs::path d = scratch() / "icons";
    const fs::path icon = fs::path(KELO_STD_TEST_DATA) / "icons" / "local" / "a.png";
    for (int i = 0; i < icon_count; ++i) {
      // Spreads the icons evenly, 250 to each of eight subfolders: icon 13 goes to
      // set5/icon13.png.
      const fs::path f = d / ("set" + std::to_string(i % 8)) / ("icon" + std::to_string(i) + ".png");
      // Does nothing if the subfolder exists, so it can run for each icon.
      fs::create_directories(f.parent_path());
      fs::copy_file(icon, f, fs::copy_options::overwrite_existing);
    }
    return d;
  }();
  return dir;
}

void BM_ImportMarksIntoAFolder(benchmark::State& state) {
  // The marks stay, as they do in the document: releasing them is not part
  // of the import.
  std::vector<intrusive_ptr<KML::Folder>> imported;
  for (auto _ : state) {
    // A reader is used up once it has reached the end of the file, so each pass opens a new one.
    csv_file_reader reader;
    if (!std_plugin::OpenMarkFile(reader, csv_file())) {
      state.SkipWithError("the CSV file cannot be opened");
      return;
    }
    // The four numbers are column positions in the order of the CSV header: name, latitude,
    // longitude, note. The rows are read in full before the folder is made.
    const auto rows = std_plugin::ReadMarkRows(reader, CoordinateSystem(cs_geog_grs, 0), {0, 1, 2, 3});
    intrusive_ptr<KML::Folder> folder(new KML::Folder);
    std_plugin::AppendImportedMarks(*folder, rows, CKeloString(), KML::vec2{});
    // Holding a reference keeps the folder from being destroyed within the pass. Memory therefore
    // grows with the number of passes, by 100,000 marks each.
    imported.push_back(folder);
  }
  // back() on an empty vector is undefined, hence the test first.
  state.counters["marks"] = imported.empty() ? 0.0 : double(imported.back()->children.size());
}
BENCHMARK(BM_ImportMarksIntoAFolder)->Unit(benchmark::kMillisecond);

void BM_Reference_CsvReaderAlone(benchmark::State& state) {
  std::size_t records = 0;
  for (auto _ : state) {
    csv_file_reader reader;
    // Opens the file through the same call as the import, so the two differ only in what is done
    // with the records.
    if (!std_plugin::OpenMarkFile(reader, csv_file())) {
      state.SkipWithError("the CSV file cannot be opened");
      return;
    }
    // One vector serves all the records of a pass, so its storage can be reused and nothing piles
    // up.
    std::vector<CKeloString> fields;
    records = 0;
    while (reader.get_fields(fields)) ++records;
  }
  state.counters["records"] = double(records);
}
BENCHMARK(BM_Reference_CsvReaderAlone)->Unit(benchmark::kMillisecond);

void BM_OpenIconDialog(benchmark::State& state) {
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  // Resolved before the loop, so copying the 2,000 files is not part of the dialog's time.
  const pathname folder(from_utf8(icon_folder().string()));
  std::size_t listed = 0;
  for (auto _ : state) {
    std_plugin::CKmlIconDialog dialog(kml, folder);
    // A result other than 1 counts as failure here, and the benchmark then stops without a figure.
    if (dialog.Create(std_plugin::CKmlIconDialog::IDD, nullptr, nullptr) != 1) {
      state.SkipWithError("the icon dialog cannot be made");
      return;
    }
    // The count is taken while the window still exists, and the counter shows whether all 2,000
    // icons were listed.
    listed = dialog.Entries().size();
    dialog.DestroyWindow();
  }
  state.counters["icons"] = double(listed);
}
BENCHMARK(BM_OpenIconDialog)->Unit(benchmark::kMillisecond);

void BM_Reference_DecodeIcons(benchmark::State& state) {
  // The paths are collected before the loop, so this reference leaves out the directory walk. The
  // dialog is given only the folder and has to find the files itself.
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(icon_folder()))
    if (e.is_regular_file()) files.push_back(e.path());
  for (auto _ : state) {
    for (const fs::path& f : files) {
      // Opening and reading each file is timed along with the decoding.
      std::ifstream in(f, std::ios::binary);
      // The extra parentheses around the first argument are needed: without them the line would
      // declare a function instead of a string.
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      image_buffer image;
      benchmark::DoNotOptimize(image.load(bytes.data(), bytes.size(), size2i{32, 32}, 0));
    }
  }
  state.counters["icons"] = double(files.size());
}
BENCHMARK(BM_Reference_DecodeIcons)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The result is kept instead of returned at once, so that the scratch folder can be removed
  // after the last benchmark.
  const int result =
      kelo_bench::run_gui_benchmarks(argc, argv, "std_marks_bench", [](const kelo_bench::RatioReporter& r) {
        kelo_bench::print_ratios(r,
                                 {{"CSV mark import, 100,000 rows", "BM_ImportMarksIntoAFolder",
                                   "BM_Reference_CsvReaderAlone", "CSV reader alone", 3.0},
                                  {"icon dialog on 2,000 icons", "BM_OpenIconDialog", "BM_Reference_DecodeIcons",
                                   "decoding alone", 0}},
                                 "std");
      });
  // With an error code remove_all does not throw on a file system error, so a failed clean-up
  // leaves the exit status of the benchmarks as it was.
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  return result;
}
