#pragma once
// Loads the kernel's shipped resource texts of one language for the life of
// the object, then puts the process back as it was (texts unloaded, paths
// cleared), so that other tests still see the id names.
#include <string>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/pathname.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"

namespace kelo_test {

// The source tree's shipped folders (conf/, lang/).
inline std::string source_root() { return std::string(KELO_TEST_DATA_DIR) + "/../../../.."; }

class kernel_texts_scope {
 public:
  explicit kernel_texts_scope(const char* lang) : m_previous(Kelo::set_kernel_text_lookup(nullptr)) {
    Kelo::set_kernel_text_lookup(m_previous);
    const Kelo::pathname root(Kelo::from_utf8(source_root()));
    Kelo::CPathConf::InitLangSpecificConfigPath(root + u"/conf/",
                                                root + u"/lang/" + Kelo::from_utf8(lang).GetString() + u"/");
    Kelo::resource_mgr* texts = Kelo::kernel_resources();
    texts->cleanup();
    m_loaded = texts->initialize(nullptr);
  }
  ~kernel_texts_scope() {
    Kelo::kernel_resources()->cleanup();
    Kelo::set_kernel_text_lookup(m_previous);
    Kelo::CPathConf::g_confPath.clear();
    Kelo::CPathConf::g_langPath.clear();
  }
  kernel_texts_scope(const kernel_texts_scope&) = delete;
  kernel_texts_scope& operator=(const kernel_texts_scope&) = delete;
  bool loaded() const { return m_loaded; }

 private:
  Kelo::kernel_text_lookup m_previous;
  bool m_loaded = false;
};

}  // namespace kelo_test
