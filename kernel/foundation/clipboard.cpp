/*
 * Moves bytes and text between callers and a clipboard backend, which is a process-local store
 * until another one is installed. SetData and GetData hold an open_clipboard guard, so the backend
 * is closed again on each return path. Text goes through the same two calls under one format id,
 * as UTF-16 units with a terminating zero. Registering a format skips the open step and asks the
 * backend directly.
 */
#include "kernel/foundation/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace Kelo {

namespace {

// Registered format ids start where the system's do.
constexpr unsigned k_first_registered = 0xC000;

class local_clipboard : public clipboard_backend {
 public:
  // The lock stays held until close(), so another thread's open() waits instead of failing. It is
  // recursive, so the thread holding the clipboard can still register a format, which takes the
  // same lock.
  bool open(void*) override {
    m_lock.lock();
    return true;
  }
  void close() override { m_lock.unlock(); }
  bool empty() override {
    m_data.clear();
    return true;
  }
  bool set(unsigned format, const xbuffer& data) override {
    m_data[format] = data;
    return true;
  }
  bool get(unsigned format, xbuffer& data) override {
    auto it = m_data.find(format);
    if (it == m_data.end()) return false;
    data = it->second;
    return true;
  }
  unsigned register_format(const char16_t* name) override {
    if (!name || !*name) return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::u16string key;
    for (const char16_t* p = name; *p; ++p) key += (*p >= u'a' && *p <= u'z') ? static_cast<char16_t>(*p - 32) : *p;
    auto it = m_formats.find(key);
    if (it != m_formats.end()) return it->second;
    // Entries are never removed, so the map's size gives the next unused id: the first name gets
    // 0xC000, the second 0xC001. Keys are folded to ASCII upper case, so "abc" and "ABC" share one
    // id.
    unsigned id = k_first_registered + static_cast<unsigned>(m_formats.size());
    m_formats.emplace(key, id);
    return id;
  }

 private:
  std::recursive_mutex m_lock;
  std::map<unsigned, xbuffer> m_data;
  std::map<std::u16string, unsigned> m_formats;
};

local_clipboard g_local;
clipboard_backend* g_backend = &g_local;

// Opens the clipboard for one call and closes it whatever happens.
class open_clipboard {
 public:
  explicit open_clipboard(void* window) : m_open(g_backend->open(window)) {}
  ~open_clipboard() {
    if (m_open) g_backend->close();
  }
  open_clipboard(const open_clipboard&) = delete;
  open_clipboard& operator=(const open_clipboard&) = delete;
  explicit operator bool() const { return m_open; }

 private:
  bool m_open;
};

}  // namespace

clipboard_backend* set_clipboard_backend(clipboard_backend* backend) {
  clipboard_backend* old = g_backend;
  g_backend = backend ? backend : &g_local;
  return old;
}

bool CKeloClipboard::SetData(unsigned format, const void* data, size_t size) {
  if (!data && size) return false;
  xbuffer block;
  block.resize(size, 1);
  if (size) std::memcpy(block.data(), data, size);
  else block.data();
  open_clipboard clip(m_window);
  if (!clip || !g_backend->empty()) return false;
  return g_backend->set(format, block);
}

bool CKeloClipboard::GetData(unsigned format, xbuffer& data) {
  open_clipboard clip(m_window);
  if (!clip) return false;
  // Reading into a separate block leaves the caller's buffer as it was when the format is missing.
  xbuffer block;
  if (!g_backend->get(format, block)) return false;
  data.resize(0);
  if (block.size()) std::memcpy(data.resize(block.size(), 1), block.cdata(), block.size());
  return true;
}

bool CKeloClipboard::SetString(const CKeloString& text) {
  return SetData(clipboard_unicode_text, text.GetString(), (static_cast<size_t>(text.GetLength()) + 1) * 2);
}

bool CKeloClipboard::GetString(CKeloString& text) {
  xbuffer block;
  if (!GetData(clipboard_unicode_text, block)) return false;
  // An odd last byte is dropped: 7 bytes give 3 units. Data without a terminating zero is read to
  // its end.
  size_t units = block.size() / 2;
  text.Empty();
  for (size_t i = 0; i < units; ++i) {
    auto c = static_cast<char16_t>(block.cdata()[2 * i] | block.cdata()[2 * i + 1] << 8);
    if (c == 0) break;
    text.AppendChar(c);
  }
  return true;
}

CKeloString CKeloClipboard::GetString() {
  CKeloString text;
  if (!GetString(text)) text.Empty();
  return text;
}

unsigned CKeloClipboard::RegisterFormat(const char16_t* name) { return g_backend->register_format(name); }

}  // namespace Kelo
