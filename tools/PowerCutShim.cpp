// A power cut, simulated: preloaded into the game (LD_PRELOAD), it copies a file of the
// watched folder aside each time the game flushes it to the disk (fsync, fdatasync, syncfs,
// sync). After the game is killed, the harness puts the copies back and removes every file
// that was never flushed: what is left is what a disk that lost its cache would hold.
//
//   PADDOCK_POWERCUT_WATCH  the folder of the save (only files directly in it are copied)
//   PADDOCK_POWERCUT_STORE  where the copies go, one per file name; the harness fills it
//                           with the files as they were at start before it starts the game
//
// The model is the harsh one: whatever was not flushed is gone, a flushed file comes back
// exactly as it was at its flush. A delete or rename of a file of the folder takes effect on
// the copies at once, as SQLite expects of the file system (a committed rollback journal must
// not come back).
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using SyncFn = int (*)(int);
using VoidFn = void (*)();
using UnlinkFn = int (*)(const char*);
using RenameFn = int (*)(const char*, const char*);

SyncFn realFsync = nullptr;
SyncFn realFdatasync = nullptr;
SyncFn realSyncfs = nullptr;
VoidFn realSync = nullptr;
UnlinkFn realUnlink = nullptr;
RenameFn realRename = nullptr;
char watch[PATH_MAX];
char store[PATH_MAX];
size_t watchLength = 0;
pthread_mutex_t copyMutex = PTHREAD_MUTEX_INITIALIZER;

__attribute__((constructor)) void Init() {
  realFsync = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "fsync"));
  realFdatasync = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "fdatasync"));
  realSyncfs = reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, "syncfs"));
  realSync = reinterpret_cast<VoidFn>(dlsym(RTLD_NEXT, "sync"));
  realUnlink = reinterpret_cast<UnlinkFn>(dlsym(RTLD_NEXT, "unlink"));
  realRename = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
  const char* w = getenv("PADDOCK_POWERCUT_WATCH");
  const char* s = getenv("PADDOCK_POWERCUT_STORE");
  // Paths as the kernel reports them for open files, so they compare with /proc/self/fd.
  if (w && s && realpath(w, watch) && realpath(s, store)) watchLength = strlen(watch);
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The file name (no folder) of `path` when it lies directly in the watched folder.
const char* WatchedName(const char* path) {
  if (watchLength == 0 || strncmp(path, watch, watchLength) != 0 || path[watchLength] != '/') return nullptr;
  const char* name = path + watchLength + 1;
  return *name && !strchr(name, '/') ? name : nullptr;
}

// The name of `path` in the folder; the folder part is resolved, the file may not exist.
const char* WatchedPath(const char* path, char (&resolved)[PATH_MAX]) {
  if (watchLength == 0) return nullptr;
  const char* slash = strrchr(path, '/');
  char folder[PATH_MAX];
  if (!slash) {
    if (!getcwd(folder, sizeof folder)) return nullptr;
  } else {
    const size_t n = static_cast<size_t>(slash - path);
    if (n >= sizeof folder) return nullptr;
    memcpy(folder, path, n);
    folder[n] = '\0';
    if (n == 0) strcpy(folder, "/");
  }
  char real[PATH_MAX];
  if (!realpath(folder, real)) return nullptr;
  if (snprintf(resolved, sizeof resolved, "%s/%s", real, slash ? slash + 1 : path) >= PATH_MAX) return nullptr;
  return WatchedName(resolved);
}

// Copies the file to the store under its name; the rename makes the copy whole or absent,
// so a kill in the middle of a copy leaves the previous one.
void CopyAside(const char* path, const char* name) {
  char target[PATH_MAX], temp[PATH_MAX];
  if (snprintf(target, sizeof target, "%s/%s", store, name) >= PATH_MAX) return;
  if (snprintf(temp, sizeof temp, "%s/.%s.copy", store, name) >= PATH_MAX) return;
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  const int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  static char buffer[1 << 16];
  while (ok) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(out, buffer, static_cast<size_t>(n));
  }
  close(in);
  if (out >= 0) close(out);
  if (ok)
    realRename(temp, target);
  else
    realUnlink(temp);
}

void CopyFd(int fd) {
  if (watchLength == 0) return;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  const char* name = WatchedName(path);
  if (!name) return;
  pthread_mutex_lock(&copyMutex);
  CopyAside(path, name);
  pthread_mutex_unlock(&copyMutex);
}

// sync and syncfs flush everything: every file of the folder is copied.
void CopyFolder() {
  if (watchLength == 0) return;
  pthread_mutex_lock(&copyMutex);
  if (DIR* dir = opendir(watch)) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      char path[PATH_MAX];
      if (snprintf(path, sizeof path, "%s/%s", watch, e->d_name) >= PATH_MAX) continue;
      CopyAside(path, e->d_name);
    }
    closedir(dir);
  }
  pthread_mutex_unlock(&copyMutex);
}

}  // namespace

extern "C" {

int fsync(int fd) {
  const int rc = realFsync ? realFsync(fd) : -1;
  if (rc == 0) CopyFd(fd);
  return rc;
}

int fdatasync(int fd) {
  const int rc = realFdatasync ? realFdatasync(fd) : -1;
  if (rc == 0) CopyFd(fd);
  return rc;
}

int syncfs(int fd) {
  const int rc = realSyncfs ? realSyncfs(fd) : -1;
  if (rc == 0) CopyFolder();
  return rc;
}

int unlink(const char* path) {
  char resolved[PATH_MAX];
  const char* name = WatchedPath(path, resolved);
  const int rc = realUnlink ? realUnlink(path) : -1;
  if (rc == 0 && name) {
    char copy[PATH_MAX];
    pthread_mutex_lock(&copyMutex);
    if (snprintf(copy, sizeof copy, "%s/%s", store, name) < PATH_MAX) realUnlink(copy);
    pthread_mutex_unlock(&copyMutex);
  }
  return rc;
}

int rename(const char* from, const char* to) {
  char fromResolved[PATH_MAX], toResolved[PATH_MAX];
  const char* fromName = WatchedPath(from, fromResolved);
  const char* toName = WatchedPath(to, toResolved);
  const int rc = realRename ? realRename(from, to) : -1;
  if (rc == 0 && (fromName || toName)) {
    char fromCopy[PATH_MAX], toCopy[PATH_MAX];
    pthread_mutex_lock(&copyMutex);
    const bool fromOk = fromName && snprintf(fromCopy, sizeof fromCopy, "%s/%s", store, fromName) < PATH_MAX;
    const bool toOk = toName && snprintf(toCopy, sizeof toCopy, "%s/%s", store, toName) < PATH_MAX;
    // A file that was never flushed, or comes from outside the folder, is not on the disk.
    if (fromOk && toOk) {
      if (realRename(fromCopy, toCopy) != 0) realUnlink(toCopy);
    } else if (fromOk) {
      realUnlink(fromCopy);
    } else if (toOk) {
      realUnlink(toCopy);
    }
    pthread_mutex_unlock(&copyMutex);
  }
  return rc;
}

void sync() {
  if (realSync) realSync();
  CopyFolder();
}

}  // extern "C"
