#include "platform/ui/resource_modules.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "kernel/foundation/binary_resource.h"

namespace kwin {

namespace {

struct module_list {
  std::mutex lock;
  std::vector<const void*> modules;
};

module_list& modules() {
  static module_list* list = new module_list;  // modules may unload after static teardown
  return *list;
}

}  // namespace

void add_resource_module(const void* module) {
  module_list& m = modules();
  std::lock_guard guard(m.lock);
  if (std::find(m.modules.begin(), m.modules.end(), module) == m.modules.end()) m.modules.push_back(module);
}

void remove_resource_module(const void* module) {
  module_list& m = modules();
  std::lock_guard guard(m.lock);
  std::erase(m.modules, module);
}

const void* find_resource_module(unsigned id, const char* type) {
  module_list& m = modules();
  std::lock_guard guard(m.lock);
  for (auto it = m.modules.rbegin(); it != m.modules.rend(); ++it)
    if (Kelo::binary_resource(*it, id, type)) return *it;
  return nullptr;
}

}  // namespace kwin
