/*
 * Keeps a bounded list of paths with the newest at the front, mirrors it into a popup menu as a
 * run of consecutive command ids, and reads and writes it as child elements of a configuration
 * section. Init must come first: while the first id is 0, Add, UpdateMenu, Load and Save return
 * without touching anything. Changes to the entries set a modified flag, which Save tests before
 * writing and Load clears.
 */
#include "ui/framework/recent_file_list.h"

#include <algorithm>

#include "kernel/dom/dom.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/cmenu.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/menu_ids.h"

namespace Kelo {

namespace {

constexpr const char16_t* file_name_key = u"fileName";

wxString to_wx(const CKeloString& text) { return wxString::FromUTF8(to_utf8(text).c_str()); }

// A single '&' in a menu label marks the mnemonic, so "R&D" has to become "R&&D" to show as typed.
CKeloString doubled_ampersands(CKeloString text) {
  text.Replace(u"&", u"&&");
  return text;
}

}  // namespace

// Entries already held are not cut to the new capacity here; that waits for the next Trim or Load.
bool CKeloRecentFileList::Init(CKeloModule& /*module*/, std::uint32_t firstId, std::size_t capacity) {
  if (capacity == 0) return false;
  m_firstId = firstId;
  m_capacity = capacity;
  return true;
}

pathname CKeloRecentFileList::Get(std::size_t index) const {
  return index < m_entries.size() ? m_entries[index] : pathname();
}

void CKeloRecentFileList::Add(const pathname& path) {
  if (m_firstId == 0) return;
  // Adding the path that is already in front returns before the modified flag is touched, so it
  // causes no new save.
  if (!m_entries.empty() && m_entries.front() == path) return;
  const std::size_t at = Exists(path);
  // The old position goes first, so a known path moves instead of doubling: {a, b, c} plus c gives
  // {c, a, b}. A new path at full capacity makes the list one too long, and Trim then drops the
  // oldest.
  if (at != npos) m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
  m_entries.insert(m_entries.begin(), path);
  Trim();
  m_modified = true;
}

bool CKeloRecentFileList::Remove(std::size_t index) {
  if (index >= m_entries.size()) return false;
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
  m_modified = true;
  return true;
}

bool CKeloRecentFileList::Remove(const pathname& path) {
  const std::size_t at = Exists(path);
  return at != npos && Remove(at);
}

void CKeloRecentFileList::Trim() {
  if (m_entries.size() <= m_capacity) return;
  m_entries.resize(m_capacity);
  m_modified = true;
}

std::size_t CKeloRecentFileList::Exists(const pathname& path) const {
  const auto it = std::find(m_entries.begin(), m_entries.end(), path);
  return it == m_entries.end() ? npos : static_cast<std::size_t>(it - m_entries.begin());
}

CKeloString CKeloRecentFileList::MenuText(std::size_t j, const pathname& path) {
  CKeloString prefix;
  // j counts from zero: 0 gives "&1 ", 8 gives "&9 ", 9 gives "1&0 " with 0 as its mnemonic, and
  // 10 gives a plain "11 ".
  if (j < 9)
    prefix.Format(u"&%Iu ", j + 1);
  else if (j == 9)
    prefix = u"1&0 ";
  else
    prefix.Format(u"%Iu ", j + 1);
  if (prefix.GetLength() > 15) prefix.Truncate(15);  // the prefix's buffer holds 16 characters
  return prefix + doubled_ampersands(path.string());
}

void CKeloRecentFileList::UpdateMenu(kwin::CMenu* menu, int position) const {
  if (m_firstId == 0 || !menu || !menu->GetWxMenu()) return;
  wxMenu& wx = *menu->GetWxMenu();
  // One past the last id of the list's range, summed in 64 bits so that a high first id cannot
  // wrap.
  const std::uint64_t last = std::uint64_t(m_firstId) + m_capacity;
  // Runs backwards because destroying an item shifts the positions of those after it.
  for (int i = static_cast<int>(wx.GetMenuItemCount()) - 1; i >= 0; --i) {
    wxMenuItem* item = wx.FindItemByPosition(static_cast<size_t>(i));
    const unsigned command = command_of_toolkit_id(item->GetId());
    if (command >= m_firstId && command < last) wx.Destroy(item);
  }
  // Clamped only after the removals, since they shorten the menu the position refers to.
  const size_t at = static_cast<size_t>(std::clamp(position, 0, static_cast<int>(wx.GetMenuItemCount())));
  const std::size_t n = std::min(m_capacity, m_entries.size());
  for (std::size_t j = 0; j < n; ++j)
    wx.Insert(at + j, toolkit_id_of_command(m_firstId + static_cast<unsigned>(j)), to_wx(MenuText(j, m_entries[j])));
  if (n == 0) {
    const CKeloString text = doubled_ampersands(keloview_resources().getString(keloview_text::recentFilesEmpty));
    // The placeholder takes the list's first id, so the next update finds it in the range and
    // removes it.
    wx.Insert(at, toolkit_id_of_command(m_firstId), to_wx(text))->Enable(false);
  }
}

bool CKeloRecentFileList::Load(xml::CConfiguration& doc, const char16_t* section) {
  if (m_firstId == 0) return false;
  bool ok = true;
  try {
    const dom::node_list nodes = doc.selectNodes(section, file_name_key);
    for (const dom::node& node : nodes.nodes()) {
      // Entries past the capacity would be dropped below: not read at all, so
      // a section of many thousand names costs no more than a full list.
      if (m_entries.size() >= m_capacity) break;
      const pathname path(node.text());
      // Entries are appended in document order after those already held; blanks and repeats do not
      // use up capacity.
      if (path.empty() || Exists(path) != npos) continue;
      m_entries.push_back(path);
    }
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, "Load recent files: %s\n", e.what());
    ok = false;
  }
  if (m_entries.size() > m_capacity) m_entries.resize(m_capacity);
  m_modified = false;
  return ok;
}

bool CKeloRecentFileList::Save(xml::CConfiguration& doc, const char16_t* section) const {
  if (m_firstId == 0) return false;
  if (!m_modified || m_entries.empty()) return true;
  try {
    m_modified = false;
    dom::node node = doc.getSectionNode(section, true);
    if (!node) return false;
    while (dom::node child = node.first_child()) node.remove_child(child);
    // The old children are gone by now, so the section ends up with exactly these entries, newest
    // first, the order in which Load reads them back.
    for (const pathname& path : m_entries) {
      dom::node element = doc.createElement(file_name_key);
      element.append_child(doc.document().create_text(path.string()));
      node.append_child(element);
    }
    doc.modify(true);
    return true;
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, "Save recent files: %s\n", e.what());
    return false;
  }
}

}  // namespace Kelo
