// Two encryptions at once, each reading the file the other writes (a onto b, b onto a), both
// files with a second name so that each is written in place: one waits for the other and both
// succeed.

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <numeric>
#include <string>
#include <thread>

#include "crypto_test_support.h"
#include "sheetcut/crypto/rijndael.h"

namespace fs = std::filesystem;
using crypto_test::errorText;
using crypto_test::keyed;
using crypto_test::readFile;
using crypto_test::TempFolder;
using crypto_test::writeFile;
using sheetcut::Bytes;
using sheetcut::clsASE;

namespace {

Bytes enciphered(const Bytes& plain) {
  Bytes out;
  keyed(128).ArrayEncrypt(plain, out, 1, 128);
  return out;
}

}  // namespace

// Thirty rounds, each starting both encryptions together. Neither raises, and the files hold
// what one ran after the other gives: b = E(a), then a = E(b), or the other way. (Before, each
// held its input's lock and waited for its output's, which the other held: both failed after
// 5 s, now and then.)
TEST(CrossedFiles, EncryptionsEachWayAtOnceBothSucceed) {
  TempFolder dir;
  fs::create_directory(dir.path() / "d1");
  fs::create_directory(dir.path() / "d2");
  const std::string a = dir.file("d1/a.bin"), b = dir.file("d1/b.bin");
  Bytes contentA(2 << 20), contentB(3 << 19);
  std::iota(contentA.begin(), contentA.end(), uint8_t{1});
  std::iota(contentB.begin(), contentB.end(), uint8_t{7});
  const Bytes onceA = enciphered(contentA), twiceA = enciphered(onceA);
  const Bytes onceB = enciphered(contentB), twiceB = enciphered(onceB);
  writeFile(a, contentA);
  writeFile(b, contentB);
  fs::create_hard_link(a, dir.file("d2/a.bin"));
  fs::create_hard_link(b, dir.file("d2/b.bin"));
  for (int round = 0; round < 30; ++round) {
    writeFile(a, contentA);  // in place: the second names stay
    writeFile(b, contentB);
    std::latch start(2);
    std::string forward, backward;
    std::thread one([&] {
      clsASE aes = keyed(128);
      start.arrive_and_wait();
      forward = errorText([&] { aes.FileEncrypt(a, b, 128); });
    });
    std::thread other([&] {
      clsASE aes = keyed(128);
      start.arrive_and_wait();
      backward =
          errorText([&] { aes.FileEncrypt(dir.file("d2/b.bin"), dir.file("d2/a.bin"), 128); });
    });
    one.join();
    other.join();
    ASSERT_EQ(forward, "no error") << "round " << round;
    ASSERT_EQ(backward, "no error") << "round " << round;
    const Bytes endA = readFile(a), endB = readFile(b);
    ASSERT_TRUE((endB == onceA && endA == twiceA) || (endA == onceB && endB == twiceB))
        << "round " << round;
  }
  EXPECT_EQ(fs::hard_link_count(a), 2u);
  EXPECT_EQ(fs::hard_link_count(b), 2u);
}
