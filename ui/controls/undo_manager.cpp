/*
 * Keeps undo and redo as two flat lists of records, where a session_start flag on a record marks
 * where each session begins. commit appends a session to the undo list; undo and redo hand both
 * lists to play_list in opposite roles, which runs records from the back and gathers their
 * counter-records as a new session. m_count follows the sessions in the undo list, not the
 * records.
 */
#include "ui/controls/undo_manager.h"

#include <exception>

namespace Kelo {

CKeloUndoInfoBaseImpl::~CKeloUndoInfoBaseImpl() = default;

CKeloUndoSession::~CKeloUndoSession() = default;

void CKeloUndoSession::add(CKeloUndoInfoBaseImpl* record) {
  if (!record) return;
  record->set_flags(record->flags() & ~CKeloUndoInfoBaseImpl::session_start);
  m_records.emplace_back(record);
}

CKeloUndoManager::~CKeloUndoManager() {
  m_redo.clear();
  m_undo.clear();
}

void CKeloUndoManager::store_session(undo_record_list& session, undo_record_list& to, bool modified) {
  if (session.empty()) return;
  // Only the first record carries the session's flags. The splice then moves the nodes without
  // copying and leaves the session empty.
  CKeloUndoInfoBaseImpl& first = *session.front();
  std::uint8_t flags = first.flags() | CKeloUndoInfoBaseImpl::session_start;
  if (modified) flags |= CKeloUndoInfoBaseImpl::restore_modified;
  first.set_flags(flags);
  to.splice(to.end(), session);
}

void CKeloUndoManager::commit(CKeloUndoSession& session, bool modified) {
  // A new action invalidates whatever could be redone, so this happens even when the session turns
  // out to be empty.
  m_redo.clear();
  if (session.m_records.empty()) return;
  store_session(session.m_records, m_undo, modified);
  ++m_count;
  if (m_limit > 0 && m_count > m_limit) {
    // Drop the oldest session: everything before the second session start.
    auto next = m_undo.begin();
    if (next != m_undo.end()) ++next;
    while (next != m_undo.end() && !((*next)->flags() & CKeloUndoInfoBaseImpl::session_start)) ++next;
    m_undo.erase(m_undo.begin(), next);
    --m_count;
  }
}

bool CKeloUndoManager::play_list(undo_record_list& from, undo_record_list& to, bool modified) {
  CKeloUndoSession counter;
  bool reached_start = false;
  m_failure = {};
  try {
    while (!from.empty()) {
      // Taken out of the list before it runs, so a record that throws is already gone from it.
      intrusive_ptr<CKeloUndoInfoBaseImpl> record = std::move(from.back());
      from.pop_back();
      // Read before the call, because a record that adds itself to counter loses its session_start
      // bit in add.
      const std::uint8_t flags = record->flags();
      m_failure.rest_left = !(flags & CKeloUndoInfoBaseImpl::session_start) && !from.empty();
      (*record)(counter);
      if (flags & CKeloUndoInfoBaseImpl::session_start) {
        m_modified = (flags & CKeloUndoInfoBaseImpl::restore_modified) != 0;
        reached_start = true;
        break;
      }
    }
  } catch (...) {
    m_failure.counter_stored = !counter.empty();
    store_session(counter.m_records, to, modified);
    throw;
  }
  // Records A, B, C play as C, B, A; the counter-session C', B', A' starts at C' and later plays
  // back as A', B', C'.
  store_session(counter.m_records, to, modified);
  return reached_start;
}

void CKeloUndoManager::undo(bool modified) {
  if (m_undo.empty()) return;
  --m_count;
  try {
    play_list(m_undo, m_redo, modified);
  } catch (...) {
    // The unplayed rest of the session is still a session of the undo list.
    if (m_failure.rest_left) ++m_count;
    throw;
  }
}

void CKeloUndoManager::redo(bool modified) {
  if (m_redo.empty()) return;
  ++m_count;
  try {
    play_list(m_redo, m_undo, modified);
  } catch (...) {
    // Only the part already played came back to the undo list.
    if (!m_failure.counter_stored) --m_count;
    throw;
  }
}

void CKeloUndoManager::reset() {
  m_redo.clear();
  m_undo.clear();
  m_count = 0;
}

void CKeloUndoManager::reset_modified() {
  for (auto& r : m_undo) r->set_flags(r->flags() | CKeloUndoInfoBaseImpl::restore_modified);
  for (auto& r : m_redo) r->set_flags(r->flags() | CKeloUndoInfoBaseImpl::restore_modified);
}

}  // namespace Kelo
