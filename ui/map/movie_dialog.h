#pragma once
// The options dialog of a movie output: a property grid over one item that
// holds folder, file name and type, output length, frame size and bit rate,
// and the source side (frame rate, start time, length), with the sampler's
// own rows below. OK fills the settings and lets the sampler check them.
#include "ui/map/movie_options_dialog.h"

namespace Kelo {

class KELOVIEW_API CMakeMoviePropertyItemImpl : public CKeloMovieOptionsItem {
 public:
  // Values from the sampler, clamped to what the dialog offers.
  CMakeMoviePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid);
  ~CMakeMoviePropertyItemImpl() override;

  const char16_t* TagName() const override { return u"MakeMovieProperty"; }

  void OnPropBeforeEdit(const CKeloPropertyExchange& px) override;
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override;
  bool OnPropValidate(const CKeloPropertyExchange& px) override;
  void OnPropClicked(const CKeloPropertyExchange& px) override;

  // A name typed with folders moves them into the folder row.
  void SplitFileName();
  // Gives the name the file type's suffix, replacing one it has.
  void ApplyFileTypeSuffix();
  // Folder and name, with the type's suffix appended unless the name ends with it.
  pathname OutputPath() const;

  CKeloPropertyString m_fileName;
  CKeloPropertyDateTime m_outputLength;
  CKeloPropertySelectableInt m_size;
  CKeloPropertySelectableInt m_bitRate;
  CKeloPropertyDateTime m_sourceBaseTime;
  CKeloPropertyDateTime m_sourceLength;
  CKeloPropertyInt m_frameRate;
  CKeloPropertyPathname m_folder;
  CKeloPropertySelectableInt m_fileType;

 protected:
  void AddRows(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows) override;
};

class KELOVIEW_API CKeloMakeMovieDialog : public CKeloMovieOptionsDialogT<CMakeMoviePropertyItemImpl> {
 public:
  CKeloMakeMovieDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler);
  ~CKeloMakeMovieDialog() override;

 protected:
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  bool SaveSettings() override;
};

}  // namespace Kelo
