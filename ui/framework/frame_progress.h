#pragma once
// The progress shown while a long load runs: a range (the work's length and
// the number of steps it is shown in) and the current position in it. The
// base shows nothing; the frame's status bar and tests derive from it.
#include <cstdint>

#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloFrameProgress {
 public:
  virtual ~CKeloFrameProgress() = default;
  virtual void SetRange(int64_t length, int steps) {
    m_length = length;
    m_steps = steps;
  }
  virtual void SetPos(int64_t pos) { m_pos = pos; }

  int64_t length() const { return m_length; }
  int steps() const { return m_steps; }
  int64_t pos() const { return m_pos; }

 private:
  int64_t m_length = 0;
  int m_steps = 0;
  int64_t m_pos = 0;
};

}  // namespace Kelo
