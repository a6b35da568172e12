#include "platform/ui/registered_message.h"

#include <map>
#include <mutex>

namespace kwin {

UINT RegisterWindowMessage(const std::u16string& name) {
  static std::mutex lock;
  static std::map<std::u16string, UINT> ids;
  if (name.empty()) return 0;
  std::lock_guard<std::mutex> guard(lock);
  const auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  const UINT id = first_registered_message + UINT(ids.size());
  if (id > last_registered_message) return 0;
  ids.emplace(name, id);
  return id;
}

}  // namespace kwin
