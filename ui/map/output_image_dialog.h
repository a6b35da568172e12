#pragma once
// The options dialog of an image series: output folder, base file name,
// image type, frame size and skip count in a property grid, with the
// sampler's own rows below.
#include "ui/map/movie_options_dialog.h"

namespace Kelo {

class KELOVIEW_API COutputImagePropertyItemImpl : public CKeloMovieOptionsItem {
 public:
  COutputImagePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid);
  ~COutputImagePropertyItemImpl() override;

  const char16_t* TagName() const override { return u"outputImage"; }

  void OnPropBeforeEdit(const CKeloPropertyExchange& px) override;
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override;
  bool OnPropValidate(const CKeloPropertyExchange& px) override;
  bool OnPropIsEnabled(const CKeloPropertyExchange& px) override;

  // Folders typed into the name move into the folder row.
  void SplitFolderAndName();

  CKeloPropertyFolder m_folder;
  CKeloPropertyString m_fileName;
  CKeloPropertySelectableInt m_fileType;
  CKeloPropertySelectableInt m_size;
  CKeloPropertyInt m_skipCount;

 protected:
  void AddRows(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows) override;
};

class KELOVIEW_API COutputImageDialog : public CKeloMovieOptionsDialogT<COutputImagePropertyItemImpl> {
 public:
  COutputImageDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler);
  ~COutputImageDialog() override;

 protected:
  bool OnInitDialog() override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  bool SaveSettings() override;
};

}  // namespace Kelo
