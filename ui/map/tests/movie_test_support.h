#pragma once
// Shared pieces of the movie output tests: a sampler that paints colour
// patches (or noise) and records what the output asked of it, an output
// loop that stands for the progress dialog and can cancel at a frame, and
// the command-line oracles.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/map/movie_writer.h"

namespace kelo_movie_test {

using Kelo::CKeloMakeMovie;
using Kelo::KeloMakeMovieSettings;
using Kelo::KeloMovieRenderContext;

inline constexpr CKeloMakeMovie::MovieSize size360x270 = 0x010E0168;
inline constexpr CKeloMakeMovie::MovieSize size480x270 = 0x010E01E0;

struct rgb {
  int r, g, b;
};
// The four quadrants of a painted frame, as seen: top left, top right,
// bottom left, bottom right.
inline constexpr rgb quadrant_colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A disk that fills up mid-way: the write function of the movie outputs
// fails from the fail_at-th call on, but never before the sampler has
// rendered two frames, so "mid-way" does not depend on how far the encoder
// thread has got when the main thread renders.
struct failing_writes {
  static inline std::atomic<int> fail_at = 0;
  static inline std::atomic<int> calls = 0;
  static inline std::atomic<int> frames_rendered = 0;
  static void arm(int at) {
    fail_at = at;
    calls = 0;
    frames_rendered = 0;
  }
  static ssize_t write(int fd, const void* data, std::size_t size) {
    if (++calls >= fail_at && frames_rendered >= 2) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size);
  }
};

class recording_sampler : public Kelo::CKeloMakeMovieSampler {
 public:
  std::vector<std::string> calls;     // outcome calls, and frame calls of the first two frames
  int refuse_at_frame = 0;            // OnBeginFrame answers false at this frame (1-based)
  int last_frame = 0;                 // IsOutputFinished after this frame when set
  bool noise = false;                 // frames that do not compress
  // Frames black with a white square of half the frame's height, square as
  // the frame is shown (at the pixel shape the render context was given).
  bool square = false;
  Kelo::pathname image_folder;        // OutputImageFileName: frame_<n> here
  const char16_t* image_suffix = u".png";
  int frames_rendered = 0;
  std::vector<std::int64_t> output_times;
  std::vector<std::int64_t> source_times;

  void OnBeginOutput(const KeloMakeMovieSettings&) override { calls.push_back("OnBeginOutput"); }
  void OnCompleteOutput() override { calls.push_back("OnCompleteOutput"); }
  void OnCancelOutput() override { calls.push_back("OnCancelOutput"); }
  void OnFailedOutput() override { calls.push_back("OnFailedOutput"); }
  void OnEndOutput() override { calls.push_back("OnEndOutput"); }
  bool OnBeginFrame(KeloMovieRenderContext& c) override {
    frame_call(c, "OnBeginFrame");
    return refuse_at_frame == 0 || int(c.frameCount) != refuse_at_frame;
  }
  bool IsOutputFinished(const KeloMovieRenderContext& c) const override {
    const_cast<recording_sampler*>(this)->frame_call(c, "IsOutputFinished");
    if (last_frame) return int(c.frameCount) > last_frame;
    return CKeloMakeMovieSampler::IsOutputFinished(c);
  }
  bool OnRenderFrame(KeloMovieRenderContext& c) override {
    frame_call(c, "OnRenderFrame");
    paint(c);
    ++frames_rendered;
    ++failing_writes::frames_rendered;
    output_times.push_back(c.outputTime);
    source_times.push_back(c.sourceTime.value());
    return true;
  }
  bool OnCustomRenderFrame(KeloMovieRenderContext& c) override {
    frame_call(c, "OnCustomRenderFrame");
    return true;
  }
  void OnEndFrame() override {
    if (frames_rendered <= 2) calls.push_back("OnEndFrame");
  }
  Kelo::pathname OutputImageFileName(KeloMovieRenderContext& c) const override {
    if (image_folder.empty()) return Kelo::pathname();
    Kelo::pathname p(image_folder);
    p.append_format(u"/frame_%03u", unsigned(c.frameCount));
    p.append(image_suffix);
    return p;
  }

 private:
  void frame_call(const KeloMovieRenderContext& c, const char* name) {
    if (c.frameCount <= 2) calls.push_back(name);
  }
  void paint(KeloMovieRenderContext& c) {
    const int w = c.width(), h = c.height();
    auto* bits = static_cast<std::uint8_t*>(c.dib.bits());
    std::uint32_t seed = 12345u + c.frameCount;
    const int side_y = h / 2, side_x = int(std::lround(side_y / c.bitmap.pixel_aspect()));
    const int x0 = (w - side_x) / 2, y0 = (h - side_y) / 2;
    for (int y = 0; y < h; ++y) {
      // Rows are stored bottom-up.
      std::uint8_t* row = bits + std::size_t(h - 1 - y) * std::size_t(w) * 4;
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = row + std::size_t(x) * 4;
        if (square) {
          const std::uint8_t v = x >= x0 && x < x0 + side_x && y >= y0 && y < y0 + side_y ? 255 : 0;
          p[0] = p[1] = p[2] = v;
        } else if (noise) {
          seed = seed * 1664525u + 1013904223u;
          p[0] = std::uint8_t(seed >> 24);
          p[1] = std::uint8_t(seed >> 16);
          p[2] = std::uint8_t(seed >> 8);
        } else {
          const rgb& q = quadrant_colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
          p[0] = std::uint8_t(q.b);
          p[1] = std::uint8_t(q.g);
          p[2] = std::uint8_t(q.r);
        }
        p[3] = 0;
      }
    }
  }
};

// What a recording_sampler logs of a complete output of two or more frames.
inline std::vector<std::string> complete_output_calls() {
  const std::vector<std::string> frame = {"OnBeginFrame", "IsOutputFinished", "OnRenderFrame", "OnCustomRenderFrame",
                                          "OnEndFrame"};
  std::vector<std::string> calls = {"OnBeginOutput"};
  calls.insert(calls.end(), frame.begin(), frame.end());
  calls.insert(calls.end(), frame.begin(), frame.end());
  calls.insert(calls.end(), {"OnCompleteOutput", "OnEndOutput"});
  return calls;
}

// Stands for the progress dialog: counts frames and cancels at one.
struct fake_loop_state {
  static inline int cancel_at = 0;  // frame_written answers false at this call
  // ... or once the drawn position reaches this (a writer that also pumps
  // while it waits calls frame_written more often than once a frame).
  static inline double cancel_at_position = -1;
  static inline int frames = 0;
  static inline std::vector<unsigned> messages;
};

class fake_loop : public Kelo::movie_output_loop {
 public:
  void begin(unsigned messageId) override { fake_loop_state::messages.push_back(messageId); }
  bool frame_written(double drawnPosition) override {
    if (fake_loop_state::cancel_at_position >= 0 && drawnPosition >= fake_loop_state::cancel_at_position)
      return false;
    return ++fake_loop_state::frames != fake_loop_state::cancel_at;
  }
  void end() override {}
};

// Installs the fake loop for a test's span.
class fake_loop_scope {
 public:
  explicit fake_loop_scope(int cancelAt = 0, double cancelAtPosition = -1) {
    fake_loop_state::cancel_at = cancelAt;
    fake_loop_state::cancel_at_position = cancelAtPosition;
    fake_loop_state::frames = 0;
    fake_loop_state::messages.clear();
    m_previous = Kelo::set_movie_output_loop_factory([]() -> std::unique_ptr<Kelo::movie_output_loop> {
      return std::make_unique<fake_loop>();
    });
  }
  ~fake_loop_scope() { Kelo::set_movie_output_loop_factory(m_previous); }

 private:
  Kelo::movie_output_loop_factory m_previous;
};

inline KeloMakeMovieSettings movie_settings(const Kelo::pathname& path, std::int64_t outputLength, unsigned fps,
                                            CKeloMakeMovie::MovieSize size = size360x270,
                                            CKeloMakeMovie::BitRate rate = 2) {
  KeloMakeMovieSettings s;
  s.path = path;
  s.outputLength = outputLength;
  s.size = size;
  s.bitRate = rate;
  s.sourceBaseTime = 0;
  s.sourceLength = Kelo::milliseconds(outputLength);
  s.frameRate = fps;
  s.frameInterval = fps ? 1000 / fps : 0;
  s.fileType = CKeloMakeMovie::MPEG4;
  s.skipCount = 1;
  return s;
}

// Standard output of a command (stderr dropped).
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// Names in the folder, hidden ones (temporary files) included.
inline std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A movie file's writes fail from the n-th call on (the file seam).
inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The bright rectangle of a movie's first frame, decoded and scaled to its
// display aspect (width times the sample aspect), of the rows from
// `from_row` down: {width, height}, or {0, 0} when none decodes.
inline std::pair<int, int> shown_bright_box(const std::string& file, int from_row = 0) {
  const std::string size = run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio "
                               "-of csv=p=0 " + quoted(file));
  int w = 0, h = 0, sar_w = 1, sar_h = 1;
  if (std::sscanf(size.c_str(), "%d,%d,%d:%d", &w, &h, &sar_w, &sar_h) < 2 || w <= 0 || h <= 0) return {0, 0};
  if (sar_w <= 0 || sar_h <= 0) sar_w = sar_h = 1;
  // ffmpeg's scale rounds the width to even.
  const int shown_w = int(std::lround(double(w) * sar_w / sar_h / 2)) * 2;
  const std::string gray = run("ffmpeg -v error -i " + quoted(file) + " -frames:v 1 -vf scale=" +
                               std::to_string(shown_w) + ":" + std::to_string(h) +
                               " -f rawvideo -pix_fmt gray -");
  if (gray.size() != std::size_t(shown_w) * std::size_t(h)) return {0, 0};
  int left = shown_w, right = -1, top = h, bottom = -1;
  for (int y = std::max(from_row, 0); y < h; ++y)
    for (int x = 0; x < shown_w; ++x)
      if (static_cast<unsigned char>(gray[std::size_t(y) * std::size_t(shown_w) + std::size_t(x)]) > 128) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < left) return {0, 0};
  return {right - left + 1, bottom - top + 1};
}

// ffprobe's view of the first video stream and of the container.
inline std::map<std::string, std::string> probe(const std::string& file) {
  const std::string text = run(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames,avg_frame_rate,pix_fmt,color_space,color_transfer,"
      "color_primaries,color_range,sample_aspect_ratio,display_aspect_ratio:format=duration,format_name,nb_streams,bit_rate -of default=noprint_wrappers=1 " +
      quoted(file));
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

}  // namespace kelo_movie_test
