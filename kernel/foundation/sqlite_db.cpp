/*
 * Runs SQL through SQLite's C API and turns failing result codes into exceptions. A SQLiteDatabase
 * owns the connection; transactions and statements borrow it by reference, and a SQLiteColumn
 * borrows a query in turn, so the borrowed object must outlive its user. Text enters SQLite as
 * UTF-8 for SQL and names, and as UTF-16 for bound values. A query is prepared, bound, stepped and
 * then read column by column. Most calls funnel their result code through check(), while
 * destructors discard theirs because they must not throw.
 */
#include "kernel/foundation/sqlite_db.h"

#include <sqlite3.h>

#include <string>
#include "kernel/foundation/text_utils.h"

namespace Kelo {
namespace {

[[noreturn]] void raise(sqlite3* db, int code) {
  // sqlite3_errmsg16 answers "out of memory" without a connection.
  const void* msg = sqlite3_errmsg16(db);
  throw SQLiteException(code, CKeloString(static_cast<const char16_t*>(msg)));
}

// ROW and DONE are ordinary answers of sqlite3_step, so they pass through and Step can hand them
// to its caller.
int check(sqlite3* db, int code) {
  if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) raise(db, code);
  return code;
}

bool equal_nocase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (ascii_fold(*a) != ascii_fold(*b)) return false;
    // Reached with both characters equal, so a terminator here ends both texts. For "ab" and "abc"
    // the third pair, 0 and 'c', already failed the test above, and neither text is read past its
    // end.
    if (!*a) return true;
  }
}

}  // namespace

// ---- SQLiteDatabase ----

SQLiteDatabase::~SQLiteDatabase() { Close(true); }

int SQLiteDatabase::checkError(int code) const { return check(m_db, code); }

void SQLiteDatabase::Open(const char16_t* file, int flags) {
  // Without quiet this throws when the old connection still has unfinalised statements, and the
  // new file is then not opened.
  Close();  // a connection still open would otherwise be lost
  std::string name = to_utf8(file);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. The message belongs to it,
    // so it is read before the handle is closed.
    SQLiteException e(rc, CKeloString(db ? static_cast<const char16_t*>(sqlite3_errmsg16(db)) : u"out of memory"));
    sqlite3_close(db);
    throw e;
  }
  m_db = db;
  // The timeout is a setting of the connection, so the remembered value has to be applied again to
  // the new one.
  SetBusyTimeout(m_timeout);
}

bool SQLiteDatabase::Close(bool quiet) {
  if (!m_db) return true;
  // Fails with SQLITE_BUSY and leaves the connection open while statements are unfinalised.
  int rc = sqlite3_close(m_db);
  if (rc == SQLITE_OK) {
    m_db = nullptr;
    return true;
  }
  // m_db is still set when this throws, so the caller can finalise its statements and close again.
  if (!quiet) raise(m_db, rc);
  // Forgotten, but freed once its last statement is finalised.
  sqlite3_close_v2(m_db);
  m_db = nullptr;
  return false;
}

void SQLiteDatabase::SetBusyTimeout(int milliseconds) {
  m_timeout = milliseconds;
  if (m_db) check(m_db, sqlite3_busy_timeout(m_db, milliseconds));
}

int SQLiteDatabase::Execute(const char16_t* sql) {
  std::string text = to_utf8(sql);
  check(m_db, sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr));
  // Holds the rows changed by the latest INSERT, UPDATE or DELETE. Statements such as BEGIN or
  // CREATE TABLE leave the earlier count standing.
  return sqlite3_changes(m_db);
}

// ---- SQLiteTransaction ----

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& db, bool immediate, bool commit_on_destruction) : m_db(db) {
  BeginTrans(immediate, commit_on_destruction);
}

SQLiteTransaction::~SQLiteTransaction() {
  if (!m_open) return;
  m_open = false;
  try {
    m_db.Execute(m_commit ? u"COMMIT" : u"ROLLBACK");
  } catch (const SQLiteException&) {
    // Nothing to report to from a destructor; SQLite rolls back what stays open.
  }
}

void SQLiteTransaction::BeginTrans(bool immediate, bool commit_on_destruction) {
  // IMMEDIATE takes the write lock now; a plain BEGIN waits until the first statement needs a
  // lock. If this throws, for example because a transaction is already running, the flags below
  // stay as they were.
  m_db.Execute(immediate ? u"BEGIN IMMEDIATE" : u"BEGIN");
  m_open = true;
  m_commit = commit_on_destruction;
}

void SQLiteTransaction::Commit() {
  if (!m_open) return;
  m_open = false;
  m_db.Execute(u"COMMIT");
}

void SQLiteTransaction::Rollback() {
  if (!m_open) return;
  m_open = false;
  m_db.Execute(u"ROLLBACK");
}

// ---- SQLiteStmt ----

SQLiteStmt::SQLiteStmt(SQLiteDatabase& db, const char16_t* sql) : m_db(db) {
  if (sql) Prepare(sql);
}

SQLiteStmt::~SQLiteStmt() { sqlite3_finalize(m_stmt); }

void SQLiteStmt::Prepare(const char16_t* sql) {
  if (m_stmt) Close();
  std::string text = to_utf8(sql);
  sqlite3_stmt* stmt = nullptr;
  // A null last argument drops the tail, so just the first statement of the text is compiled. On
  // failure m_stmt stays null.
  check(m_db.getHandle(), sqlite3_prepare_v2(m_db.getHandle(), text.c_str(), int(text.size()), &stmt, nullptr));
  m_stmt = stmt;
}

int SQLiteStmt::Step() { return check(m_db.getHandle(), sqlite3_step(m_stmt)); }

// sqlite3_reset repeats the error of a failed last step, so a reset after such a step throws too.
void SQLiteStmt::Reset() { check(m_db.getHandle(), sqlite3_reset(m_stmt)); }

void SQLiteStmt::Close() {
  sqlite3_stmt* stmt = m_stmt;
  // Cleared before the check, so that a throw cannot lead the destructor to finalise the same
  // statement twice.
  m_stmt = nullptr;
  check(m_db.getHandle(), sqlite3_finalize(stmt));
}

int SQLiteStmt::ParameterIndex(const char16_t* name) const {
  std::string n = to_utf8(name);
  // The name includes its prefix, as in ":id". An unknown name gives 0, which the bind call
  // rejects with SQLITE_RANGE because parameters count from 1.
  return sqlite3_bind_parameter_index(m_stmt, n.c_str());
}

void SQLiteStmt::BindInt(int index, int value) { check(m_db.getHandle(), sqlite3_bind_int(m_stmt, index, value)); }
void SQLiteStmt::BindInt64(int index, int64_t value) {
  check(m_db.getHandle(), sqlite3_bind_int64(m_stmt, index, value));
}
void SQLiteStmt::BindDouble(int index, double value) {
  check(m_db.getHandle(), sqlite3_bind_double(m_stmt, index, value));
}
void SQLiteStmt::BindNull(int index) { check(m_db.getHandle(), sqlite3_bind_null(m_stmt, index)); }

void SQLiteStmt::BindText(int index, const char16_t* text, bool is_static) {
  // SQLite wants the length in bytes: "abc" gives 6. A null text is bound as SQL NULL.
  int bytes = text ? int(std::char_traits<char16_t>::length(text) * sizeof(char16_t)) : 0;
  check(m_db.getHandle(),
        sqlite3_bind_text16(m_stmt, index, text, bytes, is_static ? SQLITE_STATIC : SQLITE_TRANSIENT));
}

void SQLiteStmt::BindBlob(int index, const void* data, int bytes, bool is_static) {
  check(m_db.getHandle(), sqlite3_bind_blob(m_stmt, index, data, bytes, is_static ? SQLITE_STATIC : SQLITE_TRANSIENT));
}

void SQLiteStmt::ClearBindings() {
  if (m_stmt) sqlite3_clear_bindings(m_stmt);
}

// ---- SQLiteQuery ----

bool SQLiteQuery::IsEOF() {
  // The first call fetches the first row; later calls just look at the last result. A loop can
  // therefore test IsEOF, read the columns and call MoveNext.
  if (m_last == 0) MoveNext();
  return m_last == SQLITE_DONE;
}

int SQLiteQuery::MoveNext() {
  m_last = SQLiteStmt::Step();
  return m_last;
}

void SQLiteQuery::MoveFirst() {
  m_last = 0;
  SQLiteStmt::Reset();
}

int SQLiteQuery::GetColumnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

const char16_t* SQLiteQuery::GetColumnName(int index) const {
  if (!m_stmt || index < 0 || index >= GetColumnCount()) return nullptr;
  return static_cast<const char16_t*>(sqlite3_column_name16(m_stmt, index));
}

int SQLiteQuery::GetColumnIndex(const char16_t* name) const {
  if (!m_stmt || !name) return -1;
  for (int i = 0, n = GetColumnCount(); i < n; ++i) {
    const char16_t* col = GetColumnName(i);
    // Where two columns share a name, the leftmost wins.
    if (col && equal_nocase(col, name)) return i;
  }
  return -1;
}

int SQLiteQuery::GetColumnType(int index) const { return sqlite3_column_type(m_stmt, index); }
int SQLiteQuery::GetInt(int index) const { return sqlite3_column_int(m_stmt, index); }
int64_t SQLiteQuery::GetInt64(int index) const { return sqlite3_column_int64(m_stmt, index); }
double SQLiteQuery::GetDouble(int index) const { return sqlite3_column_double(m_stmt, index); }
const char16_t* SQLiteQuery::GetText(int index) const {
  return static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, index));
}
int SQLiteQuery::GetTextLength(int index) const {
  // UTF-16 bytes are halved into code units, so 10 bytes give 5. Values of other types report
  // their size in bytes.
  if (GetColumnType(index) == SQLITE_TEXT) return sqlite3_column_bytes16(m_stmt, index) / 2;
  return sqlite3_column_bytes(m_stmt, index);
}
const void* SQLiteQuery::GetBlob(int index) const { return sqlite3_column_blob(m_stmt, index); }
int SQLiteQuery::GetBlobSize(int index) const { return sqlite3_column_bytes(m_stmt, index); }

// ---- SQLiteColumn ----

SQLiteColumn::SQLiteColumn(SQLiteQuery& query, const char16_t* name)
    : m_query(query), m_index(query.GetColumnIndex(name)) {
  if (m_index < 0) throw SQLiteException(SQLITE_RANGE, CKeloString(u"invalid column name"));
}

}  // namespace Kelo
