#pragma once
// Helpers the interactive programs share: exceptions as texts and message
// boxes, the user's cancel, the save prompts, the KML filter, texts
// shortened to a width with "...", time spans in words, mouse clicks
// forwarded to another window, monitor work areas and the foreground.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/systime.h"
#include "platform/ui/dc.h"
#include "platform/ui/exceptions.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloSimpleException : public kwin::CException {
 public:
  CKeloSimpleException(const CKeloString& message, int autoDelete)
      : CException(autoDelete != 0), m_message(message) {}
  int GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext = nullptr) const override;

 private:
  CKeloString m_message;
};

// Throws the library's one cancel exception (Delete leaves it alive).
[[noreturn]] KELOVIEW_API void KeloThrowCancelException();
// The exception's text in buffer, or "Unknown error"; deletes the exception
// unless keep.
KELOVIEW_API const char16_t* GetExceptionMessage(kwin::CException* e, char16_t* buffer, kwin::UINT capacity,
                                                 bool keep);
KELOVIEW_API void ReportExceptionMessage(kwin::CException* e, bool keep);

KELOVIEW_API int QuerySaveValues(int type);
KELOVIEW_API int QuerySaveChanges(int type);
KELOVIEW_API CKeloString GetKmlFilterString();

// Fits texts to pixel widths in one font.
class KELOVIEW_API CKeloAbbreviateString {
 public:
  // Measures in dc as it is; dc stays the caller's.
  explicit CKeloAbbreviateString(kwin::CDC& dc);
  // Measures in the window's font (the screen's font for null); a window
  // that is gone raises the resource exception.
  explicit CKeloAbbreviateString(kwin::CWnd* wnd);
  ~CKeloAbbreviateString();
  CKeloAbbreviateString(const CKeloAbbreviateString&) = delete;
  CKeloAbbreviateString& operator=(const CKeloAbbreviateString&) = delete;

  CKeloString Abbreviate(const CKeloString& text, int width) const;
  int EllipsisWidth() const { return m_ellipsisWidth; }

 private:
  kwin::CDC* m_dc;
  kwin::LOGFONTW m_previousFont;
  bool m_fontSelected = false;
  bool m_release = false;
  int m_ellipsisWidth = 0;
};

// How many leading characters of text fit in width.
KELOVIEW_API int CalcPointIndex(kwin::CDC& dc, const char16_t* text, int width);

KELOVIEW_API CKeloString to_time_string(int hours, int minutes, int seconds, int milliseconds);
KELOVIEW_API CKeloString to_time_string(const milliseconds& span);
KELOVIEW_API CKeloString to_time_string(const kwin::CTime& time);

// A left click (press, and release when click) at pt, given in source's
// client coordinates (the screen's for null), sent or posted to target.
KELOVIEW_API void SendMouseMessage(kwin::CWnd* source, kwin::CWnd* target, kwin::UINT flags, const kwin::POINT& pt,
                                   bool click);
KELOVIEW_API void PostMouseMessage(kwin::CWnd* source, kwin::CWnd* target, kwin::UINT flags, const kwin::POINT& pt,
                                   bool click);

KELOVIEW_API bool GetWorkArea(const kwin::POINT& pt, kwin::RECT& out);
KELOVIEW_API bool GetWorkArea(const kwin::RECT& r, kwin::RECT& out);
KELOVIEW_API bool GetWorkArea(kwin::HWND hwnd, kwin::RECT& out);
KELOVIEW_API void ForceSetForegroundWindow(kwin::HWND hwnd);

}  // namespace Kelo
