#pragma once
// Kelo::CKeloLogBuffer: the warnings and errors an operation collects instead
// of showing one box per problem, shown together at its end in the log
// message dialog. Buffers nest: the newest one is the process's current
// buffer until it is destroyed; code that reports calls the static
// operations, which fall back to a plain box when no buffer is active.
#include <string>
#include <string_view>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloLogBuffer {
 public:
  enum LogType : int { log_error = 0, log_warning = 1, log_info = log_warning };
  // Buttons of ShowMessage: bit 0 ends the dialog with 1, bit 1 with 5.
  enum : kwin::UINT { button_ok = 1, button_ignore = 2 };
  static constexpr kwin::UINT MB_ICONHAND = 0x10;

  struct LogData {
    LogData() = default;
    LogData(LogType t, std::u16string s) : type(t), text(std::move(s)) {}
    LogType type = log_error;
    std::u16string text;
  };
  // Takes the entries in place of the dialog (a batch run, a test).
  using MessageHandler = void (*)(const std::vector<LogData>& entries);

  CKeloLogBuffer();
  ~CKeloLogBuffer();
  CKeloLogBuffer(const CKeloLogBuffer&) = delete;
  CKeloLogBuffer& operator=(const CKeloLogBuffer&) = delete;

  // Stores the text on one line: every line feed becomes "; ".
  bool Add(LogType type, std::u16string_view text);
  bool Add(LogType type, const char16_t* text) { return Add(type, std::u16string_view(text ? text : u"")); }
  bool Add(LogType type, const std::u16string& text) { return Add(type, std::u16string_view(text)); }
  bool Add(LogType type, const CKeloString& text) {
    return Add(type, std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
  }
  void Clear() { m_entries.clear(); }
  bool HasLogs() const { return !m_entries.empty(); }
  bool HasErrors() const;
  bool empty() const { return m_entries.empty(); }
  const std::vector<LogData>& Entries() const { return m_entries; }

  // 1 without showing anything when there are no entries; 1 after handing
  // them to the installed handler; otherwise the log message dialog's result.
  std::int64_t ShowMessage(kwin::UINT buttons) const;

  // Reports go to the innermost buffer; false when none is active.
  static bool Print(LogType type, std::u16string_view text);
  static bool Warning(std::u16string_view text) { return Print(log_warning, text); }
  static bool Error(std::u16string_view text) { return Print(log_error, text); }
  static bool IsActive() { return m_current != nullptr; }
  static CKeloLogBuffer* Current() { return m_current; }
  // Without a buffer the box is shown and its answer returned; with one the
  // text is recorded (an error for the stop icon, else a warning) and the
  // answer is -1.
  static int MessageBoxW(const char16_t* text, kwin::UINT type);
  // Returns the previous handler; null restores the dialog.
  static MessageHandler SetMessageHandler(MessageHandler handler);

 private:
  std::vector<LogData> m_entries;
  CKeloLogBuffer* m_previous;
  static CKeloLogBuffer* m_current;
  static MessageHandler m_handler;
};

}  // namespace Kelo
