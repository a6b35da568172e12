#pragma once
// What a movie or image-series output asks of its client: the sampler gives
// the dialog's defaults, hears the outcome and draws each frame into the
// render context, the off-screen state of one output.
#include <cstdint>
#include <vector>

#include "draw/view_tools.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "platform/ui/dc.h"
#include "ui/controls/dib_section.h"
#include "ui/keloview_export.h"
#include "ui/map/make_movie.h"
#include "ui/property/property_map.h"

namespace Kelo {

class CKeloPropertyExchange;
class CKeloPropertyItemImpl;
class CKeloPropertyValue;
class resource_mgr;
class glview;

struct KELOVIEW_API KeloMovieRenderContext {
  kwin::CDC dc;                     // a memory context the DIB is selected into while drawing
  CKeloDIBSection dib;              // 32-bit, rows bottom-up: blue, green, red, unused
  std::uint8_t* bits = nullptr;
  systime sourceTime = 0;           // of the frame being drawn
  systime nextSourceTime = 0;
  std::int64_t sourceStep = 0;      // source milliseconds per frame, whole
  std::int64_t outputTime = 0;      // milliseconds
  double outputPosition = 0;        // output time / output length
  double drawnPosition = 0;         // of the last frame drawn
  const KeloMakeMovieSettings* settings = nullptr;
  render_bitmap_context bitmap;     // what the 3-D view renders into
  std::uint32_t frameCount = 0;     // frames begun
  bool finished = false;
  int dpi = 96;

  // Sets up the DC, the DIB and the view's bitmap for the settings' frame
  // size and the source step; false (nothing changed) when they cannot be
  // made.
  bool Init(const KeloMakeMovieSettings* settings);
  int width() const { return dib.size().cx; }
  int height() const { return dib.size().cy; }
  std::size_t frame_bytes() const { return std::size_t(width()) * std::size_t(height()) * 4; }
  // The source time frame n (from 0) shows: n / frame rate seconds of
  // output scaled to the source span, so that the frames reach the end of
  // the source at any rate (a whole-millisecond step falls short by up to
  // 3 %). Without an output length, the base time.
  systime SourceTimeOf(std::int64_t frame) const;
  // Copies the view's picture (rows from the top) into the DIB.
  void copy_bitmap_to_dib();
};

// The handle a sampler adds its own dialog rows through.
class KELOVIEW_API CKeloMakeMovieOptions {
 public:
  CKeloMakeMovieOptions(CKeloPropertyItemImpl* item, std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows)
      : m_item(item), m_rows(rows) {}
  // The value must be a member of the sampler that outlives the dialog.
  void AddPropertyMapEntry(const CKeloPropertyValue& value, const char16_t* label, std::uint32_t id,
                           std::uint32_t flags, std::int64_t extra, const resource_mgr* resource);

 private:
  CKeloPropertyItemImpl* m_item;
  std::vector<Kelo_PROPERTY_MAP_ENTRY>& m_rows;
};

class KELOVIEW_API CKeloMakeMovieSampler {
 public:
  CKeloMakeMovieSampler() = default;

  // Dialog defaults; the style operations give flags merged into a row's.
  virtual int SourceFrameCountPropertyStyle() const { return 0; }
  virtual int SourceFrameCount() const { return 30; }
  virtual int SourceBaseTimePropertyStyle() const { return 0; }
  // The moment the main frame's 3-D view shows (now without a view).
  virtual systime SourceBaseTime() const;
  virtual int SourceTotalTimePropertyStyle() const { return 0; }
  virtual milliseconds SourceTotalTime() const { return milliseconds(86400000); }
  virtual int OutputTotalTimePropertyStyle() const { return 0; }
  virtual milliseconds OutputTotalTime() const { return milliseconds(10000); }
  // The application's documents folder.
  virtual pathname OutputInitialPath() const;
  virtual CKeloString OutputInitialFilename() const { return CKeloString(u"Tarvel.wmv"); }
  virtual CKeloMakeMovie::MovieSize OutputSize() const { return CKeloMakeMovie::size720x480; }
  virtual CKeloMakeMovie::BitRate OutputBitRate() const { return 2; }
  // Seeds the dialog's file type; the writer follows the user's choice.
  virtual std::uint32_t OutputFileType() const { return CKeloMakeMovie::WMV; }
  virtual int OutputSkipCount() const { return 1; }
  virtual bool IsSkipCountEnabled() const { return true; }
  virtual bool HasOptionSettings() const { return false; }
  virtual void OnSetOptionProps(CKeloMakeMovieOptions& options) { (void)options; }
  virtual bool OnOptionPropValidate(const CKeloPropertyExchange& px) {
    (void)px;
    return true;
  }
  virtual void OnBeginSetting() {}
  virtual bool OnEndSetting(KeloMakeMovieSettings& settings) {
    (void)settings;
    return true;
  }
  virtual void OnBeginOutput(const KeloMakeMovieSettings& settings) { (void)settings; }
  virtual void OnCompleteOutput() {}
  virtual void OnCancelOutput() {}
  // A message box with text 343.
  virtual void OnFailedOutput();
  virtual void OnEndOutput() {}
  virtual bool OnBeginFrame(KeloMovieRenderContext& context) {
    (void)context;
    return true;
  }
  // After the source span or the output length (both strictly).
  virtual bool IsOutputFinished(const KeloMovieRenderContext& context) const;
  // Renders the main frame's 3-D view into the frame; true whatever it draws.
  virtual bool OnRenderFrame(KeloMovieRenderContext& context);
  virtual bool OnCustomRenderFrame(KeloMovieRenderContext& context) {
    (void)context;
    return true;
  }
  virtual void OnEndFrame() {}
  virtual pathname OutputImageFileName(KeloMovieRenderContext& context) const {
    (void)context;
    return pathname();
  }

 protected:
  ~CKeloMakeMovieSampler() = default;
};

}  // namespace Kelo
