#include "platform/sqlite/SqlitePrefStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "platform/DateTime.h"
#include "platform/Log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

enum : int { kKindInt = 0, kKindFloat = 1, kKindString = 2 };

// Keys are bound as parameters, never spliced into the statements.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value NOT NULL) WITHOUT ROWID";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)";
constexpr const char* kErase = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kEraseAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";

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

// Steps a statement that returns no rows and resets it, so its bindings may change.
bool Run(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE;
}

// Codes that say the file is not a save we can use. Anything else (busy, out of memory, a
// folder we may not write) is not the file's fault, and the file is left where it is.
bool IsUnreadable(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_MISMATCH:
    case SQLITE_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string SqlitePrefStore::PathIn(const std::string& dataDir) { return (fs::path(dataDir) / kFileName).string(); }

SqlitePrefStore::SqlitePrefStore(std::string path, SqlitePrefStoreOptions options)
    : path_(std::move(path)), options_(options) {
  std::error_code ec;
  const fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  const bool existed = fs::exists(path_, ec);

  std::string problem;
  OpenResult result = OpenFile(problem);
  if (result == OpenResult::Ok) {
    openState_ = existed ? OpenState::Opened : OpenState::Created;
  } else if (result == OpenResult::Unreadable && existed) {
    Debug::LogError("the saved game " + path_ + " cannot be read (" + problem + ")");
    CloseFile();
    entries_.clear();
    MoveAside();
    problem.clear();
    if (OpenFile(problem) == OpenResult::Ok) {
      openState_ = OpenState::Recovered;
      Debug::LogError("the unreadable save was kept as " + movedAsideTo_ + "; a new game starts");
    }
  }
  if (!db_) {
    CloseFile();
    entries_.clear();
    openState_ = OpenState::Unavailable;
    Debug::LogError("the save " + path_ + " cannot be opened (" + problem +
                    "); this run is kept in memory only and will not be saved");
    return;
  }
  lastSync_ = lastCheckpointRequest_ = std::chrono::steady_clock::now();
  if (options_.backgroundCheckpoint) StartCheckpointer();
}

SqlitePrefStore::~SqlitePrefStore() {
  if (db_) {
    Commit(true);
    StopCheckpointer();
    Checkpoint();
  }
  CloseFile();
}

SqlitePrefStore::OpenResult SqlitePrefStore::OpenFile(std::string& problem) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  auto fail = [&](int code) {
    problem = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    CloseFile();
    return IsUnreadable(code) ? OpenResult::Unreadable : OpenResult::Failed;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  // A frame never waits for a lock: a busy commit is simply retried at the next frame.
  sqlite3_busy_timeout(db_, 0);

  const std::string mode = QueryText(db_, "PRAGMA journal_mode=WAL", &rc);
  if (rc != SQLITE_OK) return fail(rc);
  if (mode != "wal") {
    problem = "the WAL journal is not available (journal mode " + mode + ")";
    CloseFile();
    return OpenResult::Failed;
  }
  if (!Exec(db_, "PRAGMA synchronous=NORMAL")) return fail(sqlite3_errcode(db_));
  // Once checkpointed, a journal that grew in a burst shrinks back.
  if (!Exec(db_, "PRAGMA journal_size_limit=1048576")) return fail(sqlite3_errcode(db_));
  if (options_.backgroundCheckpoint && !Exec(db_, "PRAGMA wal_autocheckpoint=0")) return fail(sqlite3_errcode(db_));

  const std::string check = QueryText(db_, "PRAGMA quick_check", &rc);
  if (rc != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    problem = "integrity check: " + check;
    CloseFile();
    return OpenResult::Unreadable;
  }
  if (!Exec(db_, kSchema)) return fail(sqlite3_errcode(db_));

  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {{&begin_, "BEGIN"},  {&commit_, "COMMIT"}, {&rollback_, "ROLLBACK"},
                    {&upsert_, kUpsert}, {&erase_, kErase},    {&eraseAll_, kEraseAll}};
  for (auto& s : statements)
    if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK)
      return fail(sqlite3_errcode(db_));

  if (!LoadAll(problem)) {
    const int code = sqlite3_errcode(db_);
    CloseFile();
    return IsUnreadable(code) ? OpenResult::Unreadable : OpenResult::Failed;
  }
  return OpenResult::Ok;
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
  }
  if (rc != SQLITE_DONE) problem = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  if (skipped)
    Debug::LogError("the save " + path_ + " holds " + std::to_string(skipped) +
                    " entries of an unknown form; they are ignored");
  return rc == SQLITE_DONE;
}

void SqlitePrefStore::CloseFile() {
  for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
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
  movedAsideTo_ = target;
}

void SqlitePrefStore::MarkDirty(Entry& entry, const std::string& key) {
  if (entry.dirty) return;
  entry.dirty = true;
  dirty_.push_back(&key);
}

void SqlitePrefStore::Set(std::string_view key, PrefValue value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(key), Entry{std::move(value)}).first;
  } else {
    // Writing what is already stored costs nothing at the commit.
    if (it->second.live && it->second.value == value) return;
    it->second.value = std::move(value);
    it->second.live = true;
  }
  MarkDirty(it->second, it->first);
}

void SqlitePrefStore::DeleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end() || !it->second.live) return;
  it->second.live = false;
  it->second.value = PrefValue{};
  MarkDirty(it->second, it->first);
}

void SqlitePrefStore::DeleteAll() {
  entries_.clear();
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

void SqlitePrefStore::EndFrame() {
  const auto now = std::chrono::steady_clock::now();
  Commit(now - lastSync_ >= options_.syncInterval);
}

void SqlitePrefStore::Sync() {
  Commit(true);
  // Pause, focus loss and quit may take the milliseconds a checkpoint costs.
  if (checkpointer_.joinable()) RequestCheckpoint();
  else if (db_) sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

bool SqlitePrefStore::Commit(bool durable) {
  if (!db_) {
    // Nothing can be saved; forget the bookkeeping so it does not grow.
    for (const std::string* key : dirty_) {
      auto it = entries_.find(*key);
      if (it == entries_.end()) continue;
      if (!it->second.live) entries_.erase(it);
      else it->second.dirty = false;
    }
    dirty_.clear();
    clearAll_ = false;
    return false;
  }
  if (!dirty_.empty() || clearAll_) {
    bool ok = Run(begin_);
    if (ok && clearAll_) ok = Run(eraseAll_);
    for (size_t i = 0; ok && i < dirty_.size(); ++i) {
      const std::string& key = *dirty_[i];
      const Entry& entry = entries_.find(key)->second;
      if (!entry.live) {
        sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        ok = Run(erase_);
        sqlite3_clear_bindings(erase_);
        continue;
      }
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (auto* i32 = std::get_if<int32_t>(&entry.value)) {
        sqlite3_bind_int(upsert_, 2, kKindInt);
        sqlite3_bind_int(upsert_, 3, *i32);
      } else if (auto* f = std::get_if<float>(&entry.value)) {
        sqlite3_bind_int(upsert_, 2, kKindFloat);
        sqlite3_bind_double(upsert_, 3, *f);
      } else {
        const std::string& s = std::get<std::string>(entry.value);
        sqlite3_bind_int(upsert_, 2, kKindString);
        sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
      ok = Run(upsert_);
      sqlite3_clear_bindings(upsert_);
    }
    if (ok) ok = Run(commit_);
    if (!ok) {
      const std::string error = sqlite3_errmsg(db_);
      // A failed statement may already have rolled the transaction back.
      if (!sqlite3_get_autocommit(db_)) Run(rollback_);
      ++stats_.failedCommits;
      ReportFailure(error);
      return false;
    }
    for (const std::string* key : dirty_) {
      auto it = entries_.find(*key);
      if (!it->second.live) entries_.erase(it);
      else it->second.dirty = false;
    }
    dirty_.clear();
    clearAll_ = false;
    ++stats_.commits;
    unsynced_ = true;
    if (failing_) {
      failing_ = false;
      lastFailure_.clear();
      Debug::Log("the save is written again; nothing was lost");
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheckpointRequest_ >= options_.checkpointInterval) RequestCheckpoint();
  }
  if (durable && unsynced_ && !SyncWal()) return false;
  if (durable) lastSync_ = std::chrono::steady_clock::now();
  return true;
}

bool SqlitePrefStore::SyncWal() {
  sqlite3_file* wal = nullptr;
  int rc = sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal);
  if (rc == SQLITE_OK && wal && wal->pMethods) rc = wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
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
  Debug::LogError("the save " + path_ + " could not be written (" + what + "); " + std::to_string(pendingWrites()) +
                  " unsaved changes are kept and retried every frame");
}

SqlitePrefStore::Stats SqlitePrefStore::stats() const {
  Stats s = stats_;
  s.checkpoints += backgroundCheckpoints_.load(std::memory_order_relaxed);
  return s;
}

std::string SqlitePrefStore::IntegrityCheck() {
  if (!db_) return "no file is open";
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
  const std::string sql = "PRAGMA max_page_count=" + std::to_string(pages);
  return std::stoll("0" + QueryText(db_, sql.c_str()));
}

int64_t SqlitePrefStore::PageCount() {
  if (!db_) return 0;
  return std::stoll("0" + QueryText(db_, "PRAGMA page_count"));
}

bool SqlitePrefStore::Checkpoint() {
  if (!db_) return false;
  const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc == SQLITE_OK) ++stats_.checkpoints;
  return rc == SQLITE_OK;
}

void SqlitePrefStore::StartCheckpointer() {
  checkpointer_ = std::thread([this] { CheckpointerLoop(); });
}

void SqlitePrefStore::StopCheckpointer() {
  if (!checkpointer_.joinable()) return;
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointStop_ = true;
  }
  checkpointWake_.notify_one();
  checkpointer_.join();
}

void SqlitePrefStore::RequestCheckpoint() {
  lastCheckpointRequest_ = std::chrono::steady_clock::now();
  if (!checkpointer_.joinable()) return;
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointRequested_ = true;
  }
  checkpointWake_.notify_one();
}

void SqlitePrefStore::CheckpointerLoop() {
  // A connection of its own: SQLite connections are not shared between threads here.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return;
  }
  sqlite3_busy_timeout(db, 1000);
  // A connection checkpoints only once it has seen the WAL; until then it would do nothing.
  if (QueryText(db, "PRAGMA journal_mode=WAL") != "wal") {
    sqlite3_close_v2(db);
    return;
  }
  Exec(db, "PRAGMA wal_autocheckpoint=0");
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    checkpointWake_.wait(lock, [this] { return checkpointRequested_ || checkpointStop_; });
    if (checkpointStop_) break;
    checkpointRequested_ = false;
    lock.unlock();
    // PASSIVE never blocks the game's commits. The journal starts over only when a commit
    // begins with every frame copied, so frames committed during a pass are chased with
    // another (short) pass; the game leaves a frame's time between its commits.
    int previous = -1;
    for (int pass = 0; pass < 3; ++pass) {
      int logFrames = 0, copied = 0;
      if (sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) != SQLITE_OK) break;
      backgroundCheckpoints_.fetch_add(1, std::memory_order_relaxed);
      if (logFrames == previous || logFrames != copied) break;
      previous = logFrames;
    }
    lock.lock();
  }
  lock.unlock();
  sqlite3_close_v2(db);
}

}  // namespace platform
