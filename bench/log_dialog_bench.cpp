// The log message dialog over 100,000 messages in its virtual list: the time
// to open it (template, buttons, column width, first paint) and the time of
// one page down with its repaint. Reference: a plain toolkit window of the
// same size filled and repainted, the least a repaint costs.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/frame.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/xvfb_rerun.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/window_class.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/log_buffer.h"
#include "ui/controls/log_message_dialog.h"

namespace {

// Builds one log of 100,000 messages that both dialog benchmarks share, then drives a real dialog
// over it. The open benchmark creates, shows and paints a new dialog in each iteration; the paging
// one keeps a single dialog and scrolls its list. A third benchmark repaints a bare window, and
// main prints the dialog times beside it. A module_state_scope is made before each dialog and so
// outlives it, and settle() runs the pending window events between phases.
Kelo::CKeloLogBuffer& big_log() {
  static Kelo::CKeloLogBuffer* log = [] {
    auto* l = new Kelo::CKeloLogBuffer;
    for (int i = 0; i < 100000; ++i) {
      // The trailing dots, 0 to 22 of them, give neighbouring messages different widths: record 25
      // ends in two.
      std::string s = "record " + std::to_string(i) + ": the water level " + std::to_string(i % 997) +
                      " cm lies above the bank" + std::string(static_cast<std::size_t>(i % 23), '.');
      l->Add(i % 7 == 0 ? Kelo::CKeloLogBuffer::log_error : Kelo::CKeloLogBuffer::log_info,
             std::u16string(s.begin(), s.end()));
    }
    return l;
  }();
  return *log;
}

// Several rounds, because handling one event can queue another.
void settle() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

void BM_log_dialog_open(benchmark::State& state) {
  Kelo::CKeloLogBuffer& log = big_log();
  kwin::module_state_scope scope(Kelo::keloview_module());
  for (auto _ : state) {
    Kelo::CLogMessageDialog dlg(&log, 3);
    dlg.Create(2018u, &Kelo::keloview_resources(), nullptr);
    dlg.GetWxWindow()->Show();
    // Update() paints at once; without it the first paint would wait for the event loop and fall
    // outside the timed part.
    dlg.GetWxWindow()->Update();
    state.PauseTiming();
    dlg.DestroyWindow();
    settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_log_dialog_open)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_log_dialog_page_down(benchmark::State& state) {
  Kelo::CKeloLogBuffer& log = big_log();
  kwin::module_state_scope scope(Kelo::keloview_module());
  Kelo::CLogMessageDialog dlg(&log, 3);
  dlg.Create(2018u, &Kelo::keloview_resources(), nullptr);
  dlg.GetWxWindow()->Show();
  settle();
  kwin::CListCtrl& list = dlg.List();
  for (auto _ : state) {
    list.SendMessage(kwin::WM_VSCROLL, kwin::SB_PAGEDOWN, 0);
    list.GetWxWindow()->Update();
    // With the last row in view a further page down would move nothing, so the list returns to the
    // top and the next iteration has rows to scroll again.
    if (list.GetTopIndex() + list.GetCountPerPage() >= list.GetItemCount()) list.SendMessage(kwin::WM_VSCROLL, kwin::SB_TOP, 0);
  }
  dlg.DestroyWindow();
  settle();
}
BENCHMARK(BM_log_dialog_page_down)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_toolkit_repaint(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "ref", wxDefaultPosition, wxSize(560, 330));
  auto* w = new wxWindow(frame, wxID_ANY);
  // wxAutoBufferedPaintDC needs this style, set before the first paint.
  w->SetBackgroundStyle(wxBG_STYLE_PAINT);
  w->Bind(wxEVT_PAINT, [w](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(w);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(w->GetClientRect());
  });
  frame->Show();
  settle();
  for (auto _ : state) {
    // Without the invalidation Update() would have nothing to paint.
    w->Refresh(false);
    w->Update();
  }
  frame->Destroy();
  settle();
}
BENCHMARK(BM_toolkit_repaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_gui_benchmarks(argc, argv, "log_dialog_bench", [](kelo_bench::RatioReporter& reporter) {
    double open = 0, page = 0, ref = 0;
    if (reporter.find_pair("BM_log_dialog_open", "BM_toolkit_repaint", open, ref))
      std::printf("open with 100,000 messages %8.2f ms (target under 300 ms%s); plain repaint %.3f ms\n", open,
                  open < 300 ? "" : ", missed", ref);
    // The time is in milliseconds a page, so 25 ms gives 1000 / 25 = 40 frames/s, above the target
    // of 30.
    if (reporter.find_pair("BM_log_dialog_page_down", "BM_toolkit_repaint", page, ref))
      std::printf("page down %8.3f ms = %6.0f frames/s (target at least 30%s); plain repaint %.3f ms\n", page,
                  1000.0 / page, 1000.0 / page >= 30 ? "" : ", below target", ref);
  });
}
