#pragma once
// CTarvelApp: the application class of the Tarvel program. All behaviour is
// the framework's; the program adds its start-up: the splash window while
// the world loads, the main frame, its title and how it is shown.
#include <memory>

#include "ui/framework/kelo_app.h"

namespace Kelo {
class CKeloFrameWnd;
}

class CTarvelApp : public Kelo::CKeloApp {
 public:
  CTarvelApp();
  ~CTarvelApp() override;

  int InitInstance() override;
  int ExitInstance() override;

  Kelo::CKeloFrameWnd* Frame() const { return m_frame.get(); }

 private:
  std::unique_ptr<Kelo::CKeloFrameWnd> m_frame;
};
