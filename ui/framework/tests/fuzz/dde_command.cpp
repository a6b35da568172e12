// Outside commands as an execute transaction carries them: the data's bytes
// as UTF-16LE text, parsed into a name and arguments, then offered to the
// modules. What parses puts back together to the text it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kernel/foundation/syslog.h"
#include "ui/framework/dde_command.h"
#include "ui/framework/module_mgr.h"

namespace {

class dde_fuzz_module : public Kelo::CKeloModule {
 public:
  explicit dde_fuzz_module(Kelo::CKeloModuleMgr& mgr) : CKeloModule(u"Main", mgr) {}
  bool OnDdeExecute(const CKeloString& command, const std::vector<CKeloString>& args) override {
    return command == u"Open" && args.size() == 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  static bool quiet = (KeloGetSysLog().set_disable_output(true), true);
  (void)quiet;
  static CKeloModuleMgr mgr;
  static const bool added = [] {
    mgr.add_module(new dde_fuzz_module(mgr));
    mgr.post_load_modules();
    return true;
  }();
  (void)added;
  std::vector<char16_t> text;
  if (!dde_command_text(data, size, text)) return 0;
  dde_command command;
  if (parse_dde_command(text.data(), text.size(), command)) {
    CKeloString again(u"[");
    again += command.name;
    if (text.size() > size_t(command.name.GetLength()) + 2) {
      again += u"(";
      for (size_t i = 0; i < command.args.size(); ++i) {
        again += i ? u",\"" : u"\"";
        again += command.args[i];
        again += u"\"";
      }
      again += u")";
    }
    again += u"]";
    if (std::u16string_view(again.GetString(), size_t(again.GetLength())) !=
        std::u16string_view(text.data(), text.size()))
      std::abort();
  }
  mgr.DdeExecute(text.data(), text.size());
  return 0;
}
