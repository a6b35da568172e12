// Text and CSV files in each code page the readers know: the first byte
// picks the code page, the rest is the file. Lines, units, tokens and CSV
// records are read to the end, under a small line limit.
#include <cstdint>
#include <iterator>
#include <vector>

#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/text_file.h"
#include "kernel/foundation/tests/fuzz/fuzz_file.h"

namespace {
constexpr int k_code_pages[] = {
    0, 932, 65001, 100004, 100000, 100002, 100001, 100003, -2, 1200, 1201, 1252, 936, 949, 950, 20932, 50220, 54936,
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int code_page = k_code_pages[data[0] % std::size(k_code_pages)];
  const char16_t separator = (data[0] & 0x80) ? u'\t' : u',';
  const auto& path = kelo_fuzz::input_file(data + 1, size - 1);
  const Kelo::pathname file(Kelo::from_utf8(path));
  {
    Kelo::text_file_reader r;
    r.set_max_line(4096);
    if (r.open(code_page, file, false, 0)) {
      CKeloString line;
      while (r.read_line(line)) {
      }
      r.rewind();
      while (r.read_token(line, true) && r.get() != Kelo::text_file_reader::end_of_text) {
      }
      r.rewind();
      for (int i = 0; i < 100000 && r.get() != Kelo::text_file_reader::end_of_text; ++i) {
      }
    }
  }
  Kelo::csv_file_reader csv(separator);
  csv.set_max_record(4096);
  if (csv.open(code_page, file, false, 0)) {
    std::vector<CKeloString> fields;
    while (csv.get_fields(fields)) {
    }
  }
  return 0;
}
