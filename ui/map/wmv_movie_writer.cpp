#include <cstring>

#include "kernel/foundation/syslog.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/av_output_file.h"
#include "ui/map/movie_encoder_pipeline.h"
#include "ui/map/movie_writers.h"
#include "ui/map/wmv_encoder.h"

namespace Kelo {

namespace {

constexpr const char* function = "Kelo::CDXShowMakeMovieImpl::Output";

// The UI thread's side of the pipeline: renders into the render context and
// keeps the progress dialog and the messages going.
class writer_ui final : public movie_encoder_pipeline::ui_side {
 public:
  writer_ui(CMakeMovieImpl& writer, CMakeMovieImpl::loop_scope& loop, bool& cancelled)
      : m_writer(writer), m_loop(loop), m_cancelled(cancelled) {}
  bool render(std::int64_t outputTime) override { return m_writer.RenderNextFrame(outputTime); }
  const std::uint8_t* picture() const override {
    return static_cast<const std::uint8_t*>(m_writer.context().dib.bits());
  }
  bool pump() override { return m_loop.frame_written(m_writer.context(), m_cancelled); }

 private:
  CMakeMovieImpl& m_writer;
  CMakeMovieImpl::loop_scope& m_loop;
  bool& m_cancelled;
};

}  // namespace

CKeloMakeMovieThreadAdapter::wait_function CDXShowMakeMovieImpl::s_waitForTesting;

bool CDXShowMakeMovieImpl::Output(const KeloMakeMovieSettings& settings, bool& cancelled) {
  cancelled = false;
  if (!ValidMovieSettings(settings, function)) return false;
  if (!InitContext(settings, function)) return false;
  try {
    const wmv_encoder_config config = ConfigureWMEncoder(settings);
    av::video_encoder encoder(WMVEncoderSetup(config, settings.frameRate));
    av::output_file file(settings.path, "asf");
    encoder.attach(file);
    file.write_header();
    movie_encoder_pipeline::outcome outcome;
    {
      loop_scope loop(keloview_text::movieWriting);
      writer_ui ui(*this, loop, cancelled);
      const std::uint32_t fps = settings.frameRate;
      movie_encoder_pipeline pipeline(ui, m_context.frame_bytes(), fps,
                                      CKeloMakeMovie::FrameCount(settings.outputLength, fps),
                                      [&encoder, fps](const std::uint8_t* frame, std::int64_t time) {
                                        encoder.write_bgra_bottom_up(frame, time, 1000 / std::int64_t(fps));
                                      });
      if (s_waitForTesting) pipeline.SetWaitForTesting(s_waitForTesting);
      outcome = pipeline.run();
      if (outcome == movie_encoder_pipeline::failed) {
        KeloSysLog(syslog_error, "%s: encoding failed: %s\n", function, pipeline.error().c_str());
        return false;
      }
      if (outcome == movie_encoder_pipeline::timed_out) {
        KeloSysLog(syslog_error, "%s: a frame was not served within %d ms.\n", function,
                   int(CKeloMakeMovieThreadAdapter::default_timeout.count()));
        return false;
      }
    }
    // Also after a cancel: the frames so far make a complete file. With no
    // frame at all there is no movie, and an existing file stays.
    if (encoder.frames() > 0) {
      encoder.flush();
      file.finalize();
    } else {
      KeloSysLog(syslog_notice, "%s: no frame was drawn; no file written.\n", function);
    }
    return true;
  } catch (const movie_error&) {
    // Logged where it was raised; the temporary file is gone with the file.
    return false;
  }
}

}  // namespace Kelo
