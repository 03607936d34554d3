#include "old_content.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "content_spool.h"

namespace sheetcut::detail {
namespace {

// The size of the parts compared and written back: a part whose bytes are the old ones already
// is not written again, which on a copy-on-write file system would take room anew.
constexpr size_t kPart = 64u << 10;

// Reads up to `size` bytes at `offset`; `got` tells how many the file had.
int readAt(int fd, char* data, size_t size, off_t offset, size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

// Copies `size` bytes of `in` to the start of `out`, through a buffer rather than by
// copy_file_range: that may share the file's blocks with the copy (XFS, btrfs), after which
// writing the file would need new blocks where it needed none.
int copyAll(int in, int out, size_t size) {
  off_t from = 0;
  std::vector<char> buffer(1u << 20);
  while (static_cast<size_t>(from) < size) {
    size_t got = 0;
    const size_t want = std::min(buffer.size(), size - static_cast<size_t>(from));
    if (const int err = readAt(in, buffer.data(), want, from, got)) return err;
    if (got == 0) return EIO;
    if (const int err = writeAllAt(out, buffer.data(), got, from)) return err;
    from += static_cast<off_t>(got);
  }
  return 0;
}

// `prefix` and eight random letters.
std::string randomName(const std::string& prefix) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
  }
  std::string name = prefix;
  for (const unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

int cloneWhole(int out, int src, size_t size) {
  struct stat st {};
  if (::fstat(out, &st) != 0) return errno;
  if (static_cast<size_t>(st.st_size) > size && ::ftruncate(out, static_cast<off_t>(size)) != 0)
    return errno;
  return ::ioctl(out, FICLONE, src) == 0 ? 0 : errno;
}

std::string userStateFolder() {
  namespace fs = std::filesystem;
  // The folder that must be there already, and the folders below it that are made.
  fs::path base;
  fs::path below;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    fs::path given = fs::path(state).lexically_normal();
    if (given.filename().empty()) given = given.parent_path();  // a trailing "/"
    base = given.parent_path();
    below = given.filename() / "sheetcut";
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const struct passwd* user = ::getpwuid(::geteuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return {};
    base = home;
    below = fs::path(".local") / "state" / "sheetcut";
  }
  // Only in a folder of the user's own: one run with another's home (sudo) makes nothing there
  // that its owner could not write.
  struct stat st {};
  if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  // Each missing folder on the way is made readable by its owner only, as a home's hidden
  // folders are.
  fs::path folder = base;
  for (const fs::path& part : below) {
    folder /= part;
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return {};
  }
  // The last folder is the user's own, not a link to another place.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
  ::close(fd);
  return own ? folder.string() : std::string();
}

OldContent::~OldContent() {
  if (!kept_ && folderFd_ >= 0) ::unlinkat(folderFd_, name_.c_str(), 0);
  if (copy_ >= 0) ::close(copy_);
  if (folderFd_ >= 0) ::close(folderFd_);
}

int OldContent::holdIn(const std::string& folder, const std::string& fileName, int in, bool clone,
                       bool unnamedFirst) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  // Unnamed while it is written, so that its name leads to a whole copy only; where the file
  // system has no unnamed files, made under a name no other file has.
  int fd =
      unnamedFirst ? ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR) : -1;
  const bool unnamed = fd >= 0;
  std::string name;
  if (!unnamed && (!unnamedFirst || errno == EOPNOTSUPP || errno == EISDIR)) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = randomName(fileName + ".old-");
      fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
      if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) name.clear();  // not this process's file
  }
  int err = fd < 0 ? errno : 0;
  // The umask may have taken the owner's own bits.
  if (err == 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) err = errno;
  if (err == 0 && clone) {
    err = ::ioctl(fd, FICLONE, in) == 0 ? 0 : errno;
  } else if (err == 0 && useRead_) {
    err = writeAllAt(fd, read_.data(), size_, 0);
  } else if (err == 0) {
    err = copyAll(in, fd, size_);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (err == 0 && unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = randomName(fileName + ".old-");
      err = ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      // Without /proc: linked as the file itself, which needs a privilege.
      if (err == ENOENT) err = ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
      if (err != EEXIST) break;
    }
    if (err != 0) name.clear();
    if (err == ENOENT || err == EPERM) {
      // The unnamed file cannot get a name here: the copy is made under its name.
      ::close(fd);
      ::close(dir);
      return holdIn(folder, fileName, in, clone, false);
    }
  }
  if (err == 0 && ::fsync(dir) != 0) err = errno;
  if (err != 0) {
    if (!name.empty()) ::unlinkat(dir, name.c_str(), 0);
    if (fd >= 0) ::close(fd);
    ::close(dir);
    return err;
  }
  copy_ = fd;
  folderFd_ = dir;
  folder_ = folder;
  name_ = name;
  return 0;
}

int OldContent::hold(int in, size_t size, std::string_view read, const std::string& beside,
                     const std::string& fileName, bool clone) {
  size_ = size;
  std::vector<std::string> places{beside};
  bool stateLooked = false;  // the user's state folder is made only when it is reached
  const auto place = [&](size_t i) -> const std::string* {
    if (i == 1 && !stateLooked) {
      stateLooked = true;
      if (std::string state = userStateFolder(); !state.empty()) places.push_back(state);
      for (const std::string& tmp : temporaryFolders())
        if (std::find(places.begin(), places.end(), tmp) == places.end()) places.push_back(tmp);
    }
    return i < places.size() ? &places[i] : nullptr;
  };
  if (clone) {
    for (size_t i = 0; const std::string* folder = place(i); ++i) {
      if (holdIn(*folder, fileName, in, true) == 0) {
        cloned_ = true;
        return 0;
      }
    }
  }
  if (read.size() == size) {
    read_ = read;
    useRead_ = true;
    bool differs = true;
    if (const int err = compare(in, -1, differs)) return err;
    if (differs) {
      // The file changed since the caller read it: what it holds now is copied.
      read_ = {};
      useRead_ = false;
    }
  }
  int err = 0;
  for (size_t i = 0; const std::string* folder = place(i); ++i) {
    const int failed = holdIn(*folder, fileName, in, false);
    if (failed == 0) return 0;
    const bool full = failed == ENOSPC || failed == EDQUOT;
    if (err == 0 || (full && err != ENOSPC && err != EDQUOT)) err = failed;
  }
  return err != 0 ? err : ENOENT;
}

int OldContent::part(size_t at, size_t size, std::vector<char>& buffer, const char*& bytes) const {
  if (useRead_) {
    bytes = read_.data() + at;
    return 0;
  }
  size_t got = 0;
  if (const int err = readAt(copy_, buffer.data(), size, static_cast<off_t>(at), got)) return err;
  bytes = buffer.data();
  return got == size ? 0 : EIO;
}

int OldContent::compare(int in, int out, bool& differs) const {
  differs = false;
  int failed = 0;  // the first write that failed: the parts after it are written all the same
  std::vector<char> old(useRead_ ? 0 : kPart);
  std::vector<char> now(kPart);
  for (size_t at = 0; at < size_; at += kPart) {
    const size_t size = std::min(kPart, size_ - at);
    const char* bytes = nullptr;
    if (const int err = part(at, size, old, bytes)) return err;
    size_t got = 0;
    if (const int err = readAt(in, now.data(), size, static_cast<off_t>(at), got)) return err;
    if (got == size && std::memcmp(bytes, now.data(), size) == 0) continue;
    differs = true;
    if (out < 0) return 0;
    const int err = writeAllAt(out, bytes, size, static_cast<off_t>(at));
    if (failed == 0) failed = err;
  }
  return failed;
}

int OldContent::restore(int in, int out) const {
  bool differs = false;
  // A clone gives the file its old blocks back, which takes no room.
  const bool cloned = cloned_ && cloneWhole(out, copy_, size_) == 0;
  // A write that fails here does not decide: the part it was to write may hold the old bytes
  // already (the failed write stopped within it). The file read back decides.
  int failed = cloned ? 0 : compare(in, out, differs);
  if (::ftruncate(out, static_cast<off_t>(size_)) != 0 && failed == 0) failed = errno;
  if (::fsync(out) != 0) return errno;  // what the disk holds is not known
  struct stat st {};
  if (::fstat(in, &st) != 0) return errno;
  if (const int err = compare(in, -1, differs)) return err;
  if (static_cast<size_t>(st.st_size) == size_ && !differs) return 0;
  return failed != 0 ? failed : EIO;
}

std::string OldContent::keep() {
  kept_ = true;
  return folder_ + "/" + name_;
}

}  // namespace sheetcut::detail
