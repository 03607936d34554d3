#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheetcut::detail {

// Makes the file open as `out` a clone of the whole file `src`, of `size` bytes, sharing its
// blocks. A file longer than `size` is cut to it first, as a clone of a length that is no whole
// number of blocks must end the file. Answers 0 or errno (EXDEV, EOPNOTSUPP, EINVAL where the
// file system clones no such files).
int cloneWhole(int out, int src, size_t size);

// The folder of the user's own where a copy of a file's old content survives a reboot:
// $XDG_STATE_HOME/sheetcut, else ~/.local/state/sheetcut, made (readable by its owner only)
// where it is missing. "" when there is none: no home, a folder that cannot be made, or one
// that belongs to another user.
std::string userStateFolder();

// The content a file had before it is written in place, held where a failed write cannot
// reach it and where a writer that is killed leaves it: in a named file "NAME.old-XXXXXXXX",
// readable and writable by its owner only, whole and on the disk before the file changes. It
// puts that content back into the file, reading from the bytes the caller read of the file
// where they are what the file holds. The named file is removed when this ends, unless keep()
// was called: the file is then the new content or the old one again.
class OldContent {
 public:
  OldContent() = default;
  ~OldContent();
  OldContent(const OldContent&) = delete;
  OldContent& operator=(const OldContent&) = delete;

  // Holds the content of the file open for reading as `in`, of `size` bytes, in a new file named
  // after `fileName` in the first place that takes it whole: `beside` (the file's folder), the
  // user's state folder (see userStateFolder, made only when it is reached), the temporary
  // folder. It is a clone of the file (sharing its blocks, which takes no room) where `clone`
  // is set and a place's file system makes one, else a copy, written from `read` (which must
  // stay as it is while this lives) when that is the content. The file is made anew (never
  // taking an existing name, nor going through a link), gets its name only once it is whole
  // and on the disk where the file system has unnamed files, and its folder is put on the disk.
  // Answers 0, or the error number of the place that failed (a full disk or quota before any
  // other reason).
  int hold(int in, size_t size, std::string_view read, const std::string& beside,
           const std::string& fileName, bool clone);
  // Puts the content back into the file: clones the held clone into `out`, or writes the
  // parts that differ through `out`; then cuts the file to the old size, puts it on the disk
  // and reads it back through `in`. Answers 0 when the file is the old content again, else an
  // error number.
  int restore(int in, int out) const;
  // Keeps the named file that holds the content (the file could not be given it back) and
  // answers its path.
  std::string keep();
  // The folder of the file system where the content is held as a clone, else "".
  std::string cloneFolder() const { return cloned_ ? folder_ : std::string(); }

 private:
  // Makes the named file in `folder` with a clone of `in` (`clone`) or a copy of the content:
  // written unnamed and named once whole where `unnamedFirst` and the system allow, else
  // written under its name. Answers 0 or errno.
  int holdIn(const std::string& folder, const std::string& fileName, int in, bool clone,
             bool unnamedFirst = true);
  // Compares the file open as `in` with the content, part by part; where `out` is not -1, a
  // part that differs is written over with the content's, and a write that fails answers its
  // error once the other parts are written. `differs` tells whether any part of the content
  // differed (the file's length beyond it is not looked at).
  int compare(int in, int out, bool& differs) const;
  // The part [at, at + size) of the content: in the caller's bytes, or read into `buffer`.
  int part(size_t at, size_t size, std::vector<char>& buffer, const char*& bytes) const;

  std::string_view read_;
  bool useRead_ = false;  // the caller's bytes are the content
  int copy_ = -1;         // the named file
  int folderFd_ = -1;     // its folder
  std::string folder_;
  std::string name_;
  bool kept_ = false;
  bool cloned_ = false;  // the copy shares the file's blocks
  size_t size_ = 0;
};

}  // namespace sheetcut::detail
