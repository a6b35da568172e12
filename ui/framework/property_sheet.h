#pragma once
// Kelo::CKeloPropertySheet: the configuration dialog. The modules add their
// pages (OnAddConfigPages) under roots and folders of the tree on the left;
// the page chosen there shows on the right under a caption band (a folder
// without pages shows its caption, and the note its module gave for that
// case, over an empty page area). OK and
// Apply read the shown page back and apply every page that reports
// modified; a page whose data does not read back keeps the dialog open and
// nothing is applied. Cancel applies nothing.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/tree_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

class wxImageList;
class wxStatusBar;
class wxTreeEvent;

namespace Kelo {

class CKeloModuleMgr;
class CKeloPropertyPage;

class KELOVIEW_API CKeloPropertySheet : public CKeloDialog {
 public:
  static constexpr unsigned template_id = 2001;
  static constexpr int tree_id = 3003, page_area_id = 3082, apply_id = 3087;
  // The classic status bar id less 0x9000: the toolkit takes ids below 32767.
  static constexpr int status_bar_id = 0x5801;
  static constexpr int root_image = 4, folder_image = 26, page_image = 112, shown_marker_image = 111;

  struct PageItem {
    CKeloString caption;
    CKeloPropertyPage* page = nullptr;  // null for roots and folders
    PageItem* last_page = nullptr;      // the page shown last under this folder
    const wxImageList* image_list = nullptr;  // null: the UI manager's list
    int image = -1;
    CKeloString empty_note;  // said in the page area while the entry shows without a page
  };

  CKeloPropertySheet(wxWindow* owner, CKeloModuleMgr& modules);
  ~CKeloPropertySheet() override;

  std::intptr_t DoModal() override;

  kwin::HTREEITEM AddRoot(const CKeloString& caption, kwin::HTREEITEM parent);
  kwin::HTREEITEM AddFolder(const CKeloString& caption, kwin::HTREEITEM parent);
  kwin::HTREEITEM AddFolder(const CKeloString& caption, int image, int selectedImage, const wxImageList* images,
                            kwin::HTREEITEM parent);
  kwin::HTREEITEM AddPage(CKeloPropertyPage* page, const CKeloString& caption, kwin::HTREEITEM parent);
  kwin::HTREEITEM AddPage(CKeloPropertyPage* page, const CKeloString& caption, int image, int selectedImage,
                          const wxImageList* images, kwin::HTREEITEM parent);
  // What a root or folder says in the page area while it has no page to
  // show (why it is empty).
  void SetEmptyNote(kwin::HTREEITEM item, const CKeloString& note);
  // The note shown now; empty while a page shows.
  CKeloString shown_note() const;
  // Puts the sheet's font into a page's template.
  void AdjustPageStyle(kwin::dialog_template& t) const;
  void SetStatusText(const CKeloString& text);
  CKeloString GetStatusText() const;
  // Apply is enabled exactly when some page reports modified.
  void UpdateApplyButton();
  // OK and Apply: false when the shown page did not read back.
  bool Apply();
  void OnOK() override;
  void OnCancel() override;

  const std::list<PageItem>& pages() const { return m_pages; }
  CKeloPropertyPage* current_page() const { return m_currentPage; }
  kwin::CTreeCtrl& tree() { return m_tree; }
  const std::u16string& font_name() const { return m_fontName; }
  std::uint16_t font_size() const { return m_fontSize; }
  // The largest page in the sheet's font; (0, 0) without a font.
  kwin::SIZE MeasureMaxSize() const;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  class page_tree;
  bool on_sel_changing();
  void on_sel_changed(kwin::HTREEITEM item);
  // The entry chosen in the tree shown without a page: nothing on the page area.
  void show_empty(const PageItem& entry);
  bool on_item_expanding(kwin::HTREEITEM item, bool collapsing) const;
  void AdjustSheetSize(const kwin::SIZE& page);
  bool CreatePage(CKeloPropertyPage& page);
  PageItem* item_of(kwin::HTREEITEM item) const;
  const wxImageList* list_of(const PageItem& item) const;
  void paint_caption(kwin::CDC& dc);
  kwin::LRESULT draw_tree_item(kwin::NMTVCUSTOMDRAW& draw);
  void bind_tree();

  std::list<PageItem> m_pages;
  CKeloPropertyPage* m_currentPage = nullptr;
  // The entry whose page (or, without one, whose caption) shows.
  const PageItem* m_shownEntry = nullptr;
  CKeloModuleMgr& m_modules;
  std::unique_ptr<page_tree> m_treeObject;
  kwin::CTreeCtrl& m_tree;
  wxStatusBar* m_statusBar = nullptr;
  std::u16string m_fontName;
  std::uint16_t m_fontSize = 0;
};

}  // namespace Kelo
