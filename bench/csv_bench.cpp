// Reading a large CSV file in CP932 and in UTF-8 with the CSV reader, against
// a reference that converts the same bytes with iconv and splits them at
// separators and line feeds without quoting rules, in the same run.
// KELO_CSV_BENCH_MB sets the file size (default 100 MB).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/foundation/csv_file.h"

namespace {

// Owns the two temporary files: the constructor writes the same rows in both encodings and the
// destructor deletes them. The byte counts are kept per file, because the same text is shorter in
// CP932.
struct bench_files {
  std::string cp932, utf8;
  size_t bytes932 = 0, bytes8 = 0;
  bench_files() {
    const char* mb = std::getenv("KELO_CSV_BENCH_MB");
    // Converted to size_t before the shift, so that sizes of 2048 MB and above don't overflow an
    // int. The default gives 104,857,600 bytes.
    size_t target = size_t(mb ? std::atoi(mb) : 100) << 20;
    std::string dir = "/tmp/kelo-csv-bench-" + std::to_string(getpid());
    cp932 = dir + "-932.csv";
    utf8 = dir + "-utf8.csv";
    // Rows of numbers, Japanese names, quoted fields with separators.
    const char* names[] = {"\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD", "\xE5\xA4\xA7\xE9\x98\xAA",
                           "\"\xE5\x90\x8D\xE5\x8F\xA4\xE5\xB1\x8B,\xE4\xB8\xAD\"", "Sapporo"};
    std::string block;
    for (int i = 0; i < 2000; ++i) {
      char row[160];
      // Row 3 reads 3,Sapporo,35.003,139.006,  111 ,"note ""3""" and so covers padded numbers and
      // doubled quotes. Every fourth row, starting with row 2, has a name with a comma inside
      // quotes.
      std::snprintf(row, sizeof row, "%d,%s,%.3f,%.3f,  %d ,\"note \"\"%d\"\"\"\r\n", i, names[i % 4],
                    35.0 + i * 1e-3, 139.0 + i * 2e-3, i * 37 % 1000, i % 7);
      block += row;
    }
    std::string text;
    // Whole blocks are appended until the target is reached, so the text overshoots by less than
    // one block and this reservation is enough to avoid reallocation.
    text.reserve(target + block.size());
    while (text.size() < target) text += block;
    bytes8 = write(utf8, text);
    iconv_t cd = iconv_open("CP932", "UTF-8");
    // The UTF-8 length is enough room: ASCII stays at one byte and the Japanese characters go from
    // three bytes to two.
    std::string out(text.size(), '\0');
    char* in = text.data();
    size_t in_left = text.size(), out_left = out.size();
    char* o = out.data();
    iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    // iconv lowers out_left by what it writes, so the difference is the length of the converted
    // text.
    out.resize(out.size() - out_left);
    bytes932 = write(cp932, out);
  }
  ~bench_files() {
    std::remove(cp932.c_str());
    std::remove(utf8.c_str());
  }
  static size_t write(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return bytes.size();
  }
};

// The files are written on first use, while a benchmark's arguments are evaluated and before its
// timed loop. They are deleted when the static object is destroyed at program exit.
bench_files& files() {
  static bench_files f;
  return f;
}

// Reference: fread, iconv to UTF-16, and a split at ',' and line feeds.
void reference(benchmark::State& state, const std::string& path, size_t bytes, const char* code) {
  std::vector<char> raw(1 << 16);
  // One UTF-16 unit for each raw byte is enough, since neither encoding yields more units than it
  // has bytes; a four-byte UTF-8 sequence gives two.
  std::vector<char16_t> wide(1 << 16);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    iconv_t cd = iconv_open("UTF-16LE", code);
    size_t fields = 0, kept = 0;
    for (size_t n; (n = std::fread(raw.data() + kept, 1, raw.size() - kept, f)) > 0;) {
      char* in = raw.data();
      size_t in_left = kept + n;
      char* out = reinterpret_cast<char*>(wide.data());
      size_t out_left = wide.size() * 2;
      iconv(cd, &in, &in_left, &out, &out_left);
      // out_left is in bytes and a unit is two bytes: with 129,072 of 131,072 bytes left, 65,536 -
      // 64,536 = 1,000 units were written.
      size_t units = wide.size() - out_left / 2;
      std::u16string field;
      for (size_t i = 0; i < units; ++i) {
        char16_t c = wide[i];
        // Commas inside quotes split too, so a row with a quoted name counts as seven fields here
        // instead of six.
        if (c == u',' || c == u'\n') {
          ++fields;
          field.clear();
        } else if (c != u'\r') {
          field.push_back(c);
        }
      }
      benchmark::DoNotOptimize(field);
      // A chunk may end inside a multibyte character, which iconv leaves unread. Those bytes move
      // to the front and the next read lands behind them: with two bytes left over, it asks for
      // 65,534 bytes at offset 2.
      kept = in_left;
      std::copy(in, in + in_left, raw.data());
    }
    iconv_close(cd);
    std::fclose(f);
    benchmark::DoNotOptimize(fields);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void csv_reader(benchmark::State& state, const std::string& path, size_t bytes, int code_page) {
  // Declared outside the loops so that one vector serves all rows.
  std::vector<CKeloString> fields;
  for (auto _ : state) {
    // A new reader for each iteration, so opening the file is timed, as it is in the reference.
    Kelo::csv_file_reader r;
    if (!r.open(code_page, Kelo::pathname(Kelo::from_utf8(path)), false, 0)) {
      state.SkipWithError("open failed");
      return;
    }
    size_t count = 0;
    while (r.get_fields(fields)) count += fields.size();
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_reference_iconv_split_cp932(benchmark::State& s) { reference(s, files().cp932, files().bytes932, "CP932"); }
void BM_csv_reader_cp932(benchmark::State& s) { csv_reader(s, files().cp932, files().bytes932, 932); }
void BM_reference_iconv_split_utf8(benchmark::State& s) { reference(s, files().utf8, files().bytes8, "UTF-8"); }
void BM_csv_reader_utf8(benchmark::State& s) { csv_reader(s, files().utf8, files().bytes8, 100004); }

// Two passes are fixed for each benchmark, so the library does not choose a count of its own for
// files this large.
BENCHMARK(BM_reference_iconv_split_cp932)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_csv_reader_cp932)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_reference_iconv_split_utf8)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_csv_reader_utf8)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
