/*
 * Carries the kernel's clipboard calls over to wxTheClipboard. Text crosses as UTF-16 bytes on the
 * kernel's side and as a wxString on the toolkit's; other formats cross as raw bytes under a name
 * built by format_name. register_format hands out the ids, and its two maps give set and get the
 * name again from the id. Calls are expected between open and close, as the toolkit's clipboard
 * wants.
 */
#include "platform/ui/clipboard_wx.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/foundation/clipboard.h"

namespace kwin {

namespace {

constexpr unsigned first_registered = 0xC000;

class toolkit_backend : public Kelo::clipboard_backend {
 public:
  bool open(void*) override { return wxTheClipboard && wxTheClipboard->Open(); }
  void close() override { wxTheClipboard->Close(); }
  bool empty() override {
    wxTheClipboard->Clear();
    return true;
  }

  bool set(unsigned format, const Kelo::xbuffer& data) override {
    if (format == Kelo::clipboard_unicode_text) {
      wxString text;
      // An odd last byte is dropped, and the text ends at the first zero unit or at the end of the
      // data, so a missing terminator does no harm.
      const std::size_t units = static_cast<std::size_t>(data.size() / 2);
      for (std::size_t i = 0; i < units; ++i) {
        unsigned c = data.cdata()[2 * i] | (data.cdata()[2 * i + 1] << 8);
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
          const unsigned lo = data.cdata()[2 * i + 2] | (data.cdata()[2 * i + 3] << 8);
          if (lo >= 0xDC00 && lo < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
            // surrogate without its partner is passed on as it is.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            ++i;
          }
        }
        text += wxUniChar(c);
      }
      return wxTheClipboard->SetData(new wxTextDataObject(text));
    }
    auto* object = new wxCustomDataObject(wxDataFormat(format_name(format)));
    object->SetData(static_cast<std::size_t>(data.size()), data.cdata());
    // The clipboard takes ownership of the object, so it is not deleted here.
    return wxTheClipboard->SetData(object);
  }

  bool get(unsigned format, Kelo::xbuffer& data) override {
    if (format == Kelo::clipboard_unicode_text) {
      if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && !wxTheClipboard->IsSupported(wxDF_TEXT)) return false;
      wxTextDataObject text;
      if (!wxTheClipboard->GetData(text)) return false;
      std::vector<unsigned char> bytes;
      auto unit = [&](unsigned u) {
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
        bytes.push_back(static_cast<unsigned char>(u >> 8));
      };
      for (wxUniChar c : text.GetText()) {
        const unsigned cp = c.GetValue();
        if (cp >= 0x10000) {
          unit(0xD800 + ((cp - 0x10000) >> 10));
          unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          unit(cp);
        }
      }
      // The terminator is part of the data, so even an empty text gives two bytes.
      unit(0);
      std::memcpy(data.resize(bytes.size(), 1), bytes.data(), bytes.size());
      return true;
    }
    const wxDataFormat f(format_name(format));
    if (!wxTheClipboard->IsSupported(f)) return false;
    wxCustomDataObject object(f);
    if (!wxTheClipboard->GetData(object)) return false;
    data.resize(0);
    if (object.GetSize())
      std::memcpy(data.resize(object.GetSize(), 1), object.GetData(), object.GetSize());
    return true;
  }

  unsigned register_format(const char16_t* name) override {
    if (!name || !*name) return 0;
    std::u16string key;
    // Names match without regard to ASCII case. The upper-case key also becomes the toolkit name,
    // so two instances meet on it even when their ids differ through another order of
    // registration.
    for (const char16_t* p = name; *p; ++p) key += (*p >= u'a' && *p <= u'z') ? static_cast<char16_t>(*p - 32) : *p;
    auto it = m_ids.find(key);
    if (it != m_ids.end()) return it->second;
    const unsigned id = first_registered + static_cast<unsigned>(m_ids.size());
    m_ids.emplace(key, id);
    m_names.emplace(id, key);
    return id;
  }

 private:
  // The toolkit's name of a format: registered ones by their name.
  wxString format_name(unsigned format) const {
    auto it = m_names.find(format);
    wxString name = "application/x-kelo-";
    if (it == m_names.end()) return name + wxString::Format("%u", format);
    for (char16_t c : it->second) name += wxUniChar(static_cast<unsigned>(c));
    return name;
  }

  std::map<std::u16string, unsigned> m_ids;
  std::map<unsigned, std::u16string> m_names;
};

}  // namespace

Kelo::clipboard_backend& toolkit_clipboard() {
  // Held by a pointer that is not deleted, so the backend stays usable during static destruction.
  static toolkit_backend* backend = new toolkit_backend;
  return *backend;
}

}  // namespace kwin
