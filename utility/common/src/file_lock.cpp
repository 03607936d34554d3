#include "sheetcut/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>
#include <utility>

#include "sheetcut/file_replacement.h"

namespace sheetcut {
namespace {

using Clock = std::chrono::steady_clock;

// How often a name that leads to another file once the lock is held is opened again.
constexpr int kOpenAttempts = 20;

// Errors of a file system that gives no flock (NFS for an exclusive lock on a file open only
// for reading answers EBADF): the file is used without the lock, as before locks were taken.
bool noLocksHere(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS || err == EBADF || err == EINVAL;
}

bool refusedOpen(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

void wakeNothing(int) {}

// The signal that ends a blocking wait at its time limit: a real-time signal that no one else
// in the process handles (its disposition is still the default), given a handler that does
// nothing (an ignored signal would not end the call), installed once and without SA_RESTART
// so that the waiting call returns EINTR. The timer sends it to the waiting thread alone
// (SIGEV_THREAD_ID), so other threads (a Qt program's, a test's) are never interrupted, and
// the program's own signals are left as they are. The ends of the range are left to others,
// who more often pick SIGRTMAX or SIGRTMIN. 0 where no such signal is free: the waits then try
// without blocking, with pauses.
int wakeSignal() {
  static const int signal = [] {
    for (int s = SIGRTMAX - 4; s > SIGRTMIN + 4; --s) {
      struct sigaction old {};
      if (::sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
          old.sa_handler != SIG_DFL)
        continue;
      struct sigaction quiet {};
      quiet.sa_handler = &wakeNothing;
      sigemptyset(&quiet.sa_mask);
      if (::sigaction(s, &quiet, nullptr) == 0) return s;
    }
    return 0;
  }();
  return signal;
}

// A timer that interrupts this thread's blocking call at `until`, and every few milliseconds
// after it, in case the first signal came just before the call began to block. The thread's
// signal mask lets the signal through while the timer lives and is put back afterwards; the
// timer is deleted before that, which discards a signal it left pending.
class WaitAlarm {
 public:
  explicit WaitAlarm(Clock::time_point until) {
    const int signal = wakeSignal();
    if (signal == 0) return;
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch());
    struct itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(at.count() / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(at.count() % 1000000000);
    when.it_interval.tv_nsec = 10 * 1000000;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    if (::timer_settime(timer_, TIMER_ABSTIME, &when, nullptr) != 0 ||
        ::pthread_sigmask(SIG_UNBLOCK, &only, &oldMask_) != 0) {
      ::timer_delete(timer_);
      return;
    }
    armed_ = true;
  }
  ~WaitAlarm() {
    if (!armed_) return;
    ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  }
  WaitAlarm(const WaitAlarm&) = delete;
  WaitAlarm& operator=(const WaitAlarm&) = delete;

  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  sigset_t oldMask_{};
  bool armed_ = false;
};

// Runs `attempt(block)`, a lock call that answers 0 or an error number (EWOULDBLOCK where it
// would have to wait), until it succeeds, fails otherwise, or `until` passes (EWOULDBLOCK).
// The call blocks in the kernel, interrupted by a WaitAlarm at the time limit; where no alarm
// can be set, it is tried without blocking again and again, with short pauses.
template <typename Attempt>
int waitUntil(Clock::time_point until, Attempt attempt) {
  int err = attempt(false);
  if (err != EWOULDBLOCK && err != EINTR) return err;
  {
    const WaitAlarm alarm(until);
    while (alarm.armed()) {
      err = attempt(true);
      if (err != EINTR) return err;
      if (Clock::now() >= until) return EWOULDBLOCK;
    }
  }
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    err = attempt(false);
    if (err != EWOULDBLOCK && err != EINTR) return err;
    const Clock::time_point now = Clock::now();
    if (now >= until) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, until - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(5));
  }
}

// The turnstile every locker in this library passes on its way to a file's lock: a record lock
// of its own open file (F_OFD_SETLK, which flock locks do not meet on local file systems) on
// one byte far past any content, exclusive for a writer, shared for a reader, held only until
// the file's lock is taken. The kernel wakes the waiters of a flock when it is let go but hands
// it to none of them, so a holder that takes it again at once wins again and again (a writer
// waited through dozens of turns of another on a busy machine). A waiter here holds the
// turnstile, so the holder that let go waits at the turnstile until the waiter has the lock,
// and readers that come later wait behind a waiting writer. A file system without record locks
// goes without the turnstile.
class Turnstile {
 public:
  Turnstile(int fd, int operation) : fd_(fd) {
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    // A record lock needs the file open for writing to be exclusive, for reading to be shared.
    if (operation == LOCK_EX)
      type_ = access == O_RDONLY ? F_RDLCK : F_WRLCK;
    else
      type_ = access == O_WRONLY ? F_WRLCK : F_RDLCK;
  }
  ~Turnstile() {
    if (held_) set(F_UNLCK, F_OFD_SETLK);
  }
  Turnstile(const Turnstile&) = delete;
  Turnstile& operator=(const Turnstile&) = delete;

  // 0 once passed (or where there is none), EWOULDBLOCK when another stood in it until `until`.
  int pass(Clock::time_point until) {
    const int err = waitUntil(until, [this](bool block) {
      if (set(type_, block ? F_OFD_SETLKW : F_OFD_SETLK) == 0) return 0;
      const int e = errno;
      if (e == EACCES || e == EAGAIN) return othersOnly() ? EWOULDBLOCK : 0;
      return e == EINTR ? EINTR : 0;  // no record locks here: no turnstile
    });
    return err;
  }

 private:
  int set(short type, int command) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kByte;
    lock.l_len = 1;
    const int rc = ::fcntl(fd_, command, &lock);
    if (rc == 0 && type != F_UNLCK) held_ = true;
    return rc;
  }
  // Whether the turnstile is taken by a locker like this one, not by a record lock of another
  // program over a range of the file (a whole-file lock that an editor holds), which is no
  // reason to wait: the file's lock decides then.
  bool othersOnly() const {
    struct flock lock {};
    lock.l_type = type_;
    lock.l_whence = SEEK_SET;
    lock.l_start = kByte;
    lock.l_len = 1;
    if (::fcntl(fd_, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type == F_UNLCK || (lock.l_start == kByte && lock.l_len == 1);
  }

  static constexpr off_t kByte = std::numeric_limits<off_t>::max() - 1;
  int fd_;
  short type_ = F_RDLCK;
  bool held_ = false;
};

}  // namespace

int flockWithin(int fd, int operation, std::chrono::milliseconds patience) {
  // Never waits without end, so that anyone who may open the file cannot hold the caller for
  // ever. A lock held through fd is let go first, as the system lets it go anyway before it
  // changes it: kept while the turnstile is waited for, it would keep out the waiter ahead.
  const Clock::time_point until = Clock::now() + patience;
  ::flock(fd, LOCK_UN);
  Turnstile turnstile(fd, operation);
  const auto lock = [fd, operation](bool block) {
    if (::flock(fd, block ? operation : operation | LOCK_NB) == 0) return 0;
    return errno;
  };
  // One who stood in the turnstile all the time waits for a holder that held the lock as
  // long; the file's lock is tried once more all the same.
  if (turnstile.pass(until) != 0) return lock(false);
  return waitUntil(until, lock);
}

bool locksBefore(const std::string& first, const std::string& second) {
  struct stat a {
  }, b{};
  if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) return true;
  return std::pair(a.st_dev, a.st_ino) <= std::pair(b.st_dev, b.st_ino);
}

LockedFile::~LockedFile() {
  close();
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      status_(other.status_),
      heldByReaders_(other.heldByReaders_) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    status_ = other.status_;
    heldByReaders_ = other.heldByReaders_;
  }
  return *this;
}

LockedFile LockedFile::shared() const {
  LockedFile copy;
  copy.path_ = path_;
  copy.status_ = status_;
  if (fd_ >= 0) copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  return copy;
}

void LockedFile::close() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the open file lets the lock go
  fd_ = -1;
}

int LockedFile::open(const std::string& name, Mode mode, bool follow) {
  heldByReaders_ = false;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const int err = tryOpen(name, mode, follow);
    if (err != ESTALE) return err;
  }
  return ESTALE;
}

int LockedFile::tryOpen(const std::string& name, Mode mode, bool follow) {
  close();
  status_ = {};
  int linkError = 0;
  path_ = follow ? replacedPath(name, linkError) : name;
  if (linkError != 0) return linkError;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return errno;
  // A link where the followed path led to a file: the name changed meanwhile.
  if (S_ISLNK(st.st_mode)) return ESTALE;
  // Nothing but a regular file is opened: a device may act on an open.
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  // Non-blocking, so that a named pipe put in the file's place cannot hold the open.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = -1;
  if (mode == Mode::Shared) {
    fd = ::open(path_.c_str(), O_RDONLY | flags);
  } else {
    for (const int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
      fd = ::open(path_.c_str(), access | flags);
      if (fd >= 0 || !refusedOpen(errno)) break;
    }
  }
  if (fd < 0) return errno == ELOOP ? ESTALE : errno;
  fd_ = fd;
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    close();
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    close();
    return ESTALE;
  }
  const int fileFlags = ::fcntl(fd_, F_GETFL);
  if (fileFlags < 0 || ::fcntl(fd_, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    close();
    return err;
  }
  const int err = flockWithin(fd_, mode == Mode::Shared ? LOCK_SH : LOCK_EX);
  if (err != 0 && !noLocksHere(err)) {
    heldByReaders_ = err == EWOULDBLOCK && mode == Mode::Exclusive && lockHeldShared(fd_);
    close();
    return err;
  }
  // The file as the lock found it; a rename may have put another file at the name before.
  if (::fstat(fd_, &status_) != 0) {
    const int statErr = errno;
    close();
    return statErr;
  }
  if (!isNamedBy(path_, false) || (follow && !isNamedBy(name, true))) {
    close();
    return ESTALE;
  }
  return 0;
}

int LockedFile::relock(Mode mode) {
  if (fd_ < 0) return EBADF;
  const int err = flockWithin(fd_, mode == Mode::Shared ? LOCK_SH : LOCK_EX);
  if (err != 0 && !noLocksHere(err)) return err;
  return ::fstat(fd_, &status_) == 0 ? 0 : errno;
}

bool LockedFile::isNamedBy(const std::string& name, bool follow) const {
  if (fd_ < 0) return false;
  struct stat st {};
  const int rc = follow ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st);
  return rc == 0 && st.st_dev == status_.st_dev && st.st_ino == status_.st_ino;
}

int LockedFile::readAll(std::string& bytes) const {
  bytes.clear();
  if (fd_ < 0) return EBADF;
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

bool lockHeldShared(int fd) {
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return false;  // a writer holds it, or took it after the refusal
  ::flock(fd, LOCK_UN);
  return true;
}

}  // namespace sheetcut
