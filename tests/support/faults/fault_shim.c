// A library preloaded (LD_PRELOAD) into a program under test to make chosen system calls fail,
// or run slowly, on chosen files: a full disk that shows only at close(), a cut-back that
// fails, a write that takes long enough for a kill to land in its middle. It reads what to do
// from the environment when it is loaded:
//   SHEETCUT_FAULT_CALL   the calls to fail: close, fsync, fdatasync, ftruncate, write, pwrite,
//                         rename, fallocate (names joined by commas; unset: none fails)
//   SHEETCUT_FAULT_ERRNO  the error number it fails with (default EIO)
//   SHEETCUT_FAULT_PATH   fail only calls on a file whose path holds this text (the path of the
//                         descriptor as /proc names it, or the call's path argument)
//   SHEETCUT_FAULT_SKIP   let this many matching calls through first (default 0)
//   SHEETCUT_FAULT_TIMES  fail at most this many (default: every one after the skipped)
//   SHEETCUT_FAULT_AFTER_CALL  the failing call (close, fsync, ...) fails but is done first,
//                         as a close() that reports an error after it let the file go
//   SHEETCUT_FAULT_PARTIAL  a write that fails first writes this many bytes of its data and
//                         answers that count, as a disk that fills up in the middle of it; the
//                         write of the rest is the next call
//   SHEETCUT_SLOW_WRITE_US  sleep this many microseconds before each write to a matching file
//                         (write, pwrite), so that a kill lands in the middle of a write
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static const char* faultCall;
static const char* faultPath;
static int faultErrno = EIO;
static long faultSkip;
static long faultTimes = -1;
static int faultAfterCall;
static long slowWriteUs;
static long partialBytes;

__attribute__((constructor)) static void readSettings(void) {
  faultCall = getenv("SHEETCUT_FAULT_CALL");
  faultPath = getenv("SHEETCUT_FAULT_PATH");
  const char* v;
  if ((v = getenv("SHEETCUT_FAULT_ERRNO")) != NULL) faultErrno = atoi(v);
  if ((v = getenv("SHEETCUT_FAULT_SKIP")) != NULL) faultSkip = atol(v);
  if ((v = getenv("SHEETCUT_FAULT_TIMES")) != NULL) faultTimes = atol(v);
  if ((v = getenv("SHEETCUT_SLOW_WRITE_US")) != NULL) slowWriteUs = atol(v);
  if ((v = getenv("SHEETCUT_FAULT_PARTIAL")) != NULL) partialBytes = atol(v);
  faultAfterCall = getenv("SHEETCUT_FAULT_AFTER_CALL") != NULL;
}

static int pathMatches(const char* path) {
  return faultPath == NULL || (path != NULL && strstr(path, faultPath) != NULL);
}

static int fdMatches(int fd) {
  if (faultPath == NULL) return 1;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  return pathMatches(path);
}

// Whether SHEETCUT_FAULT_CALL names the call `name`.
static int namedCall(const char* name) {
  if (faultCall == NULL) return 0;
  const size_t length = strlen(name);
  for (const char* at = faultCall; (at = strstr(at, name)) != NULL; at += length) {
    if ((at == faultCall || at[-1] == ',') && (at[length] == '\0' || at[length] == ',')) return 1;
  }
  return 0;
}

// Whether this call of `name`, on a file that matches, is one to fail.
static int failsNow(const char* name, int matches) {
  if (!namedCall(name) || !matches) return 0;
  if (faultSkip > 0) {
    --faultSkip;
    return 0;
  }
  if (faultTimes == 0) return 0;
  if (faultTimes > 0) --faultTimes;
  return 1;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

int close(int fd) {
  const int fails = failsNow("close", fdMatches(fd));
  const int rc = REAL("close", int (*)(int))(fd);
  if (!fails) return rc;
  errno = faultErrno;
  return -1;
}

#define FD_CALL(name, signature, args, fd)                   \
  do {                                                       \
    if (failsNow(name, fdMatches(fd))) {                     \
      if (faultAfterCall) REAL(name, int(*) signature) args; \
      errno = faultErrno;                                    \
      return -1;                                             \
    }                                                        \
    return REAL(name, int(*) signature) args;                \
  } while (0)

int fsync(int fd) {
  FD_CALL("fsync", (int), (fd), fd);
}
int fdatasync(int fd) {
  FD_CALL("fdatasync", (int), (fd), fd);
}
int ftruncate(int fd, off_t length) {
  FD_CALL("ftruncate", (int, off_t), (fd, length), fd);
}
int ftruncate64(int fd, off_t length) {
  FD_CALL("ftruncate64", (int, off_t), (fd, length), fd);
}
int fallocate(int fd, int mode, off_t offset, off_t len) {
  FD_CALL("fallocate", (int, int, off_t, off_t), (fd, mode, offset, len), fd);
}
int fallocate64(int fd, int mode, off_t offset, off_t len) {
  FD_CALL("fallocate64", (int, int, off_t, off_t), (fd, mode, offset, len), fd);
}

int rename(const char* from, const char* to) {
  if (failsNow("rename", pathMatches(to))) {
    errno = faultErrno;
    return -1;
  }
  return REAL("rename", int (*)(const char*, const char*))(from, to);
}

static void slowDown(int fd) {
  if (slowWriteUs > 0 && fdMatches(fd)) usleep((useconds_t)slowWriteUs);
}

ssize_t write(int fd, const void* data, size_t size) {
  slowDown(fd);
  if (failsNow("write", fdMatches(fd))) {
    if (partialBytes > 0 && (size_t)partialBytes < size)
      return REAL("write", ssize_t(*)(int, const void*, size_t))(fd, data, (size_t)partialBytes);
    errno = faultErrno;
    return -1;
  }
  return REAL("write", ssize_t(*)(int, const void*, size_t))(fd, data, size);
}

static ssize_t pwriteShim(const char* name, int fd, const void* data, size_t size, off_t at) {
  slowDown(fd);
  if (failsNow("pwrite", fdMatches(fd))) {
    errno = faultErrno;
    return -1;
  }
  return REAL(name, ssize_t(*)(int, const void*, size_t, off_t))(fd, data, size, at);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  return pwriteShim("pwrite", fd, data, size, at);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
  return pwriteShim("pwrite64", fd, data, size, at);
}
