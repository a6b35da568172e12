// Fuzz entry of the result-set reading behind the alert log and exchange
// files. The input holds the three files of a set: uint16 index length,
// uint16 extension length, the index bytes, the extension bytes, then the
// data file to the end. The project has one diffusional river (riverId 1)
// with two gauges.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "calc/conditions/project.h"
#include "calc/run/inputs/exchange_outputs.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/sets/log_reader.h"
#include "kernel/dom/dom.h"

namespace {

CVelProject& Project() {
  static std::unique_ptr<CVelProject> project = [] {
    CalcOwnLog().set_disable_output(true);
    Kelo::KeloGetSysLog().set_disable_output(true);
    auto p = std::make_unique<CVelProject>(nullptr);
    const std::string text =
        "<Tidewell><conditions><diffusionalRivers><diffusionalRiver name=\"r\" riverId=\"1\"><waterGauges>"
        "<waterGauge name=\"a\" distance=\"150\" alertLevel=\"0.5 1 1.5 2 2.5\"/>"
        "<waterGauge name=\"b\" distance=\"0\" alertLevel=\"-9999 1 -9999 2 -9999\"/>"
        "</waterGauges></diffusionalRiver></diffusionalRivers></conditions></Tidewell>";
    Kelo::dom::document doc = Kelo::dom::document::create();
    doc.load_memory(text.data(), text.size());
    p->Load(doc);
    return p;
  }();
  return *project;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVelProject& project = Project();
  if (size < 4) return 0;
  const size_t indexSize = size_t(data[0] | data[1] << 8);
  const size_t extSize = size_t(data[2] | data[3] << 8);
  if (indexSize + extSize > size - 4) return 0;
  const uint8_t* index = data + 4;
  const uint8_t* ext = index + indexSize;
  const uint8_t* body = ext + extSize;
  const size_t bodySize = size - 4 - indexSize - extSize;

  CVelLogReader reader;
  if (!reader.OpenMemory(index, indexSize, body, bodySize, ext, extSize)) return 0;
  CVelExchangeContext ctx;
  ctx.project = &project;
  ctx.referenceTime = 0;
  ReadResultsForExchange(ctx, reader, Kelo::pathname(u"fuzz"), true, true);
  return 0;
}
