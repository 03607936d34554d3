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

namespace {

using KeptAppendFaults = FaultFolder;

// A kept file's append that stops after five bytes (a disk that fills up in its middle): when
// the cut-back works the file is as it was, as the answer says; when it fails too the answer
// says that the file ends in a cut line, which the next rewrite leaves out.
TEST_F(KeptAppendFaults, ACutLineThatStaysIsSaidAndTheNextRewriteDropsIt) {
  const fs::path ini = dir / "r.ini";
  const fs::path plain = dir / "plain.ini";
  const std::string old = "[a]\r\nx=1\r\n";
  writeFile(plain, old);
  ASSERT_TRUE(runDriverWithFaults({"kept-write", plain.string(), "b", "y", "2"}, {}).exited(0));
  const std::string appended = contentOf(plain);
  ASSERT_GT(appended.size(), old.size() + 5);
  const std::map<std::string, std::string> cut = {{"SHEETCUT_FAULT_PARTIAL", "5"},
                                                  {"SHEETCUT_FAULT_ERRNO", std::to_string(ENOSPC)},
                                                  {"SHEETCUT_FAULT_PATH", dir.filename().string()}};
  const auto withCalls = [&](const std::string& calls, const char* times) {
    auto env = cut;
    env["SHEETCUT_FAULT_CALL"] = calls;
    if (times != nullptr) env["SHEETCUT_FAULT_TIMES"] = times;
    return runDriverWithFaults({"kept-write", ini.string(), "b", "y", "2"}, env);
  };
  const auto firstLine = [](const std::string& output) {
    return output.substr(0, output.find('\n'));
  };

  // Cut back: nothing changed, and the sync, whose new copy cannot be written, changes nothing.
  writeFile(ini, old);
  auto run = withCalls("write", nullptr);
  EXPECT_TRUE(run.exited(1)) << run.output;
  EXPECT_NE(firstLine(run.output).find("没有改动"), std::string::npos) << run.output;
  EXPECT_EQ(contentOf(ini), old);

  // Not cut back, and every write fails after: the file keeps the cut line, as said.
  run = withCalls("write,ftruncate", nullptr);
  EXPECT_TRUE(run.exited(1)) << run.output;
  EXPECT_EQ(firstLine(run.output).find("没有改动"), std::string::npos) << run.output;
  EXPECT_NE(firstLine(run.output).find(ini.string()), std::string::npos) << run.output;
  EXPECT_NE(firstLine(run.output).find("不完整的一行"), std::string::npos) << run.output;
  EXPECT_EQ(contentOf(ini), appended.substr(0, old.size() + 5));

  // Not cut back, and the disk has room again for the sync: it rewrites the file whole.
  writeFile(ini, old);
  run = withCalls("write,ftruncate", "3");
  EXPECT_TRUE(run.exited(1)) << run.output;
  EXPECT_NE(firstLine(run.output).find("不完整的一行"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nok\n"), std::string::npos) << run.output;
  EXPECT_EQ(contentOf(ini), appended);
}

}  // namespace
