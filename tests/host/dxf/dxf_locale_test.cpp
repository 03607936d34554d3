// A failure of the system keeps its error number and the step that failed, and its message says
// the system's words in English whatever the user's locale: a drawing an ordinary user may not
// read and a folder the user may not write into, under zh_CN.UTF-8 and under C.UTF-8.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "cadhost/host_error.h"
#include "dxf/dxf_io.h"
#include "dxf_test_support.h"
#include "other_user.h"
#include "test_locale.h"

namespace {

namespace dxf = cadhost::dxf;
using cadhost::HostError;

const char* kChinese = "zh_CN.UTF-8";

// A host error as one line: its step, error number and message.
std::string line(const HostError& e) {
  const char* steps[] = {"none", "open", "read", "write", "create folder"};
  return std::string(steps[static_cast<int>(e.fault().step)]) + " " +
         std::to_string(e.fault().systemError) + " " + e.what() + "\n";
}

TEST(DxfLocale, SystemErrorTextIsEnglishUnderAChineseLocale) {
  const std::string why = sheetcut::testing::provideLocale(kChinese);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, kChinese), nullptr);
  // The C library's own words are Chinese here; the host's are not.
  const std::string translated = std::strerror(EACCES);
  const std::string said = cadhost::systemErrorText(EACCES);
  const std::string unknown = cadhost::systemErrorText(4242);
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_NE(translated, "Permission denied");
  EXPECT_EQ(said, "Permission denied");
  EXPECT_EQ(unknown, "Unknown error 4242");
  EXPECT_EQ(cadhost::systemErrorText(ENOSPC), "No space left on device");
}

TEST(DxfLocale, AnOrdinaryUserReadsTheSameFaultsAndWordsUnderEveryLocale) {
  const sheetcut::testing::OtherUser nobody;
  SHEETCUT_REQUIRE_OTHER_USER(nobody);
  const std::string why = sheetcut::testing::provideLocale(kChinese);
  if (!why.empty()) GTEST_SKIP() << why;
  dxftest::TempDir dir;
  ASSERT_EQ(::chmod(dir.dir().c_str(), 0755), 0);
  // The superuser's drawing of mode 0600, and the superuser's folder.
  const cadhost::model::Drawing drawing = dxf::newDrawing();
  const std::string locked = dir.path("locked.dxf");
  dxf::writeDxfFile(drawing, locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
  const std::string folder = dir.path("Out");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);

  const std::string expected = "open 13 cannot open the drawing " + locked +
                               ": Permission denied\n" + "write 13 cannot write the drawing " +
                               folder + "/A-1.dxf: Permission denied\n";
  for (const char* locale : {kChinese, "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::string said = nobody.run([&] {
      if (std::setlocale(LC_ALL, locale) == nullptr) return std::string("<no locale>");
      std::string out;
      try {
        dxf::readDxfFile(locked);
      } catch (const HostError& e) {
        out += line(e);
      }
      try {
        dxf::writeDxfFile(drawing, folder + "/A-1.dxf", cadhost::WriteMode::NoReplace);
      } catch (const HostError& e) {
        out += line(e);
      }
      return out;
    });
    EXPECT_EQ(said, expected);
  }
}

}  // namespace
