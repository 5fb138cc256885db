#pragma once
// The song-progress database connection and the generic table operations on it.
//
// Opening copies the packaged database to the persistent data folder on the first start, then
// checks the file before the game uses it. A file that is not a database, is damaged, lacks the
// expected table, or holds it without one of the expected columns is never deleted: it is moved aside as
// "<name>.corrupt-<UTC time>" (with its journal) and a fresh copy of the packaged database
// takes its place, so a damaged file costs the player a reset, not a stuck game, and the old
// bytes stay on disk for a look later. Failures other than damage (a locked or unreadable
// file) leave the file alone and only make the statements fail with an error.
//
// Every value goes into a statement as a bound parameter; table names are the derived
// class's constants, never outside input.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Rows of a query, read forward and by column position.
class SqliteReader {
 public:
  SqliteReader() = default;
  SqliteReader(sqlite3_stmt* stmt, std::string error, int code = 0)
      : stmt_(stmt), error_(std::move(error)), code_(code) {}
  ~SqliteReader();
  SqliteReader(SqliteReader&& o) noexcept;
  SqliteReader& operator=(SqliteReader&& o) noexcept;
  SqliteReader(const SqliteReader&) = delete;
  SqliteReader& operator=(const SqliteReader&) = delete;

  // Moves to the next row. False at the end and on failure (then ok() is false).
  bool Read();
  int FieldCount() const;
  int GetInt32(int column) const;
  int64_t GetInt64(int column) const;
  std::string GetString(int column) const;
  bool IsDBNull(int column) const;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // SQLite's result code of the failure (0 when none).
  int errorCode() const { return code_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
  int code_ = 0;
  bool done_ = false;
};

// One statement on the connection: its text and its positional parameters, bound in order.
class SqliteCommand {
 public:
  explicit SqliteCommand(sqlite3* db, std::string text = {}) : CommandText(std::move(text)), db_(db) {}

  std::string CommandText;
  SqliteCommand& Bind(int64_t value);
  SqliteCommand& Bind(const std::string& value);

  // Rows changed, or -1 on failure (see error()).
  int ExecuteNonQuery();
  SqliteReader ExecuteReader();
  // The first column of the first row; none on failure or when there is no row.
  std::optional<int64_t> ExecuteScalar();
  const std::string& error() const { return error_; }
  int errorCode() const { return code_; }

 private:
  sqlite3_stmt* Prepare();
  sqlite3* db_;
  std::vector<std::variant<int64_t, std::string>> params_;
  std::string error_;
  int code_ = 0;
};

// The layout a derived table class expects; a table found in another layout counts as damage.
struct SqliteTableShape {
  std::string name;
  std::vector<std::string> columns;
};

class SqliteHelper {
 public:
  static constexpr const char* database_name = "song_db1.db";
  // How long a statement waits for another connection's lock before it fails as busy (set before
  // the connection opens).
  static inline int busyTimeoutMs = 5000;

  std::string db_connection_string;
  sqlite3* db_connection = nullptr;

  explicit SqliteHelper(SqliteTableShape expected = {});
  virtual ~SqliteHelper();
  SqliteHelper(const SqliteHelper&) = delete;
  SqliteHelper& operator=(const SqliteHelper&) = delete;

  // Table operations of a derived class. Here there is no table: each fails with an error log.
  virtual SqliteReader getDataById(int id);
  virtual SqliteReader getDataBystring(const std::string& str);
  virtual bool deleteDataById(int id);
  virtual bool deleteDataBystring(const std::string& id);
  virtual SqliteReader getAllData();
  virtual bool deleteAllData();
  virtual int getNumOfRows();

  SqliteCommand getDbCommand();
  SqliteReader getAllData(const std::string& table_name);
  bool deleteAllData(const std::string& table_name);
  // One more than the largest id of the table, 0 for an empty table, -1 on failure.
  int getNextFreeId(const std::string& table_name);
  void close();
  // Whether the connection is open, and open for writing (a file on a read-only folder opens
  // for reading only).
  bool isOpen() const { return db_connection != nullptr; }
  bool isReadOnly() const;
  // Opens the connection again, quietly: for a folder that may have become writable since.
  void Reopen();

  const std::string& databasePath() const { return db_path_; }
  // The packaged-asset URL the first-start copy reads.
  static std::string PackagedDatabaseUrl();

 private:
  bool CopyPackagedDatabase();
  void Connect(bool quiet = false);
  // True when the open file is not a usable database of the expected layout; `why` says how.
  // With `tableRequired` a file without the expected table counts as damaged too.
  bool IsDamaged(std::string* why, bool tableRequired);
  void Recover(const std::string& why, bool fromPackage);
  std::string MoveAside();

  std::string db_path_;
  SqliteTableShape expected_;
};
