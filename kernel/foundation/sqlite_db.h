/*
 * Keeps SQLite's handles behind small classes whose lifetimes nest: connection first, then
 * statements and transactions, then columns. SQLiteQuery adds to SQLiteStmt a memory of the last
 * step, which lets a loop test for the end before it moves on. The connection, transaction and
 * statement classes cannot be copied, since two owners would close, end or finalise the same thing
 * twice.
 */
#pragma once
// A thin object layer over SQLite 3: connection, scoped transaction, prepared
// statement, result-set cursor and named column. Every result code other than
// OK, ROW and DONE is thrown as a SQLiteException with SQLite's message, so
// callers write straight-line code inside one handler. Values go in through
// bound parameters only; texts cross as UTF-16.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

// Declared here so that users of this header need not include sqlite3.h.
struct sqlite3;
struct sqlite3_stmt;

namespace Kelo {

// Not derived from std::exception, so a handler for that type does not catch it.
class KELOBASE_API SQLiteException {
 public:
  SQLiteException(int code, const CKeloString& message) : m_code(code), m_message(message) {}
  int GetErrorCode() const { return m_code; }
  const CKeloString& GetErrorText() const { return m_message; }

 private:
  int m_code;
  CKeloString m_message;
};

class KELOBASE_API SQLiteDatabase {
 public:
  // Read-write, created when missing.
  static constexpr int default_open_flags = 0x00000002 | 0x00000004;

  SQLiteDatabase() = default;
  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
  virtual ~SQLiteDatabase();

  void Open(const char16_t* file, int flags = default_open_flags);
  void Open(const pathname& file, int flags = default_open_flags) { Open(file.c_str(), flags); }
  // Quiet: never throws, forgets the connection and answers whether closing
  // succeeded (a connection still busy with statements goes when they do).
  bool Close(bool quiet = false);
  void SetBusyTimeout(int milliseconds);
  int GetBusyTimeout() const { return m_timeout; }
  int Execute(const char16_t* sql);
  int checkError(int code) const;

  // The handle stays owned by this object and must not be closed by the caller.
  sqlite3* getHandle() const { return m_db; }
  explicit operator bool() const { return m_db != nullptr; }

 private:
  sqlite3* m_db = nullptr;
  // In milliseconds. It can be set before a file is opened and survives Close.
  int m_timeout = 5000;
};

class KELOBASE_API SQLiteTransaction {
 public:
  // Begins the transaction at once. By default, leaving the scope without Commit rolls back, so an
  // exception on the way undoes the work.
  explicit SQLiteTransaction(SQLiteDatabase& db, bool immediate = false, bool commit_on_destruction = false);
  SQLiteTransaction(const SQLiteTransaction&) = delete;
  SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;
  ~SQLiteTransaction();

  // Starts another transaction with the same object after Commit or Rollback.
  void BeginTrans(bool immediate, bool commit_on_destruction);
  void Commit();
  void Rollback();
  bool IsOpen() const { return m_open; }

 private:
  SQLiteDatabase& m_db;
  // True from a successful BEGIN until Commit, Rollback or the destructor. While false, Commit and
  // Rollback do nothing.
  bool m_open = false;
  bool m_commit = false;
};

class KELOBASE_API SQLiteStmt {
 public:
  explicit SQLiteStmt(SQLiteDatabase& db, const char16_t* sql = nullptr);
  SQLiteStmt(const SQLiteStmt&) = delete;
  SQLiteStmt& operator=(const SQLiteStmt&) = delete;
  ~SQLiteStmt();

  // A statement already prepared is finalised first.
  void Prepare(const char16_t* sql);
  int Step();
  void Reset();
  void Close();

  void BindInt(int index, int value);
  void BindInt64(int index, int64_t value);
  void BindDouble(int index, double value);
  void BindNull(int index);
  // With is_static SQLite keeps the pointer, so the text must stay unchanged until the parameter
  // is bound anew or the statement is finalised. Otherwise SQLite takes its own copy.
  void BindText(int index, const char16_t* text, bool is_static = false);
  void BindBlob(int index, const void* data, int bytes, bool is_static = false);
  // The named forms look the index up on every call; a loop over many rows can bind by number and
  // skip that.
  void BindInt(const char16_t* name, int value) { BindInt(ParameterIndex(name), value); }
  void BindInt64(const char16_t* name, int64_t value) { BindInt64(ParameterIndex(name), value); }
  void BindDouble(const char16_t* name, double value) { BindDouble(ParameterIndex(name), value); }
  void BindNull(const char16_t* name) { BindNull(ParameterIndex(name)); }
  void BindText(const char16_t* name, const char16_t* text, bool is_static = false) {
    BindText(ParameterIndex(name), text, is_static);
  }
  void BindBlob(const char16_t* name, const void* data, int bytes, bool is_static = false) {
    BindBlob(ParameterIndex(name), data, bytes, is_static);
  }
  void ClearBindings();

  sqlite3_stmt* getHandle() const { return m_stmt; }

 protected:
  int ParameterIndex(const char16_t* name) const;

  SQLiteDatabase& m_db;
  sqlite3_stmt* m_stmt = nullptr;
};

class KELOBASE_API SQLiteQuery : public SQLiteStmt {
 public:
  explicit SQLiteQuery(SQLiteDatabase& db, const char16_t* sql = nullptr) : SQLiteStmt(db, sql) {}

  bool IsEOF();
  int MoveNext();
  void MoveFirst();
  // Step and Reset hide the base versions to keep m_last in line with the statement. The base ones
  // are not virtual, so calling them through a SQLiteStmt reference moves the cursor without
  // updating m_last.
  int Step() { return MoveNext(); }
  void Reset() { MoveFirst(); }

  int GetColumnCount() const;
  const char16_t* GetColumnName(int index) const;
  int GetColumnIndex(const char16_t* name) const;
  int GetColumnType(int index) const;
  // The value of SQLITE_NULL, written out because sqlite3.h is not included here.
  bool IsNull(int index) const { return GetColumnType(index) == 5; }
  int GetInt(int index) const;
  int64_t GetInt64(int index) const;
  double GetDouble(int index) const;
  // SQLite owns the text. The pointer holds until the next step, reset or finalise, or until the
  // same column is read in another form.
  const char16_t* GetText(int index) const;
  int GetTextLength(int index) const;
  const void* GetBlob(int index) const;
  int GetBlobSize(int index) const;

 private:
  // Result of the last step: SQLITE_ROW or SQLITE_DONE, and 0 before the first one or after
  // MoveFirst.
  int m_last = 0;
};

class KELOBASE_API SQLiteColumn {
 public:
  // Resolves the name once and throws SQLITE_RANGE if the query has no such column. The getters
  // then read whichever row the query stands on.
  SQLiteColumn(SQLiteQuery& query, const char16_t* name);

  int GetType() const { return m_query.GetColumnType(m_index); }
  bool IsNull() const { return m_query.IsNull(m_index); }
  int GetInt() const { return m_query.GetInt(m_index); }
  int64_t GetInt64() const { return m_query.GetInt64(m_index); }
  double GetDouble() const { return m_query.GetDouble(m_index); }
  const char16_t* GetText() const { return m_query.GetText(m_index); }
  int GetTextLength() const { return m_query.GetTextLength(m_index); }
  const void* GetBlob() const { return m_query.GetBlob(m_index); }
  int GetBlobSize() const { return m_query.GetBlobSize(m_index); }

 private:
  SQLiteQuery& m_query;
  int m_index;
};

}  // namespace Kelo
