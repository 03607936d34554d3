// File writes whose system calls fail or are killed part-way, run in a separate program with
// the calls made to fail by a preloaded library: what the write answers must be what the file
// holds.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fault_run.h"

namespace fs = std::filesystem;
using sheetcut::testing::contentOf;
using sheetcut::testing::runDriverWithFaults;

namespace {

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
                                          {"SHEETCUT_FAULT_PATH", dir.filename().string()},
                                          {"XDG_STATE_HOME", (dir / "state").string()}});
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(contentOf(ini), old) << "second name: " << secondName;
  }
}

// Runs the fault driver, without the fault library, under a file-size limit of `limit` bytes
// (ulimit -f), with SIGXFSZ as a program gets it by default, which the driver then keeps: a
// write past the limit ends it, unless the library refuses the write first.
sheetcut::testing::FaultRun runDriverUnderSizeLimit(const std::vector<std::string>& args,
                                                    rlim_t limit) {
  return sheetcut::testing::runDriver(args, {{"SHEETCUT_DEFAULT_SIGXFSZ", "1"}}, {false, limit, 0});
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A write whose new content would pass the process's file-size limit is refused before the
// file changes, in place (a second name) and by rename: the writer is not ended by SIGXFSZ
// halfway through the file, and the message names the limit.
TEST_F(FaultFolder, AWritePastTheFileSizeLimitIsRefusedWithTheFileWhole) {
  const fs::path ini = dir / "cfg.ini";
  std::string old;
  for (int i = 0; i < 20; ++i)
    old += "[s" + std::to_string(i) + "]\r\nk=" + std::string(20, 'v') + "\r\n";
  constexpr rlim_t kLimit = 4096;
  ASSERT_LT(old.size(), kLimit);
  for (const bool secondName : {false, true}) {
    writeFile(ini, old);
    if (secondName) fs::create_hard_link(ini, dir / "other.ini");
    const std::vector<std::string> before = namesIn(dir);
    const auto run = runDriverUnderSizeLimit(
        {"ini-write", ini.string(), "s9", "k", std::string(8000, 'n')}, kLimit);
    ASSERT_FALSE(run.killed()) << "second name: " << secondName;
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_NE(run.output.find("\"" + ini.string() + "\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("文件大小限制(ulimit -f)，文件没有改动"), std::string::npos)
        << run.output;
    EXPECT_EQ(contentOf(ini), old) << "second name: " << secondName;
    EXPECT_EQ(namesIn(dir), before) << "nothing left beside the file";
    // Within the limit the write goes on as ever.
    EXPECT_TRUE(
        runDriverUnderSizeLimit({"ini-write", ini.string(), "s9", "k", "2"}, kLimit).exited(0));
    EXPECT_NE(contentOf(ini).find("[s9]\r\nk=2\r\n"), std::string::npos);
  }
}

// A write in place that fails once the file changed (the cut to the new length) puts the old
// content back, whether it holds the bytes the caller read or, where the caller gave none or
// the file changed since, a copy of its own.
TEST_F(FaultFolder, AWriteInPlaceThatFailsHalfwayPutsTheOldContentBack) {
  const fs::path file = dir / "a.dat";
  const fs::path temporary = dir / "tmp";
  fs::create_directory(temporary);
  std::string old(150u << 10, 'o');
  for (size_t i = 0; i < old.size(); i += 97) old[i] = '\n';
  for (const char* held : {"read", "none", "other"}) {
    for (const size_t size : {size_t{1000}, size_t{300u << 10}}) {
      writeFile(file, old);
      fs::remove(dir / "b.dat");
      fs::create_hard_link(file, dir / "b.dat");
      const auto run = runDriverWithFaults({"replace", file.string(), std::to_string(size), held},
                                           {{"SHEETCUT_FAULT_CALL", "ftruncate"},
                                            {"SHEETCUT_FAULT_PATH", "/a.dat"},
                                            {"SHEETCUT_FAULT_TIMES", "1"},
                                            {"TMPDIR", temporary.string()}});
      EXPECT_EQ(run.output, "error " + std::to_string(EIO) + "\n") << held << " " << size;
      EXPECT_TRUE(contentOf(dir / "b.dat") == old) << held << " " << size;
    }
  }
}

// Nor does a kept INI file append past the limit, not even a part of a line.
TEST_F(FaultFolder, AKeptFileAppendsNothingPastTheFileSizeLimit) {
  const fs::path ini = dir / "report.ini";
  const std::string old = "[a]\r\nx=" + std::string(3900, 'o') + "\r\n";
  writeFile(ini, old);
  const auto run =
      runDriverUnderSizeLimit({"kept-write", ini.string(), "b", "y", std::string(300, 'n')}, 4096);
  ASSERT_FALSE(run.killed());
  EXPECT_NE(run.output.find("文件大小限制(ulimit -f)，文件没有改动"), std::string::npos)
      << run.output;
  EXPECT_EQ(contentOf(ini), old);
}

// A close() that fails once the new content is synced (NFS may answer ENOSPC or EIO there)
// takes nothing back: the write is answered as done, and the file holds the new content.
TEST_F(FaultFolder, ACloseThatFailsAfterTheSyncIsNoFailedWrite) {
  const fs::path ini = dir / "cfg.ini";
  for (const int error : {ENOSPC, EIO}) {
    for (const bool secondName : {false, true}) {
      writeFile(ini, "[a]\r\nx=1\r\n");
      fs::remove(dir / "other.ini");
      if (secondName) fs::create_hard_link(ini, dir / "other.ini");
      const auto run = runDriverWithFaults({"ini-write", ini.string(), "a", "x", "2"},
                                           {{"SHEETCUT_FAULT_CALL", "close"},
                                            {"SHEETCUT_FAULT_ERRNO", std::to_string(error)},
                                            {"SHEETCUT_FAULT_PATH", dir.filename().string()}});
      EXPECT_TRUE(run.exited(0)) << run.output << " errno " << error << ", second name "
                                 << secondName;
      EXPECT_EQ(contentOf(ini), "[a]\r\nx=2\r\n");
    }
  }
}

// The same for a kept INI file's append: the appended lines are answered as written, once, and
// not written again by the rewrite at its end.
TEST_F(FaultFolder, AKeptFileWhoseCloseFailsAfterTheSyncAppendsOnce) {
  const fs::path ini = dir / "report.ini";
  writeFile(ini, "[a]\r\nx=1\r\n");
  const auto run = runDriverWithFaults({"kept-write", ini.string(), "b", "y", "2"},
                                       {{"SHEETCUT_FAULT_CALL", "close"},
                                        {"SHEETCUT_FAULT_ERRNO", std::to_string(ENOSPC)},
                                        {"SHEETCUT_FAULT_PATH", dir.filename().string()}});
  EXPECT_TRUE(run.exited(0)) << run.output;
  EXPECT_EQ(contentOf(ini), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
}

// A failure the messages have no words of their own for names the file, in the system's
// words, and says that the file is unchanged.
TEST_F(FaultFolder, AnUncommonWriteFailureNamesTheFileAsUnchanged) {
  const fs::path ini = dir / "cfg.ini";
  writeFile(ini, "[a]\r\nx=1\r\n");
  fs::create_hard_link(ini, dir / "other.ini");
  const auto run = runDriverWithFaults({"ini-write", ini.string(), "a", "x", "2"},
                                       {{"SHEETCUT_FAULT_CALL", "fsync"},
                                        {"SHEETCUT_FAULT_ERRNO", std::to_string(EIO)},
                                        {"SHEETCUT_FAULT_PATH", "cfg.ini"},
                                        {"SHEETCUT_FAULT_TIMES", "1"}});
  EXPECT_TRUE(run.exited(1));
  EXPECT_EQ(run.output, "\"" + ini.string() + "\": " + std::strerror(EIO) + "，文件没有改动\n");
  EXPECT_EQ(contentOf(ini), "[a]\r\nx=1\r\n");
}

// The cipher, like the INI files: a close() failing after the sync leaves the file enciphered
// and is answered as done.
TEST_F(FaultFolder, AnEncipheredFileWhoseCloseFailsAfterTheSyncIsDone) {
  const std::string plain(10000, 'p');
  const fs::path expected = dir / "expected.bin";
  writeFile(expected, plain);
  ASSERT_TRUE(runDriverWithFaults({"encrypt", expected.string()}, {}).exited(0));
  const std::string enciphered = contentOf(expected);
  ASSERT_NE(enciphered, plain);
  const fs::path file = dir / "f.bin";
  for (const bool secondName : {false, true}) {
    writeFile(file, plain);
    if (secondName) fs::create_hard_link(file, dir / "other.bin");
    const auto run = runDriverWithFaults({"encrypt", file.string()},
                                         {{"SHEETCUT_FAULT_CALL", "close"},
                                          {"SHEETCUT_FAULT_ERRNO", std::to_string(ENOSPC)},
                                          {"SHEETCUT_FAULT_PATH", dir.filename().string()}});
    EXPECT_TRUE(run.exited(0)) << run.output << " second name: " << secondName;
    EXPECT_EQ(contentOf(file), enciphered) << "second name: " << secondName;
  }
}

// A copy onto a file written in place whose write fails, and whose old content cannot be put
// back either, raises an error of its own naming the file and the copy that keeps the old
// content.
TEST_F(FaultFolder, ACopyThatLeavesItsTargetDamagedSaysWhereTheOldContentIs) {
  const fs::path source = dir / "src.bin";
  const fs::path target = dir / "dst.bin";
  writeFile(source, std::string(5000, 'n'));
  writeFile(target, "old content");
  fs::create_hard_link(target, dir / "second-name.bin");
  // The cut to the new length fails, and so does the cut back to the old one.
  const auto run = runDriverWithFaults(
      {"copy", source.string(), target.string()},
      {{"SHEETCUT_FAULT_CALL", "ftruncate"}, {"SHEETCUT_FAULT_PATH", "/dst.bin"}});
  EXPECT_TRUE(run.exited(1));
  EXPECT_EQ(run.output.rfind("error 1001: ", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("\"" + target.string() + "\"已损坏"), std::string::npos) << run.output;
  std::vector<fs::path> kept;
  // The old content was copied beside the file before the write, and stays there.
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("dst.bin.old-", 0) == 0) kept.push_back(entry);
  ASSERT_EQ(kept.size(), 1u) << run.output;
  EXPECT_EQ(contentOf(kept.front()), "old content");
  EXPECT_NE(run.output.find("原来的内容保存在\"" + kept.front().string() + "\""), std::string::npos)
      << run.output;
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
