#include "atomic_write.h"

#include "sheetcut/file_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace mobrel {

namespace fs = std::filesystem;

namespace {

// Writes the bytes; `done` counts those written, also when a write fails.
bool writeAll(int fd, const std::string& bytes, size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> replacedFile(const std::string& path) {
  int error = 0;
  std::string target = sheetcut::replacedPath(path, error);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return target;
}

namespace {

bool replaceContent(sheetcut::FileReplacement& replacement, const std::string& bytes,
                    const std::string* oldBytes, WriteDamage* damage) {
  if (oldBytes != nullptr) replacement.holdOldContent(*oldBytes);
  // The file replaced stays what it was; a new file's mode is as the umask or the folder's
  // default access control list give it.
  int err = replacement.create();
  if (err == 0) err = replacement.write(bytes.data(), bytes.size());
  if (err == 0) err = replacement.commit();
  if (damage != nullptr) *damage = {replacement.damaged(), replacement.damageBackup()};
  errno = err;  // why the step that failed did; the temporary file is gone with `replacement`
  return err == 0;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes,
                         const std::string* oldBytes, WriteDamage* damage) {
  const std::optional<std::string> resolved = replacedFile(path);
  if (!resolved) return false;
  sheetcut::FileReplacement replacement(*resolved);
  return replaceContent(replacement, bytes, oldBytes, damage);
}

bool writeFileAtomically(const sheetcut::LockedFile& locked, const std::string& bytes,
                         const std::string* oldBytes, WriteDamage* damage) {
  sheetcut::FileReplacement replacement(locked);
  return replaceContent(replacement, bytes, oldBytes, damage);
}

namespace {

// Appends to the file open as `fd` (appending), then closes it. `left` is set as appendToFile
// says.
bool appendTo(int fd, const std::string& bytes, size_t& left) {
  left = 0;
  struct stat before {};
  const bool known = ::fstat(fd, &before) == 0;
  if (!known || !S_ISREG(before.st_mode)) {
    const int error = known ? EINVAL : errno;
    ::close(fd);
    errno = error;
    return false;
  }
  size_t done = 0;
  bool ok = writeAll(fd, bytes, done) && ::fdatasync(fd) == 0;
  const int error = ok ? 0 : errno;
  // A partial append would leave half a line: the file goes back to what it was. When it
  // cannot, what was written stays at its end, and the caller is told how much.
  if (!ok && done > 0) {
    if (::ftruncate(fd, before.st_size) == 0) {
      ::fdatasync(fd);
    } else {
      left = done;
    }
  }
  // Once the bytes are synced a failing close() (NFS may answer ENOSPC or EIO there) takes
  // nothing back: the append stands.
  ::close(fd);
  errno = error;
  return ok;
}

}  // namespace

bool appendToFile(const sheetcut::LockedFile& locked, const std::string& bytes, size_t* left) {
  size_t kept = 0;
  if (left == nullptr) left = &kept;
  *left = 0;
  if (!locked.isOpen()) {
    errno = ENOENT;
    return false;
  }
  // Opened again for appending (an append-only file takes nothing else), by the path the lock
  // was taken on, without following a link put there since (only the locked file itself), nor
  // blocking on a named pipe.
  const int fd =
      ::open(locked.path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ELOOP) errno = EAGAIN;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != locked.status().st_dev ||
      st.st_ino != locked.status().st_ino) {
    ::close(fd);
    errno = EAGAIN;
    return false;
  }
  // Bytes that would pass the file-size limit are not appended, not even in part.
  if (const int err =
          sheetcut::fileSizeLimitError(static_cast<uintmax_t>(st.st_size) + bytes.size())) {
    ::close(fd);
    errno = err;
    return false;
  }
  return appendTo(fd, bytes, *left);
}

}  // namespace mobrel
