// A two-column table file imported into the X-Y table: the bytes are the
// file in the content code page. The import must neither crash nor hang,
// and what it accepts is sorted by x, finite and free of repeated x.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/tests/fuzz/fuzz_file.h"
#include "ui/graph/xy_table.h"

namespace {

struct any_numbers : Kelo::CKeloGenericXYInputInfo {
  const char16_t* Caption() override { return u""; }
  const char16_t* XAxisTitle() override { return u""; }
  const char16_t* YAxisTitle() override { return u""; }
  const char16_t* XColumnHeader() override { return u""; }
  const char16_t* YColumnHeader() override { return u""; }
  bool ParseX(const CKeloString& t, double& v) override { return Kelo::parse_number(t.GetString(), v); }
  bool ParseY(const CKeloString& t, double& v) override { return Kelo::parse_number(t.GetString(), v); }
  std::size_t GetCount() override { return 0; }
  const char16_t* GetXText(std::size_t, CKeloString&) override { return u""; }
  const char16_t* GetYText(std::size_t, CKeloString&) override { return u""; }
  void SetValues(const Kelo::point_2<double>*, std::size_t) override {}
  double GetScrollWidth() override { return 1; }
  double GetScrollPitch() override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = kelo_fuzz::input_file(data, size);
  const std::u16string name(path.begin(), path.end());
  any_numbers info;
  std::vector<Kelo::point_2<double>> pairs;
  if (Kelo::xy_import_csv(info, name.c_str(), pairs)) {
    if (pairs.empty()) std::abort();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (!std::isfinite(pairs[i].x) || !std::isfinite(pairs[i].y)) std::abort();
      if (i > 0 && !(pairs[i - 1].x < pairs[i].x)) std::abort();
    }
  }
  return 0;
}
