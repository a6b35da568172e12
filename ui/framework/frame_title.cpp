/*
 * Composes the frame's window text and notes when it needs composing again. Each setter compares
 * first, so setting an equal value leaves no update pending.
 */
#include "ui/framework/frame_title.h"

namespace Kelo {

CKeloString FrameWindowText(const CKeloString& title, const CKeloString& document, bool modified,
                            bool documentVisible, bool addToTitle) {
  CKeloString text = title;
  // With title "App", document "plan" and modified true the result is "App - * plan".
  if (addToTitle && !document.IsEmpty() && documentVisible) {
    text += modified ? u" - * " : u" - ";
    text += document;
  }
  return text;
}

void frame_title::set_document(const CKeloString& name) {
  if (name == m_document) return;
  m_document = name;
  m_pending = true;
}

void frame_title::set_modified(bool modified) {
  if (modified == m_modified) return;
  m_modified = modified;
  m_pending = true;
}

void frame_title::show_document(bool show) {
  if (show == m_visible) return;
  m_visible = show;
  m_pending = true;
}

}  // namespace Kelo
