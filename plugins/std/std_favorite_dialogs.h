#pragma once
// The favourites' dialogs: the name a view is stored under, and the choice
// of a favourite from the whole list.
#include <vector>

#include "platform/ui/item_boxes.h"
#include "plugins/std/std_favorites.h"
#include "ui/controls/kelo_dialog.h"

namespace std_plugin {

// Registers the plug-in's dialog templates once.
void register_nav_dialogs();

class CFavoriteNameDialog : public Kelo::CKeloDialog {
 public:
  enum : unsigned { IDD = 3000, max_name = 25 };
  CFavoriteNameDialog(const CFavoriteList& list, wxWindow* parent = nullptr);

  CKeloString m_name;
  void OnOK() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  const CFavoriteList& m_list;
  kwin::CComboBox m_combo;
};

class CSelectFavoriteDialog : public Kelo::CKeloDialog {
 public:
  enum : unsigned { IDD = 3001 };
  CSelectFavoriteDialog(const CFavoriteList& list, wxWindow* parent = nullptr);

  CKeloString m_name;
  void OnOK() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void UpdateOk();
  const CFavoriteList& m_list;
  kwin::CListBox m_box;
};

}  // namespace std_plugin
