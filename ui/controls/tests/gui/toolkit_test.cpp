// The GUI test environment itself: the screen's resolution and the pinned
// faces the font roles resolve to.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include "platform/ui/font_roles.h"

namespace toolkit_test {

TEST(GuiEnvironment, ScreenAndFontsArePinned) {
  wxFrame frame(nullptr, wxID_ANY, "probe");
  wxClientDC dc(&frame);
  EXPECT_EQ(dc.GetPPI().y, 96);
  wxFont font(wxFontInfo(9).FaceName(kwin::resolve_face(u"MS UI Gothic")));
  ASSERT_TRUE(font.IsOk());
  EXPECT_EQ(font.GetFaceName(), wxString(kwin::SANS_FAMILY));
  EXPECT_TRUE(kwin::face_installed(u"Noto Sans CJK JP"));
  EXPECT_FALSE(kwin::face_installed(u"No Such Face 42"));
}

}  // namespace toolkit_test
