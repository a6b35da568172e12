#pragma once
// Kelo::CKeloLogBuffer: the messages an operation collected (errors and
// notes), shown together at its end in the log message dialog.
#include <string>
#include <vector>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloLogBuffer;

// Takes the buffer in place of the dialog (a batch run, a test).
class KELOVIEW_API IKeloLogMessageHandler {
 public:
  virtual void OnLogMessage(const CKeloLogBuffer& buffer, kwin::UINT buttons) = 0;

 protected:
  ~IKeloLogMessageHandler() = default;
};

class KELOVIEW_API CKeloLogBuffer {
 public:
  enum : int { log_error = 0, log_info = 1 };
  // Buttons of ShowMessage.
  enum : kwin::UINT { button_ok = 1, button_ignore = 2 };
  static constexpr kwin::UINT MB_ICONHAND = 0x10;

  struct LogData {
    int type = log_info;
    std::u16string text;
  };

  CKeloLogBuffer() = default;
  virtual ~CKeloLogBuffer();

  void Add(int type, std::u16string text) { m_entries.push_back({type, std::move(text)}); }
  // Stores the text as an error for MB_ICONHAND and as a note otherwise;
  // answers IDOK.
  int MessageBoxW(const std::u16string& text, const std::u16string& caption = {}, kwin::UINT type = 0);
  bool HasErrors() const;
  bool empty() const { return m_entries.empty(); }
  void Clear() { m_entries.clear(); }
  const std::vector<LogData>& Entries() const { return m_entries; }

  // 1 at once when there is nothing to show or a handler is installed (it
  // gets the buffer); otherwise the result of the log message dialog.
  int ShowMessage(kwin::UINT buttons);

  // Null removes it; returns the previous one.
  static IKeloLogMessageHandler* SetMessageHandler(IKeloLogMessageHandler* handler);

 private:
  std::vector<LogData> m_entries;
};

}  // namespace Kelo
