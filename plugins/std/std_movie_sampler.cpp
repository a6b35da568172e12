/*
 * Offers the movie dialog the choices held by reference in the settings, and OnEndSetting writes
 * the user's new ones into the same object, so the next dialog starts from them.
 */
#include "plugins/std/std_movie_sampler.h"

namespace std_plugin {

using namespace Kelo;

std::uint32_t std_movie_sampler::OutputFileType() const {
  return m_last.fileType == CKeloMakeMovie::MPEG4 && CKeloMakeMovie::IsValidMovieFileType(CKeloMakeMovie::MPEG4)
             ? CKeloMakeMovie::MPEG4
             : CKeloMakeMovie::WMV;
}

pathname std_movie_sampler::OutputInitialPath() const {
  return m_last.folder.empty() ? CKeloMakeMovieSampler::OutputInitialPath() : m_last.folder;
}

CKeloString std_movie_sampler::OutputInitialFilename() const {
  CKeloString name(u"Tarvel");
  name += CKeloMakeMovie::FileTypeSuffix(OutputFileType());
  return name;
}

bool std_movie_sampler::OnEndSetting(KeloMakeMovieSettings& s) {
  pathname folder, name;
  s.path.split(folder, name);
  // A path without a folder part keeps the remembered folder; storing the empty one would bring
  // back the base class's folder.
  if (!folder.empty()) m_last.folder = folder;
  m_last.fileType = s.fileType;
  m_last.size = s.size;
  m_last.bitRate = s.bitRate;
  m_last.outputLength = s.outputLength;
  m_last.frameRate = std::int32_t(s.frameRate);
  m_last.sourceLength = s.sourceLength.count();
  return true;
}

}  // namespace std_plugin
