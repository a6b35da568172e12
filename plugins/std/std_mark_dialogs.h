#pragma once
// The mark dialogs: the icon button base (the mark's icon with its hot spot
// and the icon choice behind it), the properties of a mark or other KML
// feature, and the choice of an icon from the document's default icon and
// the local icon folder.
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "platform/ui/image_list.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/spin_ctrl.h"
#include "plugins/std/std_icon_scan.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/graph/style_picker_buttons.h"

namespace Kelo {
class image_buffer;
}

namespace std_plugin {

// Registers the mark dialogs' templates once.
void register_mark_dialogs();

// How the mark dialogs are run modally (default: DoModal with the plug-in's
// texts); answers the dialog's result. Null restores the default, which
// scripted sessions replace to answer the dialogs.
using mark_dialog_runner = std::function<std::intptr_t(Kelo::CKeloDialog&)>;
void SetMarkDialogRunner(mark_dialog_runner runner);
std::intptr_t RunMarkDialog(Kelo::CKeloDialog& dialog);

// A 32-pixel icon of the image (stretched to the square); null when the
// image cannot make one.
kwin::HICON IconOfImage(const Kelo::image_buffer& image, int side = 32);

class CKmlIconButtonDialog : public Kelo::CKeloDialog {
 public:
  CKmlIconButtonDialog(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, const Kelo::pathname& iconFolder,
                       unsigned templateId, wxWindow* parent = nullptr);
  ~CKmlIconButtonDialog() override;

  virtual bool HasIcon() const { return true; }

  CKeloString m_href;
  Kelo::KML::vec2 m_hotSpot{0.5, 0.5, Kelo::KML::units_fraction, Kelo::KML::units_fraction};

  const Kelo::pathname& IconFolder() const { return m_iconFolder; }
  kwin::SIZE IconSize() const { return m_iconSize; }
  // The hot spot in pixels of the loaded icon.
  kwin::POINT HotSpotPixels() const { return m_hotSpotPixels; }
  const Kelo::CKeloIconButton& IconButton() const { return m_iconButton; }
  // The icon button's click: the icon dialog, then the new icon and its
  // default hot spot.
  void ChooseIcon();
  // Takes a chosen href as the click does after the icon dialog's OK.
  void TakeIcon(const CKeloString& href);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  Kelo::intrusive_ptr<Kelo::KML::Kml> m_kml;

 private:
  void LoadIcon();
  void ShowIcon();

  Kelo::CKeloIconButton m_iconButton;
  kwin::CSpinButtonCtrl m_spinX, m_spinY;
  Kelo::pathname m_iconFolder;
  kwin::SIZE m_iconSize{0, 0};
  kwin::POINT m_hotSpotPixels{0, 0};
};

class CKmlAttributeDialog : public CKmlIconButtonDialog {
 public:
  enum : unsigned { IDD = 3005 };
  CKmlAttributeDialog(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, const Kelo::pathname& iconFolder,
                      wxWindow* parent = nullptr);

  bool HasIcon() const override { return m_hasIcon; }

  CKeloString m_name;
  CKeloString m_description;
  double m_textScale = 1.0;
  double m_iconScale = 1.0;
  Kelo::color_4<unsigned char> m_textColor{255, 255, 255, 255};
  Kelo::color_4<unsigned char> m_iconColor{255, 255, 255, 255};
  bool m_hasIcon = true;
  std::vector<CKeloString> m_files;

  // The rows of the attached-file list.
  std::vector<CKeloString> ListedFiles() const;
  // Appends files not listed yet (compared without regard to case).
  void AddFiles(const std::vector<Kelo::pathname>& files);
  void DeleteSelectedFiles();
  kwin::CListCtrl& FileList() { return m_fileList; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void DeferButtonUpdate();
  // OK waits for a name; the line beside it says so.
  void UpdateOk();

  Kelo::CKeloColorPicker m_textColorPicker, m_iconColorPicker;
  Kelo::CKeloEditCtrl m_textScaleEdit, m_iconScaleEdit;
  kwin::CListCtrl m_fileList;
  bool m_updatePending = false;
};

class CKmlIconDialog : public Kelo::CKeloDialog {
 public:
  enum : unsigned { IDD = 3006 };
  CKmlIconDialog(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, const Kelo::pathname& iconFolder,
                 wxWindow* parent = nullptr);
  ~CKmlIconDialog() override;

  // The current href before the run, the choice after OK.
  Kelo::pathname m_href;

  const std::vector<icon_entry>& Entries() const { return m_entries; }
  // The listed item's href; the selected item's index (-1: none).
  int SelectedItem() const;
  void SelectItem(int item);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void DeferButtonUpdate();

  kwin::CListCtrl m_list;
  kwin::CImageList m_images;
  std::vector<icon_entry> m_entries;
  Kelo::pathname m_iconFolder;
  Kelo::intrusive_ptr<Kelo::KML::Kml> m_kml;
  bool m_updatePending = false;
};

}  // namespace std_plugin
