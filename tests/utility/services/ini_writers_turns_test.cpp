// Two programs write one 1 MB INI file through its names in two folders, on a machine whose
// processors are all busy: each waits its turn, and no write fails.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "busy_processors.h"
#include "mobrel/ini_file.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using mobrel::IniFile;

// Each writer sets its own key 100 times, every write a whole rewrite of the file in place (it
// has two names). (Before, a writer waited for the lock with pauses, and the other, letting go
// and locking again at once, kept it for more than the 5 s a lock is waited for: writes failed
// with "locked".)
TEST(IniWriterTurns, TwoWritersOfALargeFileOnABusyMachineNeverFail) {
  TestFolder dir;
  fs::create_directory(dir.path() / "d1");
  fs::create_directory(dir.path() / "d2");
  std::string content = "[w0]\r\nn=0\r\n[w1]\r\nn=0\r\n[big]\r\n";
  const std::string value(100, 'v');
  for (int i = 0; content.size() < (1 << 20); ++i)
    content.append("k").append(std::to_string(i)).append("=").append(value).append("\r\n");
  writeBytes(dir.path() / "d1/big.ini", content);
  fs::create_hard_link(dir.path() / "d1/big.ini", dir.path() / "d2/big.ini");
#ifdef __SANITIZE_ADDRESS__
  constexpr int kWrites = 25;  // a write takes several times as long under the sanitizer
#else
  constexpr int kWrites = 100;
#endif
  std::vector<pid_t> writers;
  {
    const sheetcut::testing::BusyProcessors busy;
    for (const int writer : {0, 1}) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        IniFile ini(dir / (writer == 0 ? "d1/big.ini" : "d2/big.ini"));
        const QString section = QString("w%1").arg(writer);
        int failed = 0;
        for (int i = 1; i <= kWrites; ++i)
          failed += ini.WriteIniKey(section, "n", QString::number(i)) ? 0 : 1;
        ::_exit(std::min(failed, 255));
      }
      writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status)) << "a writer ended by a signal";
      EXPECT_EQ(WEXITSTATUS(status), 0) << "failed writes";
    }
  }
  const IniFile ini(dir / "d1/big.ini");
  EXPECT_EQ(ini.GetIniKey("w0", "n"), QString::number(kWrites));
  EXPECT_EQ(ini.GetIniKey("w1", "n"), QString::number(kWrites));
  EXPECT_EQ(ini.GetIniKey("big", "k0"), QString(100, u'v'));
}
