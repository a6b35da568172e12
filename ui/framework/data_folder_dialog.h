#pragma once
// Kelo::CDataFolderDialog: asks for the data folder when none is configured.
// OK is accepted only for a folder that holds "dataset.ini"; "..." browses
// for a folder into the edit.
#include "kernel/foundation/pathname.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CDataFolderDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2000, IDC_BROWSE = 3000, IDC_FOLDER = 3001 };

  explicit CDataFolderDialog(wxWindow* parent = nullptr);
  ~CDataFolderDialog() override;

  // The chosen folder as typed (OK checked that it holds the description).
  const pathname& Folder() const { return m_folder; }
  void SetFolder(const pathname& folder) { m_folder = folder; }
  // The description file a folder must hold: the folder, '/', "dataset.ini".
  static pathname DescriptionIn(const pathname& folder);

 protected:
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  pathname m_folder;
};

}  // namespace Kelo
