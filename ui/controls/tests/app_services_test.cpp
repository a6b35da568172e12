// What the controls use of the application framework: the version text
// and its default, the batch flag, and modules that offer no splash
// picture unless they say otherwise.
#include <gtest/gtest.h>

#include "kernel/imaging/image_buffer.h"
#include "ui/framework/kelo_app.h"

namespace app_services_test {

using namespace Kelo;

TEST(KeloApp, VersionTextAndBatchFlag) {
  CKeloApp app;
  EXPECT_FALSE(app.IsBatchMode());
  EXPECT_EQ(app.VersionString(), u"Tarvel Version 3.4.11");
  app.SetVersionSetting(u"Tarvel Version 9.0 beta");
  EXPECT_EQ(app.VersionString(), u"Tarvel Version 9.0 beta");
  app.SetVersionSetting(u"");
  EXPECT_EQ(app.VersionString(), u"Tarvel Version 3.4.11");
}

TEST(KeloApp, ModulesOfferNoSplashPictureByDefault) {
  CKeloModuleMgr mgr;
  CKeloModule a(mgr), b(mgr);
  ASSERT_EQ(mgr.GetModules().size(), 2u);
  EXPECT_EQ(mgr.GetModules()[0], &a);
  image_buffer image;
  EXPECT_FALSE(a.get_splash_image(image));
  EXPECT_TRUE(image.empty());
}

}  // namespace app_services_test
