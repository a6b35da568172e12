#include "ui/map/movie_encoder_pipeline.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace Kelo {

movie_encoder_pipeline::movie_encoder_pipeline(ui_side& ui, std::size_t frameBytes, std::uint32_t fps,
                                               std::int64_t frameCount, encode_function encode)
    : m_ui(ui),
      m_frameBytes(frameBytes),
      m_fps(fps),
      m_frameCount(frameCount),
      m_encode(std::move(encode)),
      m_adapter(this) {}

movie_encoder_pipeline::~movie_encoder_pipeline() {
  m_adapter.Abort();
  if (m_thread.joinable()) m_thread.join();
}

std::string movie_encoder_pipeline::error() const {
  std::lock_guard lock(m_errorMutex);
  return m_error;
}

void movie_encoder_pipeline::encoder_thread() {
  std::vector<std::uint8_t> frame(m_frameBytes);
  for (std::int64_t n = 0; m_frameCount <= 0 || n < m_frameCount; ++n) {
    const std::int64_t time = CKeloMakeMovie::FrameTime(n, m_fps);
    if (!m_adapter.RenderRequest(frame.data(), long(frame.size()), long(time))) break;
    try {
      m_encode(frame.data(), time);
      ++m_frames;
    } catch (const std::exception& e) {
      {
        std::lock_guard lock(m_errorMutex);
        m_error = e.what();
      }
      m_failed = true;
      break;
    }
  }
  m_streamEnded = true;
  // Wakes the UI thread and refuses any later request.
  m_adapter.Abort();
}

void movie_encoder_pipeline::render_ahead() {
  if (!m_ui.render(m_nextTime)) m_refused = true;
  m_ahead = true;
}

bool movie_encoder_pipeline::SupplyFrame(std::uint8_t* data, long length, long outputTime) {
  // After a refused frame nothing more is drawn.
  if (!m_refused && (!m_ahead || m_nextTime != outputTime)) {
    m_nextTime = outputTime;
    render_ahead();
  }
  m_ahead = false;
  if (m_refused) {
    m_refusalServed = true;
    return false;
  }
  std::memcpy(data, m_ui.picture(), std::min<std::size_t>(length < 0 ? 0 : std::size_t(length), m_frameBytes));
  // Requests come in frame order.
  m_nextTime = CKeloMakeMovie::FrameTime(++m_served, m_fps);
  return true;
}

movie_encoder_pipeline::outcome movie_encoder_pipeline::run() {
  m_thread = std::thread([this] { encoder_thread(); });
  bool stopped = false;
  while (!stopped) {
    if (m_adapter.IsPending()) {
      m_adapter.Update();
      if (!m_ui.pump()) stopped = true;
      continue;
    }
    if (m_streamEnded) break;
    // The encoder works on the frame just served: render the next meanwhile.
    if (!m_ahead && !m_refused && (m_frameCount <= 0 || m_served < m_frameCount)) {
      render_ahead();
      continue;
    }
    if (!m_adapter.WaitForRequest(pump_interval) && !m_ui.pump()) stopped = true;
  }
  m_adapter.Abort();
  m_thread.join();
  if (m_failed) return failed;
  if (stopped) return cancelled;
  // The last frame written, or a request refused by the sampler: the
  // output's end. Any other end of the stream is a request nobody served in
  // time.
  return m_refusalServed || (m_frameCount > 0 && m_frames >= m_frameCount) ? ended : timed_out;
}

}  // namespace Kelo
