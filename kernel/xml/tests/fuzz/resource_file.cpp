// A resource XML file of a language folder, from outside bytes: loaded by a
// resource manager as at start-up, then every text looked up, formatted with
// arguments, and the dialog and control names found.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"

namespace {

const Kelo::resource_id_name_pair resource_file_rows[] = {
    {0, u"alpha"}, {1, u"pattern"}, {2, u"missing"}, {3, u"loadXmlError"}, {0, nullptr}, {5, u"alpha"}};
const Kelo::resource_id_name_pair resource_file_dialogs[] = {{120, u"IDD_ONE"}, {7, u"sample"}, {0, nullptr}};
const Kelo::resource_id_name_pair resource_file_controls[] = {{1001, u"edit"}, {0, nullptr}};
const Kelo::resource_initialize_data resource_file_data = {
    resource_file_rows, std::size(resource_file_rows), 6, resource_file_dialogs, 3, resource_file_controls, 2};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  static const bool ready = [] {
    KeloGetSysLog().set_disable_output(true);
    const CKeloString folder = from_utf8(kelo_fuzz::scratch_folder());
    return CPathConf::InitLangSpecificConfigPath(folder, folder);
  }();
  if (!ready) return 0;
  kelo_fuzz::write_input("fuzz.res.xml", data, size);
  resource_mgr texts(u"fuzz.res.xml", resource_file_data);
  xml::LoadErrorInfo error;
  if (!texts.initialize(&error)) return 0;
  for (unsigned id = 0; id < 8; ++id) {
    (void)texts.getString(id);
    (void)texts.formatString(id, u"first", u"{1}", u"");
  }
  (void)texts.getString(CKeloString(u"alpha"));
  (void)texts.getDialogName(7);
  (void)texts.getControlName(1001);
  texts.cleanup();
  return 0;
}
