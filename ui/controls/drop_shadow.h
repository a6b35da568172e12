#pragma once
// Kelo::CKeloDropShadow: the shadow a popup casts on what lies below and
// to the right of it. The screen has no translucent windows to rely on, so
// the shadow is a window of its own behind the popup, painted with what
// the screen showed there before, darkened towards the popup.
#include <memory>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

class wxWindow;

namespace Kelo {

class KELOVIEW_API CKeloDropShadow {
 public:
  // How far the shadow reaches past the popup's right and bottom edges.
  static constexpr int depth = 5;

  CKeloDropShadow();
  ~CKeloDropShadow();
  CKeloDropShadow(const CKeloDropShadow&) = delete;
  CKeloDropShadow& operator=(const CKeloDropShadow&) = delete;

  // Shows the shadow of a popup at the screen rectangle, before the popup
  // itself is shown (so that it lies behind it); owner: any window of the
  // program.
  void show(const kwin::RECT& popup, wxWindow* owner);
  // Puts the shadow directly behind the popup again.
  void fix(wxWindow* popup);
  // Once the popup is on the screen: takes the size it really has (the
  // toolkit may add its border) and lies behind it.
  void follow(wxWindow* popup);
  void hide();
  bool shown() const;
  // The shadow's window rectangle on the screen (empty when not shown).
  kwin::RECT rect() const;

  // What the shadow shows over the picture that was below it: darker the
  // nearer the popup, a pixel of that picture at (x, y) of a shadow of that
  // size.
  static unsigned char shade(unsigned char value, int x, int y, int width, int height);

 private:
  // How much larger than asked a popup may turn out.
  static constexpr int slack = 8;
  void place(const kwin::RECT& popup);

  // The window (gone with its parent, whichever goes first), what the screen
  // showed below it and the picture it shows.
  struct state;
  std::unique_ptr<state> m;
};

}  // namespace Kelo
