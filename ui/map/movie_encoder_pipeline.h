#pragma once
// Kelo::movie_encoder_pipeline: a movie output with an encoder thread. The
// encoder thread asks the UI thread for frame after frame through the thread
// adapter and encodes each one; meanwhile the UI thread renders the next
// frame ahead, so rendering and encoding overlap. Between requests the UI
// thread waits on the adapter and pumps messages; it never spins.
//
// Frame n has the output time CKeloMakeMovie::FrameTime(n, fps); the stream
// ends after the last frame of a given count, when a frame is refused (the
// output's end), when the user
// cancels, when the encoder fails, or when a request is not served in time;
// run() tells which.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ui/keloview_export.h"
#include "ui/map/make_movie.h"
#include "ui/map/movie_image_supplier.h"
#include "ui/map/movie_thread_adapter.h"

namespace Kelo {

class KELOVIEW_API movie_encoder_pipeline final : public IKeloMovieImageSupplier {
 public:
  // The UI thread's part.
  class ui_side {
   public:
    // Renders the frame of an output time; false when it is refused.
    virtual bool render(std::int64_t outputTime) = 0;
    // The frame rendered last (frame_bytes of it are copied).
    virtual const std::uint8_t* picture() const = 0;
    // After a frame went to the encoder, and between waits: progress and
    // messages; false when the output must stop (cancel or quit).
    virtual bool pump() = 0;

   protected:
    ~ui_side() = default;
  };
  // Encodes one frame at an output time; throws on failure.
  using encode_function = std::function<void(const std::uint8_t* frame, std::int64_t outputTime)>;
  enum outcome { ended, cancelled, failed, timed_out };

  // frameCount 0: until a frame is refused.
  movie_encoder_pipeline(ui_side& ui, std::size_t frameBytes, std::uint32_t fps, std::int64_t frameCount,
                         encode_function encode);
  movie_encoder_pipeline(const movie_encoder_pipeline&) = delete;
  movie_encoder_pipeline& operator=(const movie_encoder_pipeline&) = delete;
  ~movie_encoder_pipeline();

  // Runs the output on the calling (UI) thread until the stream ends; the
  // encoder thread has ended when it returns.
  outcome run();
  int frames_encoded() const { return m_frames.load(); }
  // The encoder's failure text.
  std::string error() const;

  // How long the UI thread waits for a request between message pumps.
  static constexpr std::chrono::milliseconds pump_interval{50};
  // Tests: the streaming side's wait (time-outs without waiting).
  void SetWaitForTesting(CKeloMakeMovieThreadAdapter::wait_function wait) { m_adapter.SetWaitForTesting(std::move(wait)); }

  // The adapter's supplier: copies the frame rendered ahead when it is the
  // one asked for, else renders it now.
  bool SupplyFrame(std::uint8_t* data, long length, long outputTime) override;

 private:
  void encoder_thread();
  void render_ahead();

  ui_side& m_ui;
  std::size_t m_frameBytes;
  std::uint32_t m_fps;
  std::int64_t m_frameCount;
  encode_function m_encode;
  CKeloMakeMovieThreadAdapter m_adapter;
  std::thread m_thread;
  // Set by the encoder thread.
  std::atomic<bool> m_streamEnded{false};
  std::atomic<bool> m_failed{false};
  std::atomic<int> m_frames{0};
  mutable std::mutex m_errorMutex;
  std::string m_error;
  // UI thread only: the frame rendered ahead.
  std::int64_t m_nextTime = 0;
  std::int64_t m_served = 0;
  bool m_ahead = false;
  bool m_refused = false;
  bool m_refusalServed = false;
};

}  // namespace Kelo
