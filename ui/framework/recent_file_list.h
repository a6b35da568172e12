#pragma once
// Kelo::CKeloRecentFileList: the most recently used files of a module, most
// recent first, shown as numbered commands of a popup menu and kept in the
// module's configuration document as "fileName" elements under a section.
// A list whose first command id is 0 is not set up and does nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/foundation/pathname.h"
#include "kernel/xml/configuration.h"
#include "ui/keloview_export.h"

namespace kwin {
class CMenu;
}

namespace Kelo {

class CKeloModule;

class KELOVIEW_API CKeloRecentFileList {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  CKeloRecentFileList() = default;
  CKeloRecentFileList(const CKeloRecentFileList&) = default;
  CKeloRecentFileList(CKeloRecentFileList&&) noexcept = default;
  CKeloRecentFileList& operator=(const CKeloRecentFileList&) = default;
  CKeloRecentFileList& operator=(CKeloRecentFileList&&) noexcept = default;

  explicit operator bool() const { return m_firstId != 0; }
  std::size_t size() const { return m_entries.size(); }
  std::uint32_t FirstId() const { return m_firstId; }
  std::size_t Capacity() const { return m_capacity; }
  bool IsModified() const { return m_modified; }

  bool Init(CKeloModule& module, std::uint32_t firstId, std::size_t capacity);
  pathname Get(std::size_t index) const;
  void Add(const pathname& path);
  bool Remove(std::size_t index);
  bool Remove(const pathname& path);
  void Trim();
  std::size_t Exists(const pathname& path) const;
  // Replaces the list's commands in the menu with one per entry, from the
  // position on (a grayed placeholder when the list is empty).
  void UpdateMenu(kwin::CMenu* menu, int position) const;
  bool Load(xml::CConfiguration& doc, const char16_t* section);
  // An unmodified or empty list writes nothing (the stored entries stay).
  bool Save(xml::CConfiguration& doc, const char16_t* section) const;

  // The menu text of entry j: its number with a mnemonic for the first ten,
  // then the path with every '&' doubled.
  static CKeloString MenuText(std::size_t j, const pathname& path);

 private:
  std::vector<pathname> m_entries;
  std::uint32_t m_firstId = 0;
  std::size_t m_capacity = 0;
  mutable bool m_modified = false;
};

}  // namespace Kelo
