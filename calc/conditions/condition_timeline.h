#pragma once
// The order in which the time loop drives the collected conditions: each
// step first retires the conditions whose disappearTime has come, then brings
// in those whose appearTime has come, then resets and applies the inputs of
// every active condition.
#include <cstdint>
#include <vector>

#include "calc/conditions/condition.h"

class CVelConditionTimeline {
 public:
  // The run list as CollectConditions filled it; sorted here by appearTime,
  // keeping the collection order of equal times.
  explicit CVelConditionTimeline(CVelConditionPtrList pending);

  // One step at the current simulation time (kernel milliseconds); the
  // inputs are applied with the seconds since startTime.
  void Step(CVelSimulation& sim, int64_t now, int64_t startTime);

  const CVelConditionPtrList& Active() const { return m_active; }
  size_t PendingCount() const { return m_pending.size() - m_next; }

  static void SortByAppearTime(CVelConditionPtrList& list);

 private:
  CVelConditionPtrList m_pending;
  size_t m_next = 0;  // first pending condition not yet appeared
  CVelConditionPtrList m_active;  // sorted by disappearTime
};
