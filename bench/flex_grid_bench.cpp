// The flex grid's hot paths, each beside its reference in the same run:
// rendering a 1,000,000 x 100 virtual grid beside a 100 x 100 one (only the
// visible cells cost), and a focus move repainted from the cached picture
// through an overlay surface beside a full render of the same grid. Runs
// itself under xvfb-run when there is no display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "ratio_reporter.h"
#include "ui/controls/mem_dc.h"
#include "ui/property/flex_grid_ctrl.h"
#include "xvfb_rerun.h"

namespace {

using namespace Kelo;
using namespace kwin;

// One shared cell and row header; a header per column.
class source : public KeloFlexGridCells {
 public:
  int rows = 0, cols = 0;
  CKeloFlexGridContainer* owner = nullptr;
  intrusive_ptr<CKeloFlexGridCell> cell;
  intrusive_ptr<CKeloFlexGridRowHeader> row_h;
  std::vector<intrusive_ptr<CKeloFlexGridColHeader>> col_h;
  intrusive_ptr<CKeloFlexGridColHeader> none;

  int row_size() const override { return rows; }
  int col_size() const override { return cols; }
  void clear() override { rows = cols = 0; }
  void assign(int r, int c, const intrusive_ptr<CKeloFlexGridCell>&, const intrusive_ptr<CKeloFlexGridRowHeader>&,
              const intrusive_ptr<CKeloFlexGridColHeader>&) override {
    rows = r;
    cols = c;
    col_h.resize(std::size_t(c));
    for (auto& h : col_h)
      if (!h && owner) h = new CKeloFlexGridColHeader(owner);
  }
  intrusive_ptr<CKeloFlexGridCell>& at(int, int) override { return cell; }
  const intrusive_ptr<CKeloFlexGridCell>& at(int, int) const override { return cell; }
  intrusive_ptr<CKeloFlexGridRowHeader>& row_header(int, const intrusive_ptr<CKeloFlexGridRowHeader>&) override { return row_h; }
  const intrusive_ptr<CKeloFlexGridRowHeader>& row_header(int) const override { return row_h; }
  intrusive_ptr<CKeloFlexGridColHeader>& col_header(int c, const intrusive_ptr<CKeloFlexGridColHeader>&) override {
    return std::size_t(c) < col_h.size() ? col_h[std::size_t(c)] : none;
  }
  const intrusive_ptr<CKeloFlexGridColHeader>& col_header(int c) const override {
    return std::size_t(c) < col_h.size() ? col_h[std::size_t(c)] : none;
  }
};

class numbers_grid : public CKeloFlexGridCtrl {
 public:
  using CKeloFlexGridCtrl::CKeloFlexGridCtrl;
  bool get_disp_string(int row, int col, CKeloString& text) const override {
    // Texts of one length in both grids, so only the number of cells differs.
    text.Format(u"%06d.%02d", row % 1000000, col);
    return true;
  }
  bool get_label_string(int row, int col, CKeloString& text) const override {
    if (col < 0) text.Format(u"%07d", row + 1);
    else text.Format(u"C%03d", col);
    return true;
  }
};

struct host {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(10, 10), wxSize(680, 460));
  wxPanel* panel = new wxPanel(frame);
  source* cells = new source;  // owned by the grid's container
  std::unique_ptr<numbers_grid> grid;
  host(int rows, int cols, CKeloMemDC* overlay) {
    frame->Show();
    grid = std::make_unique<numbers_grid>(nullptr, cells, overlay);
    grid->create(WS_CHILD | WS_VISIBLE, {0, 0, 640, 420}, handle_of(panel), 100);
    cells->owner = &grid->container();
    cells->cell = new CKeloFlexGridCell(&grid->container(), grid->container().default_format(),
                                        grid->container().default_lines());
    cells->row_h = new CKeloFlexGridRowHeader(&grid->container());
    KeloFlexGridConfig c = grid->get_config();
    c.virtual_mode = true;
    grid->set_config(c);
    grid->resize(rows, cols);
    settle();
  }
  ~host() {
    grid.reset();
    frame->Destroy();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->Yield(true);
    }
  }
};

void render(benchmark::State& state, int rows, int cols) {
  host h(rows, cols, nullptr);
  h.grid->scroll_row(rows / 2);
  image_canvas target(640, 420);
  for (auto _ : state) h.grid->paint_to(target);
}

void BM_render_1000000x100(benchmark::State& state) { render(state, 1000000, 100); }
void BM_render_100x100(benchmark::State& state) { render(state, 100, 100); }
BENCHMARK(BM_render_1000000x100)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_render_100x100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Each iteration moves the focus one row and paints the window.
void BM_focus_move_overlay(benchmark::State& state) {
  CKeloMemDC overlay;
  host h(1000, 20, &overlay);
  const int before = h.grid->render_count();
  int step = 1;
  for (auto _ : state) {
    if (!h.grid->move_current(step, 0, false, true)) step = -step;
    UpdateWindow(h.grid->GetSafeHwnd());
    if (h.grid->selection().pos.row >= 10 || h.grid->selection().pos.row <= 0) step = -step;
  }
  state.counters["renders"] = h.grid->render_count() - before;
}
BENCHMARK(BM_focus_move_overlay)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The reference: the same grid rendered whole and painted each time.
void BM_full_render(benchmark::State& state) {
  host h(1000, 20, nullptr);
  for (auto _ : state) h.grid->request_redraw(true);
}
BENCHMARK(BM_full_render)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "flex_grid_bench", [](kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    if (reporter.find_pair("BM_render_1000000x100", "BM_render_100x100", k, r))
      std::printf("render 1,000,000 x 100 %7.3f ms, 100 x 100 %7.3f ms: ratio %.2f (target about 1)\n", k, r, k / r);
    if (reporter.find_pair("BM_focus_move_overlay", "BM_full_render", k, r))
      std::printf("focus move with overlay %7.3f ms, full render %7.3f ms: %.0f %% of a full render\n", k, r,
                  100.0 * k / r);
  });
}
