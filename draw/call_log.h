#pragma once
// Every drawable keeps the calls made on it, each with its arguments as text,
// so that callers can be checked without a window; a renderer draws from the
// drawable's items, never from this log. The program switches recording off:
// a drawable changed on every frame would otherwise grow its log without end.
#include <cstdint>
#include <string>
#include <vector>

#include "draw/kelodraw_export.h"

namespace Kelo::draw {

struct recorded_call {
  std::string name;
  std::string args;  // arguments in call order, separated by one space
  std::string text() const { return args.empty() ? name : name + " " + args; }
};

class KELODRAW_API call_log {
 public:
  // Whether calls are kept (on by default, for tests); changes are counted
  // either way. Process-wide.
  static void set_recording(bool on);
  static bool recording();
  void add(std::string name, std::string args = {});
  // For arguments whose text costs something to build (a drawable filled
  // with many items): make_args runs only while recording.
  template <class MakeArgs>
  void add_with(const char* name, MakeArgs&& make_args) {
    if (recording())
      add(name, make_args());
    else
      ++m_changes;
  }
  const std::vector<recorded_call>& calls() const { return m_calls; }
  // "name args" of every call, in order.
  std::vector<std::string> texts() const;
  // The calls of that name.
  std::vector<recorded_call> named(const std::string& name) const;
  void clear() { m_calls.clear(); }
  // Calls ever logged plus changes marked without a log entry; clear keeps
  // it, so a view can tell that a drawable changed.
  uint64_t changes() const { return m_changes; }
  void mark_changed() { ++m_changes; }

 private:
  std::vector<recorded_call> m_calls;
  uint64_t m_changes = 0;
};

// Argument texts: doubles as "%.16g", pointers as hexadecimal identities.
KELODRAW_API std::string arg(double value);
KELODRAW_API std::string arg(const void* identity);

}  // namespace Kelo::draw
