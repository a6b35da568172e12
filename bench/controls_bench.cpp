// A 400 x 300 custom-drawn control re-rendered into its memory surface and
// copied to its window (target: 200 frames per second or more), beside the
// same window painted by the toolkit alone with a plain rectangle fill, in
// the same run. Runs itself under xvfb-run when there is no display.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "ratio_reporter.h"
#include "xvfb_rerun.h"
#include "ui/controls/control_base.h"
#include "ui/controls/mem_dc.h"

namespace {

using namespace kwin;

// A control that draws what a small chart would: a background, a grid of
// lines, bars and a caption.
class chart_control : public Kelo::CKeloControlBase {
 public:
  chart_control() { register_class(); }
  std::u16string class_name() const override { return u"KeloBenchChart"; }
  void draw_control(Kelo::CKeloMemDC& dc) const override {
    const SIZE s = client_size();
    dc.FillSolidRect(RECT{0, 0, s.cx, s.cy}, RGB(250, 250, 245));
    for (int x = 0; x < s.cx; x += 20) {
      dc.MoveTo(x, 0);
      dc.LineTo(x, s.cy);
    }
    for (int y = 0; y < s.cy; y += 20) {
      dc.MoveTo(0, y);
      dc.LineTo(s.cx, y);
    }
    for (int i = 0; i < 16; ++i) {
      const int h = (i * 37 + frame * 7) % (s.cy - 40);
      dc.FillSolidRect(RECT{10 + 24 * i, s.cy - 10 - h, 28 + 24 * i, s.cy - 10}, RGB(40, 90 + 8 * i, 200));
    }
    RECT caption{10, 8, s.cx - 10, 30};
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(u"Water level (m)", &caption, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    ++draws;
  }
  mutable int draws = 0;
  int frame = 0;
};

struct host {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(10, 10), wxSize(440, 340));
  wxPanel* panel = new wxPanel(frame);
  host() { frame->Show(); }
  ~host() { frame->Destroy(); }
};

void settle() {
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

void BM_control_frame(benchmark::State& state) {
  host h;
  chart_control c;
  c.create(WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, handle_of(h.panel), 100);
  settle();
  const int before = c.draws;
  for (auto _ : state) {
    ++c.frame;
    c.refresh(true);
  }
  state.counters["frames_drawn"] = c.draws - before;
}
BENCHMARK(BM_control_frame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The reference: the toolkit's own paint of a window of the same size with
// one rectangle fill and no surface.
void BM_toolkit_fill(benchmark::State& state) {
  host h;
  auto* w = new wxWindow(h.panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
  int paints = 0;
  w->SetBackgroundStyle(wxBG_STYLE_PAINT);
  w->Bind(wxEVT_PAINT, [w, &paints](wxPaintEvent&) {
    wxPaintDC dc(w);
    dc.SetBrush(wxBrush(wxColour(250, 250, 245)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, 400, 300);
    ++paints;
  });
  settle();
  const int before = paints;
  for (auto _ : state) {
    w->Refresh(false);
    w->Update();
  }
  state.counters["frames_drawn"] = paints - before;
}
BENCHMARK(BM_toolkit_fill)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "controls_bench", [](kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    if (reporter.find_pair("BM_control_frame", "BM_toolkit_fill", k, r))
      std::printf("400x300 control frame %7.3f ms = %6.0f frames/s (target at least 200%s); toolkit fill alone %7.3f ms\n",
                  k, 1000.0 / k, 1000.0 / k >= 200 ? "" : ", below target", r);
  });
}
