// Command-line options: the input, split at NUL bytes, is the argument
// vector, read with short options (plain, required and optional arguments)
// and a table of long options, with non-options handed back in order.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/cmdline.h"

namespace {

// The messages of errors go nowhere; what is read is under test.
class quiet_options : public Kelo::CGetOptions {
 public:
  using CGetOptions::CGetOptions;
  void OptionRequiresArgument(char16_t) const override {}
  void OptionRequiresArgument(const char16_t*) const override {}
  void OptionTakesNoArgument(const char16_t*) const override {}
  void UnrecognizedOption(char16_t) const override {}
  void UnrecognizedOption(const char16_t*) const override {}
  void AmbiguousOption(const char16_t*) const override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::u16string> args{u"hydrorun"};
  std::string arg;
  for (size_t i = 0; i <= size && args.size() < 256; ++i) {
    if (i == size || data[i] == 0) {
      args.push_back(Kelo::from_utf8(arg).GetString());
      arg.clear();
    } else {
      arg += char(data[i]);
    }
  }
  std::vector<const char16_t*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int32_t flag = 0;
  const Kelo::CGetOptions::Option longs[] = {
      {u"verbose", 0, &flag, 1}, {u"settings", 1, nullptr, 's'}, {u"level", 2, nullptr, 'l'},
      {u"version", 0, nullptr, 'V'}, {nullptr, 0, nullptr, 0},
  };
  for (const char16_t* shorts : {u"ab:c::d", u"-ab:c::", u"+s:l::vV"}) {
    int index = -1;
    quiet_options options(int(args.size()), argv.data(), shorts, longs, &index);
    for (int n = 0; n < 1024; ++n) {
      int c = options.GetNext();
      if (c == -1) break;
      options.GetArgument();
      options.GetIndex();
    }
    options.HasErrors();
  }
  return 0;
}
