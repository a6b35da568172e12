/*
 * A test loads the texts once, raises a box in the code it exercises, then compares the recorded
 * text with text_of for the same id. While a scripted_boxes object lives, its static handler finds
 * it through one static pointer, so only one may live at a time. The loader is compiled only when
 * one of the two test data macros is defined.
 */
#pragma once
// The library's own resource texts (lang/ENG/keloview.res.xml of the source
// tree) loaded into its manager, and message boxes answered by a script
// that records what they showed.
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/xml/path_conf.h"
#include "ui/base/keloview_resources.h"

namespace kv_test {

#ifdef KELO_TEST_DATA_DIR
inline bool load_keloview_texts() {
  // The static runs the load once per process; a failed load is remembered too, so later calls
  // return false without trying again.
  static const bool loaded = [] {
    const std::string root = std::string(KELO_TEST_DATA_DIR) + "/../../../..";
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((root + "/conf").c_str()),
                                                Kelo::from_utf8((root + "/lang/ENG").c_str()));
    Kelo::xml::LoadErrorInfo error;
    return Kelo::keloview_resources().initialize(&error);
  }();
  return loaded;
}
#elif defined(KELO_GUI_TEST_DATA)
inline bool load_keloview_texts() {
  static const bool loaded = [] {
    // One level further up than the branch above: five directories from this data directory to the
    // root, not four.
    const std::string root = std::string(KELO_GUI_TEST_DATA) + "/../../../../..";
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((root + "/conf").c_str()),
                                                Kelo::from_utf8((root + "/lang/ENG").c_str()));
    Kelo::xml::LoadErrorInfo error;
    return Kelo::keloview_resources().initialize(&error);
  }();
  return loaded;
}
#endif

struct shown_box {
  std::u16string text;
  unsigned style;
};

// Installs itself for its lifetime; every box answers `answer`.
class scripted_boxes {
 public:
  explicit scripted_boxes(int answer = Kelo::IDOK) {
    // Set before the handler goes in, because handle uses s_self without a null check.
    s_self = this;
    m_answer = answer;
    m_previous = Kelo::set_message_box_handler(&scripted_boxes::handle);
  }
  ~scripted_boxes() {
    Kelo::set_message_box_handler(m_previous);
    s_self = nullptr;
  }
  std::vector<shown_box> shown;
  std::vector<int> answers;  // taken in order before `answer`

 private:
  static int handle(const char16_t* text, unsigned style) {
    s_self->shown.push_back({text ? text : u"", style});
    // Queued answers are used up from the front; with {IDNO} and the default IDOK, the first box
    // gets IDNO and later ones IDOK.
    if (!s_self->answers.empty()) {
      const int a = s_self->answers.front();
      s_self->answers.erase(s_self->answers.begin());
      return a;
    }
    return s_self->m_answer;
  }
  static inline scripted_boxes* s_self = nullptr;
  int m_answer;
  Kelo::message_box_handler m_previous;
};

inline std::u16string text_of(unsigned id) {
  const CKeloString s = Kelo::keloview_resources().getString(id);
  // Copied by length, so the result does not depend on the life of s.
  return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

}  // namespace kv_test
