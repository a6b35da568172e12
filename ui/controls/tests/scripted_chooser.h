#pragma once
// A file chooser that answers from a script: each run records its request,
// presses the scripted buttons, then offers the scripted paths one by one
// until one is accepted (none accepted, or a cancel: the run is cancelled).
#include <deque>
#include <string>
#include <vector>

#include "platform/ui/file_chooser.h"

namespace kv_test {

class scripted_chooser : public kwin::file_chooser, public kwin::chooser_session {
 public:
  struct step {
    std::vector<std::u16string> offers;
    int choice = -1;  // the encoding item the user leaves selected; -1 keeps the request's
    unsigned press = 0;
    std::u16string selection = {}, folder = {}, name = {};
  };

  scripted_chooser() { m_previous = kwin::set_file_chooser(this); }
  ~scripted_chooser() override { kwin::set_file_chooser(m_previous); }

  std::deque<step> steps;
  std::vector<kwin::chooser_request> requests;
  std::vector<std::u16string> accepted_offers, refused_offers;

  void run(const kwin::chooser_request& request, kwin::chooser_result& result,
           const std::function<bool(const std::u16string&)>& accept,
           const std::function<void(unsigned, kwin::chooser_session&)>& on_button) override {
    requests.push_back(request);
    result = kwin::chooser_result{};
    step s = steps.empty() ? step{} : steps.front();
    if (!steps.empty()) steps.pop_front();
    result.choice_selected = s.choice >= 0 ? s.choice : request.choice_selected;
    m_step = s;
    m_closed = false;
    if (s.press) {
      on_button(s.press, *this);
      if (m_closed) {
        result.result = m_closeOk ? kwin::IDOK : kwin::IDCANCEL;
        if (m_closeOk) result.paths = {m_closePath};
        return;
      }
    }
    for (const std::u16string& p : s.offers) {
      if (accept(p)) {
        accepted_offers.push_back(p);
        result.result = kwin::IDOK;
        result.paths = s.offers;
        result.paths.erase(result.paths.begin(), result.paths.begin() + (&p - s.offers.data()));
        return;
      }
      refused_offers.push_back(p);
    }
  }

  std::u16string selection() const override { return m_step.selection; }
  std::u16string folder() const override { return m_step.folder; }
  std::u16string name_text() const override { return m_step.name; }
  void close(bool ok, const std::u16string& path) override {
    m_closed = true;
    m_closeOk = ok;
    m_closePath = path;
  }

 private:
  kwin::file_chooser* m_previous;
  step m_step;
  bool m_closed = false, m_closeOk = false;
  std::u16string m_closePath;
};

}  // namespace kv_test
