#pragma once
// What the movie and the image-series options dialogs share: the item base
// that keeps the grid's rows (the sampler's own last) and refreshes edited
// values, and the dialog that shows such an item in a property grid on
// template 2015 and fills the settings on OK.
#include <cstdint>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"
#include "ui/map/movie_sampler.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_item.h"
#include "ui/property/property_values.h"

namespace Kelo {

// A folder as the dialogs show it: full, with a trailing separator.
KELOVIEW_API pathname movie_folder_text(const pathname& folder);
// Splits folder joined with a typed name (which may carry folders of its
// own) into the folder text and the bare name.
KELOVIEW_API void split_movie_path(const pathname& folder, const CKeloString& name, pathname& folderOut,
                                   CKeloString& nameOut);
KELOVIEW_API CKeloString trimmed(const CKeloString& text);

class KELOVIEW_API CKeloMovieOptionsItem : public CKeloPropertyItemImpl {
 public:
  ~CKeloMovieOptionsItem() override;
  const Kelo_PROPERTY_MAP& GetPropertyMap() const override { return m_map; }
  // The grid's rows: the item's own, then the sampler's under a heading.
  void BuildMap();

 protected:
  CKeloMovieOptionsItem(const char16_t* name, CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid);
  virtual void AddRows(std::vector<Kelo_PROPERTY_MAP_ENTRY>& rows) = 0;
  // The sampler's check of an edit, when it has rows of its own.
  bool SamplerAccepts(const CKeloPropertyExchange& px);
  // Redraws a value's row after the item changed it.
  void refresh(const CKeloPropertyValue& value);

  CKeloMakeMovieSampler& m_sampler;
  CKeloPropertyCtrl* m_grid;

 private:
  std::vector<Kelo_PROPERTY_MAP_ENTRY> m_rows;
  Kelo_PROPERTY_MAP m_map{};
};

template <class ItemT>
class CKeloMovieOptionsDialogT : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2015, IDC_GRID = 3035 };
  CKeloMovieOptionsDialogT(wxWindow* parent, CKeloMakeMovieSampler& sampler)
      : CKeloDialog(IDD, parent, true), m_sampler(sampler) {}
  ~CKeloMovieOptionsDialogT() override {
    if (m_grid.GetWxWindow()) m_grid.SetProperty(nullptr);
  }

  // Runs with the library's texts.
  std::intptr_t DoModal() override { return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources())); }
  using CKeloDialog::DoModal;

  const KeloMakeMovieSettings& Settings() const { return m_settings; }
  ItemT* Item() const { return m_item.get(); }
  CKeloPropertyCtrl& Grid() { return m_grid; }

  // Fills the settings and closes, unless a check fails.
  void OnOK() override {
    if (SaveSettings()) EndDialog(kwin::IDOK);
  }

 protected:
  bool OnInitDialog() override {
    CKeloDialog::OnInitDialog();
    m_grid.SubclassDlgItem(IDC_GRID, *this);
    m_sampler.OnBeginSetting();
    m_item = intrusive_ptr<ItemT>(new ItemT(m_sampler, &m_grid));
    m_item->BuildMap();
    m_grid.SetProperty(m_item);
    // No control takes the focus by default.
    return false;
  }
  // The checks and the copy of OK; false keeps the dialog open.
  virtual bool SaveSettings() = 0;

  KeloMakeMovieSettings m_settings;
  CKeloMakeMovieSampler& m_sampler;
  CKeloPropertyCtrl m_grid;
  intrusive_ptr<ItemT> m_item;
};

}  // namespace Kelo
