// Waiters for a file's lock take their turns: two processes that each let the lock go and take
// it again at once alternate, also on a busy machine; a wait still ends at its limit, in a
// thread that blocks every signal too, and leaves the thread's signals as they were.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "busy_processors.h"
#include "sheetcut/file_lock.h"

namespace fs = std::filesystem;

namespace {

// One file under a name in each of two folders.
struct TwoNames {
  TwoNames() {
    fs::create_directories(dir / "d1");
    fs::create_directories(dir / "d2");
    std::ofstream(dir / "d1/f", std::ios::binary) << std::string(1 << 16, 'x');
    fs::create_hard_link(dir / "d1/f", dir / "d2/f");
  }
  ~TwoNames() { fs::remove_all(dir); }
  fs::path dir = fs::temp_directory_path() / ("lock-turns-" + std::to_string(::getpid()));
};

bool sameMask(const sigset_t& a, const sigset_t& b) {
  for (int s = 1; s < SIGRTMAX; ++s)
    if (sigismember(&a, s) != sigismember(&b, s)) return false;
  return true;
}

}  // namespace

// Each of two processes locks the file through its own folder's name, writes 1 MB, lets go and
// locks again at once, 300 times. A count of turns in shared memory tells how many turns the
// other took while one waited: a few at most, some more where the machine does not run the
// waiter for a while between its count and its lock (seen: 8 with four such tests at once and
// the processors busy). (Before, the lock was tried again after pauses,
// and one waited through a hundred turns of the other; the kernel's blocking lock alone let
// one wait through dozens.)
TEST(LockTurns, TwoWritersThatLockAgainAtOnceTakeTurns) {
  TwoNames file;
  constexpr int kTurns = 300;
  struct Shared {
    std::atomic<int> ready{0};
    std::atomic<int> turns{0};
  };
  void* memory =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) Shared;
  std::vector<pid_t> writers;
  int longest = 0;
  {
    const sheetcut::testing::BusyProcessors busy;
    for (const int writer : {0, 1}) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        const std::string name = (file.dir / (writer == 0 ? "d1/f" : "d2/f")).string();
        const std::string bytes(1 << 20, static_cast<char>('a' + writer));
        shared->ready.fetch_add(1);
        while (shared->ready.load() < 2) {
        }
        int waitedTurns = 0;
        for (int turn = 0; turn < kTurns; ++turn) {
          const int before = shared->turns.load();
          sheetcut::LockedFile locked;
          if (locked.open(name, sheetcut::LockedFile::Mode::Exclusive) != 0 ||
              ::pwrite(locked.fd(), bytes.data(), bytes.size(), 0) !=
                  static_cast<ssize_t>(bytes.size()))
            ::_exit(255);
          waitedTurns = std::max(waitedTurns, shared->turns.fetch_add(1) - before);
          ::fdatasync(locked.fd());
        }
        ::_exit(std::min(waitedTurns, 254));
      }
      writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << "a lock or write failed";
      longest = std::max(longest, WEXITSTATUS(status));
    }
  }
  ::munmap(memory, sizeof(Shared));
  EXPECT_LE(longest, 20) << "turns of the other writer while one waited";
}

// Another open file holds the lock, shared (a reader) or exclusive: a wait for it ends with
// EWOULDBLOCK at its limit, also in a thread that blocks every signal, and the thread's signal
// mask is what it was. Once the lock is let go, it is taken.
TEST(LockTurns, AWaitEndsAtItsLimitAndLeavesTheThreadsSignalsAlone) {
  TwoNames file;
  const int holder = ::open((file.dir / "d2/f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  for (const int held : {LOCK_SH, LOCK_EX}) {
    ASSERT_EQ(::flock(holder, held), 0);
    auto waited = std::async(std::launch::async, [&] {
      sigset_t all, before, after;
      sigfillset(&all);
      ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
      ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
      const int fd = ::open((file.dir / "d1/f").c_str(), O_RDWR | O_CLOEXEC);
      const int err = sheetcut::flockWithin(fd, LOCK_EX, std::chrono::milliseconds(300));
      ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
      ::close(fd);
      return std::pair(err, sameMask(before, after));
    });
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "waited without end";
    const auto [err, maskKept] = waited.get();
    EXPECT_EQ(err, EWOULDBLOCK);
    EXPECT_TRUE(maskKept);
    ASSERT_EQ(::flock(holder, LOCK_UN), 0);
  }
  // Nothing left pending for this thread or the process by the timer.
  sigset_t pending;
  ::sigpending(&pending);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) EXPECT_FALSE(sigismember(&pending, s)) << s;
  const int fd = ::open((file.dir / "d1/f").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(sheetcut::flockWithin(fd, LOCK_EX, std::chrono::milliseconds(300)), 0);
  ::close(fd);
  ::close(holder);
}

// Another program holds a record lock over the whole file (as some editors do while a file is
// open), which is no lock of this library's: the file's lock is taken while that record lock
// stays, not once it goes, however long the patience.
TEST(LockTurns, ARecordLockOfAnotherProgramHoldsNoTurn) {
  TwoNames file;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t editor = ::fork();
  if (editor == 0) {
    const int fd = ::open((file.dir / "d2/f").c_str(), O_RDWR);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
    (void)!::write(ready[1], locked ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, '1');
  auto taken = std::async(std::launch::async, [&] {
    const int fd = ::open((file.dir / "d1/f").c_str(), O_RDWR | O_CLOEXEC);
    const int err = sheetcut::flockWithin(fd, LOCK_EX, std::chrono::minutes(10));
    ::close(fd);
    return err;
  });
  const bool whileHeld = taken.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  ::kill(editor, SIGKILL);  // lets a wait for the record lock end
  ::waitpid(editor, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(whileHeld) << "waited for another program's record lock";
  EXPECT_EQ(taken.get(), 0);
}
