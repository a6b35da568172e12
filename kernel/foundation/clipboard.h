#pragma once
// CKeloClipboard: raw data of any format and Unicode text on the clipboard,
// opened and closed within each call. The clipboard itself is a backend the
// UI layer installs; until then a process-local clipboard serves.
#include <cstddef>
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

inline constexpr unsigned clipboard_unicode_text = 13;

// What a clipboard must do for the wrapper. `open` may fail (another owner).
class KELOBASE_API clipboard_backend {
 public:
  virtual ~clipboard_backend() = default;
  virtual bool open(void* window) = 0;
  virtual void close() = 0;
  virtual bool empty() = 0;
  // Takes the bytes over on success.
  virtual bool set(unsigned format, const xbuffer& data) = 0;
  virtual bool get(unsigned format, xbuffer& data) = 0;
  // The id of a named format, the same for the same name; 0 on failure.
  virtual unsigned register_format(const char16_t* name) = 0;
};

// Installs a backend (null: the process-local one); returns the previous one.
KELOBASE_API clipboard_backend* set_clipboard_backend(clipboard_backend* backend);

class KELOBASE_API CKeloClipboard {
 public:
  explicit CKeloClipboard(void* window = nullptr) : m_window(window) {}

  bool SetData(unsigned format, const void* data, size_t size);
  bool GetData(unsigned format, xbuffer& data);
  bool SetString(const CKeloString& text);
  bool GetString(CKeloString& text);
  CKeloString GetString();
  static unsigned RegisterFormat(const char16_t* name);

 private:
  void* m_window;
};

}  // namespace Kelo
