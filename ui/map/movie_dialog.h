#pragma once
// The options dialog of a movie output: a property grid over one item that
// holds folder, file name and type, output length, frame size and bit rate,
// and the source side (frame rate, start time, length), with the sampler's
// own rows below. OK fills the settings and lets the sampler check them.
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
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

class KELOVIEW_API CMakeMoviePropertyItemImpl : public CKeloPropertyItemImpl {
 public:
  // Values from the sampler, clamped to what the dialog offers.
  CMakeMoviePropertyItemImpl(CKeloMakeMovieSampler& sampler, CKeloPropertyCtrl* grid);
  ~CMakeMoviePropertyItemImpl() override;

  const char16_t* TagName() const override { return u"MakeMovieProperty"; }
  const Kelo_PROPERTY_MAP& GetPropertyMap() const override { return m_map; }
  // The grid's rows, the sampler's last.
  void BuildMap();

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

 private:
  void refresh(const CKeloPropertyValue& value);

  CKeloMakeMovieSampler& m_sampler;
  CKeloPropertyCtrl* m_grid;
  std::vector<Kelo_PROPERTY_MAP_ENTRY> m_rows;
  Kelo_PROPERTY_MAP m_map{};
};

class KELOVIEW_API CKeloMakeMovieDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2015, IDC_GRID = 3035 };
  CKeloMakeMovieDialog(wxWindow* parent, CKeloMakeMovieSampler& sampler);
  ~CKeloMakeMovieDialog() override;

  // Runs with the library's texts.
  std::intptr_t DoModal() override;
  using CKeloDialog::DoModal;

  const KeloMakeMovieSettings& Settings() const { return m_settings; }
  CMakeMoviePropertyItemImpl* Item() const { return m_item.get(); }
  CKeloPropertyCtrl& Grid() { return m_grid; }

 // Fills the settings and closes, unless a check fails.
  void OnOK() override;

 protected:
  bool OnInitDialog() override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  // The checks and the copy of OK; false keeps the dialog open.
  bool SaveSettings();

  KeloMakeMovieSettings m_settings;
  CKeloMakeMovieSampler& m_sampler;
  CKeloPropertyCtrl m_grid;
  intrusive_ptr<CMakeMoviePropertyItemImpl> m_item;
};

}  // namespace Kelo
