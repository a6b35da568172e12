// The 3-D view's frames on software GL: panning at a constant altitude over
// a 4,096 x 4,096-cell textured DEM at 1280 x 720, once while the tiles
// stream in through the loader threads and once with them resident, beside
// an empty frame (clear and swap) in the same run. Prints the median and
// 95th-percentile frame times, the slowest streaming frame (target: 100 ms)
// with the drawing thread's processor time in it and its time in resident
// pan frames of the same run, the pages the drawing thread faults in per
// frame, the triangles and texels drawn per frame, and a pan step and a
// zoom step of the view moved by hand, each with its frame beside a pan
// frame (target: no slower). Runs itself under xvfb-run when there is no
// display.
//
// The datasets are made on the fly: a data source of its own answers every
// tile name with a generated DEM or 64 x 64 BMP tile, so the loader reads,
// parses and decodes as it would from files.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "draw/gl_api.h"
#include "draw/gl_view.h"
#include "draw/gl_view_impl.h"
#include "draw/tests/dem_tiles.h"
#include "kernel/data/data_source.h"
#include "kernel/data/dataset_manager.h"
#include "ratio_reporter.h"
#include "xvfb_rerun.h"

namespace {

using namespace Kelo;

constexpr double deg = std::numbers::pi / 180;
constexpr int width = 1280, height = 720;
constexpr int finest = 12;  // 128 x 128 tiles of 32 cells: 4,096 x 4,096 cells
constexpr int coarsest = 6;
const latlon origin(36.0 * deg, 138.0 * deg);  // north-west corner of the area

double ground(const latlon& p) {
  const double x = (p.lon - origin.lon) / deg * 111.0, y = (p.lat - origin.lat) / deg * 111.0;  // km
  return 600 + 400 * std::sin(x * 0.21) * std::cos(y * 0.17) + 250 * std::sin(x * 0.9 + y * 0.6) +
         80 * std::sin(x * 3.1) * std::sin(y * 2.7);
}

// Names "<x>_<y>.dem" or ".bmp" under locations "synth:dem<level>" and "synth:img<level>".
class synthetic_source : public data_source_interface {
 public:
  explicit synthetic_source(const pathname& location) : m_location(location) {
    const std::string l = to_utf8(CKeloString(location.c_str()));
    m_image = l.find("img") != std::string::npos;
    m_level = std::atoi(l.c_str() + l.find_first_of("0123456789"));
  }
  bool read(const char16_t* name, xbuffer& buffer, unsigned, int64_t*) override {
    unsigned x = 0, y = 0;
    if (std::sscanf(to_utf8(CKeloString(name)).c_str(), "%u_%u", &x, &y) != 2) return false;
    const datum_id id(uint32_t(m_level), x, y);
    const std::string bytes = m_image ? picture(id) : draw_test::dem_tile(id, 32, ground);
    buffer.clear();
    buffer.append(bytes.data(), bytes.size());
    return true;
  }
  bool write(const char16_t*, const xbuffer&) override { return false; }
  const pathname& location() const override { return m_location; }

 private:
  static std::string picture(const datum_id& id) {
    const latlon_range b = tile_bounds(id);
    const int n = 64, row = n * 3;
    std::string out = "BM";
    draw_test::put_u32(out, uint32_t(54 + row * n));
    draw_test::put_u32(out, 0);
    draw_test::put_u32(out, 54);
    for (uint32_t v : {40u, uint32_t(n), uint32_t(n)}) draw_test::put_u32(out, v);
    draw_test::put_u16(out, 1);
    draw_test::put_u16(out, 24);
    for (uint32_t v : {0u, uint32_t(row * n), 2835u, 2835u, 0u, 0u}) draw_test::put_u32(out, v);
    for (int i = 0; i < n; ++i)  // bottom row first
      for (int j = 0; j < n; ++j) {
        const latlon p(b.min.lat + (i + 0.5) * b.height() / n, b.min.lon + (j + 0.5) * b.width() / n);
        const double e = ground(p);
        const bool field = (int(std::floor(p.lon / deg * 400)) + int(std::floor(p.lat / deg * 400))) & 1;
        out += char(uint8_t(60 + 30 * field));                  // blue
        out += char(uint8_t(std::clamp(90 + e / 8, 0.0, 255.0)));  // green
        out += char(uint8_t(std::clamp(e / 6, 0.0, 255.0)));    // red
      }
    return out;
  }
  pathname m_location;
  bool m_image = false;
  int m_level = 0;
};

class synthetic_factory : public data_source_factory {
 public:
  data_source_ptr create_source(const data_source_ptr&, const pathname& location, const metadata_impl*) override {
    return data_source_ptr(new synthetic_source(location));
  }
  bool accepts(const pathname& l) const override { return is_valid(l); }
  bool is_valid(const pathname& l) const override { return std::u16string_view(l.c_str()).rfind(u"synth:", 0) == 0; }
  bool location_exists(const pathname& l) const override { return is_valid(l); }
};
synthetic_factory g_factory;

std::string g_folder;
dataset_manager_ptr g_datasets;
world g_world;
wxFrame* g_frame = nullptr;
glview_ptr g_view;
draw::glview_impl* g_impl = nullptr;

bool open_view() {
  g_folder = (std::filesystem::temp_directory_path() / "kelo-glbench-XXXXXX").string();
  if (!mkdtemp(g_folder.data())) return false;
  const latlon_range area(latlon(origin.lat - 1.125 * deg, origin.lon), latlon(origin.lat, origin.lon + 1.125 * deg));
  std::string list = "[metadataList]\n", blocks;
  for (int level = coarsest; level <= finest; ++level) {
    const auto s = draw_test::span_of(latlon_range(latlon(area.min.lat + 1e-9, area.min.lon + 1e-9),
                                                   latlon(area.max.lat - 1e-9, area.max.lon - 1e-9)),
                                      level);
    for (const char* kind : {"dem", "img"}) {
      const std::string name = std::string(kind) + std::to_string(level);
      list += name + "\n";
      blocks += draw_test::block(name, kind[0] == 'd' ? "dem" : "texture", s, "synth:" + name,
                                 kind[0] == 'd' ? "dem" : "bmp");
    }
  }
  std::ofstream(g_folder + "/dataset.ini") << list << blocks;
  g_world.initialize();
  g_datasets = g_world.load_dataset(pathname(from_utf8(g_folder + "/dataset.ini")), nullptr);
  if (!g_datasets) return false;
  g_frame = new wxFrame(nullptr, wxID_ANY, "bench");
  g_frame->SetClientSize(width, height);
  g_frame->Show();
  g_view = create_glview(nullptr);
  bool too_old = false;
  if (!g_view->create(g_frame, g_datasets.get(), nullptr, view3d_colors(), nullptr, too_old)) return false;
  for (int i = 0; i < 20; ++i) wxYield();
  g_impl = static_cast<draw::glview_impl*>(g_view.get());
  return true;
}

// The camera of frame i of the pan: 3 km up, looking down 40 degrees to the
// north, moving east 150 m a frame.
void place(int i) {
  lookat_parameter3d l;
  const double east = 0.1 * deg + i * 150.0 / (6378137.0 * std::cos(origin.lat));
  l.target = latlonalt(latlon(origin.lat - 0.6 * deg, origin.lon + east), 600);
  l.tilt.value = 40 * deg;
  l.heading.value = 0;
  l.range = 3000 / std::sin(l.tilt.value);
  g_view->move_lookat(l, false, false, view3d_active_pane);
}

constexpr int frames_per_pass = 240;

struct pass_figures {
  std::vector<double> ms;
  std::vector<double> thread_ms;  // the drawing thread's processor time in each frame
  double triangles = 0, texels = 0;
  double cpu_ms = 0;  // processor time of all the process's threads, per frame
  double faults = 0;  // pages the drawing thread faulted in, per frame
};

// User and system time (milliseconds) and minor page faults of the whole
// process (the GL rasteriser's threads included) or of the calling thread:
// less sensitive to other loads than wall time.
struct usage {
  double cpu_ms = 0;
  long faults = 0;
};
usage usage_of(int who) {
  rusage u{};
  getrusage(who, &u);
  return {(double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
              (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3,
          u.ru_minflt};
}
double process_cpu_ms() { return usage_of(RUSAGE_SELF).cpu_ms; }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

pass_figures pan_pass() {
  pass_figures f;
  const double cpu0 = process_cpu_ms();
  const long faults0 = usage_of(RUSAGE_THREAD).faults;
  for (int i = 0; i < frames_per_pass; ++i) {
    place(i);
    const double thread0 = usage_of(RUSAGE_THREAD).cpu_ms;
    const auto t0 = std::chrono::steady_clock::now();
    g_impl->draw_window(true);
    glFinish();
    f.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    f.thread_ms.push_back(usage_of(RUSAGE_THREAD).cpu_ms - thread0);
    f.triangles += double(g_impl->last_stats().triangles);
    f.texels += double(g_impl->last_stats().texels);
  }
  f.triangles /= frames_per_pass;
  f.texels /= frames_per_pass;
  f.cpu_ms = (process_cpu_ms() - cpu0) / frames_per_pass;
  f.faults = double(usage_of(RUSAGE_THREAD).faults - faults0) / frames_per_pass;
  return f;
}

void empty_frame() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g_impl->swap_buffers();
  glFinish();
}

void BM_empty_frame(benchmark::State& state) {
  for (auto _ : state) empty_frame();
}
BENCHMARK(BM_empty_frame)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// One frame of the pan over resident tiles, the camera moving on each time.
void BM_pan_frame_resident(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    place(i++ % frames_per_pass);
    g_impl->draw_window(true);
    glFinish();
  }
}
BENCHMARK(BM_pan_frame_resident)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A step of the view moved by hand and the frame that shows it, over the
// same resident tiles: an arrow's scroll right then left (pan), a wheel
// notch in then out at the middle (zoom).
void BM_pan_step_frame(benchmark::State& state) {
  place(0);
  int i = 0;
  for (auto _ : state) {
    g_impl->navigate_key(i++ % 2 ? draw::view_navigator::key_left : draw::view_navigator::key_right, false);
    g_impl->draw_window(true);
    glFinish();
  }
}
BENCHMARK(BM_pan_step_frame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_zoom_step_frame(benchmark::State& state) {
  place(0);
  const view3d_point middle{width / 2, height / 2};
  int i = 0;
  for (auto _ : state) {
    g_impl->navigate_wheel(i++ % 2 ? -120 : 120, middle);
    g_impl->draw_window(true);
    glFinish();
  }
}
BENCHMARK(BM_zoom_step_frame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  kelo_bench::rerun_under_xvfb_without_display(argc, argv);
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "glview_bench: the toolkit could not start\n");
    return 1;
  }
  if (!open_view()) {
    std::fprintf(stderr, "glview_bench: no OpenGL 3.3 view\n");
    return 1;
  }
  std::printf("3-D view at %d x %d on %s (machine shared with other builds: figures vary)\n", width, height,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  const pass_figures streaming = pan_pass();
  // KELO_GLBENCH_FRAMES=1: each streaming frame's time, to find the slow ones.
  if (std::getenv("KELO_GLBENCH_FRAMES"))
    for (size_t i = 0; i < streaming.ms.size(); ++i)
      std::fprintf(stderr, "streaming frame %zu: %.1f ms, drawing thread %.1f ms\n", i, streaming.ms[i],
                   streaming.thread_ms[i]);
  // Let the loaders finish, then pan again over resident tiles.
  for (int i = 0; i < 200 && g_datasets->is_loading(); ++i) wxMilliSleep(20);
  pan_pass();
  const pass_figures resident = pan_pass();
  std::vector<double> empty;
  for (int i = 0; i < frames_per_pass; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    empty_frame();
    empty.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  kelo_bench::print_ratios(reporter,
                           {{"pan frame", "BM_pan_frame_resident", "BM_empty_frame", "empty frame"},
                            {"pan step", "BM_pan_step_frame", "BM_pan_frame_resident", "pan frame", 1.0},
                            {"zoom step", "BM_zoom_step_frame", "BM_pan_frame_resident", "pan frame", 1.0}},
                           "3-D view");
  const double rm = percentile(resident.ms, 0.5), r95 = percentile(resident.ms, 0.95);
  std::printf("pan, tiles resident : median %7.2f ms (%5.1f fps, target at least 20), 95th %7.2f ms%s\n", rm,
              1000 / rm, r95, 1000 / rm < 20 ? "  (off target)" : "");
  const auto slowest = std::max_element(streaming.ms.begin(), streaming.ms.end());
  const double smax = *slowest;
  std::printf("pan, tiles streaming: median %7.2f ms, 95th %7.2f ms, slowest %7.2f ms (target at most 100)%s\n",
              percentile(streaming.ms, 0.5), percentile(streaming.ms, 0.95), smax, smax > 100 ? "  (off target)" : "");
  // The slowest frame's own work: the drawing thread's processor time, and
  // its time in resident pan frames of this run (both less sensitive to
  // other loads than its wall time).
  std::printf("slowest streaming frame: drawing thread %.2f ms, %.1f resident pan frames (median); "
              "drawing thread's slowest %.2f ms\n",
              streaming.thread_ms[size_t(slowest - streaming.ms.begin())], smax / rm,
              *std::max_element(streaming.thread_ms.begin(), streaming.thread_ms.end()));
  std::printf("pages faulted in by the drawing thread per frame: resident %.1f, streaming %.1f\n", resident.faults,
              streaming.faults);
  std::printf("empty frame (clear and swap): median %7.2f ms, 95th %7.2f ms\n", percentile(empty, 0.5),
              percentile(empty, 0.95));
  std::printf("processor time per frame (all threads): resident %.2f ms, streaming %.2f ms\n", resident.cpu_ms,
              streaming.cpu_ms);
  std::printf("per frame resident: %.0f triangles, %.0f texels bound; GPU cache %.1f MiB\n", resident.triangles,
              resident.texels, double(g_impl->last_stats().gpu_bytes) / (1 << 20));
  benchmark::Shutdown();
  g_view = glview_ptr();
  g_frame->Destroy();
  g_datasets = dataset_manager_ptr();
  std::filesystem::remove_all(g_folder);
  wxEntryCleanup();
  return 0;
}
