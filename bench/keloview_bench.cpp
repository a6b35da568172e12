// Dialog templates of 100 controls: rewriting from the XML dialog resources
// (target under 1 ms) beside a plain copy of the same bytes, and making the
// dialog from the rewritten template beside the same dialog built by hand
// with the toolkit (target within 1.5 times), in the same run. Runs itself
// under xvfb-run when there is no display.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"
#include "ratio_reporter.h"
#include "xvfb_rerun.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/kelo_dialog_template.h"

namespace {

using namespace kwin;

constexpr int kControls = 100;
// Only the address is used: it is the key under which main registers the template and by which
// Load() is told the module.
const char g_module = 0;

// Tables end with a {0, nullptr} entry, and the counts in data include it, hence 2 for the single
// dialog. The name u"big" must equal the dialog id in the XML written by resources().
const Kelo::resource_id_name_pair no_strings[] = {{0, nullptr}};
const Kelo::resource_id_name_pair dialogs[] = {{100, u"big"}, {0, nullptr}};
const Kelo::resource_id_name_pair controls[] = {{0, nullptr}};
const Kelo::resource_initialize_data data = {no_strings, 1, 0, dialogs, 2, controls, 1};

// Rows of label, edit and button, 33 of each and a last label.
dialog_template big_template() {
  dialog_template t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
  t.cx = 400;
  // 100 controls need 100 / 3 + 1 = 34 rows, so the height is 20 + 12 * 34 = 428 dialog units.
  t.cy = 20 + 12 * (kControls / 3 + 1);
  t.title = u"Big";
  t.font = dialog_font{8, 400, 0, 1, u"MS Shell Dlg"};
  for (int i = 0; i < kControls; ++i) {
    dialog_item item;
    item.id = static_cast<std::uint32_t>(1000 + i);
    item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // Three controls to a row: i = 5 is row 1, column 2, at x = 267, y = 19. The last, i = 99,
    // stands alone in row 33 at y = 403 and still ends above 428.
    const int row = i / 3, col = i % 3;
    item.x = static_cast<std::int16_t>(7 + 130 * col);
    item.y = static_cast<std::int16_t>(7 + 12 * row);
    item.cx = 120;
    item.cy = 10;
    item.window_class = sz_or_ord::of(col == 0 ? CLASS_STATIC : col == 1 ? CLASS_EDIT : CLASS_BUTTON);
    item.title = sz_or_ord::of(u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    t.items.push_back(item);
  }
  return t;
}

const std::vector<std::uint8_t>& template_bytes() {
  // Serialized once and kept for the life of the process, so the pointer that main registers stays
  // valid.
  static const std::vector<std::uint8_t> bytes = serialize_template(big_template());
  return bytes;
}

// Holds the resource manager together with the temporary directory it reads from, and removes both
// at the end.
struct resources {
  std::filesystem::path dir;
  std::unique_ptr<Kelo::resource_mgr> mgr;
  resources() {
    char tmpl[] = "/tmp/keloview-bench-XXXXXX";
    // mkdtemp() writes the final name over the X's, so tmpl must be a writable array. The path
    // then takes its own copy.
    dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir / "conf");
    std::filesystem::create_directories(dir / "lang");
    std::ofstream xml(dir / "lang" / "bench.res.xml");
    xml << "<resources><dialogs><defaults fontFace='MS UI Gothic' fontSize='9'/><dialog id='big' caption='Rewritten'>";
    // The ids 1000 to 1099 are those of big_template(), but the texts differ and y starts at 8
    // instead of 7, so there is something to rewrite in each control. For i = 4 this gives id
    // 1004, "Text 4" at 137,20.
    for (int i = 0; i < kControls; ++i)
      xml << "<control id='" << 1000 + i << "' caption='Text " << i << "' location='" << 7 + 130 * (i % 3) << ","
          << 8 + 12 * (i / 3) << "'/>";
    xml << "</dialog></dialogs></resources>";
    // Closing flushes the text to disk before initialize() looks for it.
    xml.close();
    // The manager is given a bare file name, so the directories must be set before it is
    // initialized.
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((dir / "conf").string()),
                                                Kelo::from_utf8((dir / "lang").string()));
    mgr = std::make_unique<Kelo::resource_mgr>(u"bench.res.xml", data);
    Kelo::xml::LoadErrorInfo error;
    if (!mgr->initialize(&error)) std::fprintf(stderr, "bench resources not loaded\n");
  }
  ~resources() {
    // The manager goes first, so that it is gone before its files are deleted.
    mgr.reset();
    std::filesystem::remove_all(dir);
  }
};

resources& res() {
  static resources r;
  return r;
}

void BM_rewrite_100_controls(benchmark::State& state) {
  const auto& bytes = template_bytes();
  for (auto _ : state) {
    Kelo::CKeloDialogTemplate t;
    // The template is loaded from the same bytes that BM_copy_template_bytes copies, so the two
    // times differ by the rewriting work.
    if (!t.Load(*res().mgr, &g_module, 100, bytes.data(), bytes.size())) state.SkipWithError("rewrite failed");
    benchmark::DoNotOptimize(t.Bytes().data());
  }
}
BENCHMARK(BM_rewrite_100_controls)->Unit(benchmark::kMillisecond);

void BM_copy_template_bytes(benchmark::State& state) {
  const auto& bytes = template_bytes();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(bytes);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_copy_template_bytes)->Unit(benchmark::kMillisecond);

// wxWidgets only queues a top-level window when Destroy() is called and deletes it in idle
// processing. Without this call the dialogs of earlier passes would pile up, and their deletion
// would be missing from the times.
void flush_deleted_windows() { wxTheApp->ProcessIdle(); }

void BM_create_rewritten_dialog(benchmark::State& state) {
  for (auto _ : state) {
    Kelo::CKeloDialog dialog(false);
    // Id 100 is found through the module that main registered, so this can't run before
    // add_resource_module().
    if (!dialog.Create(100u, res().mgr.get(), nullptr)) state.SkipWithError("create failed");
    dialog.DestroyWindow();
    flush_deleted_windows();
  }
}
BENCHMARK(BM_create_rewritten_dialog)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_create_hand_built_wx_dialog(benchmark::State& state) {
  const dialog_template t = big_template();
  for (auto _ : state) {
    // What a dialog made in code does: the font, the units, each control.
    const wxFont font = TemplateFont(t);
    // Dialog units are a quarter of the base width across and an eighth of the base height down.
    // With a base of 8 x 16, for example, the width of 400 units becomes 800 pixels and the height
    // of 428 becomes 856.
    const SIZE base = FontBaseUnits(font);
    auto* d = new wxDialog(nullptr, wxID_ANY, "Rewritten", wxDefaultPosition, wxDefaultSize,
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL | wxDIALOG_NO_PARENT);
    d->SetFont(font);
    d->SetClientSize(MulDiv(t.cx, base.cx, 4), MulDiv(t.cy, base.cy, 8));
    for (int i = 0; i < kControls; ++i) {
      const int col = i % 3;
      // Uses the positions from the XML, with y starting at 8, so both dialogs have the same
      // layout.
      const wxPoint pos(MulDiv(7 + 130 * col, base.cx, 4), MulDiv(8 + 12 * (i / 3), base.cy, 8));
      const wxSize size(MulDiv(120, base.cx, 4), MulDiv(10, base.cy, 8));
      const wxString text = wxString::Format("Text %d", i);
      wxWindow* c = col == 0   ? static_cast<wxWindow*>(new wxStaticText(d, 1000 + i, text, pos, size, wxST_NO_AUTORESIZE))
                    : col == 1 ? static_cast<wxWindow*>(new wxTextCtrl(d, 1000 + i, text, pos, size))
                               : static_cast<wxWindow*>(new wxButton(d, 1000 + i, text, pos, size, wxBU_EXACTFIT));
      c->SetFont(font);
      // Position and size are set again after the font, so the control ends up with the intended
      // rectangle whatever the font change did to it.
      c->SetSize(pos.x, pos.y, size.x, size.y);
    }
    d->CentreOnScreen();
    // The dialog is made with new because Destroy() leads to its deletion later. It owns its
    // controls, so they go with it.
    d->Destroy();
    flush_deleted_windows();
  }
}
// As in the benchmark it is compared with, at least a second of measuring gives these slow passes
// more iterations to average over.
BENCHMARK(BM_create_hand_built_wx_dialog)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // Comes first, while argv still holds the benchmark flags that Initialize() removes and before
  // the toolkit looks for a display.
  kelo_bench::rerun_under_xvfb_without_display(argc, argv);
  benchmark::Initialize(&argc, argv);
  Kelo::register_binary_resource(&g_module, 100, RT_DIALOG, template_bytes().data(), template_bytes().size());
  add_resource_module(&g_module);
  // The application object has to be set before wxEntryStart() initializes the toolkit with it.
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "keloview_bench: the toolkit could not start\n");
    return 1;
  }
  // Writes and loads the XML now, so that neither falls into a benchmark's time.
  res();
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double k = 0, r = 0;
  // A line is printed only if both benchmarks of the pair were found. k and r are in milliseconds,
  // the unit set at registration, so k can be held against 1.0 directly.
  if (reporter.find_pair("BM_rewrite_100_controls", "BM_copy_template_bytes", k, r))
    std::printf("rewrite 100 controls %8.4f ms (target under 1 ms%s), plain copy %8.4f ms\n", k,
                k < 1.0 ? "" : ", above target", r);
  if (reporter.find_pair("BM_create_rewritten_dialog", "BM_create_hand_built_wx_dialog", k, r))
    std::printf("create dialog        %8.2f ms, by hand with the toolkit %8.2f ms, time ratio %.2f%s\n", k, r, k / r,
                k / r > 1.5 ? "  (above target 1.5)" : "");
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
