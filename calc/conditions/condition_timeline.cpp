// The order of the time-loop operations (see condition_timeline.h).
#include "calc/conditions/condition_timeline.h"

#include <algorithm>

void CVelConditionTimeline::SortByAppearTime(CVelConditionPtrList& list) {
  std::stable_sort(list.begin(), list.end(), [](const CVelCondition* a, const CVelCondition* b) {
    return a->m_appearTime.value < b->m_appearTime.value;
  });
}

CVelConditionTimeline::CVelConditionTimeline(CVelConditionPtrList pending) : m_pending(std::move(pending)) {
  SortByAppearTime(m_pending);
}

// Time must not run backwards between calls, as m_next only moves forward. Retiring comes first,
// so a condition that both appears and expires between two steps still gets one: with times 1000
// and 1500 and a step at 2000, it appears and is applied now, and retires at the next step.
void CVelConditionTimeline::Step(CVelSimulation& sim, int64_t now, int64_t startTime) {
  size_t retired = 0;
  while (retired < m_active.size() && m_active[retired]->m_disappearTime.value <= now) {
    CVelCondition* c = m_active[retired++];
    c->Disappear(sim);
    c->m_active = false;
  }
  m_active.erase(m_active.begin(), m_active.begin() + ptrdiff_t(retired));

  bool appeared = false;
  while (m_next < m_pending.size() && m_pending[m_next]->m_appearTime.value <= now) {
    CVelCondition* c = m_pending[m_next++];
    c->m_active = true;
    c->Appear(sim);
    m_active.push_back(c);
    appeared = true;
  }
  // The retire loop stops at the first later time, so the order must be restored after additions.
  if (appeared)
    std::stable_sort(m_active.begin(), m_active.end(), [](const CVelCondition* a, const CVelCondition* b) {
      return a->m_disappearTime.value < b->m_disappearTime.value;
    });

  // Resets finish before the first apply; in a single loop, a later reset could wipe inputs just
  // applied to shared cells.
  for (CVelCondition* c : m_active) c->ResetInputs(sim);
  const double seconds = double(now - startTime) / 1000.0;
  for (CVelCondition* c : m_active) c->ApplyInputs(sim, seconds);
}
