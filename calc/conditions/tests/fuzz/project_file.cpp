// Project files: parsing, loading into the condition tree (with a condition
// type in every folder so that condition attributes and coordinate lists are
// read), saving again, the pair-table text form, and the audit's report of
// what the calculation program could not use.
#include <cstdint>
#include <string>

#include "calc/conditions/project.h"
#include "calc/conditions/read_audit.h"
#include "calc/conditions/tests/test_conditions.h"
#include "kernel/xml/xml_document.h"

namespace {
std::unique_ptr<CVelConditionMgr> MakeTestMgr(const CVelFolderRow& row, CVelProject* project) {
  return std::make_unique<vel_test::TestMgr>(row.folderElement, row.itemElement, project);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ParsePairTable(Kelo::from_utf8(text.c_str()).GetString());

  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  try {
    CVelProject project(nullptr, MakeTestMgr);
    if (!project.Load(doc)) return 0;
    project.GetRange();
    Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
    project.SaveRoot(out);
    out.to_indented_utf8();
  } catch (const Kelo::dom::dom_error&) {
  }
  // The built-in condition types (rivers and their sub-items among them),
  // read as the calculation program reads them, under the audit.
  try {
    CVelProject project(nullptr);
    CVelReadAudit audit;
    if (!project.Load(doc)) return 0;
    audit.Report(doc, u"fuzz.xml");
    project.GetRange();
    Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
    project.SaveRoot(out);
  } catch (const Kelo::dom::dom_error&) {
  }
  return 0;
}
