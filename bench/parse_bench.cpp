// Number-list parsing against the C library's own conversion loop over the
// same text, measured in the same run.
#include "kernel/foundation/parse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Measures how fast a list of 10000 decimal numbers is turned into doubles, by strtod in a loop
// and by the two library parsers. All runs draw on one text built at first use, read as it is,
// widened to 16 bits or with commas for blanks. Each reports items per second, so the figures
// compare directly.
constexpr int item_count = 10000;

const std::string& number_text() {
    static const std::string text = [] {
        std::string s;
        char item[32];
        for (int i = 0; i < item_count; ++i) {
            // The multiplication scatters the values while keeping them repeatable: i = 1 gives
            // 7919 / 37, written as "214.027027 ". The largest product, 9999 * 7919, is about 79
            // million and fits an int.
            std::snprintf(item, sizeof item, "%.6f ", (i * 7919 % 100003) / 37.0);
            s += item;
        }
        return s;
    }();
    return text;
}

// Reference: strtod over the same blank-separated text.
void BM_strtod_loop(benchmark::State& state) {
    const std::string& text = number_text();
    std::vector<double> values(item_count);
    for (auto _ : state) {
        const char* p = text.c_str();
        char* end = nullptr;
        // strtod leaves end on the blank after the number and skips leading blanks itself, so end
        // can serve directly as the next start.
        for (int i = 0; i < item_count; ++i, p = end) values[i] = std::strtod(p, &end);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * item_count);
}

// The same text in either width.
template <class C>
void parse_numbers_double(benchmark::State& state, const C* text) {
    std::vector<double> values(item_count);
    for (auto _ : state) {
        const std::size_t n = Kelo::parse_numbers(text, values.data(), values.size());
        // A wrong count marks the run as failed, so a parse that stops early is not reported as a
        // fast one.
        if (n != item_count) state.SkipWithError("parse_numbers failed");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * item_count);
}

void BM_parse_numbers_double(benchmark::State& state) { parse_numbers_double(state, number_text().c_str()); }

void BM_parse_numbers_double_wide(benchmark::State& state) {
    // Widening byte by byte is enough because the text holds only ASCII digits, points and blanks.
    const std::u16string text(number_text().begin(), number_text().end());
    parse_numbers_double(state, text.c_str());
}

void BM_xparse_separated_numbers(benchmark::State& state) {
    // Works on a copy, since the shared text must keep its blanks for the other benchmarks.
    std::string text = number_text();
    for (auto& c : text)
        if (c == ' ') c = ',';
    std::vector<double> values(item_count);
    for (auto _ : state) {
        const std::size_t n =
            Kelo::xparse_separated_numbers(text.c_str(), values.data(), values.size(), false, ',');
        if (n != item_count) state.SkipWithError("xparse_separated_numbers failed");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * item_count);
}

BENCHMARK(BM_strtod_loop);
BENCHMARK(BM_parse_numbers_double);
BENCHMARK(BM_parse_numbers_double_wide);
BENCHMARK(BM_xparse_separated_numbers);

}  // namespace

BENCHMARK_MAIN();
