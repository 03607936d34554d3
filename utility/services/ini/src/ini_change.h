#pragma once

// What a change of an INI file takes before it reads the file: a path that names a regular
// file (or nothing yet), and the lock of that file.

#include <QString>
#include <optional>
#include <string>

#include "atomic_write.h"

namespace mobrel {

// The path in double quotes, as the messages name files and folders.
QString quoted(const QString& path);

// The system's reason for a failed step on `place` (a file or a folder), in the user's words
// where it is a common one.
QString systemReason(int error, const QString& place);

// Why the existing file `path` may not be changed, `error` being the number the check or the
// write answered: its protection where that is the cause (append-only, immutable, on a
// read-only mount, another user's file in a shared sticky folder), else "" .
QString protectionProblem(const QString& path, int error);

// Why the file `path` may not be changed: "" when this process may write it (or nothing is
// there), else its protection, or that it is read-only for this user.
QString writeRefusal(const QString& path);

// Why a write of `path`, in the folder `folder`, failed: that it left the file damaged (naming
// the file that holds its old content); a full disk, a used-up quota, the file-size limit or
// the file's protection, naming the file; a missing folder or one that may not be written,
// naming the folder; else the system's reason, naming the file and saying it is unchanged.
QString changeFailure(int error, const QString& path, const QString& folder,
                      const WriteDamage& damage = {});

// Why an append to `path` failed, `error` being the number its write or flush answered, when
// what it wrote could not be cut back: the file ends in a cut line (`cut`), or in whole lines
// that may not be on the disk.
QString cutAppendFailure(int error, const QString& path, bool cut);

// Why `path` cannot be read as an INI file: "" for a regular file or a missing one, else a
// message naming it. Checked before anything is opened, so that a named pipe never blocks.
QString specialFileProblem(const QString& path);

// Why a change of `path` was not written: the name led to another file each time it was read.
QString nameChangedProblem(const QString& path);

// Holds the lock under which `path` is read, edited and replaced: the exclusive lock of the
// file itself, where a symbolic link leads, which writers through the link, the target and its
// other names share (see sheetcut::LockedFile). The file is opened once: it is read through
// file() and replaced as file() (see writeFileAtomically), so that what is written goes into
// the file that was read, or, where nothing was there, made only while nothing is (EAGAIN
// else: the change is then made again on the file another writer made). The folder is not
// locked: anyone who may read it could hold its lock and stop every change of the files in it.
// Nothing is locked when the path is empty, is not a regular file, the file cannot be opened,
// or another holds the file's lock for longer than it is waited for; failure() says why,
// naming the file.
class IniChangeLock {
 public:
  explicit IniChangeLock(const QString& path);
  bool locked() const { return failure_.isEmpty(); }
  const QString& failure() const { return failure_; }
  // The folder named when a write into it fails.
  const QString& folder() const { return folder_; }
  // The file, open and locked; not open when nothing was there (its path() is where the new
  // file goes).
  const sheetcut::LockedFile& file() const { return file_; }
  // The file's bytes ("" when nothing is there); nothing when it cannot be read.
  std::optional<std::string> read() const;

 private:
  sheetcut::LockedFile file_;
  QString failure_;
  QString folder_;
};

}  // namespace mobrel
