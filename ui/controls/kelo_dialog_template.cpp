/*
 * Rewrites a binary dialog template in a single forward pass, reading the old one and writing the
 * new one side by side. The Load overloads find the XML entries and the template bytes, and the
 * private one tells the classic from the extended layout and runs the rewriter. Where the XML has
 * a caption, font, size or position, the old value is still read, so that the reader stays in
 * step, and the new one is written. A read past the end throws, which Load turns into a log line
 * and a false result. Detach then hands the bytes to the dialog.
 */
#include "ui/controls/kelo_dialog_template.h"

#include <exception>
#include <limits>

#include "kernel/dom/dom.h"
#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/win_types.h"
#include "ui/controls/dialog_loader.h"

namespace Kelo {

namespace {

using kwin::template_reader;
using kwin::template_writer;

// A read ran past the end of the template.
struct truncated {
  // Where the reader stood when the data ran out, for the log line.
  std::size_t offset;
};

// Good for one run, since run moves the output away. The loader and the input bytes must outlive
// it.
class rewriter {
 public:
  rewriter(const CDialogLoader& loader, const std::uint8_t* data, std::size_t size)
      : m_loader(loader), m_in(data, size), m_w(m_out) {}

  std::vector<std::uint8_t> run(bool extended) {
    // Comes first because the header already depends on whether the XML gives a font or a size.
    // The header in turn sets the style and item count that the later steps use.
    m_loader.ReadDialogEntries(m_dialog);
    extended ? header_extended() : header_classic();
    title_and_font(extended);
    for (unsigned i = 0; i < m_count; ++i) item(extended);
    m_w.pad4();
    return std::move(m_out);
  }

 private:
  // This reader and its siblings turn a failed read into an exception, so the code that walks the
  // layout needs no checks of its own.
  std::uint16_t u16() {
    std::uint16_t v = 0;
    if (!m_in.u16(v)) throw truncated{m_in.offset()};
    return v;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    if (!m_in.u32(v)) throw truncated{m_in.offset()};
    return v;
  }
  std::uint8_t u8() {
    std::uint8_t v = 0;
    if (!m_in.u8(v)) throw truncated{m_in.offset()};
    return v;
  }
  // Copies a field of varying length as raw bytes, whether it holds a string or a resource number.
  void copy_field() {
    std::size_t begin = 0, length = 0;
    if (!m_in.field_span(begin, length)) throw truncated{m_in.offset()};
    m_w.bytes(m_in.at(begin), length);
  }
  // Moves the reader past a field without writing it, for use where the XML text takes its place.
  void skip_field() {
    std::size_t begin = 0, length = 0;
    if (!m_in.field_span(begin, length)) throw truncated{m_in.offset()};
  }
  std::u16string text() {
    std::u16string s;
    if (!m_in.text(s)) throw truncated{m_in.offset()};
    return s;
  }

  void header_extended() {
    // Initialisers in one declaration run from left to right, so the fields are read in template
    // order. Together they take 26 bytes, the least size Load accepts for this layout.
    const std::uint16_t version = u16(), signature = u16();
    const std::uint32_t help = u32(), ex_style = u32();
    m_style = u32();
    m_count = u16();
    const std::uint16_t x = u16(), y = u16();
    std::uint16_t cx = u16(), cy = u16();
    m_new_style = m_style;
    // m_style still tells whether the input has a font block, while m_new_style tells whether the
    // output gets one. DS_FIXEDSYS goes because together with DS_SETFONT it asks for the shell
    // font: 0x48 becomes 0x40.
    if (m_dialog.found & CDialogLoader::found_font) m_new_style = (m_new_style | kwin::DS_SETFONT) & ~kwin::DS_FIXEDSYS;
    if (m_dialog.found & CDialogLoader::found_size) {
      cx = static_cast<std::uint16_t>(m_dialog.cx);
      cy = static_cast<std::uint16_t>(m_dialog.cy);
    }
    m_w.u16(version);
    m_w.u16(signature);
    m_w.u32(help);
    m_w.u32(ex_style);
    m_w.u32(m_new_style);
    m_w.u16(m_count);
    m_w.u16(x);
    m_w.u16(y);
    m_w.u16(cx);
    m_w.u16(cy);
  }

  void header_classic() {
    // Here the style comes before the extended style, the other way round from the extended
    // layout, and the header takes 18 bytes.
    m_style = u32();
    const std::uint32_t ex_style = u32();
    m_count = u16();
    const std::uint16_t x = u16(), y = u16();
    std::uint16_t cx = u16(), cy = u16();
    m_new_style = m_style;
    if (m_dialog.found & CDialogLoader::found_font) m_new_style |= kwin::DS_SETFONT;
    if (m_dialog.found & CDialogLoader::found_size) {
      cx = static_cast<std::uint16_t>(m_dialog.cx);
      cy = static_cast<std::uint16_t>(m_dialog.cy);
    }
    m_w.u32(m_new_style);
    m_w.u32(ex_style);
    m_w.u16(m_count);
    m_w.u16(x);
    m_w.u16(y);
    m_w.u16(cx);
    m_w.u16(cy);
  }

  void title_and_font(bool extended) {
    copy_field();  // menu
    copy_field();  // window class
    if (m_dialog.found & CDialogLoader::found_caption) {
      skip_field();
      m_w.text(m_dialog.caption);
    } else {
      copy_field();
    }
    // The old font block is read even when the XML font replaces it; otherwise the first item
    // would be read from the middle of it.
    if (m_style & kwin::DS_SETFONT) {
      const std::uint16_t points = u16();
      std::uint8_t charset = 1;
      if (extended) {
        u16();  // weight and italic flag are not kept
        u8();
        charset = u8();
      }
      std::u16string face = text();
      // The template's font fills in when the XML gives none, so the writing below has one source
      // for both cases.
      if (!(m_dialog.found & CDialogLoader::found_font)) {
        m_dialog.pointSize = points;
        m_dialog.charset = charset;
        m_dialog.fontFace = std::move(face);
        m_dialog.found |= CDialogLoader::found_font;
      }
    }
    if (m_new_style & kwin::DS_SETFONT) {
      m_w.u16(m_dialog.pointSize);
      if (extended) {
        m_w.u16(400);
        m_w.u8(0);
        m_w.u8(m_dialog.charset);
      }
      m_w.text(m_dialog.fontFace);
    }
  }

  void item(bool extended) {
    // Each side is aligned by its own offset, because a replaced caption shifts them apart: with
    // the input at 50 and the output at 61, they go on at 52 and 64.
    m_w.pad4();
    m_in.align4();
    std::uint32_t help = 0, ex_style = 0, style = 0, id = 0;
    if (extended) {
      help = u32();
      ex_style = u32();
      style = u32();
    } else {
      style = u32();
      ex_style = u32();
    }
    std::uint16_t x = u16(), y = u16(), cx = u16(), cy = u16();
    id = extended ? u32() : u16();
    CDialogLoader::ControlEntries entries;
    m_loader.ReadControlEntries(id, entries);
    // Bit 1 stands for the caption, 2 for the position and 4 for the size, each on its own: a
    // value of 6 moves and resizes the control but keeps its caption.
    if (entries.found & 2) {
      x = static_cast<std::uint16_t>(entries.x);
      y = static_cast<std::uint16_t>(entries.y);
    }
    if (entries.found & 4) {
      cx = static_cast<std::uint16_t>(entries.cx);
      cy = static_cast<std::uint16_t>(entries.cy);
    }
    if (extended) {
      m_w.u32(help);
      m_w.u32(ex_style);
      m_w.u32(style);
    } else {
      m_w.u32(style);
      m_w.u32(ex_style);
    }
    m_w.u16(x);
    m_w.u16(y);
    m_w.u16(cx);
    m_w.u16(cy);
    // The cast loses nothing, as a classic id was read from 16 bits.
    extended ? m_w.u32(id) : m_w.u16(static_cast<std::uint16_t>(id));
    copy_field();  // class
    if (entries.found & 1) {
      skip_field();
      m_w.text(entries.caption);
    } else {
      copy_field();
    }
    // Creation data: its count word and the bytes, made even.
    const std::size_t start = m_in.offset();
    const std::uint16_t word = u16();
    std::size_t n = word;
    // The classic count includes its own two bytes and the extended one does not: a word of 6
    // means 4 more bytes in the first and 6 in the second. A classic word of 0 or 1 means no data.
    if (!extended) n = word < 2 ? 0 : word - 2u;
    // Measured from the count word, hence the extra 2. The subtraction cannot wrap, since the word
    // has just been read from inside the data.
    if (m_in.size() - start < n + 2) throw truncated{m_in.size()};
    m_w.bytes(m_in.at(start), n + 2);
    // The reader is already past the count word, so just the data is left to skip.
    m_in.skip(n);
    if (n % 2) {
      // The pad byte to an even length; a template ending without it gets one.
      std::uint8_t pad = 0;
      m_in.u8(pad);
      m_w.u8(pad);
    }
  }

  const CDialogLoader& m_loader;
  template_reader m_in;
  // Must stay declared before m_w, which is built on it: members are initialised in order of
  // declaration.
  std::vector<std::uint8_t> m_out;
  template_writer m_w;
  CDialogLoader::DialogEntries m_dialog;
  std::uint32_t m_style = 0;
  std::uint32_t m_new_style = 0;
  std::uint16_t m_count = 0;
};

}  // namespace

std::vector<std::uint8_t> CKeloDialogTemplate::Detach() {
  m_loaded = false;
  return std::move(m_bytes);
}

bool CKeloDialogTemplate::Load(const resource_mgr& mgr, unsigned id) {
  const void* module = kwin::find_resource_module(id, kwin::RT_DIALOG);
  // A null module is passed on as it is; the next overload reports it after checking the XML.
  return Load(mgr, module, id);
}

bool CKeloDialogTemplate::Load(const resource_mgr& mgr, const void* instance, unsigned id) {
  CDialogLoader loader(&mgr);
  if (!loader.Load(id)) return false;
  const binary_resource res(instance, id, kwin::RT_DIALOG);
  if (!instance || !res) {
    KeloSysLog(syslog_error, "Cannot load dialog template with IDD 0x%04X.\n", id);
    return false;
  }
  // The resource has to live through this call alone, because the result is a separate copy.
  return Load(loader, instance, id, res.data(), static_cast<std::size_t>(res.size()));
}

bool CKeloDialogTemplate::Load(const resource_mgr& mgr, const void* instance, unsigned id, const void* data,
                               std::size_t size) {
  CDialogLoader loader(&mgr);
  if (!loader.Load(id)) return false;
  return Load(loader, instance, id, data, size);
}

bool CKeloDialogTemplate::Load(const CDialogLoader& loader, const void* instance, unsigned id, const void* data,
                               std::size_t size) {
  m_bytes.clear();
  m_loaded = false;
  // 18 bytes are a whole classic header, which also makes the look at bytes 2 and 3 below valid.
  if (!data || size < 18) {
    KeloSysLog(syslog_error, "Cannot detect dialog template type: 0x%04X\n", id);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Bytes 2 and 3 are the signature in an extended template but the upper half of the style in a
  // classic one.
  const bool extended = size >= 26 && bytes[2] == 0xFF && bytes[3] == 0xFF;
  if (!extended && bytes[2] == 0xFF && bytes[3] == 0xFF) {
    // A short classic template whose style reads as the extended signature:
    // rewritten to 26 bytes or more it would read back as an extended one.
    KeloSysLog(syslog_error,
               "Load dialog template failed: the classic template of dialog 0x%04X has the extended signature\n", id);
    return false;
  }
  try {
    // The assignment happens only if run returns, so after an exception m_bytes stays empty and
    // m_loaded false.
    m_bytes = rewriter(loader, bytes, size).run(extended);
  } catch (const truncated& t) {
    KeloSysLog(syslog_error, "Load dialog template failed: the template of dialog 0x%04X ends inside a field at byte %Iu\n",
               id, t.offset);
    return false;
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, "Load dialog template failed: %s\n", e.what());
    return false;
  } catch (...) {
    KeloSysLog(syslog_error, "Load dialog template failed: unexpected exception\n");
    return false;
  }
  m_instance = instance;
  m_loaded = true;
  return true;
}

}  // namespace Kelo
