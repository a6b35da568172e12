// Gzip members of 10 MB inflated and deflated by the kernel's buffers beside
// zlib's own gzip mode on the same bytes, and MD5 of 100 MB beside the
// md5sum program on the same bytes (its process timed whole).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernel/foundation/md5.h"
#include "kernel/foundation/xbuffer.h"
#include "ratio_reporter.h"

namespace {

// Rows of a gauge table: compresses about as well as the system's text data.
const std::string& plain_10mb() {
  // The lambda runs once, on the first call, and later calls return the same string, so the gzip,
  // MD5 and file benchmarks work on identical bytes.
  static const std::string data = [] {
    std::string s;
    s.reserve(10 << 20);
    std::mt19937 rng(42);
    char line[96];
    for (int i = 0; s.size() < (10u << 20); ++i) {
      // For i = 100 the row starts "2024/03/17 04:40", from 1 + 100 % 28, 100 % 24 and 100 % 60.
      // The longest possible row has 34 characters, so it fits the buffer and n is the number of
      // characters stored.
      int n = std::snprintf(line, sizeof line, "2024/03/%02d %02d:%02d,%d,%.3f,%.2f\n", 1 + i % 28, i % 24, i % 60,
                            static_cast<int>(rng() % 500), (rng() % 100000) / 1000.0, (rng() % 10000) / 100.0);
      s.append(line, static_cast<size_t>(n));
    }
    // The loop stops after the row that reaches the size, so the excess is cut here, possibly in
    // the middle of a row. The result is exactly 10,485,760 bytes.
    s.resize(10u << 20);
    return s;
  }();
  return data;
}

// Both inflate benchmarks read this one compressed buffer, so they differ in the decoder and not
// in the input.
const Kelo::xbuffer& gzip_10mb() {
  static const Kelo::xbuffer gz = [] {
    Kelo::xbuffer b;
    b.deflate(plain_10mb().data(), plain_10mb().size(), -1);
    return b;
  }();
  return gz;
}

void BM_kelo_deflate(benchmark::State& state) {
  const std::string& in = plain_10mb();
  Kelo::xbuffer out;
  for (auto _ : state) {
    // The last argument, -1, equals zlib's Z_DEFAULT_COMPRESSION, which the zlib benchmark passes
    // by name.
    if (!out.deflate(in.data(), in.size(), -1)) state.SkipWithError("deflate failed");
    benchmark::DoNotOptimize(out.cdata());
  }
  // The rate counts uncompressed bytes, here and in the inflate benchmarks, so it does not depend
  // on how small the compressed form is.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_kelo_deflate)->Unit(benchmark::kMillisecond);

void BM_zlib_deflate(benchmark::State& state) {
  const std::string& in = plain_10mb();
  std::vector<unsigned char> out;
  for (auto _ : state) {
    // Zeroing the structure leaves the allocator fields null, which zlib requires before the init
    // call and takes as a request for its default allocator.
    z_stream zs{};
    // Adding 16 to the window bits selects the gzip wrapper instead of the zlib one. Init and end
    // stay inside the loop, so their cost is part of the time.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound is asked for after init, because it depends on the stream's settings. It lets a
    // single Z_FINISH call complete; after the first iteration the size is unchanged and the
    // resize does nothing.
    out.resize(deflateBound(&zs, in.size()) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib deflate failed");
    deflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_zlib_deflate)->Unit(benchmark::kMillisecond);

void BM_kelo_inflate(benchmark::State& state) {
  const Kelo::xbuffer& gz = gzip_10mb();
  Kelo::xbuffer out;
  for (auto _ : state) {
    if (!gz.inflate(out)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.cdata());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plain_10mb().size()));
}
BENCHMARK(BM_kelo_inflate)->Unit(benchmark::kMillisecond);

void BM_zlib_inflate(benchmark::State& state) {
  const Kelo::xbuffer& gz = gzip_10mb();
  // Sized to the whole plain text, because the single Z_FINISH call below reaches Z_STREAM_END
  // only if all the output fits.
  std::vector<unsigned char> out(plain_10mb().size());
  for (auto _ : state) {
    z_stream zs{};
    inflateInit2(&zs, 16 + MAX_WBITS);  // gzip framing, CRC checked by zlib
    zs.next_in = const_cast<Bytef*>(gz.cdata());
    zs.avail_in = static_cast<uInt>(gz.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib inflate failed");
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_zlib_inflate)->Unit(benchmark::kMillisecond);

const std::string& file_100mb() {
  static const std::string path = [] {
    // The process id in the name keeps two simultaneous runs from writing the same file.
    std::string p =
        (std::filesystem::temp_directory_path() / ("kelo-md5-bench-" + std::to_string(getpid()))).string();
    std::FILE* f = std::fopen(p.c_str(), "wb");
    const std::string& chunk = plain_10mb();
    // Ten copies of the chunk give 104,857,600 bytes, the same stream BM_kelo_md5 hashes. If the
    // file can't be opened nothing is written, and the path is still returned.
    for (int i = 0; i < 10 && f; ++i) std::fwrite(chunk.data(), 1, chunk.size(), f);
    if (f) std::fclose(f);
    return p;
  }();
  return path;
}

void BM_kelo_md5(benchmark::State& state) {
  const std::string& chunk = plain_10mb();
  unsigned char digest[16];
  for (auto _ : state) {
    Kelo::MD5_CTX ctx;
    Kelo::MD5Init(&ctx);
    // MD5 works on a running stream, so ten updates with the chunk hash the same message as the
    // file without holding 100 MB in memory.
    for (int i = 0; i < 10; ++i) Kelo::MD5Update(&ctx, chunk.data(), chunk.size());
    Kelo::MD5Final(digest, &ctx);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * 10 * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_kelo_md5)->Unit(benchmark::kMillisecond);

void BM_md5sum_process(benchmark::State& state) {
  std::string cmd = "md5sum '" + file_100mb() + "' >/dev/null";
  if (std::system(cmd.c_str()) != 0) state.SkipWithError("md5sum not available");  // warms the page cache
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.SetBytesProcessed(state.iterations() * 10 * static_cast<int64_t>(plain_10mb().size()));
}
// The hashing happens in a child process, whose processor time is not charged to this one, so only
// wall-clock time can measure it.
BENCHMARK(BM_md5sum_process)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // These calls build the shared data before the first benchmark starts; later calls only return
  // it.
  plain_10mb();
  gzip_10mb();
  file_100mb();
  // BENCHMARK registers each function under its own name and the table repeats those names as
  // strings, so renaming a function means changing its string here too.
  const int result = kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter,
                             {
                                 {"gzip deflate 10 MB", "BM_kelo_deflate", "BM_zlib_deflate", "zlib", 1 / 0.9},
                                 {"gzip inflate 10 MB", "BM_kelo_inflate", "BM_zlib_inflate", "zlib", 1 / 0.9},
                                 {"MD5 100 MB", "BM_kelo_md5", "BM_md5sum_process", "md5sum", 1 / 0.9},
                             },
                             "kelobase", kelo_bench::ratio_form::speed);
  });
  // The result is kept in a variable so that the temporary file can be removed between the last
  // benchmark and the return.
  std::filesystem::remove(file_100mb());
  return result;
}
