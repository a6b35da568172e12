/*
 * Runs a whole output in one call: cover the 3-D view, show the options dialog, fade the cover in,
 * then build a writer and let it run. create_output holds this sequence once, while CreateMovie
 * and CreateImage supply the dialog type and a function that makes the writer. The writer is made
 * after OK, because its type can depend on the settings the user chose.
 */
#include "ui/map/make_movie.h"
#include <memory>

#include "kernel/foundation/syslog.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/view_disabler.h"
#include "ui/framework/view_wnd.h"
#include "ui/map/movie_dialog.h"
#include "ui/map/movie_writers.h"
#include "ui/map/output_image_dialog.h"

namespace Kelo {

namespace {

// Covers the main frame's 3-D view while the output runs. Without a view
// (a client that draws by itself) there is nothing to cover.
class view_cover {
 public:
  bool create() {
    CKeloFrameWnd* frame = main_frame();
    CKeloView* view = frame ? frame->view_window() : nullptr;
    // The empty m_disabler makes fade_in do nothing, so the output still runs.
    if (!view || !view->GetWxWindow()) return true;
    m_disabler = std::make_unique<CKeloViewDisablerWnd>();
    return m_disabler->Create(*view);
  }
  void fade_in() {
    if (m_disabler) m_disabler->BlurIn();
  }

 private:
  // Its destructor fades it out.
  std::unique_ptr<CKeloViewDisablerWnd> m_disabler;
};

wxWindow* wx_parent(kwin::CWnd* parent) { return parent ? parent->GetWxWindow() : nullptr; }

template <class Dialog, class Writer>
std::int64_t create_output(CKeloMakeMovieSampler& sampler, kwin::CWnd* parent, const char* function,
                           Writer make_writer) {
  // Declared first and so destroyed last: the cover stays until the writer and the dialog are
  // gone.
  view_cover cover;
  if (!cover.create()) {
    KeloSysLog(syslog_error, "%s: create view disabler failed.\n", function);
    sampler.OnFailedOutput();
    return CKeloMakeMovie::result_failed;
  }
  Dialog dialog(wx_parent(parent), sampler);
  // Leaving here gives the same result as a failed cover, but without a call to OnFailedOutput
  // from this function.
  if (dialog.DoModal() != kwin::IDOK) return CKeloMakeMovie::result_failed;
  cover.fade_in();
  std::unique_ptr<CMakeMovieImpl> writer = make_writer(dialog.Settings());
  return writer->Run(dialog.Settings());
}

}  // namespace

std::int64_t CKeloMakeMovie::CreateMovie(CKeloMakeMovieSampler& sampler, kwin::CWnd* parent) {
  return create_output<CKeloMakeMovieDialog>(
      sampler, parent, "Kelo::CKeloMakeMovie::CreateMovie",
      [&sampler](const KeloMakeMovieSettings& settings) -> std::unique_ptr<CMakeMovieImpl> {
        // The user's file type decides the writer.
        if (settings.fileType == MPEG4) return std::make_unique<CMFMakeMovieImpl>(sampler);
        return std::make_unique<CDXShowMakeMovieImpl>(sampler);
      });
}

std::int64_t CKeloMakeMovie::CreateImage(CKeloMakeMovieSampler& sampler, kwin::CWnd* parent) {
  return create_output<COutputImageDialog>(
      sampler, parent, "Kelo::CKeloMakeMovie::CreateImage",
      [&sampler](const KeloMakeMovieSettings&) -> std::unique_ptr<CMakeMovieImpl> {
        return std::make_unique<COutputImageImpl>(sampler);
      });
}

}  // namespace Kelo
