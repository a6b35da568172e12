#pragma once
// The command side of the module manager: every command a module declares
// by name gets a run-time id, dense from 40000 in registration order, and an
// entry with the texts the menus, tool bars and status bar show, read from
// the module's resource XML; shortcut keys declared there become the
// frame's accelerator entries.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

class wxAcceleratorTable;

namespace Kelo {

class CKeloModule;
class resource_mgr;
struct KeloCommandNameDef;

// A shortcut key: flags (0x01 virtual key, 0x04 Shift, 0x08 Ctrl, 0x10 Alt),
// the virtual-key code and the command.
struct ACCEL {
  std::uint8_t fVirt = 0;
  std::uint16_t key = 0;
  std::uint16_t cmd = 0;
  friend bool operator==(const ACCEL&, const ACCEL&) = default;
};

struct KeloCommandInfo {
  CKeloModule* module = nullptr;
  unsigned id = 0;
  const char16_t* name = nullptr;       // the module's own text, not copied
  const char16_t* itemClass = nullptr;  // a tool-bar-only command when set
  CKeloString caption;
  CKeloString guidanceText;
  CKeloString extraGuidanceText;
  CKeloString tooltipText;
  CKeloString menuCaption;
};

class KELOVIEW_API command_registry {
 public:
  static constexpr unsigned first_command_id = 40000;
  static constexpr unsigned filtered_id = 0xFFFFFFFFu;

  void RegisterCommandNames(CKeloModule* module, const KeloCommandNameDef* table);
  // False when the resources hold no "commands" list; null resources: true.
  bool UpdateCommandText(CKeloModule* module, const resource_mgr* resources);

  const KeloCommandInfo* FindCommandInfo(unsigned id) const;
  KeloCommandInfo* FindCommandInfo(unsigned id);
  // Names match exactly, letter case included.
  const KeloCommandInfo* FindCommandInfo(const CKeloModule* module, const char16_t* name) const;
  void update_caption_text(unsigned id, const CKeloString& text);
  std::size_t size() const { return m_commands.size(); }

  void AddShortcutKey(std::uint8_t fVirt, std::uint16_t key, std::uint16_t command);
  const std::vector<ACCEL>& Accels() const { return m_accels; }

 private:
  std::vector<KeloCommandInfo> m_commands;
  std::map<std::pair<const CKeloModule*, std::u16string>, unsigned> m_names;
  std::vector<ACCEL> m_accels;
};

// The toolkit's accelerator table for the entries (virtual keys mapped to
// the toolkit's key codes; entries it cannot express are left out).
KELOVIEW_API wxAcceleratorTable make_accelerator_table(const std::vector<ACCEL>& accels);

}  // namespace Kelo
