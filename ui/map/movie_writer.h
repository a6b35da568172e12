#pragma once
// The base of the movie and image writers: it runs one output for a sampler
// (Run tells the sampler the outcome), renders frame after frame into the
// render context, and keeps the progress dialog and the message pump going
// between frames through the output loop, which tests replace.
#include <cstdint>
#include <memory>

#include "ui/controls/progress_dialog.h"
#include "ui/keloview_export.h"
#include "ui/map/movie_image_supplier.h"
#include "ui/map/movie_sampler.h"

namespace Kelo {

// The movie output's progress dialog (template 2016).
class KELOVIEW_API CKeloMakeMovieProgressDialog : public CKeloProgressDialog_Base {
 public:
  static constexpr unsigned template_id = 2016;
  CKeloMakeMovieProgressDialog() : CKeloProgressDialog_Base(3039, 3007, 3040) {}
  ~CKeloMakeMovieProgressDialog() override;
  using CKeloProgressDialog_Base::Create;
  bool Create(kwin::CWnd* parent, kwin::CWnd* owner, CKeloProgressDialog_Base::Align align);
  bool Create(kwin::CWnd* parent) { return Create(parent, nullptr, align_none); }
};

// Progress and message pumping around an output.
class KELOVIEW_API movie_output_loop {
 public:
  virtual ~movie_output_loop();
  // Shows the progress with the library's text messageId.
  virtual void begin(unsigned messageId) = 0;
  // After each written frame; false when the user cancelled or the
  // application quits.
  virtual bool frame_written(double drawnPosition) = 0;
  virtual void end() = 0;
};
using movie_output_loop_factory = std::unique_ptr<movie_output_loop> (*)();
// The progress dialog over the main window, the wait cursor and the pump.
KELOVIEW_API std::unique_ptr<movie_output_loop> make_progress_output_loop();
// Replaces the loop every writer makes (null restores the dialog's);
// returns the previous factory.
KELOVIEW_API movie_output_loop_factory set_movie_output_loop_factory(movie_output_loop_factory factory);

class KELOVIEW_API CMakeMovieImpl : public IKeloMovieImageSupplier {
 public:
  explicit CMakeMovieImpl(CKeloMakeMovieSampler& sampler) : m_sampler(sampler) {}
  CMakeMovieImpl(const CMakeMovieImpl&) = delete;
  CMakeMovieImpl& operator=(const CMakeMovieImpl&) = delete;

  bool SupplyFrame(std::uint8_t* data, long length, long outputTime) override;
  virtual ~CMakeMovieImpl();
  // OnBeginOutput, Output, then the outcome: CKeloMakeMovie::result_done
  // (complete or cancelled) or result_failed.
  virtual std::int64_t Run(const KeloMakeMovieSettings& settings);
  virtual bool Output(const KeloMakeMovieSettings& settings, bool& cancelled) = 0;

  // One frame at an output time; false when the sampler refused it (the
  // finished flag is then set).
  bool RenderNextFrame(std::int64_t outputTime);
  KeloMovieRenderContext& context() { return m_context; }

  // The progress dialog and pump for the span of one Output.
  class loop_scope {
   public:
    loop_scope(unsigned messageId);
    ~loop_scope();
    // After a frame: false (and cancelled set) when the output must stop.
    bool frame_written(const KeloMovieRenderContext& context, bool& cancelled);

   private:
    std::unique_ptr<movie_output_loop> m_loop;
  };

 protected:
  // Sets up the render context; logs "<function>: init context failed."
  bool InitContext(const KeloMakeMovieSettings& settings, const char* function);
  // A movie's size, rate, frame rate and path; logs the refused values.
  static bool ValidMovieSettings(const KeloMakeMovieSettings& settings, const char* function);

  CKeloMakeMovieSampler& m_sampler;
  KeloMovieRenderContext m_context;
};

}  // namespace Kelo
