// Saving a project: 10,000 items, 200 of them with a 1 MB data file that was
// never loaded (so it is copied, not read), through the save transaction;
// beside a plain copy of the same files plus a raw XML write of the same
// elements.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "kernel/xml/xml_document.h"
#include "ui/framework/data_manager.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project.h"

namespace {

namespace fs = std::filesystem;
using namespace Kelo;

// Times repeated saves of one project against a hand-made file copy and XML write of comparable
// content. A fixture, built on first use and shared by both benchmarks, holds the project in
// memory, its file and data folder on disk, and a second set of the data files for the reference
// to copy. The save writes over the same project file each time, while the reference rebuilds a
// folder of its own. The fixture must save the project once before it can fill the data files,
// because their names come from identifiers it looks up afterwards.
constexpr int item_count = 10000;
constexpr int data_count = 200;
constexpr std::size_t data_size = 1 << 20;

class bench_data : public CKeloProjectDataImpl {
 public:
  using CKeloProjectDataImpl::CKeloProjectDataImpl;
  bool LoadFile(const pathname&, void*) override { return true; }
  bool SaveFile(const pathname&, void*) override { return true; }
};

class bench_item : public CKeloProjectItemImpl {
 public:
  bench_item(CKeloProjectItemImpl* parent, const CKeloString& name, bool withData)
      : CKeloProjectItemImpl(parent, name) {
    // The item owns its identifier object. Items without data keep a null m_data, which the
    // fixture's second loop tests before it looks up an identifier.
    if (withData) m_data.reset(new CKeloPropertyProjectDataIdentifierBase(this));
  }
  const char16_t* TagName() const override { return u"Item"; }
  const Kelo_PROPERTY_MAP& GetPropertyMap() const override {
    static std::vector<Kelo_PROPERTY_MAP_ENTRY> rows;
    static Kelo_PROPERTY_MAP map;
    // The first item asked fills the rows and finishes the map; later calls, from whichever item,
    // find the rows filled and return the same map. Adding rows outside this check would repeat
    // them on each call.
    if (rows.empty()) {
      _AddPropertyMapEntry(this, rows, m_name, u"name", 0, 0, 0, nullptr);
      _AddPropertyMapEntry(this, rows, m_visible, u"visible", 0, 0, 0, nullptr);
      _FinishPropertyMapEntry(map, rows);
    }
    return map;
  }
  std::unique_ptr<CKeloPropertyProjectDataIdentifierBase> m_data;
};

class bench_project : public CKeloProjectImpl {
 public:
  explicit bench_project(CKeloModule& module) : CKeloProjectImpl(module, u"bench", 0), items(this, nullptr) {
    Add(items);
  }
  // Closes the project while items is still alive: this body runs before the members are
  // destroyed, and the base destructor runs only after they are gone.
  ~bench_project() override { CloseProject(); }
  const char16_t* TagName() const override { return u"BenchProject"; }
  CKeloProjectItemCollection items;
};

// The member order matters: the manager must exist before the module that takes it, and both
// before the project.
struct fixture {
  fs::path root;
  fs::path sources;
  CKeloModuleMgr mgr;
  CKeloModule module{mgr};
  std::unique_ptr<bench_project> project;

  fixture() {
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer and a pattern that
    // ends in them.
    std::string pattern = (fs::temp_directory_path() / "kelo_save_bench_XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    sources = root / "source";
    fs::create_directory(sources);
    project = std::make_unique<bench_project>(module);
    std::string bytes(data_size, 'x');
    // The project file with its data folder, saved once with empty data so
    // that every datum has its identifier and file.
    for (int i = 0; i < item_count; ++i) {
      CKeloString name;
      name.Format(u"item%d", i);
      // 10,000 / 200 is 50, so items 0, 50, 100 and so on up to 9,950 carry data, which makes
      // exactly 200.
      intrusive_ptr<CKeloProjectItemImpl> item(new bench_item(project.get(), name, i % (item_count / data_count) == 0));
      project->items.AddObject(nullptr, item, true, false);
    }
    pathname file(from_utf8((root / "p.tvp").string()));
    project->SaveProjectFile(file, nullptr);
    for (auto& d : project->items) {
      auto* item = static_cast<bench_item*>(d.item.get());
      if (!item->m_data) continue;
      CKeloString id;
      CKeloProjectDataMgr::FormatIdentifier(id, project->DataMgr().GetDataInfo(*item->m_data)->loadId);
      fs::path path = root / "p.tvp.data" / to_utf8(id);
      // The stream is a temporary that closes at the end of this statement, so the full megabyte
      // is in the file before copy_file reads it. Opening it truncates what the first save left
      // there.
      std::ofstream(path, std::ios::binary) << bytes;
      fs::copy_file(path, sources / path.filename());
    }
  }
  ~fixture() {
    // The project is closed before its folder goes. The error_code overload reports file system
    // errors without throwing, as a destructor must not throw.
    project.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

fixture& shared() {
  static fixture f;
  return f;
}

void BM_project_save(benchmark::State& state) {
  fixture& f = shared();
  pathname file(from_utf8((f.root / "p.tvp").string()));
  for (auto _ : state) {
    f.project->SetModified(true);
    if (!f.project->SaveProjectFile(file, nullptr)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_project_save)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_copy_and_raw_xml(benchmark::State& state) {
  fixture& f = shared();
  fs::path target = f.root / "copy";
  for (auto _ : state) {
    // copy_file throws when its target exists, so the previous iteration's copy has to go first.
    // This deletion is part of the measured time.
    fs::remove_all(target);
    fs::create_directory(target);
    for (auto& e : fs::directory_iterator(f.sources)) fs::copy_file(e.path(), target / e.path().filename());
    dom::document doc = xml::createDocument(u"UTF-8");
    dom::node root = doc.create_element(u"BenchProject");
    doc.as_node().append_child(root);
    for (int i = 0; i < item_count; ++i) {
      dom::node e = doc.create_element(u"Item");
      CKeloString name;
      name.Format(u"item%d", i);
      e.attributes().set_named_item(doc.create_attribute(u"name", name));
      e.attributes().set_named_item(doc.create_attribute(u"visible", u"True"));
      root.append_child(e);
    }
    xml::saveDocument(doc, pathname(from_utf8((target / "raw.xml").string())));
  }
}
BENCHMARK(BM_copy_and_raw_xml)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    // The target bounds save time over reference time: 300 ms against 200 ms gives 1.50 and still
    // passes, while 310 ms gives 1.55 and is marked.
    kelo_bench::print_ratios(reporter,
                             {{"project save", "BM_project_save", "BM_copy_and_raw_xml", "copy + raw XML", 1.5}},
                             "keloview");
  });
}
