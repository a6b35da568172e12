#pragma once
// Runs a function when the scope ends, however it ends (a failed ASSERT
// returns from the test at once): puts back what a test changed for the whole
// process, so one failing case leaves the next ones the state they expect.
#include <utility>

namespace kelo_test {

template <class Restore>
class at_scope_end {
 public:
  explicit at_scope_end(Restore restore) : m_restore(std::move(restore)) {}
  ~at_scope_end() { now(); }
  at_scope_end(const at_scope_end&) = delete;
  at_scope_end& operator=(const at_scope_end&) = delete;

  // Runs it before the end, where the test goes on to look at the outcome;
  // the end then runs nothing.
  void now() {
    if (!m_pending) return;
    m_pending = false;
    m_restore();
  }

 private:
  Restore m_restore;
  bool m_pending = true;
};

}  // namespace kelo_test
