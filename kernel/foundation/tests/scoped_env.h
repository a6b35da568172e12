#pragma once
// An environment variable a test sets or clears for itself: the case sees the
// value it chose whatever the caller's environment holds, and the caller's
// value comes back however the case ends (a failed ASSERT returns at once).
#include <cstdlib>
#include <optional>
#include <string>

namespace kelo_test {

// Sets `name` to `value`, or clears it when `value` is null.
inline void set_env(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

// Sets `name` to `value` (null: clears it) while the object lives; the case
// may set it again meanwhile. A fixture keeps several in a std::list.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : m_name(name) {
    if (const char* v = std::getenv(name)) m_caller = v;
    set_env(name, value);
  }
  ~scoped_env() { set_env(m_name.c_str(), m_caller ? m_caller->c_str() : nullptr); }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_caller;
};

}  // namespace kelo_test
