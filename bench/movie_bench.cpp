// Movie output: 300 frames of 1280x720 at the second quality choice,
// written by the movie writers from a sampler, beside the ffmpeg program
// encoding the same frames with the same settings read from a pipe: H.264
// in MP4 (CRF 22, BT.709 4:2:0 in limited range, libx264's defaults
// otherwise) and wmv2 in ASF (quantiser 4). The WMV writer's encoder thread
// encodes while the UI thread renders the next frame: its wall time is set
// beside the sum of rendering alone and encoding alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "ui/map/av_output_file.h"
#include "ui/map/av_video_encoder.h"
#include "ui/map/movie_writers.h"
#include "ui/map/wmv_encoder.h"

namespace {

// Pushes the same 300 drawn frames through the movie writers, an ffmpeg process, the rendering
// alone and the WMV encoder alone. For the writers the sampler draws each frame into the bitmap of
// the render context; for ffmpeg each frame is drawn into a buffer and written to the pipe.
// draw_frame depends only on the frame number, so the sides of a comparison get the same pictures.
// main turns the times into frame rates, and checks that writing WMV takes less than rendering and
// encoding one after the other.
constexpr int width = 1280, height = 720, frames = 300, fps = 30;
// The height is in the high 16 bits, 0x02D0 = 720, and the width in the low ones, 0x0500 = 1280;
// both must change along with the constants above.
constexpr std::uint32_t size1280x720 = 0x02D00500;

// A moving picture the encoder has to work for: diagonal bands that drift,
// with a square that crosses the frame. Rows from the top.
void draw_frame(int n, std::uint8_t* pixels, std::ptrdiff_t stride) {
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = pixels + y * stride;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = row + 4 * x;
      // The mask wraps the bands every 256 pixels, and each frame moves them 4 pixels: at frame 0
      // the pixel with x + y = 300 has the value 44.
      const int band = (x + y + 4 * n) & 255;
      // Both bounds are exclusive, so the square is 159 pixels wide. At frame 299 its left bound
      // is 1196 and the frame's edge cuts it off.
      const bool square = x > 4 * n && x < 4 * n + 160 && y > 200 && y < 360;
      // The bytes go blue, green, red and one unused, the bgra layout named in the ffmpeg
      // commands.
      p[0] = square ? 20 : std::uint8_t(band);
      p[1] = square ? 200 : std::uint8_t((x * 255) / width);
      p[2] = square ? 240 : std::uint8_t((y * 255) / height);
      p[3] = 0;
    }
  }
}

// Does nothing and answers true, so the loop adds no work of its own to the writers' times.
class bench_loop : public Kelo::movie_output_loop {
 public:
  void begin(unsigned) override {}
  bool frame_written(double) override { return true; }
  void end() override {}
};

class bench_sampler : public Kelo::CKeloMakeMovieSampler {
 public:
  bool OnRenderFrame(Kelo::KeloMovieRenderContext& c) override {
    // The DIB is bottom-up: draw from its last row with a negative stride.
    auto* bits = static_cast<std::uint8_t*>(c.dib.bits());
    // frameCount is taken as already including this frame, so 1 draws picture 0, as in the ffmpeg
    // loop. The picture's top row starts 719 * 5120 = 3,681,280 bytes into the bitmap.
    draw_frame(int(c.frameCount) - 1, bits + std::ptrdiff_t(height - 1) * width * 4, -std::ptrdiff_t(width) * 4);
    return true;
  }
};

// Each caller passes its own name, so the benchmarks do not overwrite each other's output.
std::string scratch_file(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("kelo_movie_bench_") + name)).string();
}

Kelo::KeloMakeMovieSettings bench_settings(const std::string& file, std::uint32_t type) {
  Kelo::KeloMakeMovieSettings s;
  s.path = Kelo::pathname(Kelo::from_utf8(file.c_str()));
  s.size = size1280x720;
  s.bitRate = 2;
  s.frameRate = fps;
  // Whole milliseconds: 1000 / 30 gives 33.
  s.frameInterval = 1000 / fps;
  // 300 frames have 299 intervals between the first and the last, so the length is 33 * 299 = 9867
  // ms.
  s.outputLength = s.frameInterval * (frames - 1);
  s.sourceLength = Kelo::milliseconds(s.outputLength);
  s.fileType = type;
  return s;
}

void BM_movie_writer(benchmark::State& state) {
  Kelo::set_movie_output_loop_factory([]() -> std::unique_ptr<Kelo::movie_output_loop> {
    return std::make_unique<bench_loop>();
  });
  const std::string file = scratch_file("writer.mp4");
  const auto s = bench_settings(file, Kelo::CKeloMakeMovie::MPEG4);
  for (auto _ : state) {
    bench_sampler sampler;
    Kelo::CMFMakeMovieImpl writer(sampler);
    // The frame count is checked as well as the result, since a movie cut short would otherwise
    // pass as a fast one.
    if (writer.Run(s) != Kelo::CKeloMakeMovie::result_done || writer.context().frameCount < frames)
      state.SkipWithError("the movie was not written");
  }
  state.counters["fps"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(file);
}
BENCHMARK(BM_movie_writer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The ffmpeg program encoding the same frames, read from a pipe.
void pipe_frames_to_ffmpeg(benchmark::State& state, const std::string& command) {
  std::vector<std::uint8_t> frame(std::size_t(width) * height * 4);
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "w");
    if (!pipe) {
      state.SkipWithError("ffmpeg did not start");
      break;
    }
    for (int n = 0; n < frames; ++n) {
      // Drawn inside the timed loop, because the writers' times include drawing too.
      draw_frame(n, frame.data(), width * 4);
      std::fwrite(frame.data(), 1, frame.size(), pipe);
    }
    // pclose waits for ffmpeg to exit, so the frames it still has to encode and the end of the
    // file are part of the time. Anything but 0 means that it failed.
    if (::pclose(pipe) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["fps"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ffmpeg_program(benchmark::State& state) {
  const std::string file = scratch_file("ffmpeg.mp4");
  // Raw video has no header, so the pixel format, size and rate given here must agree with
  // draw_frame and the constants above. A change there has to be made in this command and in the
  // wmv2 one.
  const std::string command =
      "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1280x720 -r 30 -i - "
      "-vf scale=out_color_matrix=bt709:out_range=tv:flags=bilinear+accurate_rnd+full_chroma_int,format=yuv420p "
      "-c:v libx264 -crf 22 -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv "
      "-f mp4 '" + file + "'";
  pipe_frames_to_ffmpeg(state, command);
  std::filesystem::remove(file);
}
// Wall time, because the encoding runs in another process whose CPU time is not counted here.
BENCHMARK(BM_ffmpeg_program)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_wmv_writer(benchmark::State& state) {
  Kelo::set_movie_output_loop_factory([]() -> std::unique_ptr<Kelo::movie_output_loop> {
    return std::make_unique<bench_loop>();
  });
  const std::string file = scratch_file("writer.wmv");
  const auto s = bench_settings(file, Kelo::CKeloMakeMovie::WMV);
  for (auto _ : state) {
    bench_sampler sampler;
    Kelo::CDXShowMakeMovieImpl writer(sampler);
    if (writer.Run(s) != Kelo::CKeloMakeMovie::result_done || writer.context().frameCount < frames)
      state.SkipWithError("the movie was not written");
  }
  state.counters["fps"] = benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(file);
}
BENCHMARK(BM_wmv_writer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The rendering half alone: the same frames drawn through the same render
// context, nothing encoded.
class render_only_writer final : public Kelo::CMakeMovieImpl {
 public:
  using CMakeMovieImpl::CMakeMovieImpl;
  bool Output(const Kelo::KeloMakeMovieSettings& settings, bool&) override {
    if (!InitContext(settings, "render only")) return false;
    // RenderNextFrame does the work in the condition, so the body is empty; t steps through 0, 33,
    // 66 ms until it returns false.
    for (std::int64_t t = 0; RenderNextFrame(t); t += settings.frameInterval) {
    }
    return true;
  }
};

void BM_wmv_render_only(benchmark::State& state) {
  // The path only fills the settings; render_only_writer opens no output file itself.
  const auto s = bench_settings(scratch_file("unused.wmv"), Kelo::CKeloMakeMovie::WMV);
  for (auto _ : state) {
    bench_sampler sampler;
    render_only_writer writer(sampler);
    if (writer.Run(s) != Kelo::CKeloMakeMovie::result_done) state.SkipWithError("rendering failed");
  }
}
BENCHMARK(BM_wmv_render_only)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The encoding half alone: frames drawn beforehand, encoded on one thread.
void BM_wmv_encode_only(benchmark::State& state) {
  const std::string file = scratch_file("encode.wmv");
  // Holding all the pictures keeps drawing out of the timed loop, at the price of 300 * 3,686,400
  // bytes, about 1.1 GB of memory.
  std::vector<std::vector<std::uint8_t>> pictures(frames, std::vector<std::uint8_t>(std::size_t(width) * height * 4));
  for (int n = 0; n < frames; ++n) draw_frame(n, pictures[std::size_t(n)].data(), width * 4);
  const auto s = bench_settings(file, Kelo::CKeloMakeMovie::WMV);
  for (auto _ : state) {
    Kelo::av::video_encoder encoder(
        Kelo::WMVEncoderSetup(Kelo::ConfigureWMEncoder(s), fps));
    Kelo::av::output_file out(s.path, "asf");
    // Attached before the header is written, since the header describes the streams of the file.
    encoder.attach(out);
    out.write_header();
    // A frame's duration is the difference of two neighbouring frame times, so it ends exactly
    // where the next one starts, even where the times are rounded.
    for (int n = 0; n < frames; ++n)
      encoder.write_bgra_bottom_up(pictures[std::size_t(n)].data(), Kelo::CKeloMakeMovie::FrameTime(n, fps),
                                   Kelo::CKeloMakeMovie::FrameTime(n + 1, fps) - Kelo::CKeloMakeMovie::FrameTime(n, fps));
    // Frames the encoder still holds must reach the file before it is finalized.
    encoder.flush();
    out.finalize();
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_wmv_encode_only)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ffmpeg_wmv2(benchmark::State& state) {
  const std::string file = scratch_file("ffmpeg.wmv");
  const std::string command =
      "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 1280x720 -r 30 -i - -pix_fmt yuv420p -c:v wmv2 -q:v 4 "
      "-f asf '" + file + "'";
  pipe_frames_to_ffmpeg(state, command);
  std::filesystem::remove(file);
}
BENCHMARK(BM_ffmpeg_wmv2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    double k = 0, r = 0;
    // k and r are times, so the ratio of the rates is r / k: 6000 ms for the writer and 5400 ms
    // for ffmpeg are 50.0 and 55.6 frames/s, a ratio of 0.90 that meets the target.
    if (reporter.find_pair("BM_movie_writer", "BM_ffmpeg_program", k, r))
      std::printf("300 frames 1280x720, quality choice 2: movie writer %.1f frames/s, ffmpeg program %.1f frames/s, "
                  "rate ratio %.2f (target at least 0.80)%s\n",
                  frames * 1000.0 / k, frames * 1000.0 / r, r / k, r / k < 0.8 ? "  (off target)" : "");
    if (reporter.find_pair("BM_wmv_writer", "BM_ffmpeg_wmv2", k, r))
      std::printf("300 frames 1280x720, WMV quantiser 4: WMV writer %.1f frames/s, ffmpeg program %.1f frames/s, "
                  "rate ratio %.2f (target at least 0.80)%s\n",
                  frames * 1000.0 / k, frames * 1000.0 / r, r / k, r / k < 0.8 ? "  (off target)" : "");
    double render = 0, encode = 0;
    // The second lookup names one benchmark twice just to get its time into k. With rendering at
    // 4000 ms and encoding at 5000 ms, a writer taking 5500 ms stays under the sum of 9000 ms,
    // which shows that the two halves overlapped.
    if (reporter.find_pair("BM_wmv_render_only", "BM_wmv_encode_only", render, encode) &&
        reporter.find_pair("BM_wmv_writer", "BM_wmv_writer", k, r))
      std::printf("WMV writer %.0f ms against rendering %.0f ms + encoding %.0f ms = %.0f ms: overlap %s\n", k, render,
                  encode, render + encode, k < render + encode ? "yes" : "NO (off target)");
  });
}
