// make-sample-sheets answers --help with its usage and takes no option for a path: nothing is
// written for a word that starts with "-", nor for a frame count that is no number.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out;  // standard output and error
};

// Runs the generator with `args` in `dir`.
Outcome generator(const fs::path& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.string() + "' && '" MAKE_SAMPLE_SHEETS "' " + args + " 2>&1";
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

class MakeSampleSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sample-sheets-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool empty() const { return fs::is_empty(dir_); }
  fs::path dir_;
};

TEST_F(MakeSampleSheets, HelpPrintsTheUsageAndWritesNothing) {
  for (const char* help : {"--help", "-h"}) {
    const Outcome run = generator(dir_, help);
    EXPECT_EQ(run.exitCode, 0) << help;
    EXPECT_TRUE(run.out.starts_with("usage: make-sample-sheets")) << run.out;
  }
  EXPECT_TRUE(empty());
}

TEST_F(MakeSampleSheets, WordsThatAreNoPathOrCountAreRefused) {
  for (const char* args : {"--realistic --help 2", "-o 2", "--frames 2", "sheets.dxf 2x",
                           "sheets.dxf 0", "sheets.dxf ''"}) {
    const Outcome run = generator(dir_, args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_NE(run.out.find("usage: make-sample-sheets"), std::string::npos) << run.out;
  }
  EXPECT_NE(generator(dir_, "-o 2").out.find("\"-o\""), std::string::npos);
  EXPECT_NE(generator(dir_, "sheets.dxf 2x").out.find("\"2x\""), std::string::npos);
  EXPECT_TRUE(empty());

  // A file whose name starts with "-" is written through its path.
  const Outcome run = generator(dir_, "./-sheets.dxf 1");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "-sheets.dxf"));
}

}  // namespace
