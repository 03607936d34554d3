// File writes whose system calls fail or are killed part-way, run in a separate program with
// the calls made to fail by a preloaded library: what the write answers must be what the file
// holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fault_run.h"

namespace fs = std::filesystem;
using sheetcut::testing::runDriverWithFaults;

namespace {

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

struct FaultFolder : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("sheetcut-fault-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

using IniWriteFaults = FaultFolder;

TEST_F(IniWriteFaults, AFailedSyncLeavesTheFileAsItWasAndSaysSo) {
  const fs::path ini = dir / "cfg.ini";
  const std::string old = "[a]\r\nx=1\r\n";
  writeFile(ini, old);
  for (const bool secondName : {false, true}) {
    if (secondName) fs::create_hard_link(ini, dir / "other.ini");
    const auto run = runDriverWithFaults({"ini-write", ini.string(), "a", "x", "2"},
                                         {{"SHEETCUT_FAULT_CALL", "fsync"},
                                          {"SHEETCUT_FAULT_ERRNO", std::to_string(EIO)},
                                          {"SHEETCUT_FAULT_PATH", dir.filename().string()}});
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(contentOf(ini), old) << "second name: " << secondName;
  }
}

}  // namespace
