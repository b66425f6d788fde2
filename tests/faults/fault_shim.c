/* A preloaded library (LD_PRELOAD) for the save-fault tests: it makes the file calls a save goes
 * through fail for the files of one folder, as a full or failing disk, a refused rename, a
 * folder that takes no new files or a network file system that reports a failure late would.
 * Everything else passes straight to the C library.
 *
 *   KEL_FAULT        the fault, one of the names below; unset or empty: none
 *   KEL_FAULT_PATH   a pattern (fnmatch, "*" also matches "/") for the paths it applies to:
 *                    the path opened or renamed to, or the path an open descriptor refers to.
 *                    A file opened with O_TMPFILE has no name yet: it is matched as "folder/".
 *   KEL_FAULT_TRACE  set: every intercepted call on a matching path is logged on stderr
 *
 *   enospc  write() fails with ENOSPC
 *   eio     write() fails with EIO
 *   short   the first write() to a file writes half of its bytes and reports so; every later
 *           write() to that file fails with ENOSPC (a disk filling up)
 *   zero    write() writes nothing and returns 0, without an error (a failing network mount)
 *   sync    fsync() and fdatasync() fail with EIO
 *   rename  rename(), renameat() and renameat2() onto a matching path fail with EIO, and so
 *           does linkat() when it would create one (it is how an unnamed file gets its name)
 *   open    opening a matching path for writing or creating (O_WRONLY, O_RDWR, O_CREAT,
 *           O_TMPFILE) fails with EACCES
 *   close   close() of a descriptor open for writing closes it, then fails with EIO (NFS
 *           reports a write that failed on the server only then)
 *
 * With AddressSanitizer its runtime must come first in LD_PRELOAD, this library after it.
 * Tests read kel_fault_hits() (calls failed so far) and kel_fault_syncs() (fsync and fdatasync
 * calls on matching files so far, counted with or without a fault set). */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum { kPathMax = 4096 };

static unsigned long g_hits;
static unsigned long g_syncs;
/* The file that took a short write, by device and inode: later writes to it fail. */
static dev_t g_shortDev;
static ino_t g_shortIno;
static int g_shortSet;

unsigned long kel_fault_hits(void) { return g_hits; }
unsigned long kel_fault_syncs(void) { return g_syncs; }

/* The next definition of a C library function after this library (copied out of dlsym's
 * object pointer: ISO C has no cast between object and function pointers). */
#define REAL(name)                                                                                 \
  static __typeof__(&name) real_##name;                                                            \
  if (!real_##name) {                                                                              \
    void *symbol = dlsym(RTLD_NEXT, #name);                                                        \
    memcpy(&real_##name, &symbol, sizeof symbol);                                                  \
  }

static const char *Fault(void) {
  const char *fault = getenv("KEL_FAULT");
  return fault && *fault ? fault : NULL;
}

static int FaultIs(const char *name) {
  const char *fault = Fault();
  return fault && strcmp(fault, name) == 0;
}

static int Matches(const char *path) {
  const char *pattern = getenv("KEL_FAULT_PATH");
  return pattern && *pattern && path && fnmatch(pattern, path, 0) == 0;
}

static void Trace(const char *call, const char *path, int failed) {
  if (!getenv("KEL_FAULT_TRACE"))
    return;
  char line[kPathMax + 64];
  const int n =
      snprintf(line, sizeof line, "fault_shim: %s %s%s\n", call, path, failed ? " -> failed" : "");
  if (n > 0)
    (void)!write(2, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
}

/* The path an open descriptor refers to; false when it has none. */
static int FdPath(int fd, char *out) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, out, kPathMax - 1);
  if (n <= 0)
    return 0;
  out[n] = '\0';
  return 1;
}

/* The absolute path of path taken relative to dirfd (or to the working folder). */
static void AtPath(int dirfd, const char *path, char *out) {
  char base[kPathMax];
  out[0] = '\0';
  if (!path)
    return;
  if (path[0] == '/') {
    snprintf(out, kPathMax, "%s", path);
    return;
  }
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base))
      base[0] = '\0';
  } else if (!FdPath(dirfd, base)) {
    base[0] = '\0';
  }
  if (snprintf(out, kPathMax, "%s/%s", base, path) >= kPathMax)
    out[0] = '\0'; /* too long to be one of the tested paths */
}

static int Fail(int error) {
  ++g_hits;
  errno = error;
  return -1;
}

/* Whether an open of the path with these flags is to fail. */
static int OpenFails(int dirfd, const char *path, int flags) {
  if (!FaultIs("open"))
    return 0;
  char full[kPathMax + 2];
  AtPath(dirfd, path, full);
  const int tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
  if (tmpfile && full[0] && full[strlen(full) - 1] != '/')
    strcat(full, "/");
  const int writes = (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0 || tmpfile;
  const int fails = writes && Matches(full);
  if (Matches(full))
    Trace("open", full, fails);
  return fails;
}

static int NeedsMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int open(const char *path, int flags, ...) {
  REAL(open);
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  if (OpenFails(AT_FDCWD, path, flags))
    return Fail(EACCES);
  return real_open(path, flags, mode);
}

int open64(const char *path, int flags, ...) {
  REAL(open64);
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  if (OpenFails(AT_FDCWD, path, flags))
    return Fail(EACCES);
  return real_open64(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...) {
  REAL(openat);
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  if (OpenFails(dirfd, path, flags))
    return Fail(EACCES);
  return real_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...) {
  REAL(openat64);
  mode_t mode = 0;
  if (NeedsMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  if (OpenFails(dirfd, path, flags))
    return Fail(EACCES);
  return real_openat64(dirfd, path, flags, mode);
}

int creat(const char *path, mode_t mode) {
  REAL(creat);
  if (OpenFails(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC))
    return Fail(EACCES);
  return real_creat(path, mode);
}

int creat64(const char *path, mode_t mode) {
  REAL(creat64);
  if (OpenFails(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC))
    return Fail(EACCES);
  return real_creat64(path, mode);
}

ssize_t write(int fd, const void *data, size_t size) {
  REAL(write);
  const int enospc = FaultIs("enospc"), eio = FaultIs("eio"), shortWrite = FaultIs("short");
  const int zero = FaultIs("zero");
  char path[kPathMax];
  if (fd <= 2 || !(enospc || eio || shortWrite || zero) || !FdPath(fd, path) || !Matches(path))
    return real_write(fd, data, size);
  Trace("write", path, 1);
  if (zero) {
    ++g_hits;
    return 0;
  }
  if (enospc)
    return Fail(ENOSPC);
  if (eio)
    return Fail(EIO);
  struct stat st;
  if (fstat(fd, &st) != 0)
    return Fail(EIO);
  if (g_shortSet && st.st_dev == g_shortDev && st.st_ino == g_shortIno)
    return Fail(ENOSPC);
  g_shortSet = 1;
  g_shortDev = st.st_dev;
  g_shortIno = st.st_ino;
  ++g_hits;
  return real_write(fd, data, size / 2);
}

static int SyncFails(int fd, const char *call) {
  char path[kPathMax];
  if (!FdPath(fd, path) || !Matches(path))
    return 0;
  ++g_syncs;
  const int fails = FaultIs("sync");
  Trace(call, path, fails);
  return fails;
}

int fsync(int fd) {
  REAL(fsync);
  if (SyncFails(fd, "fsync"))
    return Fail(EIO);
  return real_fsync(fd);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  if (SyncFails(fd, "fdatasync"))
    return Fail(EIO);
  return real_fdatasync(fd);
}

/* Whether a call that puts a file at newPath is to fail; creating says that the call fails
 * anyway when newPath exists (linkat), so that only a call that would create it is failed. */
static int NamingFails(const char *call, int dirfd, const char *newPath, int creating) {
  if (!FaultIs("rename"))
    return 0;
  char full[kPathMax];
  AtPath(dirfd, newPath, full);
  if (!Matches(full))
    return 0;
  struct stat st;
  const int fails = !creating || lstat(full, &st) != 0;
  Trace(call, full, fails);
  return fails;
}

int rename(const char *oldPath, const char *newPath) {
  REAL(rename);
  if (NamingFails("rename", AT_FDCWD, newPath, 0))
    return Fail(EIO);
  return real_rename(oldPath, newPath);
}

int renameat(int oldDirfd, const char *oldPath, int newDirfd, const char *newPath) {
  REAL(renameat);
  if (NamingFails("renameat", newDirfd, newPath, 0))
    return Fail(EIO);
  return real_renameat(oldDirfd, oldPath, newDirfd, newPath);
}

int renameat2(int oldDirfd, const char *oldPath, int newDirfd, const char *newPath,
              unsigned int flags) {
  REAL(renameat2);
  if (NamingFails("renameat2", newDirfd, newPath, 0))
    return Fail(EIO);
  return real_renameat2(oldDirfd, oldPath, newDirfd, newPath, flags);
}

int linkat(int oldDirfd, const char *oldPath, int newDirfd, const char *newPath, int flags) {
  REAL(linkat);
  if (NamingFails("linkat", newDirfd, newPath, 1))
    return Fail(EIO);
  return real_linkat(oldDirfd, oldPath, newDirfd, newPath, flags);
}

int close(int fd) {
  REAL(close);
  char path[kPathMax];
  if (fd <= 2 || !FaultIs("close") || !FdPath(fd, path) || !Matches(path))
    return real_close(fd);
  const int flags = fcntl(fd, F_GETFL);
  const int result = real_close(fd);
  if (result != 0 || flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
    return result;
  Trace("close", path, 1);
  return Fail(EIO);
}
