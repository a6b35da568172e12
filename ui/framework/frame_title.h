#pragma once
// The main frame's window text: the title text, and after it, when a
// document name is set and shown, " - " (" - * " while the document is
// modified) and the name. Changes of name, mark or visibility only mark the
// text for the next idle update.
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo {

KELOVIEW_API CKeloString FrameWindowText(const CKeloString& title, const CKeloString& document, bool modified,
                                         bool documentVisible, bool addToTitle);

class KELOVIEW_API frame_title {
 public:
  const CKeloString& title() const { return m_title; }
  void set_title(const CKeloString& title) { m_title = title; }
  const CKeloString& document() const { return m_document; }
  bool modified() const { return m_modified; }
  bool document_visible() const { return m_visible; }

  // Each marks the text for update when the value changed.
  void set_document(const CKeloString& name);
  void set_modified(bool modified);
  void show_document(bool show);

  bool update_pending() const { return m_pending; }
  void clear_pending() { m_pending = false; }
  CKeloString text(bool addToTitle) const {
    return FrameWindowText(m_title, m_document, m_modified, m_visible, addToTitle);
  }

 private:
  CKeloString m_title;
  CKeloString m_document;
  bool m_modified = false;
  bool m_visible = true;
  bool m_pending = false;
};

}  // namespace Kelo
