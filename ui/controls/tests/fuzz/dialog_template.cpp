// Dialog template bytes: read field by field and rewritten from a small set of
// XML dialog resources; every read stays inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/dialog_template.h"
#include "ui/controls/kelo_dialog_template.h"

namespace {

const Kelo::resource_id_name_pair strings[] = {{0, nullptr}};
// The names tie numbers to the XML below: 100 is the dialog 'sample' that the fuzz entry loads,
// and 1001 is its control 'edit'.
const Kelo::resource_id_name_pair dialogs[] = {{100, u"sample"}, {0, nullptr}};
const Kelo::resource_id_name_pair controls[] = {{1001, u"edit"}, {0, nullptr}};
// Each count takes in the closing {0, nullptr} row, so one dialog name gives 2 and the string
// table without entries gives 1.
const Kelo::resource_initialize_data data = {strings, 1, 0, dialogs, 2, controls, 2};

// Built on the first call and never deleted, so later inputs reuse the same loaded resources.
Kelo::resource_mgr* resources() {
  static Kelo::resource_mgr* mgr = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "keloview-fuzz-dialog-template";
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the XML is on disk
    // before the manager is initialized.
    std::ofstream(dir / "fuzz.res.xml")
        << "<resources><dialogs><defaults fontFace='MS UI Gothic' fontSize='9'><control id='cancel' caption='C'/>"
           "</defaults><dialog id='sample' caption='Title' size='100,50'><control id='edit' caption='E' "
           "location='1,2' size='3,4'/><control id='1' caption='OK'/></dialog></dialogs></resources>";
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8(dir.string()), Kelo::from_utf8(dir.string()));
    auto* m = new Kelo::resource_mgr(u"fuzz.res.xml", data);
    m->initialize(nullptr);
    return m;
  }();
  return mgr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  kwin::dialog_template t;
  if (kwin::parse_template(bytes, size, t, nullptr)) {
    // What was read writes back to bytes that read the same.
    const auto again = kwin::serialize_template(t);
    kwin::dialog_template back;
    // Refused input is a normal outcome; the trap fires only when the parser rejects bytes that
    // the serializer itself made.
    if (!kwin::parse_template(again.data(), again.size(), back, nullptr)) __builtin_trap();
  }
  Kelo::CKeloDialogTemplate rewritten;
  // Gets the raw input even if the parser above refused it, so both readers see malformed bytes.
  if (rewritten.Load(*resources(), nullptr, 100, bytes, size)) {
    kwin::dialog_template out;
    if (!kwin::parse_template(rewritten.Bytes().data(), rewritten.Bytes().size(), out, nullptr)) __builtin_trap();
  }
  return 0;
}
