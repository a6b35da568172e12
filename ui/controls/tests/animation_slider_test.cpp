// The animation slider without a window: positions and pixels both ways,
// the limit and maximum rules, and its tool-bar item made by class name with
// the width rule of its command's "width" attribute against a given screen.
#include <gtest/gtest.h>

#include <string>

#include "kernel/dom/dom.h"
#include "kernel/xml/xml_document.h"
#include "ui/controls/animation_slider.h"
#include "ui/controls/custom_cmd_item.h"

namespace animation_slider_test {

using namespace Kelo;

TEST(AnimationSlider, PositionsAndPixels) {
  // 228 pixels wide: 200 usable pixels from x 14.
  EXPECT_EQ(CKeloAnimationSlider::PosToX(0, 100, 228), 14);
  EXPECT_EQ(CKeloAnimationSlider::PosToX(50, 100, 228), 114);
  EXPECT_EQ(CKeloAnimationSlider::PosToX(100, 100, 228), 214);
  EXPECT_EQ(CKeloAnimationSlider::PosToX(300, 100, 228), 214);  // beyond the maximum: the end
  EXPECT_EQ(CKeloAnimationSlider::PosToX(7, 0, 228), 14);       // no maximum: the start
  struct row {
    int x, width;
    unsigned max, limit, pos;
  } rows[] = {
      {14, 228, 100, 100, 0},   {114, 228, 100, 100, 50}, {214, 228, 100, 100, 100}, {400, 228, 100, 100, 100},
      {-5, 228, 100, 100, 0},   {114, 228, 100, 30, 30},  {300, 228, 100, 30, 30},   {20, 44, 100, 100, 0},
      {40, 44, 100, 100, 0},    {30, 45, 100, 100, 94},   {120, 228, 0, 0, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(CKeloAnimationSlider::XToPos(r.x, r.width, r.max, r.limit), r.pos) << r.x << " of " << r.width;
}

TEST(AnimationSlider, LimitAndMaximumWithoutAWindow) {
  CKeloAnimationSlider s;
  s.SetMax(100);
  s.SetLimit(60);
  s.SetPos(80);  // above the limit: the limit
  EXPECT_EQ(s.GetPos(), 60u);
  s.SetLimit(20);  // below the position: the position stays
  EXPECT_EQ(s.GetLimit(), 20u);
  EXPECT_EQ(s.GetPos(), 60u);
  s.SetLimit(500);  // never above the maximum
  EXPECT_EQ(s.GetLimit(), 100u);
  s.SetMax(40);  // lowers the limit with it, not the position
  EXPECT_EQ(s.GetMax(), 40u);
  EXPECT_EQ(s.GetLimit(), 40u);
  EXPECT_EQ(s.GetPos(), 60u);
}

TEST(AnimationSliderItem, WidthRule) {
  struct row {
    const char16_t* text;
    int screen;
    unsigned width;
  } rows[] = {
      {u"1024:400 1280:600 900", 1280, 600}, {u"1024:400 1280:600 900", 1920, 900},
      {u"1024:400 1280:600 900", 800, 400},  {u"1280:600 1024:400", 1000, 400},  // sorted by screen width
      {u"20", 1280, 64},                      {u"5000", 1280, 1024},
      {u"wide", 1280, 700},                   {u"", 1280, 700},
      {u"1024:400", 1280, 700},               {u"x:3 1024 :5", 1280, 1024},
      {nullptr, 1280, 700},
  };
  for (const row& r : rows)
    EXPECT_EQ(ItemWidthForScreen(r.text, r.screen, 700), r.width)
        << (r.text ? std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)) : "null") << " on "
        << r.screen;
}

TEST(AnimationSliderItem, MadeByClassNameAndInitialisedFromItsElement) {
  EXPECT_EQ(CreateCmdItem(u"NoSuchItem"), nullptr);
  auto item = CreateCmdItem(u"CKeloAnimationSliderCmdItem");
  ASSERT_NE(item, nullptr);
  auto* slider = dynamic_cast<CKeloAnimationSliderCmdItem*>(item.get());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->ItemWidth(), 700u);
  dom::document doc = xml::createDocument(nullptr);
  const std::string xml = "<command id=\"1\" width=\"1024:400 1280:600 900\"/>";
  ASSERT_TRUE(doc.load_memory(xml.data(), xml.size()));
  CKeloAnimationSliderCmdItem::SetScreenWidthForTests(1280);
  EXPECT_TRUE(slider->InitItem(command_info{}, doc.root_element().attributes()));
  CKeloAnimationSliderCmdItem::SetScreenWidthForTests(0);
  EXPECT_EQ(slider->ItemWidth(), 600u);
  EXPECT_EQ(slider->ItemSize(kwin::SIZE{2000, 24}).cx, 600);
  EXPECT_EQ(slider->ItemSize(kwin::SIZE{2000, 24}).cy, 24);
  // Limits and positions through the item: negatives count as 0.
  slider->SetLimitRange(50, 80);
  slider->SetPos(70);
  EXPECT_EQ(slider->GetPos(), 50u);
  slider->SetLimitRange(-3, -9);
  EXPECT_EQ(slider->Slider().GetMax(), 0u);
  EXPECT_EQ(slider->Slider().GetLimit(), 0u);
  slider->SetLimitRange(90, 40);
  EXPECT_EQ(slider->Slider().GetLimit(), 40u);
  slider->SetPos(-4);
  EXPECT_EQ(slider->GetPos(), 0u);
  slider->Activate();
  EXPECT_EQ(slider->Slider().GetMax(), 0u);
  EXPECT_EQ(slider->GetPos(), 0u);
}

}  // namespace animation_slider_test
