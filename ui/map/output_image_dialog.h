#pragma once
// The options dialog of an image series: output folder, base file name,
// image type, frame size and skip count in a property grid, with the
// sampler's own rows below.
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"
#include "ui/map/movie_sampler.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_item.h"
#include "ui/property/property_values.h"

namespace Kelo {

class KELOVIEW_API COutputImagePropertyItemImpl : public CKeloPropertyItemImpl {
 public:
  COutputImagePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid);
  ~COutputImagePropertyItemImpl() override;

  const char16_t* TagName() const override { return u"outputImage"; }
  const Kelo_PROPERTY_MAP& GetPropertyMap() const override { return m_map; }
  void BuildMap();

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

 private:
  void refresh(const CKeloPropertyValue& value);

  CKeloMakeMovieSampler& m_sampler;
  CKeloPropertyCtrl* m_grid;
  std::vector<Kelo_PROPERTY_MAP_ENTRY> m_rows;
  Kelo_PROPERTY_MAP m_map{};
};

class KELOVIEW_API COutputImageDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2015, IDC_GRID = 3035 };
  COutputImageDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler);
  ~COutputImageDialog() override;

  std::intptr_t DoModal() override;
  using CKeloDialog::DoModal;

  const KeloMakeMovieSettings& Settings() const { return m_settings; }
  COutputImagePropertyItemImpl* Item() const { return m_item.get(); }
  CKeloPropertyCtrl& Grid() { return m_grid; }

 // Fills the settings and closes, unless a check fails.
  void OnOK() override;

 protected:
  bool OnInitDialog() override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  bool SaveSettings();

  KeloMakeMovieSettings m_settings;
  CKeloMakeMovieSampler& m_sampler;
  CKeloPropertyCtrl m_grid;
  intrusive_ptr<COutputImagePropertyItemImpl> m_item;
};

}  // namespace Kelo
