#pragma once

#include <QString>

class QWidget;

namespace mobrel {

// File operations with the results and rules of the Windows shell's file operation, on the
// local file system. Each answers 0 on success, otherwise a non-zero error number (errno).
// A last path component with "*" or "?" stands for every entry it matches. With isAlarm the
// user is asked before a permanent delete or the replacement of an existing entry (see
// shell_confirm.h); without it nothing is asked. The owner window parents those questions.

// The number a copy or a move answers for a file it wrote in place whose write failed and
// whose old content could not be put back: the file is neither old nor new. Above every errno.
inline constexpr long kTargetDamaged = 1001;

// What such a failure left: the damaged file, the file that keeps its whole old content ("" when
// none could be made), and the error number of the failed write.
struct TargetDamage {
  QString file;
  QString keptCopy;
  int cause = 0;
};

// Copies a file or folder (with its contents). An existing folder as destination means
// "into it", so does a destination ending in "/" and a source that names several entries;
// otherwise the destination is the new name. Missing destination folders are created, an
// existing file of the same name is replaced (also one marked read-only, as the shell's "yes to
// all" does), folders are merged. A source that is a link to a file stands for that file: its
// data is copied, as cp does; one that leads nowhere answers ENOENT and one to a pipe, device
// or socket EINVAL, and nothing is copied. Each file replaces its target only once its copy
// is whole: a failure (such as ENOSPC) leaves the target as it was. A file copied onto keeps
// its mode, owner, group and other names, as cp keeps them; a new file takes the source's
// permission bits less the set-id bits and the umask. A target that is a named
// pipe, device or socket, or a link to one, is never replaced: the copy answers EINVAL. A link
// the system does not follow for this user (one in a sticky shared folder that belongs to
// someone else) answers EACCES, and what it names stays as it was.
// A file copied onto that is written in place (a second name, see sheetcut::FileReplacement)
// and that a failed write left damaged, its old content not put back, answers kTargetDamaged;
// `damage`, when given, then names the file and the file that keeps its old content.
long ShellCopyFile(QWidget* owner, const QString& srcFile, const QString& fileToPath,
                   bool isAlarm = false, TargetDamage* damage = nullptr);

// Moves like ShellCopyFile copies; between file systems the entries are copied and then
// deleted.
long ShellMoveFile(QWidget* owner, const QString& srcFile, const QString& fileToPath,
                   bool isAlarm = false, TargetDamage* damage = nullptr);

// Deletes a file or a folder with everything in it. One trailing "/" is removed from the
// caller's variable first. "", "/" and any path that resolves to "/" are refused.
long ShellDelete(QWidget* owner, QString& path, bool isAlarm = false);

// Deletes everything inside the folder and keeps the folder. An existing empty folder is a
// success. "" and the root are refused.
long ShellDelFolderSubObjs(QWidget* owner, const QString& folder, bool isAlarm = false);

// Deletes only the files directly inside the folder; sub-folders and their contents stay.
long ShellDelFolderFiles(QWidget* owner, const QString& folder, bool isAlarm = false);

// Renames within the source's folder: "/a/b.dxf" with "c.dxf" becomes "/a/c.dxf". Fails
// (EEXIST) when the new name exists already.
long ShellRenameFile(QWidget* owner, const QString& srcFile, const QString& newFileName);

}  // namespace mobrel
