// The URL cache serving 1,000 entries of 64 KiB beside reading the same files
// directly; 200 MB from a loopback server through the fetcher beside the curl
// program; a 2,048-square GIF decoded beside giflib's DGifSlurp.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/data/http_headers.h"
#include "kernel/data/url_cache.h"
#include "kernel/data/urlcache_fetch.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/imaging/image_buffer.h"
#include "ratio_reporter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string& scratch() {
  // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer. The
  // folder is made at the first call and removed at the end of main.
  static const std::string dir = [] {
    std::string t = (fs::temp_directory_path() / "kelo-bench-XXXXXX").string();
    return std::string(mkdtemp(t.data()));
  }();
  return dir;
}

// Storing and fetching both build their key here, so the two always agree.
std::u16string entry_url(int i) { return Kelo::to_u16string("http://127.0.0.1/bench/" + std::to_string(i)); }

// 1,000 fresh entries of 64 KiB in a cache folder of the bench's own.
void fill_cache() {
  // The folder has to be set before the first store, or the entries would not land in the scratch
  // folder where BM_direct_reads looks for them.
  Kelo::urlcache_set_folder(Kelo::pathname(Kelo::from_utf8(scratch() + "/cache/")));
  Kelo::xbuffer body;
  body.resize(64 << 10);
  for (int i = 0; i < 1000; ++i) {
    // Each body is filled with the low byte of its number: entry 300 holds 65,536 bytes of 44.
    std::memset(body.data(), i & 255, body.size());
    // Entries expire an hour after they are stored, so the hits rely on the benchmark being
    // reached within that time.
    Kelo::urlcache_store(entry_url(i).c_str(), body, Kelo::file_time_now() + 3600 * Kelo::file_time_per_second, 0,
                         false);
  }
}

void BM_kelo_cache_hits(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      Kelo::xbuffer body;
      Kelo::DownloadDetail d;
      if (!Kelo::urlcache_fetch(nullptr, entry_url(i).c_str(), body, nullptr, true, false, d) ||
          body.size() != (64u << 10))
        state.SkipWithError("cache miss");
    }
  }
}
BENCHMARK(BM_kelo_cache_hits)->Unit(benchmark::kMillisecond);

// Reads the files that fill_cache left behind, found by their .body extension, which must match
// what the URL cache writes. The folder is listed before the timed loop, so only the reads count.
void BM_direct_reads(benchmark::State& state) {
  std::vector<Kelo::pathname> files;
  for (auto& e : fs::directory_iterator(scratch() + "/cache"))
    if (e.path().extension() == ".body") files.emplace_back(Kelo::from_utf8(e.path().string()));
  for (auto _ : state) {
    for (const auto& f : files) {
      Kelo::xbuffer body;
      body.load(f);
      benchmark::DoNotOptimize(body.cdata());
    }
  }
}
BENCHMARK(BM_direct_reads)->Unit(benchmark::kMillisecond);

// The tests' loopback server.
struct loopback {
  pid_t pid = -1;
  int port = 0;
  // Starts the server with its standard output on a pipe and waits there for the line that names
  // its port. If that fails, port stays 0 and the downloads report the error.
  loopback() {
    std::string script = std::string(KELO_SOURCE_DIR) + "/kernel/data/tests/data/http_test_server.py";
    const char* argv[] = {"python3", script.c_str(), "--lifetime", "600", nullptr};
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, out[1], 1);
    posix_spawn_file_actions_addclose(&a, out[0]);
    posix_spawnp(&pid, "python3", &a, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&a);
    // The parent must close its own write end: otherwise the read below would never see the end of
    // the pipe if the child died without printing a port.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (!f || std::fscanf(f, "PORT %d", &port) != 1) port = 0;
    if (f) std::fclose(f);
  }
  ~loopback() {
    // pid is still -1 when nothing was started, and kill(-1) would signal every process the user
    // may signal. waitpid then reaps the child.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  // 209715200 is 200 x 1024 x 1024. The size check and the byte counts below repeat the number, so
  // they change with it.
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/d/big?n=209715200"; }
};

// The server starts at the first call, so a run that leaves out the download benchmarks does not
// launch it.
loopback& server() {
  static loopback s;
  return s;
}

void BM_kelo_loopback_200mb(benchmark::State& state) {
  std::u16string url = Kelo::to_u16string(server().url());
  for (auto _ : state) {
    Kelo::xbuffer body;
    Kelo::DownloadDetail d;
    if (!Kelo::urlcache_fetch(nullptr, url.c_str(), body, nullptr, false, false, d) || body.size() != 209715200)
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 209715200);
}
BENCHMARK(BM_kelo_loopback_200mb)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_curl_process(benchmark::State& state) {
  // The quotes keep the shell from treating the ? in the URL as a wildcard. Starting the shell and
  // curl is part of each measured pass.
  std::string cmd = "curl -s -o /dev/null '" + server().url() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * 209715200);
}
BENCHMARK(BM_curl_process)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 2,048-square GIF of 256 colours, written by giflib.
const std::vector<unsigned char>& gif_2048() {
  static const std::vector<unsigned char> bytes = [] {
    std::string path = scratch() + "/big.gif";
    int err = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
    GifColorType colours[256];
    // Entry 100, for example, is (100, 155, 188), the last from 700 & 255.
    for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7) & 255)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(g, 2048, 2048, 8, 0, map);
    // The null map means that the image has no palette of its own and uses the one given with the
    // screen.
    EGifPutImageDesc(g, 0, 0, 2048, 2048, false, nullptr);
    std::vector<GifPixelType> line(2048);
    for (int y = 0; y < 2048; ++y) {
      // x / 8 and y / 8 run from 0 to 255, so their XOR does too. The added 0 to 4 can pass 255
      // and wraps in the cast, 259 becoming 3; it also breaks up the flat 8 x 8 blocks, which
      // would compress too easily.
      for (int x = 0; x < 2048; ++x) line[size_t(x)] = GifPixelType(((x / 8) ^ (y / 8)) + ((x * y) % 5));
      EGifPutLine(g, line.data(), 2048);
    }
    // Closing writes the end of the file and frees g, so it comes before the file is read back.
    // giflib made its own copy of map, which is why that is freed separately.
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> out(size_t(fs::file_size(path)));
    if (f && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    if (f) std::fclose(f);
    return out;
  }();
  return bytes;
}

void BM_kelo_gif_2048(benchmark::State& state) {
  const auto& gif = gif_2048();
  for (auto _ : state) {
    Kelo::image_buffer img;
    if (!img.load(gif.data(), gif.size(), 0)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(img.pixels());
  }
}
BENCHMARK(BM_kelo_gif_2048)->Unit(benchmark::kMillisecond);

struct memory_reader {
  const unsigned char* p;
  size_t left;
};
// giflib's read callback: copies what is left, up to n bytes, and moves the cursor on. With 10
// bytes left and 255 wanted it returns 10, which giflib takes as a failed read.
int read_memory(GifFileType* g, GifByteType* out, int n) {
  auto* m = static_cast<memory_reader*>(g->UserData);
  size_t k = std::min(size_t(n), m->left);
  std::memcpy(out, m->p, k);
  m->p += k;
  m->left -= k;
  return int(k);
}

void BM_giflib_slurp(benchmark::State& state) {
  const auto& gif = gif_2048();
  for (auto _ : state) {
    // A new reader for each pass starts again at the first byte. It must outlive g, which keeps
    // its address in UserData.
    memory_reader m{gif.data(), gif.size()};
    int err = 0;
    GifFileType* g = DGifOpen(&m, read_memory, &err);
    if (!g || DGifSlurp(g) != GIF_OK) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(g->SavedImages);
    DGifCloseFile(g, &err);
  }
}
BENCHMARK(BM_giflib_slurp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both cache benchmarks need the entries, so they are stored before any benchmark runs.
  fill_cache();
  const int result = kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    // The last number in each row is a limit on time relative to the reference: 1 / 0.8 allows
    // 1.25 times curl's time, that is 0.8 of its speed, and 1 / 0.5 allows half of giflib's speed.
    kelo_bench::print_ratios(reporter,
                             {
                                 {"1,000 cached 64 KiB", "BM_kelo_cache_hits", "BM_direct_reads", "direct", 1.5},
                                 {"200 MB loopback", "BM_kelo_loopback_200mb", "BM_curl_process", "curl", 1 / 0.8},
                                 {"GIF 2048 x 2048", "BM_kelo_gif_2048", "BM_giflib_slurp", "giflib", 1 / 0.5},
                             },
                             "kelobase", kelo_bench::ratio_form::speed);
  });
  Kelo::urlcache_set_folder(Kelo::pathname());
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, so the benchmarks' result
  // is still returned.
  fs::remove_all(scratch(), ec);
  return result;
}
