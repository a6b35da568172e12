// Appending, copying and formatting CKeloString, each beside its reference
// (std::u16string for appending and copying, snprintf for formatting)
// measured in the same run. The closing table prints the ratio of each pair.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "ratio_reporter.h"

namespace {

// One iteration of the append pairs builds the whole string, 1000 x 8 = 8,000 characters for
// Append, so the printed time is for 1000 calls and not for one.
constexpr int kAppends = 1000;

// The string is created and destroyed inside the timed loop, so each iteration pays for growing
// from empty and for freeing. Moving it out would measure a buffer that has already grown.
void Kelo_Append(benchmark::State& state) {
  for (auto _ : state) {
    CKeloString s;
    for (int i = 0; i < kAppends; ++i)
      s.Append(u"segment/", 8);
    benchmark::DoNotOptimize(s.GetString());
  }
}
void Ref_Append(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (int i = 0; i < kAppends; ++i)
      s.append(u"segment/", 8);
    benchmark::DoNotOptimize(s.data());
  }
}

// The mask i & 15 cycles through the letters a to p, so the appended character changes from call
// to call and stays in the ASCII range.
void Kelo_AppendChar(benchmark::State& state) {
  for (auto _ : state) {
    CKeloString s;
    for (int i = 0; i < kAppends; ++i)
      s.AppendChar(char16_t(u'a' + (i & 15)));
    benchmark::DoNotOptimize(s.GetString());
  }
}
void Ref_AppendChar(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (int i = 0; i < kAppends; ++i)
      s.push_back(char16_t(u'a' + (i & 15)));
    benchmark::DoNotOptimize(s.data());
  }
}

// Concatenating a path from short pieces, as path and message code does.
void Kelo_Concat(benchmark::State& state) {
  // The three operands are made before the loop; only the joined result and the temporaries of the
  // chained + are timed.
  CKeloString dir(u"/home/user/project"), name(u"result"), ext(u".xml");
  for (auto _ : state) {
    CKeloString path = dir + u'/' + name + ext;
    benchmark::DoNotOptimize(path.GetString());
  }
}
void Ref_Concat(benchmark::State& state) {
  std::u16string dir(u"/home/user/project"), name(u"result"), ext(u".xml");
  for (auto _ : state) {
    std::u16string path = dir + u'/' + name + ext;
    benchmark::DoNotOptimize(path.data());
  }
}

// Copying a string of state.range(0) characters: shared, so O(1).
void Kelo_Copy(benchmark::State& state) {
  CKeloString src(u'x', int(state.range(0)));
  for (auto _ : state) {
    CKeloString copy(src);
    benchmark::DoNotOptimize(copy.GetString());
  }
}
// A std::u16string owns its characters, so this copy grows with the length. That is why the pair
// runs at several sizes.
void Ref_Copy(benchmark::State& state) {
  std::u16string src(size_t(state.range(0)), u'x');
  for (auto _ : state) {
    std::u16string copy(src);
    benchmark::DoNotOptimize(copy.data());
  }
}

// The same string object takes every result, so storage it already has can be reused. The mask
// keeps the values between 1234567 and 1235590, seven digits each time, so the work per iteration
// stays even.
void Kelo_FormatInt(benchmark::State& state) {
  CKeloString s;
  int i = 0;
  for (auto _ : state) {
    s.Format(u"%d", 1234567 + (i++ & 1023));
    benchmark::DoNotOptimize(s.GetString());
  }
}
void Ref_FormatInt(benchmark::State& state) {
  char buf[64];
  int i = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%d", 1234567 + (i++ & 1023));
    benchmark::DoNotOptimize(buf);
  }
}

void Kelo_FormatDouble(benchmark::State& state) {
  CKeloString s;
  double v = 0.1;
  for (auto _ : state) {
    s.Format(u"%.15g", v);
    v += 1.0;
    benchmark::DoNotOptimize(s.GetString());
  }
}
void Ref_FormatDouble(benchmark::State& state) {
  char buf[64];
  double v = 0.1;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%.15g", v);
    v += 1.0;
    benchmark::DoNotOptimize(buf);
  }
}

void Kelo_FormatMixed(benchmark::State& state) {
  CKeloString s;
  int i = 0;
  for (auto _ : state) {
    // The product is unsigned and wraps modulo 2^32: i = 0 prints 00000000 and i = 1 prints
    // 9E3779B1, so the hexadecimal field is eight digits wide each time.
    s.Format(u"%s line %5d: %-8s %08X", u"input.csv", i, u"warning", unsigned(i * 2654435761u));
    ++i;
    benchmark::DoNotOptimize(s.GetString());
  }
}
void Ref_FormatMixed(benchmark::State& state) {
  char buf[128];
  int i = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%s line %5d: %-8s %08X", "input.csv", i, "warning", unsigned(i * 2654435761u));
    ++i;
    benchmark::DoNotOptimize(buf);
  }
}

// The formatter is constructed anew in each iteration, so its construction belongs to the measured
// cost; the first text is 35.681200.
void Kelo_FixedFormat(benchmark::State& state) {
  double v = 35.6812;
  for (auto _ : state) {
    Kelo::fixed_format32 f(u"%.6f", v);
    v += 0.001;
    benchmark::DoNotOptimize(f.c_str());
  }
}
void Ref_FixedFormat(benchmark::State& state) {
  char buf[32];
  double v = 35.6812;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%.6f", v);
    v += 0.001;
    benchmark::DoNotOptimize(buf);
  }
}

BENCHMARK(Kelo_Append);
BENCHMARK(Ref_Append);
BENCHMARK(Kelo_AppendChar);
BENCHMARK(Ref_AppendChar);
BENCHMARK(Kelo_Concat);
BENCHMARK(Ref_Concat);
// Sizes become part of the benchmark's name, as in Kelo_Copy/1000, so both sides of a pair need
// the same Arg list for the closing table to match them.
BENCHMARK(Kelo_Copy)->Arg(8)->Arg(1000)->Arg(100000);
BENCHMARK(Ref_Copy)->Arg(8)->Arg(1000)->Arg(100000);
BENCHMARK(Kelo_FormatInt);
BENCHMARK(Ref_FormatInt);
BENCHMARK(Kelo_FormatDouble);
BENCHMARK(Ref_FormatDouble);
BENCHMARK(Kelo_FormatMixed);
BENCHMARK(Ref_FormatMixed);
BENCHMARK(Kelo_FixedFormat);
BENCHMARK(Ref_FixedFormat);

// Prints the usual table, then each Kelo_ figure against its Ref_ figure.
class StringRatioReporter : public kelo_bench::RatioReporter {
public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %12s %12s %8s\n", "operation", "kelo ns", "reference ns", "ratio");
    for (const auto& [name, t] : cpu) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // reference entries are passed over here and looked up below.
      if (name.rfind("Kelo_", 0) != 0)
        continue;
      // Dropping the five characters of the prefix turns Kelo_Copy/8 into Copy/8, which is looked
      // up as Ref_Copy/8.
      auto ref = cpu.find("Ref_" + name.substr(5));
      // A benchmark filter can leave a pair without its reference; such a pair is left out, and a
      // zero time never becomes a divisor.
      if (ref == cpu.end() || ref->second <= 0)
        continue;
      // 30 ns against 20 ns gives 1.50 and is not marked, since the mark needs more than 1.5.
      double ratio = t / ref->second;
      std::printf("%-28s %12.1f %12.1f %8.2f%s\n", name.substr(5).c_str(), t, ref->second, ratio,
                  ratio > 1.5 ? "  (slower than 1.5x)" : "");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the library's own flags out of argv, so it has to come before the run that
  // obeys them.
  benchmark::Initialize(&argc, argv);
  StringRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
