// Sections: opening and recovery; the map; handing frames over; the keeper; maintenance.
#include "platform/sqlite/SqlitePrefStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/sqlite/PrefBatch.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

enum : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";
constexpr const char* kRedoSuffix = "-redo";
// Sync waits this long for the keeper before it reports the save as behind.
constexpr auto kFlushTimeout = std::chrono::seconds(10);

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The first column of the first row of a statement, as text; empty on failure.
std::string QueryText(sqlite3* db, const char* sql, int* rc = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  int r = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (r == SQLITE_OK) {
    r = sqlite3_step(stmt);
    if (r == SQLITE_ROW) {
      if (auto* text = sqlite3_column_text(stmt, 0)) out = reinterpret_cast<const char*>(text);
      r = SQLITE_OK;
    } else if (r == SQLITE_DONE) {
      r = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  if (rc) *rc = r;
  return out;
}

constexpr int64_t kApplicationId = 0x50444b31;  // "PDK1" in the file's header: this game's save
constexpr int64_t kFormat = 1;                  // user_version: the layout of the tables

// Only these say the file itself is no save (not a database, or a damaged one): such a file
// is moved aside. Anything else (a full or failing disk, a lock, a permission) is not the
// file's fault, and every file is left where it is.
bool IsDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// What the player can do about an error that is not the file's.
std::string Advice(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another program is using it: close that program and start again";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
      return "the game may not write there: make the folder and its files writable for you and start again";
    case SQLITE_FULL:
      return "the disk is full: free some space and start again";
    case SQLITE_IOERR:
      return "the disk reported an error (it may be full or failing): free some space or check the disk, and start "
             "again";
    case SQLITE_NOMEM:
      return "the computer is out of memory: close other programs and start again";
    default:
      return "start again; if it happens again, keep a copy of the folder";
  }
}

std::string ErrnoAdvice(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "the game may not write there: make the folder and its files writable for you and start again";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full: free some space and start again";
    case ENAMETOOLONG:
      return "the name is too long: choose a shorter folder";
    default:
      return "choose a folder the game can write to";
  }
}

// What a path is when it is not a regular file; empty when it is one or is missing.
std::string OddKind(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

// A save is the player's own: no one else on the machine reads or writes it.
void MakePrivate(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) fchmod(fd, 0600);
  ::close(fd);
}

// A file name as an SQLite URI path.
std::string UriPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int64_t QueryInt(sqlite3* db, const char* sql, int* rc = nullptr) {
  const std::string text = QueryText(db, sql, rc);
  return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
}

// Flushes the connection's WAL to the disk; SQLITE_OK when there is none yet.
int SyncWalOf(sqlite3* db) {
  sqlite3_file* wal = nullptr;
  int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal);
  if (rc == SQLITE_OK && wal && wal->pMethods) rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
  return rc;
}

}  // namespace

// --- opening and recovery

std::string SqlitePrefStore::PathIn(const std::string& dataDir) { return (fs::path(dataDir) / kFileName).string(); }

SqlitePrefStore::SqlitePrefStore(std::string path, SqlitePrefStoreOptions options)
    : path_(std::move(path)), options_(options) {
  KeysChanged();
  if (options_.readOnly) {
    OpenToRead();
    return;
  }
  if (!PrepareFolder()) return;
  for (const char* suffix : {"", "-wal", "-shm", kRedoSuffix}) {
    const std::string file = path_ + suffix;
    if (const std::string kind = OddKind(file); !kind.empty()) {
      Refuse(file + " is " + kind +
             ", not a file of the game's own; the game never opens one: move it away and "
             "start again");
      return;
    }
  }
  // The lock before anything else: a second game must not even read a save that one plays.
  std::string redoProblem;
  if (!redo_.Lock(path_ + kRedoSuffix, redoProblem)) {
    if (redo_.inUse())
      Refuse("the save " + path_ + " is in use by another paddock (a game or a prefs command): close it first");
    else
      Refuse("the save " + path_ + " cannot be opened (" + redoProblem + "): " + ErrnoAdvice(redo_.error()));
    return;
  }

  struct stat st {};
  const bool existed = lstat(path_.c_str(), &st) == 0;
  const bool empty = existed && st.st_size == 0;
  if (existed) {
    for (const char* suffix : {"", "-wal", "-shm"}) MakePrivate(path_ + suffix);
  } else if (!MakeFile()) {
    return;
  }

  std::string problem;
  int code = SQLITE_OK;
  OpenResult result = OpenFile(problem, code);
  if (result != OpenResult::Ok && existed && (code & 0xff) != SQLITE_BUSY) {
    // A read error of the moment (the storage busy or failing once) must not cost the player
    // the save: it is read once more before it counts.
    entries_.clear();
    KeysChanged();
    problem.clear();
    result = OpenFile(problem, code);
  }
  if (result == OpenResult::Ok) {
    openState_ = existed && !empty ? OpenState::Opened : OpenState::Created;
  } else if (result == OpenResult::Unreadable) {
    Debug::LogError("the saved game " + path_ + " cannot be read (" + problem + ")");
    entries_.clear();
    KeysChanged();
    MoveAside();
    problem.clear();
    if (!MakeFile()) return;
    if (OpenFile(problem, code) == OpenResult::Ok) {
      openState_ = OpenState::Recovered;
      Debug::LogError("the unreadable save was kept as " + movedAsideTo_ + "; a new game starts");
    } else {
      Refuse("the save " + path_ + " cannot be made (" + problem + "): " + Advice(code));
      return;
    }
  } else {
    Refuse(problem);
    return;
  }
  lastSync_ = lastCheckpoint_ = std::chrono::steady_clock::now();
  if (options_.background) {
    if (redo_.Map(options_.redoCapacity, redoProblem)) {
      if (redo_.cutFrom() > 0)
        Debug::LogError("the redo log of the save was " + std::to_string(redo_.cutFrom()) +
                        " bytes, more than any run of the game writes; it is read up to its usual " +
                        std::to_string(options_.redoCapacity) + " bytes and goes on at that size");
      ReplayRedoLog();
      openSeq_ = appliedSeq_.load();
      StartKeeper();
    } else {
      // Still saved, only with each frame's transaction on the calling thread; the lock stays.
      Debug::LogError("the redo log of the save cannot be used (" + redoProblem + "); changes are committed directly");
    }
  }
  // 0 bytes is no database and no damage worth keeping: nothing of a game is in it (a run
  // that stopped before its first write leaves one). Not a silent new game, though.
  if (empty && entries_.empty())
    Debug::LogError("the save " + path_ + " was empty (0 bytes): there was no game in it to keep; a new game starts");
}

SqlitePrefStore::~SqlitePrefStore() {
  if (db_ && !options_.readOnly) {
    Commit(true);
    StopKeeper();
    Checkpoint();
  }
  CloseFile();
}

// Made here, so that it is the player's alone whatever the umask; SQLite gives its journal
// files the mode of this one.
bool SqlitePrefStore::MakeFile() {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EEXIST) {
    Refuse("the save " + path_ + " cannot be made (" + std::strerror(errno) + "): " + ErrnoAdvice(errno));
    return false;
  }
  if (fd >= 0) {
    ::close(fd);
    madeFile_ = true;
  }
  return true;
}

void SqlitePrefStore::Refuse(const std::string& problem) {
  CloseFile();
  // An empty file made for a save that was then refused goes again too.
  struct stat st {};
  if (madeFile_ && lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(path_.c_str());
  // A refused save is left as it was found: the empty log made for the lock goes again.
  // Unlinked while still locked, so no other game can have taken it meanwhile.
  if (redo_.locked() && redo_.created() && !redo_.open()) ::unlink((path_ + kRedoSuffix).c_str());
  redo_.Close();
  entries_.clear();
  KeysChanged();
  openState_ = OpenState::Refused;
  // Not logged: the caller tells the player, once, with what it does next.
  problem_ = problem;
}

bool SqlitePrefStore::PrepareFolder() {
  const fs::path dir = fs::path(path_).parent_path();
  if (dir.empty()) return true;
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    Refuse("the save's folder " + dir.string() + " is not a folder: name another one");
    return false;
  }
  if (errno == ENOENT && lstat(dir.c_str(), &st) == 0) {
    Refuse("the save's folder " + dir.string() + " is a link to nothing: name another one");
    return false;
  }
  if (errno != ENOENT) {
    Refuse("the save's folder " + dir.string() + " cannot be used (" + std::strerror(errno) +
           "): " + ErrnoAdvice(errno));
    return false;
  }
  std::error_code ec;
  if (!dir.parent_path().empty()) fs::create_directories(dir.parent_path(), ec);
  // 0700 whatever the umask: a folder others may write is one they can plant links in.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Refuse("the save's folder " + dir.string() + " cannot be made (" + std::strerror(errno) +
           "): " + ErrnoAdvice(errno));
    return false;
  }
  return true;
}

SqlitePrefStore::OpenResult SqlitePrefStore::OpenFile(std::string& problem, int& code) {
  code =
      sqlite3_open_v2(path_.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](int rc) {
    code = rc;
    const std::string what = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    CloseFile();
    if (IsDamage(rc)) {
      problem = what;
      return OpenResult::Unreadable;
    }
    problem = "the save " + path_ + " cannot be opened (" + what + "): " + Advice(rc);
    return OpenResult::Refused;
  };
  if (code != SQLITE_OK) return fail(code);
  sqlite3_extended_result_codes(db_, 1);
  // Another program's transaction (the prefs tool) is waited for, briefly.
  sqlite3_busy_timeout(db_, 1000);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    CloseFile();
    problem = "the save " + path_ + " is read-only: make it writable for you (chmod u+w) and start again";
    return OpenResult::Refused;
  }

  int rc = SQLITE_OK;
  const std::string check = QueryText(db_, "PRAGMA quick_check", &rc);
  if (rc != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    problem = "integrity check: " + check;
    CloseFile();
    return OpenResult::Unreadable;
  }
  // Before anything writes: a database of another program is left exactly as it is.
  bool marked = false, tables = false;
  if (!CheckIdentity(problem, marked, tables)) {
    CloseFile();
    return OpenResult::Refused;
  }

  const std::string mode = QueryText(db_, "PRAGMA journal_mode=WAL", &rc);
  if (rc != SQLITE_OK) return fail(rc);
  if (mode != "wal") {
    problem = "the save " + path_ + " cannot be opened (the WAL journal is not available: journal mode " + mode +
              "): " + Advice(SQLITE_CANTOPEN);
    CloseFile();
    return OpenResult::Refused;
  }
  // Checkpoints are the keeper's, between its transactions; a WAL that grew in a burst
  // shrinks back once checkpointed.
  if (!Exec(db_, "PRAGMA synchronous=NORMAL") || !Exec(db_, "PRAGMA wal_autocheckpoint=0") ||
      !Exec(db_, "PRAGMA journal_size_limit=1048576"))
    return fail(sqlite3_errcode(db_));

  if (!marked || !tables) {
    const std::string sql = std::string("BEGIN IMMEDIATE;") + PrefBatch::kSchema +
                            ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                            ";PRAGMA user_version=" + std::to_string(kFormat) + ";COMMIT";
    if (!Exec(db_, sql.c_str())) {
      const int err = sqlite3_errcode(db_);
      if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
      return fail(err);
    }
  }
  if (!LoadAll(problem)) return fail(sqlite3_errcode(db_));
  seq_ = PrefBatch::AppliedSeq(db_);
  appliedSeq_ = flushedSeq_ = seq_;
  return OpenResult::Ok;
}

bool SqlitePrefStore::CheckIdentity(std::string& problem, bool& marked, bool& tables) {
  const int64_t id = QueryInt(db_, "PRAGMA application_id");
  const int64_t version = QueryInt(db_, "PRAGMA user_version");
  const std::string notOurs = "the file " + path_ + " is not a save of this game (";
  const std::string leftAlone = "); the game leaves it as it is: move it away and start again";
  if (id != 0 && id != kApplicationId) {
    problem = notOurs + "another program's database, application id " + std::to_string(id) + leftAlone;
    return false;
  }
  marked = id == kApplicationId;
  if (marked && version > kFormat) {
    problem = "the save " + path_ + " was written by a newer version of the game (format " + std::to_string(version) +
              "); this version leaves it as it is: play it with the newer one";
    return false;
  }
  // A save from before the mark has our two tables and nothing else.
  const std::string other = QueryText(
      db_,
      "SELECT type || ' \"' || name || '\"' FROM sqlite_master WHERE name NOT IN ('prefs', 'applied') AND name "
      "NOT LIKE 'sqlite_autoindex_%' LIMIT 1");
  if (!other.empty()) {
    problem = notOurs + "it holds the " + other + leftAlone;
    return false;
  }
  const int64_t ours = QueryInt(db_, "SELECT count(*) FROM sqlite_master WHERE name IN ('prefs', 'applied')");
  tables = ours == 2;
  sqlite3_stmt* stmt = nullptr;
  const bool shaped = ours == 0 || sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs LIMIT 0", -1, &stmt,
                                                      nullptr) == SQLITE_OK;
  sqlite3_finalize(stmt);
  if (!shaped) {
    problem = notOurs + "its table \"prefs\" has other columns" + leftAlone;
    return false;
  }
  return true;
}

// The prefs tool's reading commands: nothing is created, renamed or written, not even a
// damaged file is moved aside (the game does that when it starts).
void SqlitePrefStore::OpenToRead() {
  struct stat st {};
  if (lstat(path_.c_str(), &st) != 0) {
    Refuse("there is no save " + path_ + (errno == ENOENT ? "" : std::string(" (") + std::strerror(errno) + ")"));
    return;
  }
  for (const char* suffix : {"", "-wal", "-shm", kRedoSuffix}) {
    const std::string file = path_ + suffix;
    if (const std::string kind = OddKind(file); !kind.empty()) {
      Refuse(file + " is " + kind + ", not a file of the game's own; it is not read");
      return;
    }
  }
  // Without a WAL the file is all there is, and SQLite need not make its index beside it.
  const bool wal = lstat((path_ + "-wal").c_str(), &st) == 0;
  const std::string uri = "file:" + UriPath(path_) + (wal ? "?mode=ro" : "?mode=ro&immutable=1");
  int rc = sqlite3_open_v2(
      uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](const std::string& what) { Refuse("the save " + path_ + " cannot be read (" + what + ")"); };
  if (rc != SQLITE_OK) return fail(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 1000);
  const std::string check = QueryText(db_, "PRAGMA quick_check", &rc);
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_));
  if (check != "ok") return fail("it is damaged: " + check + "; the game sets it aside when it starts next");
  std::string problem;
  bool marked = false, tables = false;
  if (!CheckIdentity(problem, marked, tables)) return Refuse(problem);
  if (tables) {
    if (!LoadAll(problem)) return fail(problem);
    seq_ = PrefBatch::AppliedSeq(db_);
  }
  // What a run that stopped without applying its last frames left in the log, laid over the
  // table in memory only.
  std::string buffer;
  std::vector<RedoLog::Frame> frames;
  if (!RedoLog::ReadRun(path_ + kRedoSuffix, options_.redoCapacity, buffer, frames, gameRunning_, problem)) return;
  std::vector<RedoLog::Frame> after;
  for (const auto& f : frames)
    if (f.seq > seq_) after.push_back(f);
  if (FramesFollow(after)) LayOver(after);
  openState_ = OpenState::Opened;
}

bool SqlitePrefStore::FramesFollow(std::vector<RedoLog::Frame>& frames) const {
  if (frames.empty()) return false;
  // A run continues the table only from the frame after the last one applied, unless it
  // starts with a whole state; after a power cut that lost more of the table than of the
  // log, the log's frames would lay newer values over older ones.
  const bool wholeState =
      !frames.front().batch.empty() && frames.front().batch[0] == static_cast<char>(PrefBatch::Op::Clear);
  if (frames.front().seq == seq_ + 1 || wholeState) return true;
  Debug::LogError("the last " + std::to_string(frames.size()) +
                  " frames of the previous run do not follow the save and are dropped");
  frames.clear();
  return false;
}

void SqlitePrefStore::LayOver(const std::vector<RedoLog::Frame>& frames) {
  for (const auto& f : frames) {
    PrefBatch::ForEach(f.batch, [&](const PrefBatch::Record& r) {
      if (r.op == PrefBatch::Op::Clear)
        entries_.clear();
      else if (r.op == PrefBatch::Op::Delete)
        entries_.erase(std::string(r.key));
      else
        entries_.insert_or_assign(std::string(r.key), Entry{*r.value});
      KeysChanged();
    });
  }
}

bool SqlitePrefStore::LoadAll(std::string& problem) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, kSelectAll, -1, &stmt, nullptr) != SQLITE_OK) {
    problem = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  size_t skipped = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    const int kind = sqlite3_column_int(stmt, 1);
    const int type = sqlite3_column_type(stmt, 2);
    PrefValue value;
    if (kind == kKindInt && type == SQLITE_INTEGER) {
      value = static_cast<int32_t>(std::clamp<sqlite3_int64>(sqlite3_column_int64(stmt, 2), INT32_MIN, INT32_MAX));
    } else if (kind == kKindFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      value = static_cast<float>(sqlite3_column_double(stmt, 2));
    } else if (kind == kKindString && type == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
      value = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
    } else {
      ++skipped;
      continue;
    }
    entries_.insert_or_assign(std::move(key), Entry{std::move(value)});
    KeysChanged();
  }
  if (rc != SQLITE_DONE) problem = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (skipped)
    Debug::LogError("the save " + path_ + " holds " + std::to_string(skipped) +
                    " entries of an unknown form; they are ignored");
  return rc == SQLITE_DONE;
}

void SqlitePrefStore::ReplayRedoLog() {
  std::vector<RedoLog::Frame> frames;
  for (const auto& f : redo_.Recover())
    if (f.seq > seq_) frames.push_back(f);
  if (FramesFollow(frames)) {
    LayOver(frames);
    std::vector<std::string_view> batches;
    for (const auto& f : frames) batches.push_back(f.batch);
    std::string problem;
    if (PrefBatch::Apply(db_, batches, frames.back().seq, problem) == SQLITE_OK) {
      seq_ = frames.back().seq;
      appliedSeq_ = flushedSeq_ = seq_;
    } else {
      // The values are in memory; the first frame writes the whole state again.
      Debug::LogError("the save " + path_ + " could not take the last run's frames (" + problem +
                      "); they are kept and written again");
      MarkEverythingDirty();
    }
    stats_.recoveredFrames = frames.size();
  }
  redo_.Reset();
}

void SqlitePrefStore::CloseFile() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqlitePrefStore::MoveAside() {
  // The name says when, so several bad saves never overwrite one another.
  const DateTime now = Clock::RealNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  std::error_code ec;
  std::string target = path_ + ".unreadable-" + stamp;
  for (int n = 2; fs::exists(target, ec); ++n) target = path_ + ".unreadable-" + stamp + "-" + std::to_string(n);
  // The WAL and its index travel with the file: they may hold the newest writes.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string from = path_ + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, target + suffix, ec);
    if (ec) Debug::LogError("could not move " + from + " aside: " + ec.message());
  }
  // So does a copy of the redo log; the file itself holds this game's lock and starts over.
  if (fs::file_size(path_ + kRedoSuffix, ec) > 0 && !ec) {
    fs::copy_file(path_ + kRedoSuffix, target + kRedoSuffix, ec);
    if (ec) Debug::LogError("could not copy " + path_ + kRedoSuffix + " aside: " + ec.message());
  }
  redo_.Truncate();
  movedAsideTo_ = target;
}

// --- the map

void SqlitePrefStore::MarkDirty(Entry& entry, const std::string& key) {
  if (entry.dirty) return;
  entry.dirty = true;
  dirty_.push_back(&key);
}

void SqlitePrefStore::MarkEverythingDirty() {
  clearAll_ = true;
  for (auto& [key, entry] : entries_)
    if (entry.live) MarkDirty(entry, key);
}

void SqlitePrefStore::Set(std::string_view key, PrefValue value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(key), Entry{std::move(value)}).first;
    KeysChanged();
  } else {
    // Writing what is already stored costs nothing at the commit.
    if (it->second.live && it->second.value == value) return;
    it->second.value = std::move(value);
    if (!it->second.live)
      KeysChanged();
    else
      ValuesChanged();
    it->second.live = true;
  }
  MarkDirty(it->second, it->first);
}

void SqlitePrefStore::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end() || !it->second.live) return;
  it->second.live = false;
  KeysChanged();
  it->second.value = PrefValue{};
  MarkDirty(it->second, it->first);
}

void SqlitePrefStore::DeleteAll() {
  entries_.clear();
  KeysChanged();
  dirty_.clear();
  clearAll_ = true;
}

void SqlitePrefStore::ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const {
  std::vector<const std::pair<const std::string, Entry>*> sorted;
  sorted.reserve(entries_.size());
  for (auto& e : entries_)
    if (e.second.live) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (auto* e : sorted) fn(e->first, e->second.value);
}

// --- handing frames over

void SqlitePrefStore::EndFrame() {
  if (keeper_.joinable()) {
    Commit(false);
    return;
  }
  // Without the keeper, the frame that ends the interval flushes.
  Commit(std::chrono::steady_clock::now() - lastSync_ >= options_.syncInterval);
}

void SqlitePrefStore::Sync() { Commit(true); }

void SqlitePrefStore::BuildBatch() {
  batch_.clear();
  if (clearAll_) PrefBatch::AppendClear(batch_);
  for (const std::string* key : dirty_) {
    const Entry& entry = entries_.find(*key)->second;
    if (entry.live)
      PrefBatch::AppendSet(batch_, *key, entry.value);
    else
      PrefBatch::AppendDelete(batch_, *key);
  }
}

void SqlitePrefStore::ForgetDirty() {
  for (const std::string* key : dirty_) {
    auto it = entries_.find(*key);
    if (it == entries_.end()) continue;
    if (!it->second.live) {
      entries_.erase(it);
      KeysChanged();
    } else
      it->second.dirty = false;
  }
  dirty_.clear();
  clearAll_ = false;
}

bool SqlitePrefStore::Commit(bool durable) {
  if (!db_ || options_.readOnly) {
    ForgetDirty();  // nothing can be saved; keep the bookkeeping from growing
    return false;
  }
  if (!keeper_.joinable()) return CommitHere(durable);

  ReportKeeper();
  // Everything logged is in the table: the log may start over.
  if ((redo_.used() > 0 || logBroken_) && appliedSeq_.load(std::memory_order_acquire) == seq_) {
    redo_.Reset();
    logBroken_ = false;
  }
  if (!dirty_.empty() || clearAll_) {
    BuildBatch();
    // After an unlogged frame the run could not be replayed past it anyway: wait for a reset.
    bool logged = !logBroken_ && redo_.Append(seq_ + 1, batch_);
    if (!logged && redo_.Fits(batch_.size()) && keeperFailing_.load(std::memory_order_acquire)) {
      // The keeper cannot write (a full disk, most likely) and the log is full: the writes
      // wait in memory, one entry per key however long it lasts.
      ++stats_.deferredCommits;
      if (!logFullReported_) {
        logFullReported_ = true;
        Debug::LogError("the save " + path_ + " is behind; " + std::to_string(pendingWrites()) +
                        " changes wait in memory until it can be written");
      }
      if (!durable) return false;
      if (!FlushAndWait()) return false;
      if (appliedSeq_.load(std::memory_order_acquire) == seq_) {
        redo_.Reset();
        logBroken_ = false;
      }
      logged = !logBroken_ && redo_.Append(seq_ + 1, batch_);
    }
    if (!logged) {
      // The log starts over only when the keeper has caught up. Until then, and for a frame
      // larger than the whole log (a reset with thousands of keys), frames go to the keeper
      // unlogged: safe once it has applied them, some milliseconds later.
      ++stats_.unloggedCommits;
      logBroken_ = true;
      if (!redo_.Fits(batch_.size())) durable = true;
    }
    logFullReported_ = false;
    outbox_.push_back({++seq_, std::string(batch_)});
    // The frame never waits for the keeper: if it holds the queue, the next frame delivers.
    if (durable || keeperMutex_.try_lock()) {
      if (durable) keeperMutex_.lock();
      for (auto& q : outbox_) queue_.push_back(std::move(q));
      keeperMutex_.unlock();
      outbox_.clear();
    }
    ForgetDirty();
    ++stats_.commits;
  }
  return durable ? FlushAndWait() : true;
}

bool SqlitePrefStore::CommitHere(bool durable) {
  if (!dirty_.empty() || clearAll_) {
    BuildBatch();
    std::string problem;
    std::lock_guard lock(dbMutex_);
    // Frames numbers belong to the redo log's owner: a tool writing beside a running game
    // leaves them alone.
    if (PrefBatch::Apply(db_, {batch_}, 0, problem) != SQLITE_OK) {
      ++stats_.failedCommits;
      ReportFailure(problem);
      return false;
    }
    ForgetDirty();
    ++stats_.commits;
    ++stats_.appliedFrames;
    unsynced_ = true;
    // Without the keeper the WAL is checkpointed here, or it grows with every commit until
    // the disk is full.
    if (const auto now = std::chrono::steady_clock::now(); now - lastCheckpoint_ >= options_.checkpointInterval) {
      CheckpointPasses();
      lastCheckpoint_ = now;
    }
    if (failing_) {
      failing_ = false;
      lastFailure_.clear();
      Debug::Log("the save is written again; nothing was lost");
    }
  }
  if (durable && unsynced_ && !SyncWal()) return false;
  if (durable) lastSync_ = std::chrono::steady_clock::now();
  return true;
}

bool SqlitePrefStore::FlushAndWait() {
  std::unique_lock lock(keeperMutex_);
  for (auto& q : outbox_) queue_.push_back(std::move(q));
  outbox_.clear();
  const uint64_t target = seq_;
  flushRequested_ = std::max(flushRequested_, target);
  const uint64_t ticket = ++flushTicket_;
  keeperWake_.notify_one();
  // One attempt made after this request is enough to know: a failure is reported, and the
  // keeper retries on its own.
  keeperDone_.wait_for(lock, kFlushTimeout, [&] { return flushedSeq_ >= target || failedTicket_ >= ticket; });
  const bool ok = flushedSeq_ >= target;
  lock.unlock();
  ReportKeeper();
  return ok;
}

bool SqlitePrefStore::SyncWal() {
  const int rc = SyncWalOf(db_);
  if (rc != SQLITE_OK) {
    ReportFailure(std::string("flushing the journal to the disk: ") + sqlite3_errstr(rc));
    return false;
  }
  unsynced_ = false;
  ++stats_.syncs;
  return true;
}

void SqlitePrefStore::ReportFailure(const std::string& what) {
  // One line when a run of failures starts or changes its cause, not sixty a second.
  if (failing_ && what == lastFailure_) return;
  failing_ = true;
  lastFailure_ = what;
  Debug::LogError("the save " + path_ + " could not be written (" + what +
                  "); every change is kept and written as soon as it can be");
}

// The keeper cannot log (the log belongs to the main thread); its news is told here.
void SqlitePrefStore::ReportKeeper() {
  const uint64_t failures = keeperFailures_.load(std::memory_order_acquire);
  if (failures != reportedFailures_) {
    reportedFailures_ = failures;
    std::string error;
    {
      std::lock_guard lock(keeperMutex_);
      error = keeperError_;
    }
    ReportFailure(error);
  }
  if (failing_ && !keeperFailing_.load(std::memory_order_acquire)) {
    failing_ = false;
    lastFailure_.clear();
    Debug::Log("the save is written again; nothing was lost");
  }
}

// --- the keeper

void SqlitePrefStore::StartKeeper() {
  stop_ = false;
  keeper_ = std::thread([this] { KeeperLoop(); });
}

void SqlitePrefStore::StopKeeper() {
  if (!keeper_.joinable()) return;
  {
    std::lock_guard lock(keeperMutex_);
    stop_ = true;
  }
  keeperWake_.notify_one();
  keeper_.join();
}

void SqlitePrefStore::KeeperLoop() {
  auto lastCheckpoint = std::chrono::steady_clock::now();
  auto lastSync = lastCheckpoint;
  std::vector<Queued> work;
  std::unique_lock lock(keeperMutex_);
  for (;;) {
    keeperWake_.wait_for(lock, options_.keeperInterval, [this] { return stop_ || flushRequested_ > flushedSeq_; });
    const bool stopping = stop_;
    const uint64_t flushTarget = flushRequested_;
    const uint64_t ticket = flushTicket_;
    // Frames queued after a failure go behind the ones that failed.
    for (auto& q : queue_) work.push_back(std::move(q));
    queue_.clear();
    lock.unlock();

    bool failed = false;
    std::string problem;
    const auto now = std::chrono::steady_clock::now();
    const bool syncDue = flushTarget > flushedSeq_ || stopping || now - lastSync >= options_.syncInterval;
    {
      std::lock_guard db(dbMutex_);
      if (!work.empty()) {
        std::vector<std::string_view> batches;
        for (auto& q : work) batches.push_back(q.batch);
        if (PrefBatch::Apply(db_, batches, work.back().seq, problem) == SQLITE_OK) {
          appliedSeq_.store(work.back().seq, std::memory_order_release);
        } else {
          failed = true;
        }
      }
      if (!failed && syncDue && appliedSeq_.load() > flushedSeq_) {
        if (const int rc = SyncWalOf(db_); rc == SQLITE_OK) {
          keeperSyncs_.fetch_add(1, std::memory_order_relaxed);
          lastSync = now;
        } else {
          failed = true;
          problem = std::string("flushing the journal to the disk: ") + sqlite3_errstr(rc);
        }
      }
      if (!failed && (syncDue || now - lastCheckpoint >= options_.checkpointInterval)) {
        CheckpointPasses();
        lastCheckpoint = now;
      }
    }
    if (failed) keeperFailures_.fetch_add(1, std::memory_order_release);
    keeperFailing_.store(failed, std::memory_order_release);

    lock.lock();
    if (failed) {
      keeperError_ = problem;
    } else {
      work.clear();
      if (syncDue) flushedSeq_ = appliedSeq_.load();
    }
    if (failed) failedTicket_ = ticket;
    if (flushTarget > 0 || stopping) keeperDone_.notify_all();
    if (stopping && (work.empty() || failed)) break;
  }
}

// PASSIVE never blocks anyone. The WAL starts over only when a transaction begins with every
// frame copied, so frames written during a pass are chased with another (short) pass.
void SqlitePrefStore::CheckpointPasses() {
  int previous = -1;
  for (int pass = 0; pass < 3; ++pass) {
    int logFrames = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) != SQLITE_OK) break;
    keeperCheckpoints_.fetch_add(1, std::memory_order_relaxed);
    if (logFrames == previous || logFrames != copied) break;
    previous = logFrames;
  }
}

// --- maintenance

SqlitePrefStore::Stats SqlitePrefStore::stats() const {
  Stats s = stats_;
  s.failedCommits += keeperFailures_.load(std::memory_order_relaxed);
  s.syncs += keeperSyncs_.load(std::memory_order_relaxed);
  s.checkpoints += keeperCheckpoints_.load(std::memory_order_relaxed);
  if (keeper_.joinable()) s.appliedFrames = appliedSeq_.load() - openSeq_;
  return s;
}

std::string SqlitePrefStore::IntegrityCheck() {
  if (!db_) return "no file is open";
  std::lock_guard lock(dbMutex_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
  std::string out;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!out.empty()) out += "; ";
    if (auto* text = sqlite3_column_text(stmt, 0)) out += reinterpret_cast<const char*>(text);
  }
  if (rc != SQLITE_DONE) out += std::string(out.empty() ? "" : "; ") + sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return out;
}

int64_t SqlitePrefStore::SetMaxPageCount(int64_t pages) {
  if (!db_) return 0;
  std::lock_guard lock(dbMutex_);
  const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
  return std::stoll("0" + QueryText(db_, sql.c_str()));
}

int64_t SqlitePrefStore::PageCount() {
  if (!db_) return 0;
  std::lock_guard lock(dbMutex_);
  return std::stoll("0" + QueryText(db_, "PRAGMA page_count"));
}

bool SqlitePrefStore::Checkpoint() {
  if (!db_) return false;
  std::lock_guard lock(dbMutex_);
  const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc == SQLITE_OK) ++stats_.checkpoints;
  return rc == SQLITE_OK;
}

}  // namespace platform
