// hydrorun's command line over its own option table: the input, split at NUL
// bytes, is the argument vector of the second pass. Every value is checked
// as the option's row says, and nothing is read beyond the arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/run/shell/calc_app.h"
#include "calc/run/shell/command_line.h"
#include "calc/run/tests/fuzz/calc_fuzz_support.h"
#include "kernel/foundation/kelo_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  calc_fuzz::quiet_logs();
  std::vector<CKeloString> args{CKeloString(u"hydrorun")};
  std::string arg;
  for (size_t i = 0; i <= size && args.size() < 64; ++i) {
    if (i == size || data[i] == 0) {
      args.push_back(Kelo::from_utf8(arg));
      arg.clear();
    } else {
      arg += char(data[i]);
    }
  }
  std::vector<const char16_t*> argv;
  for (const auto& a : args) argv.push_back(a.GetString());
  argv.push_back(nullptr);
  static const std::vector<Kelo::CGetOptions::Option> long_options = VelLongOptions();
  static const std::u16string short_options = VelShortOptions();
  Kelo::CGetOptions options(int(args.size()), argv.data(), short_options.c_str(), long_options.data());
  CVelCalcApp& app = TheCalcApp();
  app.ResetForTest();
  app.ParseCommandLine(options);
  return 0;
}
