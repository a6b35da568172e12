#pragma once
// Kelo::CKeloMenu: a value that shares ownership of one toolkit menu. Every
// CKeloMenu made from the same wxMenu shares one counted owner (found in a
// process-wide table), and the menu is deleted when the last one goes. UI
// thread only: the table is not locked. It is also the menu hooks' view of
// that menu (kwin::CMenu), so a held menu goes to a hook as it is.
//
// make_menu builds a toolkit menu from a loaded menu_tree; make_menu_bar
// builds the frame's menu bar (each top-level sub-menu becomes a menu of the
// bar). Items show the image registered for their command, when there is one
// (command_images).
#include <cstddef>
#include <utility>

#include <wx/menu.h>

#include "kernel/foundation/intrusive_ptr.h"
#include "platform/ui/cmenu.h"
#include "ui/framework/menu_tree.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloMenuImpl : public reference_counter_impl<CKeloMenuImpl> {
 public:
  explicit CKeloMenuImpl(wxMenu* menu) : m_menu(menu) {}
  virtual ~CKeloMenuImpl();
  wxMenu* menu() const { return m_menu; }

 private:
  wxMenu* m_menu;
};

class KELOVIEW_API CKeloMenu : public kwin::CMenu {
 public:
  CKeloMenu() = default;
  // Takes the menu over (or shares it with the values that hold it already).
  explicit CKeloMenu(wxMenu* menu) { *this = menu; }
  CKeloMenu(const CKeloMenu&) = default;
  CKeloMenu(CKeloMenu&& other) noexcept : CMenu(other), m_impl(std::move(other.m_impl)) { other.view(nullptr); }
  CKeloMenu& operator=(const CKeloMenu&) = default;
  CKeloMenu& operator=(CKeloMenu&& other) noexcept;
  CKeloMenu& operator=(wxMenu* menu);
  ~CKeloMenu() = default;

  wxMenu* hMenu() const { return GetWxMenu(); }
  explicit operator bool() const { return hMenu() != nullptr; }
  // How many values share the menu (0 when empty).
  int use_count() const { return m_impl ? m_impl->get_ref_count() : 0; }

 private:
  intrusive_ptr<CKeloMenuImpl> m_impl;
};

// How many menus the sharing table holds now.
KELOVIEW_API std::size_t shared_menu_count();

// A popup menu of the tree's items; null for an empty tree.
KELOVIEW_API wxMenu* make_menu(const menu_tree& tree);
KELOVIEW_API CKeloMenu make_shared_menu(const menu_tree& tree);
// Appends the tree's items to a menu.
KELOVIEW_API void append_menu_items(wxMenu& menu, const std::vector<menu_entry>& items);

// The frame's menu bar: the menus of the bar. Top-level command items and
// separators have no place in a toolkit menu bar and are left out (logged).
class KELOVIEW_API CKeloMenuBar : public wxMenuBar {
 public:
  CKeloMenuBar() = default;
  ~CKeloMenuBar() override;
};

// Null for a tree without any sub-menu.
KELOVIEW_API CKeloMenuBar* make_menu_bar(const menu_tree& tree);

}  // namespace Kelo
