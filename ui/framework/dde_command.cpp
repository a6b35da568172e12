/*
 * Turns the bytes of an outside command into text, the text into a name and arguments, and offers
 * these to the modules in list order until one accepts. Execute data from a connection and
 * prefixed command-line arguments both end in DdeExecute, which logs standard and other exceptions
 * alike and answers false for them.
 */
#include "ui/framework/dde_command.h"

#include <exception>

#include <wx/toplevel.h>

#include "kernel/foundation/syslog.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

bool dde_command_text(const void* data, std::size_t size, std::vector<char16_t>& text) {
  text.clear();
  if (!data || size == 0 || size % 2 != 0 || size > dde_max_command_bytes) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  text.resize(size / 2);
  // The low byte comes first whatever the host's byte order: 5B 00 becomes 0x005B, an opening
  // bracket.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return true;
}

bool parse_dde_command(const char16_t* text, std::size_t length, dde_command& out) {
  out = dde_command();
  if (!text || length < 2 || text[0] != u'[') return false;
  std::size_t open = 1;
  while (open < length && text[open] != u'(') ++open;
  // Without a parenthesis the last unit must be the closing bracket: "[open]" has length 6, so the
  // name is the 4 units from index 1.
  if (open == length) {
    if (text[length - 1] != u']') return false;
    out.name = CKeloString(text + 1, int(length - 2));
    return true;
  }
  out.name = CKeloString(text + 1, int(open - 1));
  std::size_t p = open + 1;
  if (p < length && text[p] == u')') {
    ++p;
  } else {
    // Each pass starts at an opening quote, so a comma must be followed by another argument:
    // ("a",) fails. After a failure out may still hold the name and the arguments read so far.
    for (;;) {
      if (p >= length || text[p] != u'"') return false;
      std::size_t end = p + 1;
      while (end < length && text[end] != u'"') ++end;
      if (end == length) return false;
      out.args.emplace_back(text + p + 1, int(end - p - 1));
      p = end + 1;
      if (p < length && text[p] == u',') {
        ++p;
        continue;
      }
      if (p < length && text[p] == u')') {
        ++p;
        break;
      }
      return false;
    }
  }
  return p + 1 == length && text[p] == u']';
}

bool CKeloModuleMgr::DdeExecute(const char16_t* text, std::size_t length) {
  while (length > 0 && text[length - 1] == 0) --length;
  try {
    dde_command command;
    if (!parse_dde_command(text, length, command)) return false;
    // The loop walks a copy, so a handler that changes m_modules does not invalidate the
    // iteration.
    const std::vector<CKeloModule*> modules = m_modules;
    for (CKeloModule* m : modules) {
      if (!m->OnDdeExecute(command.name, command.args)) continue;
      const CKeloFrameWnd* frame = GetMainFrame();
      if (auto* top = dynamic_cast<wxTopLevelWindow*>(frame ? frame->GetWxWindow() : nullptr);
          top && top->IsIconized())
        top->Iconize(false);
      return true;
    }
  } catch (const std::exception& e) {
    KeloSysLog(syslog_error, "DdeExecute:: %s\n", *e.what() ? e.what() : "unknown error");
  } catch (...) {
    KeloSysLog(syslog_error, "DdeExecute:: %s\n", "unknown error");
  }
  return false;
}

bool CKeloModuleMgr::ProcessCommandLine(std::vector<CKeloString>& args) {
  const std::size_t prefix = std::char_traits<char16_t>::length(dde_exec_prefix);
  for (auto it = args.begin(); it != args.end();) {
    if (std::size_t(it->GetLength()) >= prefix &&
        std::char_traits<char16_t>::compare(it->GetString(), dde_exec_prefix, prefix) == 0) {
      // Copied before erase destroys the element. The argument goes even when no module accepts
      // the command, so the modules below never see it.
      const CKeloString command = *it;
      it = args.erase(it);
      DdeExecute(command.GetString() + prefix, std::size_t(command.GetLength()) - prefix);
    } else {
      ++it;
    }
  }
  const std::vector<CKeloModule*> modules = m_modules;
  for (CKeloModule* m : modules)
    if (!m->ProcessCommandLine(args)) return false;
  return true;
}

}  // namespace Kelo
