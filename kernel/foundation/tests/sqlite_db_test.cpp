// The SQLite layer, with the sqlite3 shell as the judge of what it wrote.
#include "kernel/foundation/sqlite_db.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kernel/foundation/tests/oracle_tool.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace sqlite_db_test {

namespace {

using namespace Kelo;

// Runs one statement through the command-line shell and returns whether it exited with 0; `out`
// gets the output either way. The statement stands between double quotes on the command line, so
// it must not hold any itself.
bool shell(const std::string& db, const std::string& sql, std::string& out) {
  kelo_test::tool_result r = kelo_test::run_tool("sqlite3 -batch '" + db + "' \"" + sql + "\"");
  out = std::move(r.output);
  return r.status == 0;
}

bool have_shell() { return kelo_test::tool_present("sqlite3"); }

// Gives each test a fresh database file with one table t. Members are destroyed in reverse order,
// so the connection m_db goes before the tree that holds its file. m_file is the same path in the
// form the shell command needs.
class SQLiteLayer : public testing::Test {
 protected:
  void SetUp() override {
    m_file = m_tree.at("t.db");
    m_db.Open(m_tree.path("t.db"));
    m_db.Execute(u"CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, big INTEGER, x REAL, data BLOB)");
  }
  kelo_test::temp_tree m_tree;
  std::string m_file;
  SQLiteDatabase m_db;
};

TEST_F(SQLiteLayer, BoundValuesAsTheShellSeesThem) {
  if (!have_shell()) GTEST_SKIP() << "sqlite3 shell not installed";
  {
    // The second argument takes the write lock at once; the third says whether the destructor
    // commits. Here it does not, so without the Commit below the rows would be rolled back.
    SQLiteTransaction tr(m_db, true, false);
    // Plain and named parameters share one numbering: the two question marks are 1 and 2, and the
    // named ones follow. Names are bound with their leading ':' or '@'.
    SQLiteStmt ins(m_db, u"INSERT INTO t(name, big, x, data) VALUES(?, ?, :x, @data)");
    // The zero byte in front shows that the length given counts, not a terminator.
    const unsigned char blob[] = {0, 1, 0xFF};
    ins.BindText(1, u"it's \"\u6F22\"; DROP TABLE t");  // stays a value
    ins.BindInt64(2, -9000000000000LL);
    ins.BindDouble(u":x", 0.1);
    ins.BindBlob(u"@data", blob, 3);
    EXPECT_EQ(ins.Step(), 101);
    ins.Reset();
    // A reset keeps the bound values, so without this call the second row would repeat the first
    // one's name, x and data instead of holding NULL.
    ins.ClearBindings();
    ins.BindInt(2, 7);
    EXPECT_EQ(ins.Step(), 101);
    // The shell is another process and sees only committed rows.
    tr.Commit();
  }
  std::string out;
  ASSERT_TRUE(shell(m_file, "SELECT quote(name), big, quote(x), quote(data) FROM t ORDER BY id", out)) << out;
  // quote() doubles the apostrophe and writes the blob in hex. The three escaped bytes are U+6F22
  // in UTF-8.
  EXPECT_EQ(out, "'it''s \"\xE6\xBC\xA2\"; DROP TABLE t'|-9000000000000|0.1|X'0001FF'\nNULL|7|NULL|NULL\n");
}

TEST_F(SQLiteLayer, QueryCursorAndColumns) {
  EXPECT_EQ(m_db.Execute(u"INSERT INTO t(name, big) VALUES('a', 1), ('\u3042\u3044', 2)"), 2);
  SQLiteQuery q(m_db, u"SELECT Name, big, data FROM t WHERE big >= ? ORDER BY big");
  q.BindInt(1, 1);
  EXPECT_EQ(q.GetColumnCount(), 3);
  EXPECT_EQ(q.GetColumnIndex(u"NAME"), 0);  // case does not matter
  EXPECT_EQ(q.GetColumnIndex(u"nope"), -1);
  EXPECT_EQ(q.GetColumnName(3), nullptr);
  // Looks the name up once, again without regard to case, and then reads from whichever row the
  // query is on.
  SQLiteColumn name(q, u"name");
  std::u16string seen;
  int rows = 0;
  for (; !q.IsEOF(); q.MoveNext(), ++rows) {
    seen += name.GetText();
    EXPECT_EQ(name.GetType(), 3);
    EXPECT_TRUE(q.IsNull(2));
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(seen, u"a\u3042\u3044");
  // Rewinds only: the first MoveNext brings row one and the second brings row two, whose name has
  // the two units expected below.
  q.MoveFirst();
  q.MoveNext();
  q.MoveNext();
  EXPECT_EQ(name.GetTextLength(), 2);  // UTF-16 units of the text
  EXPECT_EQ(q.GetTextLength(1), 1);    // bytes of the number's text form
  try {
    SQLiteColumn missing(q, u"absent");
    FAIL() << "no exception";
  } catch (const SQLiteException& e) {
    EXPECT_EQ(e.GetErrorCode(), 25);
    EXPECT_EQ(e.GetErrorText(), u"invalid column name");
  }
}

TEST_F(SQLiteLayer, EmptyResultStepsOnce) {
  // Whether there is a row is known only after a step, so the first IsEOF has to take it and the
  // second must answer from what was remembered.
  SQLiteQuery q(m_db, u"SELECT id FROM t");
  EXPECT_TRUE(q.IsEOF());
  EXPECT_TRUE(q.IsEOF());  // no second step: a step after DONE would restart the query
}

TEST_F(SQLiteLayer, FailuresThrowWithCodeAndMessage) {
  struct Case {
    const char16_t* sql;
    int code;
    const char16_t* fragment;
  } cases[] = {
      {u"SELEC 1", 1, u"syntax error"},
      {u"INSERT INTO t(id) VALUES(1); INSERT INTO t(id) VALUES(1)", 19, u"UNIQUE"},
      {u"SELECT * FROM nowhere", 1, u"no such table"},
  };
  for (const auto& c : cases) {
    try {
      m_db.Execute(c.sql);
      ADD_FAILURE() << "no exception";
    } catch (const SQLiteException& e) {
      EXPECT_EQ(e.GetErrorCode(), c.code);
      // Only a fragment is looked for, since the full message names the table or the offending
      // token.
      EXPECT_NE(e.GetErrorText().Find(c.fragment), -1);
    }
  }
  SQLiteStmt s(m_db, u"SELECT ?");
  EXPECT_THROW(s.BindInt(u":missing", 1), SQLiteException);  // index 0 is refused
  // The statement has one parameter, so index 2 is out of range.
  EXPECT_THROW(s.BindInt(2, 1), SQLiteException);
  SQLiteDatabase second;  // opening again closes the first connection
  second.Open(m_tree.path("a.db"));
  second.Open(m_tree.path("b.db"));
  EXPECT_TRUE(second.Close());
  SQLiteDatabase none;
  EXPECT_THROW(none.Open(m_tree.path("no/such/dir.db"), 0x2), SQLiteException);
  EXPECT_FALSE(bool(none));
}

TEST_F(SQLiteLayer, TransactionsAndBusyTimeout) {
  {
    SQLiteTransaction tr(m_db);  // rolls back when it goes
    m_db.Execute(u"INSERT INTO t(id) VALUES(1)");
  }
  {
    SQLiteTransaction tr(m_db, false, true);  // commits when it goes
    m_db.Execute(u"INSERT INTO t(id) VALUES(2)");
  }
  // Id 1 was rolled back and id 2 committed, so the joined list is just "2".
  SQLiteQuery q(m_db, u"SELECT group_concat(id) FROM t");
  ASSERT_FALSE(q.IsEOF());
  EXPECT_EQ(std::u16string(q.GetText(0)), u"2");
  // Ends the read, so that the lock `hold` takes below is the only one in the second connection's
  // way.
  q.Close();
  SQLiteDatabase other;
  other.Open(m_tree.path("t.db"));
  other.SetBusyTimeout(50);
  // Takes the write lock in its constructor, without any statement being run, which is why the
  // constructor of `blocked` is already the call that throws.
  SQLiteTransaction hold(m_db, true);
  try {
    SQLiteTransaction blocked(other, true);
    FAIL() << "no exception";
  } catch (const SQLiteException& e) {
    EXPECT_EQ(e.GetErrorCode(), 5);  // busy, after the short wait
  }
}

TEST_F(SQLiteLayer, CloseWithOpenStatement) {
  // On the heap so that the test decides when the statement goes, after the database object has
  // let go of its connection.
  auto* q = new SQLiteQuery(m_db, u"SELECT 1");
  EXPECT_THROW(m_db.Close(false), SQLiteException);
  EXPECT_TRUE(bool(m_db));
  // A forced close returns false because a statement was still open, yet the object counts as
  // closed from here on. The refused Close(false) above left it open.
  EXPECT_FALSE(m_db.Close(true));
  EXPECT_FALSE(bool(m_db));
  delete q;  // finalising frees the forgotten connection
  EXPECT_TRUE(m_db.Close(true));
}

}  // namespace

}  // namespace sqlite_db_test
