#pragma once
// Kelo::CKeloPropertyPage: one page of settings of a module in the
// configuration dialog (Kelo::CKeloPropertySheet). The page's template is
// the module's, rewritten from the module's XML dialog resources and set in
// the sheet's font; the sheet makes the window when the page is first
// shown. A page that reports modified is applied (OnApply) when the user
// presses OK or Apply.
#include <cstdint>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/dialog_template.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

class wxImageList;

namespace Kelo {

class CKeloModule;
class CKeloPropertySheet;

class KELOVIEW_API CKeloPropertyPage : public CKeloDialog {
 public:
  explicit CKeloPropertyPage(CKeloModule* module);
  ~CKeloPropertyPage() override;

  CKeloModule* module() const { return m_module; }
  CKeloPropertySheet* sheet() const { return m_sheet; }

  // Makes the page window as a child of the sheet; false when the template
  // cannot be loaded or the window not made.
  using CKeloDialog::Create;
  bool Create(CKeloPropertySheet* sheet);
  // The page's size in pixels in the given font; false when the template
  // cannot be loaded.
  bool GetPageSize(const std::u16string& face, std::uint16_t pointSize, kwin::SIZE& size) const;
  static bool GetPageSize(kwin::dialog_template t, const std::u16string& face, std::uint16_t pointSize,
                          kwin::SIZE& size);
  void SetStatusText(const CKeloString& text);
  // The sheet is going: the page, which its module keeps, no longer
  // refers to it.
  void forget_sheet(const CKeloPropertySheet* sheet) {
    if (m_sheet == sheet) m_sheet = nullptr;
  }

  virtual void OnApply() {}
  // Clears the sheet's status text.
  virtual void OnSetActive();
  virtual void OnKillActive() {}
  virtual bool IsModified() const { return m_modified; }
  virtual CKeloString GetPageCaption() const = 0;
  // Null: the UI manager's list.
  virtual const wxImageList* image_list() const { return nullptr; }
  // The sheet then enables Apply exactly while some page is modified.
  virtual void SetModified(bool modified);
  virtual unsigned GetDialogTemplateId() const = 0;
  // The module's resource texts by default.
  virtual const resource_mgr* GetResourceMgr() const;

  // The template as Create makes the page from it: the module's, rewritten
  // from its XML when there is a resource manager; false when there is none.
  bool LoadPageTemplate(kwin::dialog_template& t) const;

 protected:
  bool Create(const kwin::dialog_template& t, CKeloPropertySheet* sheet);
  bool OnInitDialog() override;
  // Enter inside a page closes nothing.
  void OnOK() override {}
  // Esc inside a page cancels the sheet.
  void OnCancel() override;
  void DoDataExchange(kwin::CDataExchange* dx) override { (void)dx; }

 private:
  bool m_modified = false;
  CKeloModule* m_module;
  CKeloPropertySheet* m_sheet = nullptr;
};

}  // namespace Kelo
