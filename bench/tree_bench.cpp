// The tree control of property items with 10,000 items (100 folders of 100
// items): building it (target under 200 ms) and a full downward check pass
// from the root through a handler (target under 50 ms), beside inserting
// the same items into a bare toolkit tree in the same run. Runs itself
// under xvfb-run when there is no display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "ratio_reporter.h"
#include "ui/property/property_item.h"
#include "ui/property/tree_ctrl.h"
#include "xvfb_rerun.h"

namespace {

using namespace Kelo;
using namespace kwin;

// The folders come on top of the leaves, so a tree holds 100 + 100 x 100 = 10,100 nodes.
constexpr int folders = 100, per_folder = 100;

class bench_item : public CKeloPropertyItemImpl {
 public:
  explicit bench_item(const std::u16string& name) { Rename(CKeloString(name.c_str())); }
  const char16_t* TagName() const override { return u"benchItem"; }
};

// Every third leaf checked, folders unchecked; changes accepted.
class bench_handler : public IKeloTreeCtrl_ItemHandler {
 public:
  int GetTreeItemState(const CKeloTreeItem& item) override {
    // The state depends only on the item data: the low four bits are dropped and the rest is taken
    // modulo 3, so an item gets the same answer on every pass. Data 0x30 gives 3 and state 2, data
    // 0x40 gives 4 and state 1.
    const auto d = static_cast<std::uintptr_t>(item.GetItemData());
    return (d >> 4) % 3 == 0 ? 2 : 1;
  }
  bool SetTreeItemState(const CKeloTreeItem&, bool, bool requested) override { return requested; }
  int PreventPropagationMode(const CKeloTreeItem&) override { return 0; }
};

struct fixture {
  wxFrame* frame = nullptr;
  wxWindow* panel = nullptr;
  // Laid out in insertion order: folder i sits at i * 101 and its leaves follow directly, so
  // folder 2 is item 202 with leaves 203 to 302. build relies on this order, and toolkit_names
  // follows it too.
  std::vector<std::unique_ptr<bench_item>> items;
  std::vector<std::u16string> names;
  std::vector<wxString> toolkit_names;
  fixture() {
    frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(0, 0), wxSize(400, 600));
    panel = new wxWindow(frame, wxID_ANY);
    frame->Show();
    // One entry for each folder and each leaf, 10,100 in all. The letter repeats every 26 and the
    // digit every 10, so the texts repeat every 130 entries.
    for (int i = 0; i < folders * (per_folder + 1); ++i) {
      names.push_back(u"Item " + std::u16string(1, char16_t(u'A' + i % 26)) + u" " +
                      std::u16string(1, char16_t(u'0' + i % 10)));
      toolkit_names.emplace_back(wxString::Format("Item %c %c", char('A' + i % 26), char('0' + i % 10)));
      items.push_back(std::make_unique<bench_item>(names.back()));
      // The extra reference keeps the count from reaching zero when a tree gives back its own
      // references, which would otherwise delete an object that the unique_ptr also owns.
      items.back()->add_ref();  // kept alive by the fixture
    }
  }
};

// Built at the first call, which must come after the toolkit is initialised because the
// constructor opens a frame. It is never deleted, so no destructor of it runs at process exit.
fixture& fix() {
  static fixture* f = new fixture;
  return *f;
}

void build(CKeloTreeCtrl& tree) {
  fixture& f = fix();
  // Redrawing stays off until the end of this function, as Freeze and Thaw do for the bare tree.
  CKeloTreeCtrl::CDisableRedraw quiet(&tree);
  const CKeloTreeItem root = tree.RootParent();
  std::size_t n = 0;
  for (int i = 0; i < folders; ++i) {
    const CKeloTreeItem folder = root.InsertFolder(f.items[n++].get());
    for (int j = 0; j < per_folder; ++j) folder.InsertItem(f.items[n++].get());
  }
}

void BM_tree_build(benchmark::State& state) {
  bench_handler handler;
  for (auto _ : state) {
    CKeloTreeCtrl tree(&handler);
    tree.Create(WS_CHILD | WS_VISIBLE | 0x127, {0, 0, 380, 560}, handle_of(fix().panel), 1);
    build(tree);
    benchmark::DoNotOptimize(tree.GetCount());
    // Tearing the window down and draining the pending events happen with the clock stopped, so
    // that events left by one tree are not handled in the measured part of the next.
    state.PauseTiming();
    tree.DestroyWindow();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_tree_build)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_tree_downward_pass(benchmark::State& state) {
  bench_handler handler;
  CKeloTreeCtrl tree(&handler);
  tree.Create(WS_CHILD | WS_VISIBLE | 0x127, {0, 0, 380, 560}, handle_of(fix().panel), 2);
  // The tree is built once, before the loop, so only the passes are timed. All ten passes run over
  // this one tree.
  build(tree);
  for (auto _ : state) {
    CKeloTreeCtrl::CDisableRedraw quiet(&tree);
    tree.UpdateChildState(tree.RootParent());
  }
  tree.DestroyWindow();
}
BENCHMARK(BM_tree_downward_pass)->Unit(benchmark::kMillisecond)->Iterations(10);

// The reference: the same texts appended to a bare toolkit tree.
void BM_toolkit_tree_build(benchmark::State& state) {
  fixture& f = fix();
  for (auto _ : state) {
    auto* tree = new wxTreeCtrl(f.panel, wxID_ANY, wxPoint(0, 0), wxSize(380, 560), wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS);
    tree->Freeze();
    // With wxTR_HIDE_ROOT this root is not shown, and the folders appear as the top level.
    const wxTreeItemId root = tree->AddRoot("");
    std::size_t n = 0;
    for (int i = 0; i < folders; ++i) {
      const wxTreeItemId folder = tree->AppendItem(root, f.toolkit_names[n++]);
      for (int j = 0; j < per_folder; ++j) tree->AppendItem(folder, f.toolkit_names[n++]);
    }
    tree->Thaw();
    benchmark::DoNotOptimize(tree->GetCount());
    state.PauseTiming();
    // The panel is the parent and would keep each tree until its own end, so every tree is
    // destroyed before the next is made.
    tree->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_toolkit_tree_build)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "tree_bench", [](kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    if (reporter.find_pair("BM_tree_build", "BM_toolkit_tree_build", k, r))
      std::printf("10,000 items built in %7.2f ms (target under 200%s); bare toolkit tree %7.2f ms (%.2f times)\n", k,
                  k < 200 ? "" : ", above target", r, k / r);
    double p = 0;
    // The pass is judged by its absolute time alone. The toolkit build is named only because
    // find_pair takes two benchmarks, and its time is not printed here.
    if (reporter.find_pair("BM_tree_downward_pass", "BM_toolkit_tree_build", p, r))
      std::printf("downward pass over 10,000 items %7.2f ms (target under 50%s)\n", p, p < 50 ? "" : ", above target");
  });
}
