#pragma once
// The folder page of the configuration dialog: one row per folder setting
// the modules registered with the UI manager. A row shows its path
// shortened in the middle to the cell, edits it whole, and browses with its
// button; the dialog does not close while a setting fails its check.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/profile_data.h"
#include "ui/framework/property_page.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_item.h"

namespace Kelo {
class CKeloUIManager;
}

namespace std_plugin {

class CStdModule;
class StdFolderPropertyPage;

// The path shortened with an ellipsis in its middle so that its width, as
// measure gives it, fits in width; whole when it fits.
std::u16string ellipsize_path_middle(const std::u16string& path, int width,
                                     const std::function<int(const std::u16string&)>& measure);

// One folder setting (not owned) as a grid value.
class CKeloPropertyProfileData : public Kelo::CKeloPropertyEditValue {
 public:
  explicit CKeloPropertyProfileData(Kelo::CKeloProfileData* data) : m_data(data) {}
  ~CKeloPropertyProfileData() override;

  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const Kelo::EllipsisInfo* ellipsis) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void OnButtonClicked(Kelo::CKeloPropertyCtrl& grid) override;

  Kelo::CKeloProfileData* data() const { return m_data; }

 private:
  Kelo::CKeloProfileData* m_data;
};

class CFolderItemImpl : public Kelo::CKeloPropertyItemImpl {
 public:
  CFolderItemImpl(StdFolderPropertyPage* page, const std::vector<Kelo::CKeloProfileData*>& settings);
  const char16_t* TagName() const override { return u"Folder"; }
  const Kelo::Kelo_PROPERTY_MAP& GetPropertyMap() const override { return m_map; }
  void OnPropAfterEdit(const Kelo::CKeloPropertyExchange& px) override;

  // The wrappers, in the settings' order (stable addresses).
  const std::vector<std::unique_ptr<CKeloPropertyProfileData>>& values() const { return m_values; }

 private:
  StdFolderPropertyPage* m_page;
  std::vector<std::unique_ptr<CKeloPropertyProfileData>> m_values;
  std::vector<Kelo::Kelo_PROPERTY_MAP_ENTRY> m_rows;
  Kelo::Kelo_PROPERTY_MAP m_map{nullptr};
};

class StdFolderPropertyPage : public Kelo::CKeloPropertyPage {
 public:
  StdFolderPropertyPage(CStdModule* module, Kelo::CKeloUIManager* ui);
  ~StdFolderPropertyPage() override;

  CKeloString GetPageCaption() const override;
  unsigned GetDialogTemplateId() const override;
  const Kelo::resource_mgr* GetResourceMgr() const override;
  void OnApply() override;

  Kelo::CKeloPropertyCtrl& grid() { return m_grid; }
  const Kelo::intrusive_ptr<CFolderItemImpl>& item() const { return m_item; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  const Kelo::CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  CStdModule* m_owner;
  Kelo::CKeloUIManager* m_ui;
  Kelo::intrusive_ptr<CFolderItemImpl> m_item;
  Kelo::CKeloPropertyCtrl m_grid;
};

}  // namespace std_plugin
