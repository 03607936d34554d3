// make-sample-sheets answers --help with its usage and takes no option for a path: nothing is
// written for a word that starts with "-", nor for a frame count that is no number.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the generator with `args` in `dir`, after the shell commands `before`; its exit code, and
// its output and errors in `out`.
int generator(const fs::path& dir, const std::string& args, std::string& out,
              const std::string& before = {}) {
  const std::string command =
      "cd '" + dir.string() + "' && " + before + "'" MAKE_SAMPLE_SHEETS "' " + args + " 2>&1";
  out.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MakeSampleSheets, HelpPrintsTheUsageAndWordsThatAreNoPathOrCountAreRefused) {
  std::string pattern = (fs::temp_directory_path() / "sample-sheets-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::string out;
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(generator(dir, help, out), 0) << help;
    EXPECT_TRUE(out.starts_with("usage: make-sample-sheets")) << out;
  }
  for (const char* args : {"--realistic --help 2", "-o 2", "--frames 2", "sheets.dxf 2x",
                           "sheets.dxf 0", "sheets.dxf ''"}) {
    EXPECT_EQ(generator(dir, args, out), 2) << args;
    EXPECT_NE(out.find("usage: make-sample-sheets"), std::string::npos) << out;
  }
  generator(dir, "-o 2", out);
  EXPECT_NE(out.find("\"-o\""), std::string::npos) << out;
  generator(dir, "sheets.dxf 2x", out);
  EXPECT_NE(out.find("\"2x\""), std::string::npos) << out;
  EXPECT_TRUE(fs::is_empty(dir));

  // A file whose name starts with "-" is written through its path.
  EXPECT_EQ(generator(dir, "./-sheets.dxf 1", out), 0) << out;
  EXPECT_TRUE(fs::is_regular_file(dir / "-sheets.dxf"));
  fs::remove_all(dir);
}

// Past the file-size limit (ulimit -f) the drawing is not written, and the generator says so
// instead of being ended by SIGXFSZ with a part of the drawing left behind.
TEST(MakeSampleSheets, ADrawingPastTheFileSizeLimitFailsWithNothingLeft) {
  std::string pattern = (fs::temp_directory_path() / "sample-sheets-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::string out;
  EXPECT_EQ(generator(dir, "sheets.dxf 2", out, "ulimit -f 8 && "), 1) << out;
  EXPECT_NE(out.find("sheets.dxf"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
