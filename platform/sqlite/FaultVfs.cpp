/*
 * Puts a thin sqlite3_vfs in front of SQLite's default one, so that calls can be failed by rule
 * before they reach the real file. The constructor registers it; from then on Open pairs each file
 * handle of SQLite's with a real one, and the file methods forward to that. Open, Read, Write,
 * Truncate and Sync first ask Check, which walks the rules under the mutex; the other calls go
 * straight through. Open files keep a pointer to the FaultVfs, so they must be closed before it is
 * destroyed.
 */
#include "platform/sqlite/FaultVfs.h"

#include <sqlite3.h>

#include <cassert>
#include <cstring>
#include <new>

namespace platform {

namespace {

constexpr const char* kVfsName = "paddock-faults";

struct Vfs {
  sqlite3_vfs base;  // first: SQLite sees a sqlite3_vfs
  sqlite3_vfs* real;
  FaultVfs* owner;
};

// Our file, with the real VFS's file right after it in the same allocation.
struct File {
  sqlite3_file base;  // first: SQLite sees a sqlite3_file
  sqlite3_file* real;
  FaultVfs* owner;
  bool database;
  bool journal;
};

// Rounds up to a multiple of eight so that the real file behind ours starts aligned: for a size of
// 20, 20 + 7 is 27, and clearing the low three bits leaves 24.
constexpr size_t kRealOffset = (sizeof(File) + 7) & ~size_t{7};

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_vfs* RealOf(sqlite3_vfs* v) { return reinterpret_cast<Vfs*>(v)->real; }

int Inject(sqlite3_file* f, FaultVfs::Op op) { return Of(f)->owner->Check(op, Of(f)->database, Of(f)->journal); }

// --- the file: every call goes to the real file unless a rule fails it

int Close(sqlite3_file* f) {
  // A real file without methods did not open, so there is nothing in it to close.
  const int rc = Of(f)->real->pMethods ? Of(f)->real->pMethods->xClose(Of(f)->real) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  if (const int rc = Inject(f, FaultVfs::Op::Read)) return rc;
  return Of(f)->real->pMethods->xRead(Of(f)->real, buf, n, at);
}
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  // An injected failure returns before the real file is touched, so none of the bytes reach it.
  if (const int rc = Inject(f, FaultVfs::Op::Write)) return rc;
  return Of(f)->real->pMethods->xWrite(Of(f)->real, buf, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (const int rc = Inject(f, FaultVfs::Op::Truncate)) return rc;
  return Of(f)->real->pMethods->xTruncate(Of(f)->real, size);
}
int Sync(sqlite3_file* f, int flags) {
  // Only the sync itself is held back here; writes passed on earlier are already with the real
  // file.
  if (const int rc = Inject(f, FaultVfs::Op::Sync)) return rc;
  return Of(f)->real->pMethods->xSync(Of(f)->real, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real->pMethods->xFileSize(Of(f)->real, size); }
int Lock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xLock(Of(f)->real, level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->real->pMethods->xUnlock(Of(f)->real, level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Of(f)->real->pMethods->xCheckReservedLock(Of(f)->real, out); }
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->real->pMethods->xFileControl(Of(f)->real, op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->real->pMethods->xSectorSize(Of(f)->real); }
int DeviceCharacteristics(sqlite3_file* f) { return Of(f)->real->pMethods->xDeviceCharacteristics(Of(f)->real); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Of(f)->real->pMethods->xShmMap(Of(f)->real, page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real->pMethods->xShmLock(Of(f)->real, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->real->pMethods->xShmBarrier(Of(f)->real); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Of(f)->real->pMethods->xShmUnmap(Of(f)->real, deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return Of(f)->real->pMethods->xFetch(Of(f)->real, at, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Of(f)->real->pMethods->xUnfetch(Of(f)->real, at, p); }

// Memory-mapped reads would go around xRead; the store does not turn them on.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

// --- the VFS: opening wraps the file, everything else is the real VFS's

int Open(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* vfs = reinterpret_cast<Vfs*>(v);
  File* file = Of(f);
  // The real file lives in the tail of the block SQLite allocated, which has room for it because
  // the constructor adds both sizes in szOsFile.
  file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
  file->real->pMethods = nullptr;
  file->owner = vfs->owner;
  // Rollback journals and temporary files carry neither of these flags, so only rules for
  // File::Any reach them.
  file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  file->journal = (flags & SQLITE_OPEN_WAL) != 0;
  // Cleared before Check, since an injected failure returns with no real file behind this one, and
  // SQLite must not call Close on it.
  f->pMethods = nullptr;
  if (const int rc = vfs->owner->Check(FaultVfs::Op::Open, file->database, file->journal)) return rc;
  const int rc = vfs->real->xOpen(vfs->real, name, file->real, flags, outFlags);
  // SQLite closes a file whose pMethods is set, even when the open failed.
  f->pMethods = file->real->pMethods ? &kMethods : nullptr;
  return rc;
}
int Delete(sqlite3_vfs* v, const char* name, int syncDir) { return RealOf(v)->xDelete(RealOf(v), name, syncDir); }
int Access(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return RealOf(v)->xAccess(RealOf(v), name, flags, out);
}
int FullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return RealOf(v)->xFullPathname(RealOf(v), name, n, out);
}
void* DlOpen(sqlite3_vfs* v, const char* name) { return RealOf(v)->xDlOpen(RealOf(v), name); }
void DlError(sqlite3_vfs* v, int n, char* out) { RealOf(v)->xDlError(RealOf(v), n, out); }
void (*DlSym(sqlite3_vfs* v, void* lib, const char* sym))(void) { return RealOf(v)->xDlSym(RealOf(v), lib, sym); }
void DlClose(sqlite3_vfs* v, void* lib) { RealOf(v)->xDlClose(RealOf(v), lib); }
int Randomness(sqlite3_vfs* v, int n, char* out) { return RealOf(v)->xRandomness(RealOf(v), n, out); }
int Sleep(sqlite3_vfs* v, int micros) { return RealOf(v)->xSleep(RealOf(v), micros); }
int CurrentTime(sqlite3_vfs* v, double* out) { return RealOf(v)->xCurrentTime(RealOf(v), out); }
int GetLastError(sqlite3_vfs* v, int n, char* out) { return RealOf(v)->xGetLastError(RealOf(v), n, out); }
int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) { return RealOf(v)->xCurrentTimeInt64(RealOf(v), out); }

}  // namespace

FaultVfs::FaultVfs() {
  sqlite3_initialize();
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  assert(real && real->iVersion >= 2 && "SQLite has no default VFS to lay faults over");
  auto* vfs = new Vfs{};
  vfs->real = real;
  vfs->owner = this;
  sqlite3_vfs& b = vfs->base;
  // Version 2 is the first with xCurrentTimeInt64, which is forwarded below and is why the assert
  // above asks the same of the real VFS. The system call hooks of version 3 are not offered.
  b.iVersion = 2;
  b.szOsFile = static_cast<int>(kRealOffset) + real->szOsFile;
  b.mxPathname = real->mxPathname;
  b.zName = kVfsName;
  b.xOpen = Open;
  b.xDelete = Delete;
  b.xAccess = Access;
  b.xFullPathname = FullPathname;
  b.xDlOpen = DlOpen;
  b.xDlError = DlError;
  b.xDlSym = DlSym;
  b.xDlClose = DlClose;
  b.xRandomness = Randomness;
  b.xSleep = Sleep;
  b.xCurrentTime = CurrentTime;
  b.xGetLastError = GetLastError;
  b.xCurrentTimeInt64 = CurrentTimeInt64;
  vfs_ = vfs;
  previous_ = real;
  // The 1 makes this the default, so later opens that name no VFS land here; connections opened
  // earlier keep the VFS they have.
  sqlite3_vfs_register(&vfs->base, 1);
}

FaultVfs::~FaultVfs() {
  auto* vfs = static_cast<Vfs*>(vfs_);
  sqlite3_vfs_unregister(&vfs->base);
  // Registering a known VFS again with 1 just makes it the default. Ours is freed last, once
  // SQLite's list no longer holds it.
  sqlite3_vfs_register(static_cast<sqlite3_vfs*>(previous_), 1);
  delete vfs;
}

void FaultVfs::Fail(const Rule& rule) {
  std::lock_guard lock(mutex_);
  // Each call adds a rule with counters of its own; earlier rules stay in force.
  rules_.push_back({rule});
}

void FaultVfs::Clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

int FaultVfs::Check(Op op, bool database, bool journal) {
  std::lock_guard lock(mutex_);
  for (Armed& a : rules_) {
    const Rule& r = a.rule;
    if (r.op != op) continue;
    if ((r.file == File::Database && !database) || (r.file == File::Journal && !journal)) continue;
    // With skip 2 and count 1, the first two matching calls pass, the third fails and the fourth
    // passes again, as failed has reached count. A rule that is still waiting or already spent
    // hands the call to the next rule; one that fires ends the walk, so later rules do not count
    // that call.
    if (a.seen++ < r.skip) continue;
    if (r.count >= 0 && a.failed >= r.count) continue;
    ++a.failed;
    ++injected_;
    if (r.error == Error::Full) return SQLITE_FULL;
    if (r.error == Error::Denied) return op == Op::Open ? SQLITE_CANTOPEN : SQLITE_PERM;
    switch (op) {
      case Op::Open:
        return SQLITE_CANTOPEN;
      case Op::Read:
        return SQLITE_IOERR_READ;
      case Op::Write:
        return SQLITE_IOERR_WRITE;
      case Op::Sync:
        return SQLITE_IOERR_FSYNC;
      case Op::Truncate:
        return SQLITE_IOERR_TRUNCATE;
    }
  }
  return 0;
}

}  // namespace platform
