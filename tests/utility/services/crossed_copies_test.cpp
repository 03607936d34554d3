// Two copies at once, each reading the file the other writes (a onto b, b onto a), both files
// with a second name so that each is written in place: one waits for the other and both
// succeed.

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>

#include "mobrel/shell_ops.h"
#include "test_folder.h"

namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) {
  return QString::fromStdString(p.string());
}

}  // namespace

// Forty rounds, each starting both copies together. Both answer 0, and the two files end equal,
// holding what one of them held before. (Before, each copy held its source's lock and waited
// for its target's, which the other held: both failed with EAGAIN after 5 s, now and then.)
TEST(CrossedCopies, CopiesEachWayAtOnceBothSucceed) {
  TestFolder dir;
  fs::create_directory(dir.path() / "d1");
  fs::create_directory(dir.path() / "d2");
  const fs::path a = dir.path() / "d1/a.bin", b = dir.path() / "d1/b.bin";
  const std::string contentA(4 << 20, 'a'), contentB(3 << 20, 'b');
  writeBytes(a, contentA);
  writeBytes(b, contentB);
  fs::create_hard_link(a, dir.path() / "d2/a.bin");
  fs::create_hard_link(b, dir.path() / "d2/b.bin");
  for (int round = 0; round < 40; ++round) {
    writeBytes(a, contentA);  // in place: the second names stay
    writeBytes(b, contentB);
    std::latch start(2);
    long forward = -1, backward = -1;
    std::thread one([&] {
      start.arrive_and_wait();
      forward = mobrel::ShellCopyFile(nullptr, q(a), q(b));
    });
    std::thread other([&] {
      start.arrive_and_wait();
      backward =
          mobrel::ShellCopyFile(nullptr, q(dir.path() / "d2/b.bin"), q(dir.path() / "d2/a.bin"));
    });
    one.join();
    other.join();
    ASSERT_EQ(forward, 0) << "round " << round;
    ASSERT_EQ(backward, 0) << "round " << round;
    const std::string endA = readBytes(a);
    ASSERT_TRUE(endA == contentA || endA == contentB) << "round " << round;
    ASSERT_EQ(readBytes(b), endA) << "round " << round;
  }
  EXPECT_EQ(fs::hard_link_count(a), 2u);
  EXPECT_EQ(fs::hard_link_count(b), 2u);
}
