#include "game/data/SqliteHelper.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"

namespace {

std::string ErrorOf(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return msg + " (code " + std::to_string(rc) + ")";
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string s;
  for (auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

const char* kNoConnection = "no open database connection";

}  // namespace

// ---- SqliteReader --------------------------------------------------------------------------

SqliteReader::~SqliteReader() {
  if (stmt_) sqlite3_finalize(stmt_);
}

SqliteReader::SqliteReader(SqliteReader&& o) noexcept
    : stmt_(o.stmt_), error_(std::move(o.error_)), code_(o.code_), done_(o.done_) {
  o.stmt_ = nullptr;
}

SqliteReader& SqliteReader::operator=(SqliteReader&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = o.stmt_;
    error_ = std::move(o.error_);
    code_ = o.code_;
    done_ = o.done_;
    o.stmt_ = nullptr;
  }
  return *this;
}

bool SqliteReader::Read() {
  if (!stmt_ || done_ || !error_.empty()) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  done_ = true;
  if (rc != SQLITE_DONE) {
    code_ = rc;
    error_ = ErrorOf(sqlite3_db_handle(stmt_), rc);
  }
  return false;
}

int SqliteReader::FieldCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
int SqliteReader::GetInt32(int column) const { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }
int64_t SqliteReader::GetInt64(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

std::string SqliteReader::GetString(int column) const {
  if (!stmt_) return {};
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool SqliteReader::IsDBNull(int column) const { return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// ---- SqliteCommand -------------------------------------------------------------------------

SqliteCommand& SqliteCommand::Bind(int64_t value) {
  params_.emplace_back(value);
  return *this;
}

SqliteCommand& SqliteCommand::Bind(const std::string& value) {
  params_.emplace_back(value);
  return *this;
}

sqlite3_stmt* SqliteCommand::Prepare() {
  error_.clear();
  code_ = 0;
  if (!db_) {
    error_ = kNoConnection;
    return nullptr;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, CommandText.c_str(), static_cast<int>(CommandText.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || !stmt) {
    code_ = rc;
    error_ = ErrorOf(db_, rc) + " in: " + CommandText;
    if (stmt) sqlite3_finalize(stmt);
    return nullptr;
  }
  for (size_t i = 0; i < params_.size(); ++i) {
    int index = static_cast<int>(i) + 1;
    if (auto* n = std::get_if<int64_t>(&params_[i])) rc = sqlite3_bind_int64(stmt, index, *n);
    else {
      auto& s = std::get<std::string>(params_[i]);
      rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) {
      code_ = rc;
      error_ = ErrorOf(db_, rc) + " binding parameter " + std::to_string(index) + " of: " + CommandText;
      sqlite3_finalize(stmt);
      return nullptr;
    }
  }
  return stmt;
}

int SqliteCommand::ExecuteNonQuery() {
  sqlite3_stmt* stmt = Prepare();
  if (!stmt) return -1;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    code_ = rc;
    error_ = ErrorOf(db_, rc) + " in: " + CommandText;
    return -1;
  }
  return sqlite3_changes(db_);
}

SqliteReader SqliteCommand::ExecuteReader() {
  sqlite3_stmt* stmt = Prepare();
  if (!stmt) return SqliteReader(nullptr, error_, code_);
  return SqliteReader(stmt, {});
}

std::optional<int64_t> SqliteCommand::ExecuteScalar() {
  SqliteReader r = ExecuteReader();
  if (r.Read()) return r.GetInt64(0);
  if (!r.ok()) {
    code_ = r.errorCode();
    error_ = r.error() + " in: " + CommandText;
  }
  return std::nullopt;
}

// ---- SqliteHelper: opening -----------------------------------------------------------------

SqliteHelper::SqliteHelper(SqliteTableShape expected) : expected_(std::move(expected)) {
  const std::string& folder = engine::Application::persistentDataPath();
  std::string err;
  if (!engine::EnsureDirectory(folder, &err)) engine::Log::Error("Song database folder: " + err);
  db_path_ = folder + "/" + database_name;

  bool existed = engine::FileExists(db_path_);
  bool copiedNow = !existed && CopyPackagedDatabase();
  std::error_code ec;
  // A zero-byte file is what an earlier failed first-start copy leaves: it holds no progress,
  // and a fresh copy brings back the songs that ship unlocked.
  bool emptyFile = existed && std::filesystem::file_size(db_path_, ec) == 0 && !ec;
  Connect();
  std::string why = emptyFile ? "the file is empty" : "";
  // A file that was there, or was copied from the package, must hold the expected table.
  if (!why.empty() || IsDamaged(&why, existed || copiedNow)) Recover(why, !copiedNow);
}

SqliteHelper::~SqliteHelper() { close(); }

std::string SqliteHelper::PackagedDatabaseUrl() {
  return "jar:file://" + engine::Application::dataPath() + "!/assets/" + database_name;
}

bool SqliteHelper::CopyPackagedDatabase() {
  std::string url = PackagedDatabaseUrl();
  std::string file = engine::PackagedAssetFile(url);
  std::string bytes, err;
  if (file.empty()) err = "no packaged asset for " + url;
  else if (!engine::ReadFile(file, &bytes, &err)) {
  } else if (bytes.empty()) err = file + " is empty";
  if (!err.empty()) {
    // Writing nothing lets the connection create a new file that gets the empty table,
    // rather than leaving a zero-byte file behind.
    engine::Log::Error("Cannot read the packaged song database: " + err + "; starting with an empty one");
    return false;
  }
  // Atomic: a start-up interrupted mid-copy leaves no half-written database to be taken as the
  // player's own on the next start. Linked into place rather than renamed, so a second game
  // starting on the same folder at the same moment never replaces a copy the first one already
  // writes to; the later one uses the copy that is there.
  const std::string staged = engine::TempPathFor(db_path_);
  if (!engine::WriteFileAtomic(staged, bytes, &err)) {
    engine::Log::Error("Cannot write the song database: " + err);
    return false;
  }
  bool linked = ::link(staged.c_str(), db_path_.c_str()) == 0;
  int linkErrno = errno;
  if (!linked && (linkErrno == EMLINK || linkErrno == EPERM || linkErrno == ENOSYS || linkErrno == EOPNOTSUPP)) {
    // A file system without hard links (the browser's storage of the web build): renamed into
    // place unless a copy is there already. No second game shares such a folder at once.
    struct stat there {};
    if (::stat(db_path_.c_str(), &there) == 0) {
      linkErrno = EEXIST;
    } else {
      linked = ::rename(staged.c_str(), db_path_.c_str()) == 0;
      linkErrno = errno;
    }
  }
  ::unlink(staged.c_str());
  if (!linked) {
    if (linkErrno == EEXIST) return false;
    engine::Log::Error("Cannot write the song database " + db_path_ + ": " + std::strerror(linkErrno));
    return false;
  }
  engine::Log::Info("loadDB.bytes " + std::to_string(bytes.size()));
  return true;
}

bool SqliteHelper::isReadOnly() const { return db_connection && sqlite3_db_readonly(db_connection, "main") == 1; }

void SqliteHelper::Reopen() { Connect(true); }

void SqliteHelper::Connect(bool quiet) {
  close();
  db_connection_string = "URI=file:" + db_path_;
  if (!quiet) engine::Log::Info("URI " + db_connection_string);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(db_path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    if (!quiet) engine::Log::Error("Cannot open the song database " + db_path_ + ": " + ErrorOf(db, rc));
    sqlite3_close(db);
    return;
  }
  sqlite3_extended_result_codes(db, 1);
  // Another game on the same folder (a second window, a bot) may hold the file for a moment:
  // wait for it rather than fail the statement at once.
  sqlite3_busy_timeout(db, busyTimeoutMs);
  db_connection = db;
  // A power cut mid-write must not break the file: the rollback journal, synced in full.
  SqliteCommand(db_connection, "PRAGMA synchronous = FULL").ExecuteNonQuery();
}

bool SqliteHelper::IsDamaged(std::string* why, bool tableRequired) {
  if (!db_connection) return false;  // the open failure is logged; nothing to judge
  SqliteCommand check(db_connection, "PRAGMA quick_check");
  SqliteReader r = check.ExecuteReader();
  if (r.Read()) {
    std::string verdict = r.GetString(0);
    if (verdict != "ok") {
      *why = "integrity check: " + verdict;
      return true;
    }
  } else if (!r.ok()) {
    int code = r.errorCode() & 0xff;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
      *why = r.error();
      return true;
    }
    // Locked, unreadable or out of space: not damage, so never a reason to move progress away.
    engine::Log::Error("Cannot check the song database " + db_path_ + ": " + r.error());
    return false;
  }
  if (expected_.name.empty()) return false;

  SqliteCommand info(db_connection, "SELECT name FROM pragma_table_info(?)");
  info.Bind(expected_.name);
  SqliteReader cols = info.ExecuteReader();
  std::vector<std::string> found;
  while (cols.Read()) found.push_back(cols.GetString(0));
  if (!cols.ok()) {
    engine::Log::Error("Cannot read the layout of table " + expected_.name + ": " + cols.error());
    return false;
  }
  if (found.empty()) {
    // A file made just now by the connection gets its table from the table class. Any other file
    // without it (a first-start copy cut short by a full disk, a stray database) would get an
    // empty table and lose the rows the packaged copy ships with: it counts as damaged.
    if (!tableRequired) return false;
    *why = "it has no table " + expected_.name;
    return true;
  }
  // Columns are read by name, so extra ones (a later version's) do no harm; a missing one does.
  std::vector<std::string> missing;
  for (const std::string& want : expected_.columns) {
    bool has = std::any_of(found.begin(), found.end(), [&](const std::string& f) { return SameName(f, want); });
    if (!has) missing.push_back(want);
  }
  if (!missing.empty()) {
    *why = "table " + expected_.name + " has the columns (" + JoinNames(found) + "), expected (" +
           JoinNames(expected_.columns) + "); missing (" + JoinNames(missing) + ")";
    return true;
  }
  return false;
}

std::string SqliteHelper::MoveAside() {
  std::string base = db_path_ + ".corrupt-" + engine::UtcStamp();
  std::string target = base;
  for (int n = 2; engine::FileExists(target); ++n) target = base + "-" + std::to_string(n);
  std::error_code ec;
  std::filesystem::rename(db_path_, target, ec);
  if (ec) {
    engine::Log::Error("Cannot move the damaged song database " + db_path_ + " aside: " + ec.message());
    return {};
  }
  // A journal left by the damaged file must not be replayed onto the fresh copy.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::string side = db_path_ + suffix;
    if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, target + suffix, ec);
  }
  return target;
}

void SqliteHelper::Recover(const std::string& why, bool fromPackage) {
  close();
  std::string aside = MoveAside();
  if (aside.empty()) {
    Connect();  // statements on it will fail and say so; the game keeps running
    return;
  }
  engine::Log::Error("Song database " + db_path_ + " is damaged (" + why + "); moved it aside as " + aside +
                     (fromPackage ? ", using a fresh copy of the packaged database" : ", starting with an empty one"));
  bool copied = fromPackage && CopyPackagedDatabase();
  Connect();
  std::string again;
  // A packaged copy that is itself damaged goes aside too; then the game starts empty.
  if (copied && IsDamaged(&again, true)) Recover(again, false);
}

void SqliteHelper::close() {
  if (db_connection) {
    sqlite3_close_v2(db_connection);
    db_connection = nullptr;
  }
}

// ---- SqliteHelper: generic table operations ------------------------------------------------

SqliteCommand SqliteHelper::getDbCommand() { return SqliteCommand(db_connection); }

namespace {
SqliteReader NoTable(const char* op) {
  std::string msg = std::string("SqliteHelper has no table: ") + op + " needs a table class";
  engine::Log::Error(msg);
  return SqliteReader(nullptr, msg);
}
}  // namespace

SqliteReader SqliteHelper::getDataById(int) { return NoTable("getDataById"); }
SqliteReader SqliteHelper::getDataBystring(const std::string&) { return NoTable("getDataBystring"); }
bool SqliteHelper::deleteDataById(int) { return NoTable("deleteDataById").ok(); }
bool SqliteHelper::deleteDataBystring(const std::string&) { return NoTable("deleteDataBystring").ok(); }
SqliteReader SqliteHelper::getAllData() { return NoTable("getAllData"); }
bool SqliteHelper::deleteAllData() { return NoTable("deleteAllData").ok(); }
int SqliteHelper::getNumOfRows() {
  NoTable("getNumOfRows");
  return -1;
}

SqliteReader SqliteHelper::getAllData(const std::string& table_name) {
  return SqliteCommand(db_connection, "SELECT * FROM " + table_name).ExecuteReader();
}

bool SqliteHelper::deleteAllData(const std::string& table_name) {
  SqliteCommand cmd(db_connection, "DROP TABLE IF EXISTS " + table_name);
  if (cmd.ExecuteNonQuery() < 0) {
    engine::Log::Error("deleteAllData: " + cmd.error());
    return false;
  }
  return true;
}

int SqliteHelper::getNextFreeId(const std::string& table_name) {
  SqliteCommand cmd(db_connection, "SELECT COALESCE(MAX(id) + 1, 0) FROM " + table_name);
  std::optional<int64_t> next = cmd.ExecuteScalar();
  if (!next) {
    engine::Log::Error("getNextFreeId: " + cmd.error());
    return -1;
  }
  return static_cast<int>(*next);
}
