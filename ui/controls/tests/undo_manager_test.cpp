/*
 * Checks how an undo manager stores committed sessions, plays them back and keeps the document's
 * modified flag. Records are collected in a session, commit moves them to the undo list, and undo
 * or redo plays the last session while the counter records it adds form a session on the opposite
 * list. The test records log their names in one global list and count themselves in another
 * global, so each test can check the order of playing and the fixture can check for leaks. The
 * flag passed to undo and redo is the state before the call, which the opposite step later
 * restores.
 */
#include "ui/controls/undo_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace undo_manager_test {

using namespace Kelo;

// Not reset between tests, so a leaked record also fails the tests that run after it in the same
// process.
int g_live = 0;
std::vector<std::string> g_played;

// Undoing "x" logs it and adds the record that redoes it ("x'", and back).
class counting_record : public CKeloUndoInfoBaseImpl {
public:
  explicit counting_record(std::string name, bool counter = true, bool fail = false, bool fail_counter = false)
      : m_name(std::move(name)), m_counter(counter), m_fail(fail), m_fail_counter(fail_counter) {
    ++g_live;
  }
  ~counting_record() override { --g_live; }
  // A failing record throws before it logs or adds anything, so it leaves no trace. The prime is
  // toggled: undoing "a" adds "a'", and playing that adds "a" again. The counter record fails if
  // m_fail_counter is set.
  void operator()(CKeloUndoSession& session) override {
    if (m_fail) throw std::runtime_error("cannot undo " + m_name);
    g_played.push_back(m_name);
    if (!m_counter) return;
    const bool primed = !m_name.empty() && m_name.back() == '\'';
    session.add(new counting_record(primed ? m_name.substr(0, m_name.size() - 1) : m_name + "'", true, m_fail_counter));
  }
  const std::string& name() const { return m_name; }

private:
  std::string m_name;
  bool m_counter, m_fail, m_fail_counter;
};

// The unchecked cast relies on every record in these tests being a counting_record.
std::string name_of(const intrusive_ptr<CKeloUndoInfoBaseImpl>& r) {
  return static_cast<const counting_record&>(*r).name();
}

// Sessions of a list as "a b|c" (| between sessions).
std::string layout(const undo_record_list& list) {
  std::string out;
  for (const auto& r : list) {
    // The first record gets no mark even if it starts a session, so its flag has to be checked
    // separately.
    if (!out.empty()) out += (r->flags() & CKeloUndoInfoBaseImpl::session_start) ? "|" : " ";
    out += name_of(r);
  }
  return out;
}

// The flag is the document's state before the action, which undoing the session restores. The
// session is empty afterwards because its records move to the manager.
void commit(CKeloUndoManager& m, std::vector<std::string> names, bool modified = true) {
  CKeloUndoSession s;
  for (auto& n : names) s.add(new counting_record(n));
  m.commit(s, modified);
  EXPECT_TRUE(s.empty());
}

class UndoManager : public ::testing::Test {
protected:
  void SetUp() override { g_played.clear(); }
  // Managers and sessions are locals of the test body and are gone by now, so a record still alive
  // has a reference that was not released.
  void TearDown() override { EXPECT_EQ(g_live, 0) << "records leaked"; }
};

TEST_F(UndoManager, CommitStoresSessionsAndEmptyCommitOnlyClearsRedo) {
  CKeloUndoManager m;
  EXPECT_FALSE(m.can_undo());
  EXPECT_EQ(m.limit(), -1);
  commit(m, {"a", "b"});
  commit(m, {"c"});
  EXPECT_EQ(layout(m.undo_list()), "a b|c");
  EXPECT_TRUE(m.undo_list().front()->flags() & CKeloUndoInfoBaseImpl::session_start);
  EXPECT_EQ(m.count(), 2);
  m.undo(false);
  EXPECT_EQ(layout(m.redo_list()), "c'");
  EXPECT_EQ(m.count(), 1);
  const bool modified = m.is_modified();

  CKeloUndoSession empty;
  // The false differs from the current state, which undoing c had set to true; the comparison
  // below shows that an empty commit ignores it.
  m.commit(empty, false);
  EXPECT_FALSE(m.can_redo());
  EXPECT_EQ(layout(m.undo_list()), "a b");
  EXPECT_EQ(m.count(), 1);
  EXPECT_EQ(m.is_modified(), modified);
}

TEST_F(UndoManager, LimitDropsTheOldestSessionOnePerCommit) {
  {
    CKeloUndoManager m;
    m.set_limit(2);
    commit(m, {"1a", "1b"});
    commit(m, {"2"});
    commit(m, {"3a", "3b"});
    // The limit counts sessions, not records: 1a and 1b go together.
    EXPECT_EQ(layout(m.undo_list()), "2|3a 3b");
    EXPECT_EQ(m.count(), 2);
  }
  {
    // Lowering the limit below what is stored keeps the number of sessions.
    CKeloUndoManager m;
    for (int i = 1; i <= 5; ++i) commit(m, {std::to_string(i)});
    m.set_limit(1);
    EXPECT_EQ(m.count(), 5);
    // One session goes and one comes, so the count stays at 5 instead of falling to the new limit.
    commit(m, {"6"});
    EXPECT_EQ(m.count(), 5);
    EXPECT_EQ(layout(m.undo_list()), "2|3|4|5|6");
    commit(m, {"7"});
    EXPECT_EQ(layout(m.undo_list()), "3|4|5|6|7");
  }
  // Zero and negative limits both mean no limit.
  for (int limit : {0, -1}) {
    CKeloUndoManager m;
    m.set_limit(limit);
    for (int i = 0; i < 50; ++i) commit(m, {"x"});
    EXPECT_EQ(m.count(), 50) << limit;
    EXPECT_EQ(m.undo_list().size(), 50u) << limit;
  }
}

TEST_F(UndoManager, UndoAndRedoReplayInOrder) {
  CKeloUndoManager m;
  commit(m, {"a", "b", "c"});
  m.undo(true);
  EXPECT_EQ(g_played, (std::vector<std::string>{"c", "b", "a"}));
  // The counter records are stored in the order they were made. Playing that list from its end
  // gives a' b' c', and so the undo list gets back its first order.
  EXPECT_EQ(layout(m.redo_list()), "c' b' a'");
  EXPECT_FALSE(m.can_undo());
  g_played.clear();
  m.redo(false);
  EXPECT_EQ(g_played, (std::vector<std::string>{"a'", "b'", "c'"}));
  EXPECT_EQ(layout(m.undo_list()), "a b c");
  EXPECT_EQ(m.count(), 1);
  // A new action drops what could be redone.
  m.undo(true);
  commit(m, {"d"});
  EXPECT_FALSE(m.can_redo());
  EXPECT_EQ(layout(m.undo_list()), "d");
}

TEST_F(UndoManager, PlayingWithNothingStoredChangesNothing) {
  CKeloUndoManager m;
  commit(m, {"a"}, false);
  m.undo(true);  // modified false now
  // With nothing to undo the argument is ignored: the flag stays false, and what can be redone is
  // kept.
  m.undo(true);
  EXPECT_EQ(m.count(), 0);
  EXPECT_FALSE(m.is_modified());
  EXPECT_EQ(layout(m.redo_list()), "a'");
  m.redo(false);
  m.redo(false);
  EXPECT_EQ(m.count(), 1);
  EXPECT_EQ(layout(m.undo_list()), "a");
}

TEST_F(UndoManager, ModifiedFlagFollowsThePlayedSession) {
  CKeloUndoManager m;
  commit(m, {"a"}, false);  // document was saved before a
  commit(m, {"b"}, true);
  m.undo(true);
  EXPECT_TRUE(m.is_modified());  // back to after a: modified
  m.undo(true);
  EXPECT_FALSE(m.is_modified());  // back to the saved state
  // The false is stored with a, but the flag now becomes the true that the undo of a was given.
  m.redo(false);
  EXPECT_TRUE(m.is_modified());  // the state the undo was given
  m.redo(true);
  EXPECT_TRUE(m.is_modified());
  m.undo(false);  // the caller says: unmodified before this undo
  m.redo(true);
  // The redo restores the false given to the undo just before, not its own argument.
  EXPECT_FALSE(m.is_modified());

  // Saved now: every stored session leads away from the saved state.
  m.undo(true);
  EXPECT_EQ(layout(m.undo_list()), "a");
  EXPECT_EQ(layout(m.redo_list()), "b'");
  // The saved state is now the one just after a, so undoing a has to report a modified document,
  // although a was committed with false.
  m.reset_modified();
  for (auto& r : m.undo_list()) EXPECT_TRUE(r->flags() & CKeloUndoInfoBaseImpl::restore_modified);
  m.undo(false);
  EXPECT_TRUE(m.is_modified());
  // The first redo returns to the saved state and restores false; the second plays b' and leaves
  // that state again, so the flag ends up true.
  m.redo(false);
  m.redo(false);
  EXPECT_TRUE(m.is_modified());
}

TEST_F(UndoManager, RecordWithoutCounterRecordLeavesNothingToRedo) {
  CKeloUndoManager m;
  CKeloUndoSession s;
  // Adds no counter record when played, so the undo produces an empty session, which is not stored
  // for redo.
  s.add(new counting_record("once", false));
  m.commit(s, true);
  m.undo(true);
  EXPECT_FALSE(m.can_redo());
  EXPECT_EQ(m.count(), 0);
}

TEST_F(UndoManager, ResetKeepsModifiedAndLimit) {
  CKeloUndoManager m;
  m.set_limit(3);
  commit(m, {"a"}, true);
  commit(m, {"b"}, true);
  // Leaves one session on each list, so the reset has both to clear, and restores the true stored
  // with b.
  m.undo(false);
  ASSERT_TRUE(m.is_modified());
  m.reset();
  EXPECT_FALSE(m.can_undo());
  EXPECT_FALSE(m.can_redo());
  EXPECT_TRUE(m.is_modified());
  EXPECT_EQ(m.limit(), 3);
  EXPECT_EQ(m.count(), 0);
}

TEST_F(UndoManager, AddClearsSessionStartAndKeepsRestoreModified) {
  CKeloUndoSession s;
  auto* r = new counting_record("a");
  r->set_flags(CKeloUndoInfoBaseImpl::session_start | CKeloUndoInfoBaseImpl::restore_modified);
  s.add(r);
  // Where a session starts is settled by the commit, so a mark the record brings along is removed.
  // The raw pointer stays valid because the session holds the only reference, and it must not be
  // used after the clear below.
  EXPECT_EQ(r->flags(), CKeloUndoInfoBaseImpl::restore_modified);
  EXPECT_EQ(r->get_ref_count(), 1);
  EXPECT_EQ(s.size(), 1u);
  // A null record is ignored.
  s.add(nullptr);
  EXPECT_EQ(s.size(), 1u);
  s.clear();
  EXPECT_TRUE(s.empty());
}

TEST_F(UndoManager, CopiesShareRecordsAndEveryReferenceIsReleased) {
  intrusive_ptr<CKeloUndoInfoBaseImpl> watched(new counting_record("w"));
  {
    CKeloUndoSession s;
    s.add(watched.get());
    CKeloUndoSession copy(s);
    // One reference each for watched, the session and its copy.
    EXPECT_EQ(watched->get_ref_count(), 3);
    CKeloUndoManager m;
    m.set_limit(4);
    m.commit(s, true);
    EXPECT_EQ(watched->get_ref_count(), 3);  // moved, not taken again
    commit(m, {"x"});
    // Gives the manager a redo list as well, so the copies below are checked for both lists, the
    // count and the limit.
    m.undo(false);
    CKeloUndoManager other(m);
    EXPECT_EQ(watched->get_ref_count(), 4);
    EXPECT_EQ(other.count(), 1);
    EXPECT_EQ(other.limit(), 4);
    EXPECT_EQ(layout(other.redo_list()), "x'");
    CKeloUndoManager assigned;
    assigned = other;
    EXPECT_EQ(watched->get_ref_count(), 5);
  }
  // The sessions and all three managers have released theirs, and only watched is left.
  EXPECT_EQ(watched->get_ref_count(), 1);
}

TEST_F(UndoManager, FailingRecordLeavesListsConsistent) {
  CKeloUndoManager m;
  {
    CKeloUndoSession s;
    s.add(new counting_record("a"));
    s.add(new counting_record("bad", true, true));
    s.add(new counting_record("c"));
    m.commit(s, false);
  }
  // Records play from the last: c succeeds, bad throws and is dropped, and a is not reached.
  EXPECT_THROW(m.undo(true), std::runtime_error);
  // c was undone and can be redone; a is still to undo as its own session.
  EXPECT_EQ(layout(m.undo_list()), "a");
  EXPECT_EQ(layout(m.redo_list()), "c'");
  EXPECT_EQ(m.count(), 1);
  m.undo(true);
  // The false given at the commit was not lost when the session broke off; undoing a restores it.
  EXPECT_FALSE(m.is_modified());
  EXPECT_EQ(m.count(), 0);
  // Two undo calls made these records, so they are two sessions and take two redo calls.
  EXPECT_EQ(layout(m.redo_list()), "c'|a'");

  // A failing redo: the record that fails is dropped and, having brought
  // nothing back, leaves the count where it was.
  CKeloUndoManager r;
  {
    CKeloUndoSession s;
    // Undoing z works, but the z' it adds throws when played, so only the redo fails.
    s.add(new counting_record("z", true, false, true));
    r.commit(s, true);
  }
  r.undo(true);
  EXPECT_EQ(r.count(), 0);
  EXPECT_THROW(r.redo(false), std::runtime_error);
  EXPECT_EQ(r.count(), 0);
  EXPECT_FALSE(r.can_undo());
  EXPECT_FALSE(r.can_redo());
}

}  // namespace undo_manager_test
