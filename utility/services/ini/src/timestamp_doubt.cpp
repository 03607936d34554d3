#include "timestamp_doubt.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace mobrel {

namespace {

constexpr long long kSecondNs = 1'000'000'000LL;
// The kernel stamps a change with its coarse clock, which lags the clock read at a look by up
// to a tick (10 ms at the slowest tick rate); twice that for good measure.
constexpr long long kClockLagNs = 20'000'000LL;
// A file system whose resolution is not known: FAT's two seconds and a second more.
constexpr long long kUnknownDoubtNs = 3 * kSecondNs;

}  // namespace

unsigned long fileSystemType(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return 0;
  return static_cast<unsigned long>(fs.f_type);
}

long long timestampDoubtNs(unsigned long type, const struct stat& st) {
  switch (type) {
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return kClockLagNs;
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case OVERLAYFS_SUPER_MAGIC:
      // The change time is the kernel's own (no program can set it): a fraction of a second in
      // it shows that the kernel keeps fractions for this file system, as for ext4 with large
      // inodes, so a later change gets another time; one read back from small inodes, which
      // drop the fraction, differs from it too. Whole seconds may be those of small inodes.
      return st.st_ctim.tv_nsec != 0 ? kClockLagNs : kSecondNs + kClockLagNs;
    case MSDOS_SUPER_MAGIC:
      return 2 * kSecondNs + kClockLagNs;
    default:
      return kUnknownDoubtNs;
  }
}

}  // namespace mobrel
