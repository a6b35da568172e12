#pragma once
// Reversible edits of one editor: records grouped in sessions (one per user
// action), played back in either direction by the manager.
#include <cstddef>
#include <cstdint>
#include <list>

#include "kernel/foundation/intrusive_ptr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloUndoSession;

// One reversible change. operator() undoes it and adds the record or records
// that would redo it to the given session.
class KELOVIEW_API CKeloUndoInfoBaseImpl : public reference_counter_impl<CKeloUndoInfoBaseImpl> {
public:
  // Read on the first record of a session only.
  enum : std::uint8_t {
    restore_modified = 1,  // the modified flag after the session is played
    session_start = 2,     // first record of a session in the manager's lists
  };

  CKeloUndoInfoBaseImpl() = default;
  virtual ~CKeloUndoInfoBaseImpl();
  virtual void operator()(CKeloUndoSession& session) = 0;

  std::uint8_t flags() const { return m_flags; }
  void set_flags(std::uint8_t flags) { m_flags = flags; }

private:
  std::uint8_t m_flags = 0;
};

using undo_record_list = std::list<intrusive_ptr<CKeloUndoInfoBaseImpl>>;

// The records of one user action, in the order they were added.
class KELOVIEW_API CKeloUndoSession {
public:
  CKeloUndoSession() = default;
  CKeloUndoSession(const CKeloUndoSession&) = default;  // shares the records
  CKeloUndoSession& operator=(const CKeloUndoSession&) = default;
  virtual ~CKeloUndoSession();

  // Clears the record's session-start bit and appends it with a reference.
  void add(CKeloUndoInfoBaseImpl* record);
  void clear() { m_records.clear(); }
  bool empty() const { return m_records.empty(); }
  std::uint64_t size() const { return m_records.size(); }

  const undo_record_list& records() const { return m_records; }

private:
  friend class CKeloUndoManager;
  undo_record_list m_records;
};

// The undo and redo stacks of one editor and the modified flag of its document.
class KELOVIEW_API CKeloUndoManager {
public:
  CKeloUndoManager() = default;
  CKeloUndoManager(const CKeloUndoManager&) = default;  // shares the records
  CKeloUndoManager& operator=(const CKeloUndoManager&) = default;
  virtual ~CKeloUndoManager();

  // Stores a finished action; modified is the document's state before it,
  // the state its undo returns to. The session is left empty.
  void commit(CKeloUndoSession& session, bool modified);
  // Each plays back one session; modified is the document's state before the
  // call, read the new one from is_modified().
  void undo(bool modified);
  void redo(bool modified);

  bool can_undo() const { return !m_undo.empty(); }
  bool can_redo() const { return !m_redo.empty(); }
  // Releases both lists; modified and limit stay.
  void reset();
  // The present state counts as the saved one: playing any stored session
  // marks the document modified.
  void reset_modified();
  // 0 or less: no limit. Nothing is dropped before the next commit.
  void set_limit(std::int32_t limit) { m_limit = limit; }
  bool is_modified() const { return m_modified; }

  std::int32_t limit() const { return m_limit; }
  std::int32_t count() const { return m_count; }
  const undo_record_list& undo_list() const { return m_undo; }
  const undo_record_list& redo_list() const { return m_redo; }

protected:
  // Plays the last session of `from` and stores its counter-session at the
  // end of `to`. Returns whether the session's first record was reached.
  // When a record throws, the counter-records gathered so far are still
  // stored (so the played part can be played back), the failing record is
  // dropped, the unplayed rest stays in `from` and the exception goes on.
  bool play_list(undo_record_list& from, undo_record_list& to, bool modified);

private:
  static void store_session(undo_record_list& session, undo_record_list& to, bool modified);

  undo_record_list m_undo;
  undo_record_list m_redo;
  bool m_modified = false;
  std::int32_t m_limit = -1;
  std::int32_t m_count = 0;
  struct playback_failure {
    bool rest_left = false;       // the failing session's first record was not reached
    bool counter_stored = false;  // the played part went to the other list
  } m_failure;
};

}  // namespace Kelo
