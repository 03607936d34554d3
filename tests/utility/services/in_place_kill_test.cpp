// A file written in place (it has a second name) whose writer is killed (SIGKILL) at a random
// moment of the write, or of putting the old content back after a failed write: every run
// leaves the old file, the new file, or beside it (else in the user's state folder) a named,
// whole copy of the old content. The writes are slowed by a preloaded library so that the kills
// land inside them; the files lie on a small ext2 image where one can be mounted.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "loop_image.h"

namespace fs = std::filesystem;
using sheetcut::testing::contentOf;
using sheetcut::testing::LoopImage;
using sheetcut::testing::runDriverWithFaults;

namespace {

class InPlaceKill : public ::testing::Test {
 protected:
  void SetUp() override {
    own_ = fs::temp_directory_path() / ("sheetcut-kill-" + std::to_string(::getpid()));
    fs::remove_all(own_);
    fs::create_directories(own_ / "state");
    fs::create_directories(own_ / "tmp");
    image_ = std::make_unique<LoopImage>("ext2", 64u << 20);
    // Without an image (no root, no mkfs.ext2) the ordinary temporary folder serves.
    folder_ = (image_->available() ? image_->root() : own_) / "files";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    LoopImage::run("chattr -i " + folder_.string());
    fs::remove_all(folder_);
    image_.reset();
    fs::remove_all(own_);
  }

  // The file a.dat with `old` as its content and the second name b.dat; no copies of it.
  void start(const std::string& old) {
    LoopImage::run("chattr -i " + folder_.string());
    for (const fs::path& dir : places()) {
      if (!fs::exists(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
    }
    std::ofstream(folder_ / "a.dat", std::ios::binary) << old;
    fs::create_hard_link(folder_ / "a.dat", folder_ / "b.dat");
  }

  // Where a copy of the old content may be: beside the file, the user's state folder, $TMPDIR.
  std::vector<fs::path> places() const {
    return {folder_, own_ / "state" / "sheetcut", own_ / "tmp"};
  }
  std::vector<fs::path> copies() const {
    std::vector<fs::path> found;
    for (const fs::path& dir : places()) {
      if (!fs::exists(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("a.dat.old-", 0) == 0)
          found.push_back(entry.path());
    }
    return found;
  }

  // Writes `size` bytes 'n' into a.dat under `faults`, killed after `killAfterUs` (0: not).
  sheetcut::testing::FaultRun write(size_t size, std::map<std::string, std::string> faults,
                                    long killAfterUs) const {
    faults["XDG_STATE_HOME"] = (own_ / "state").string();
    faults["TMPDIR"] = (own_ / "tmp").string();
    faults["SHEETCUT_FAULT_PATH"] = "a.dat";
    return runDriverWithFaults({"fill", (folder_ / "a.dat").string(), std::to_string(size), "n"},
                               faults, killAfterUs);
  }

  // Kills the write at `rounds` random moments within the time an unkilled run takes. Each
  // run must leave b.dat old or new, or the old content whole in a named copy; a copy that is
  // there is whole. Answers how many runs left the file neither old nor new.
  int killRounds(const std::string& old, size_t newSize,
                 const std::map<std::string, std::string>& faults, bool failed, int rounds) {
    const std::string fresh(newSize, 'n');
    start(old);
    const auto began = std::chrono::steady_clock::now();
    const auto whole = write(newSize, faults, 0);
    const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - began)
                                          .count());
    EXPECT_TRUE(whole.exited(failed ? 1 : 0)) << whole.output;
    EXPECT_TRUE(contentOf(folder_ / "b.dat") == (failed ? old : fresh));
    EXPECT_TRUE(copies().empty()) << "a copy is left after the write ended";

    std::mt19937 random(static_cast<unsigned>(::getpid()));
    int mixed = 0;
    for (int round = 0; round < rounds; ++round) {
      start(old);
      const long killAt = std::uniform_int_distribution<long>(1000, us)(random);
      const auto run = write(newSize, faults, killAt);
      const std::string now = contentOf(folder_ / "b.dat");
      bool kept = now == old || now == fresh;
      if (!kept) ++mixed;
      for (const fs::path& copy : copies()) {
        const bool copyWhole = contentOf(copy) == old;
        EXPECT_TRUE(copyWhole) << copy << " is not the whole old content";
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        kept = kept || copyWhole;
      }
      EXPECT_TRUE(kept) << "killed after " << killAt << " us (" << run.output
                        << "): the file is mixed and no copy of its old content is left";
    }
    return mixed;
  }

  fs::path own_;
  std::unique_ptr<LoopImage> image_;
  fs::path folder_;
};

// The new content (beyond what is held in memory) goes into the file a megabyte at a time, and
// a shorter one leaves the old tail until the file is cut: most kills land in a mixed file.
TEST_F(InPlaceKill, AKilledWriteLeavesTheOldTheNewOrANamedCopy) {
  const std::string old(10u << 20, 'o');
  const int mixed = killRounds(old, 9u << 20, {{"SHEETCUT_SLOW_WRITE_US", "15000"}}, false, 20);
  EXPECT_GT(mixed, 0) << "no kill landed in the write";
}

// The write fails (the cut to the new length), and the old content is written back in parts,
// each slowed: the kills land while the file is part new, part old.
TEST_F(InPlaceKill, AKilledRestoreLeavesTheOldOrANamedCopy) {
  std::string old(4u << 20, 'o');
  const int mixed = killRounds(old, 1u << 20,
                               {{"SHEETCUT_SLOW_WRITE_US", "6000"},
                                {"SHEETCUT_FAULT_CALL", "ftruncate"},
                                {"SHEETCUT_FAULT_TIMES", "1"}},
                               true, 20);
  EXPECT_GT(mixed, 0) << "no kill landed in the restore";
}

// In a folder where no file may be made (immutable), the copy goes to the user's state folder,
// made for it readable by its owner only. Where the old content cannot be put back (every sync
// of the file fails), that copy is named as the one that keeps it.
TEST_F(InPlaceKill, ACopyThatCannotLieBesideTheFileIsInTheStateFolder) {
  if (!image_->available()) GTEST_SKIP() << image_->skipReason();
  const std::string old(3u << 20, 'o');
  start(old);
  if (!LoopImage::run("chattr +i " + folder_.string()))
    GTEST_SKIP() << "cannot make a folder immutable";
  const auto run = write(2u << 20, {{"SHEETCUT_FAULT_CALL", "fsync"}}, 0);
  EXPECT_TRUE(run.exited(1)) << run.output;
  const std::vector<fs::path> found = copies();
  ASSERT_EQ(found.size(), 1u) << run.output;
  EXPECT_EQ(found[0].parent_path(), own_ / "state" / "sheetcut");
  EXPECT_NE(run.output.find("the file is damaged, its old content is kept in \"" +
                            found[0].string() + "\""),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(contentOf(found[0]) == old);
  EXPECT_EQ(fs::status(own_ / "state" / "sheetcut").permissions() & fs::perms::all,
            fs::perms::owner_all);
}

}  // namespace
