// The matrix control: painting and scrolling one page of a 100,000 x 50
// matrix beside the same page of a 100 x 50 one (only the visible cells
// cost), and pasting 100,000 cells beside splitting the same text.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "platform/ui/canvas.h"
#include "ui/property/matrix_ctrl.h"

namespace {

constexpr int page_w = 800, page_h = 600;

Kelo::CKeloMatrixCtrl& matrix(int rows) {
  static Kelo::CKeloMatrixCtrl* big = nullptr;
  static Kelo::CKeloMatrixCtrl* small = nullptr;
  Kelo::CKeloMatrixCtrl*& m = rows > 100 ? big : small;
  if (!m) {
    m = new Kelo::CKeloMatrixCtrl;
    m->set_client_extent(page_w, page_h);
    m->set_rowcol_max(rows, 50);
    for (int r = 1; r <= rows; r += 7)
      for (int c = 1; c <= 50; c += 3) m->set_text(r, c, u"12.345");
  }
  return *m;
}

void paint_pages(benchmark::State& state, int rows) {
  Kelo::CKeloMatrixCtrl& m = matrix(rows);
  kwin::image_canvas page(page_w, page_h);
  int top = 1;
  for (auto _ : state) {
    m.set_top_row(top);  // a scroll, then the page it shows
    m.paint(page, page_w, page_h);
    top = top + 17 > rows - 40 ? 1 : top + 17;
  }
}

void BM_paint_100000x50(benchmark::State& state) { paint_pages(state, 100000); }
BENCHMARK(BM_paint_100000x50)->Unit(benchmark::kMillisecond)->Repetitions(3);
void BM_paint_100x50(benchmark::State& state) { paint_pages(state, 100); }
BENCHMARK(BM_paint_100x50)->Unit(benchmark::kMillisecond)->Repetitions(3);

const std::u16string& paste_text() {
  static const std::u16string text = [] {
    std::u16string t;
    for (int r = 0; r < 10000; ++r) {
      for (int c = 0; c < 10; ++c) {
        if (c) t += u'\t';
        t += u"\"" + std::u16string(1, char16_t(u'a' + c)) + u"12.5\"";
      }
      t += u"\r\n";
    }
    return t;
  }();
  return text;
}

// At the current cell of a 10,000 x 10 matrix.
void BM_paste_100000_cells(benchmark::State& state) {
  Kelo::CKeloMatrixCtrl m;
  m.set_rowcol_max(10000, 10);
  for (auto _ : state) {
    m.paste_text(paste_text().c_str());
    benchmark::DoNotOptimize(m.get_text(10000, 10));
  }
}
BENCHMARK(BM_paste_100000_cells)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The matrix made to the text's shape first (the text is counted too).
void BM_paste_resize_100000_cells(benchmark::State& state) {
  Kelo::CKeloMatrixCtrl m;
  m.set_paste_mode(Kelo::CKeloMatrixCtrl::paste_resize);
  for (auto _ : state) {
    m.paste_text(paste_text().c_str());
    benchmark::DoNotOptimize(m.get_text(10000, 10));
  }
}
BENCHMARK(BM_paste_resize_100000_cells)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The reference: the same text taken apart field by field.
void BM_split_100000_cells(benchmark::State& state) {
  std::u16string field;
  for (auto _ : state) {
    const char16_t* p = paste_text().c_str();
    std::size_t n = 0;
    for (;;) {
      const char16_t* next = nullptr;
      const int sep = Kelo::CKeloMatrixCtrl::strdiv(p, field, &next);
      n += field.size();
      if (sep == 0) break;
      p = next;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_split_100000_cells)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter,
                             {
                                 {"page of 100000x50", "BM_paint_100000x50", "BM_paint_100x50", "100x50 page", 2.0},
                                 {"paste 100000 cells", "BM_paste_100000_cells", "BM_split_100000_cells",
                                  "split only", 2.0},
                                 {"paste resizing", "BM_paste_resize_100000_cells", "BM_split_100000_cells",
                                  "split only", 3.0},
                             },
                             "keloview");
  });
}
