#pragma once
// The iconv conversions a thread keeps open for the code-page conversions
// (text_codepage.cpp): opening one looks its modules up anew each time,
// which cost more than converting a table cell. Inside the library only,
// no part of its interface; header-only, so that its tests use the same
// class.
#include <iconv.h>

#include <map>
#include <string>

namespace Kelo {

class kept_conversions {
 public:
  kept_conversions() = default;
  kept_conversions(const kept_conversions&) = delete;
  kept_conversions& operator=(const kept_conversions&) = delete;
  ~kept_conversions() {
    for (const auto& [names, cd] : m_open)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // The conversion in its initial state, whatever shift its last user left
  // it in (a call cut off half-way), or (iconv_t)-1.
  iconv_t get(const std::string& to, const std::string& from) {
    if (to.empty() || from.empty()) return reinterpret_cast<iconv_t>(-1);
    std::string names = to;
    names += '\0';
    names += from;
    auto it = m_open.find(names);
    if (it == m_open.end()) it = m_open.emplace(std::move(names), iconv_open(to.c_str(), from.c_str())).first;
    if (it->second != reinterpret_cast<iconv_t>(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  std::map<std::string, iconv_t> m_open;
};

}  // namespace Kelo
