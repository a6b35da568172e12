/*
 * Provides a plain white child window as the frame's view, leaving the rest of the interface at
 * its defaults.
 */
#include "ui/framework/frame_view.h"

#include <wx/window.h>

namespace Kelo {

CKeloFrameView::~CKeloFrameView() = default;

namespace {

class plain_view : public CKeloFrameView {
 public:
  bool Create(wxWindow* parent, int id) override {
    // The parent window deletes its children, so m_window is not deleted here.
    m_window = new wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS);
    m_window->SetBackgroundColour(*wxWHITE);
    return true;
  }
  wxWindow* window() const override { return m_window; }

 private:
  wxWindow* m_window = nullptr;
};

}  // namespace

std::unique_ptr<CKeloFrameView> make_plain_frame_view() { return std::make_unique<plain_view>(); }

}  // namespace Kelo
