#pragma once
// The std module's movie output: the default rendering of the 3-D view,
// with the dialog offering the user's last choices again.
#include "plugins/std/std_settings.h"
#include "ui/map/movie_sampler.h"

namespace std_plugin {

class std_movie_sampler : public Kelo::CKeloMakeMovieSampler {
 public:
  // The choices are read for the dialog and replaced by the user's on OK.
  explicit std_movie_sampler(CStdSettings::MovieChoices& last) : m_last(last) {}

  Kelo::milliseconds OutputTotalTime() const override { return Kelo::milliseconds(m_last.outputLength); }
  Kelo::milliseconds SourceTotalTime() const override { return Kelo::milliseconds(m_last.sourceLength); }
  int SourceFrameCount() const override { return m_last.frameRate; }
  Kelo::CKeloMakeMovie::MovieSize OutputSize() const override { return m_last.size; }
  Kelo::CKeloMakeMovie::BitRate OutputBitRate() const override { return m_last.bitRate; }
  // MPEG-4 only while it is offered.
  std::uint32_t OutputFileType() const override;
  // The documents folder until the user chose one.
  Kelo::pathname OutputInitialPath() const override;
  // The program's name with the file type's suffix.
  CKeloString OutputInitialFilename() const override;
  bool OnEndSetting(Kelo::KeloMakeMovieSettings& settings) override;

 private:
  CStdSettings::MovieChoices& m_last;
};

}  // namespace std_plugin
