#pragma once

// How long after a look a file's times still fail to prove that the file was not changed since:
// the resolution its file system keeps times to, and the lag of the kernel's coarse clock.

#include <sys/stat.h>

#include <string>

namespace mobrel {

// The type of the file system that holds `path` (statfs's f_type), 0 when it cannot be told.
unsigned long fileSystemType(const std::string& path);

// The nanoseconds by which a change made after a look may be stamped earlier than the look's
// clock, for a file whose status is `st` on a file system of `type`: a change stamped so shows
// in the file's times only once they are older than the look by more than this. Sub-second
// times (tmpfs, XFS, btrfs; ext4 and overlays where the file's change time holds a fraction of a
// second) lag by the kernel's clock tick; ext2/ext3 with 128-byte inodes keep seconds, FAT two
// seconds; a file system not known here is taken at three seconds.
long long timestampDoubtNs(unsigned long type, const struct stat& st);

}  // namespace mobrel
