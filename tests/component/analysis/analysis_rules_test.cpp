// The analysis rules that need no drawing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <set>

#include "mobrel/ini_file.h"
#include "qstring_printer.h"
#include "small_filesystem.h"
#include "tarvik/analysis_report.h"

namespace {

using namespace tarvik;

TEST(AnalysisRulesTest, LineKeysKeepThreeDigitsAndNeverWrap) {
  EXPECT_EQ(reportLineKey(0), "Line000");
  EXPECT_EQ(reportLineKey(10), "Line010");
  EXPECT_EQ(reportLineKey(999), "Line999");
  EXPECT_EQ(reportLineKey(1000), "Line1000");
  std::set<QString> keys;
  for (int i = 0; i < 1200; ++i) keys.insert(reportLineKey(i));
  EXPECT_EQ(keys.size(), 1200u);
}

TEST(AnalysisRulesTest, SheetClassesOfTheWorkedSizes) {
  const auto cls = [](int w, int h) { return sheetClass({w, h}); };
  EXPECT_EQ(cls(210, 297), "A4");
  EXPECT_EQ(cls(297, 210), "A3");  // landscape A4 matches no rule
  EXPECT_EQ(cls(297, 420), "A3");  // upright A3 is turned
  EXPECT_EQ(cls(420, 297), "A3");
  EXPECT_EQ(cls(594, 420), "A2");
  EXPECT_EQ(cls(841, 594), "A1");
  EXPECT_EQ(cls(1189, 841), "A0");
  EXPECT_EQ(cls(260, 900), "A3");  // not turned (260 < 280), 59 from 841
  EXPECT_EQ(cls(0, 0), "A3");
  EXPECT_EQ(cls(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), "A3");
}

TEST(AnalysisRulesTest, SheetSizesRoundHalfToEvenAndRefuseWhatCannotBeMeasured) {
  const auto size = sheetSizeOf(840.5, -593.5, 1);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->W, 840);
  EXPECT_EQ(size->H, 594);
  EXPECT_EQ(sheetSizeOf(840, 594, 2)->W, 420);
  EXPECT_FALSE(sheetSizeOf(840, 594, 0));
  EXPECT_FALSE(sheetSizeOf(1e300, 594, 1e-300));
  EXPECT_FALSE(sheetSizeOf(NAN, 594, 1));
  EXPECT_FALSE(roundToInt(3e9));
  EXPECT_EQ(*roundToInt(2.5), 2);
  EXPECT_EQ(*roundToInt(-3.5), -4);
}

TEST(AnalysisRulesTest, FrameBasePointFollowsTheBlocksRotation) {
  const auto near = [](const Point3d& a, const Point3d& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]) < 1e-9;
  };
  // Unrotated and based at the origin: unchanged.
  EXPECT_TRUE(near(frameBasePoint({100, 50, 0}, 2, 2, 0, {0, 0, 0}), {100, 50, 0}));
  EXPECT_TRUE(near(frameBasePoint({100, 50, 0}, 2, 2, 1.2, {0, 0, 0}), {100, 50, 0}));
  EXPECT_TRUE(near(frameBasePoint({100, 50, 0}, 2, 3, 0, {10, 5, 0}), {80, 35, 0}));
  // Based at its lower-right corner (420, 0), scale 2, turned a quarter: the origin lies 840
  // below the insertion point.
  EXPECT_TRUE(
      near(frameBasePoint({1000, 300, 0}, 2, 2, std::atan(1.0) * 2, {420, 0, 0}), {1000, -540, 0}));
}

TEST(AnalysisRulesTest, WildcardsInLabelsAreEscapedAndKeysMadeUnique) {
  EXPECT_EQ(escapeWildcards("图号"), "图号");
  EXPECT_EQ(escapeWildcards("A,B#@?~[x].*`-"), "A`,B`#`@`?`~`[x`]`.`*```-");
  QStringList taken{"10:00:00", "10:00:00 (2)"};
  EXPECT_EQ(uniqueKey("09:59:59", [&](const QString& k) { return taken.contains(k); }), "09:59:59");
  EXPECT_EQ(uniqueKey("10:00:00", [&](const QString& k) { return taken.contains(k); }),
            "10:00:00 (3)");
}

}  // namespace

namespace {

// The split refuses a drawing by this rule before the report would refuse its section: both
// must agree on every name.
TEST(AnalysisRulesTest, ReportSectionsAreRefusedAsTheReportWouldRefuseThem) {
  QTemporaryDir dir;
  mobrel::IniFile report(dir.filePath("AnRpt.txt"));
  for (const QString& section :
       {QStringLiteral("/d/x.dxf"), QStringLiteral("/d/x] ;y.dxf"), QStringLiteral("/d/中文.dxf"),
        QStringLiteral("/d/a\nb/x.dxf"), QStringLiteral("/d/x\r.dxf"), QStringLiteral("/d/\x01x"),
        QStringLiteral("/d/\x7fx"), QStringLiteral("/d/x\u0085"), QStringLiteral(" /d/x.dxf"),
        QStringLiteral("/d/x.dxf\t")}) {
    const bool refused = !reportSectionProblem(section).isEmpty();
    EXPECT_EQ(refused, !report.WriteIniKey(section, "SCount", "1")) << section.toStdString();
  }
  EXPECT_EQ(withControlsEscaped(QStringLiteral("/d/a\nb\r\t\x1b.dxf")), "/d/a\\nb\\r\\t\\x1B.dxf");
}

TEST(AnalysisRulesTest, PendingReportKeysReadBackAndReachTheFileInOrder) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
  {
    tarvik::ReportBuffer buffer;
    buffer.put(a, "s1", "模版", "X");
    buffer.put(a, "S1", "k", "1");
    buffer.put(a, "s1", "模版", "X,Y");  // replaced in place
    EXPECT_EQ(buffer.get(a, "S1", "模版"), "X,Y");
    EXPECT_FALSE(QFile::exists(a));
    buffer.put(b, "t", "k", "2");  // another file: the first one is written
    EXPECT_EQ(mobrel::IniFile(a).GetIniKey("s1", "模版"), "X,Y");
    EXPECT_EQ(buffer.get(a, "s1", "k"), "1");
    EXPECT_FALSE(QFile::exists(b));
  }
  // The last keys are written when the buffer goes.
  EXPECT_EQ(mobrel::IniFile(b).GetIniKey("t", "k"), "2");
  QFile file(a);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), "[s1]\r\n模版=X,Y\r\nk=1\r\n");
}

}  // namespace

namespace {

// A pending key reads back as the file will give it once written, and names that differ only by
// a full-width space at the end are two names, as they are in the file.
TEST(AnalysisRulesTest, PendingKeysReadBackAsTheFileGivesThem) {
  QTemporaryDir dir;
  const QString report = dir.filePath("AnRpt.txt");
  const QStringList sections{"/d/图纸", "/d/图纸\u3000"};
  const auto value = [](int key, int section) {
    const QString n = QString::number(section);
    return key == 0 ? "\u3000'a" + n + "'" : key == 1 ? " \"b" + n + "\" " : "c\r\nd" + n;
  };
  {
    tarvik::ReportBuffer buffer;
    for (int s = 0; s < 2; ++s) {
      for (int k = 0; k < 3; ++k) buffer.put(report, sections[s], QString::number(k), value(k, s));
    }
    for (int s = 0; s < 2; ++s) {
      for (int k = 0; k < 3; ++k) {
        const QString pending = buffer.get(report, sections[s], QString::number(k));
        ASSERT_EQ(buffer.flush(), "");
        EXPECT_EQ(pending, mobrel::IniFile(report).GetIniKey(sections[s], QString::number(k)));
      }
    }
  }
  EXPECT_EQ(mobrel::IniFile(report).GetIniKey(sections[0], "1"), "b0");
  EXPECT_EQ(mobrel::IniFile(report).GetIniKey(sections[1], "1"), "b1");
}

TEST(AnalysisRulesTest, ReportKeysThatCannotBeWrittenAreNamedWithTheReport) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir().mkpath(dir.filePath("work")));
  const QString report = dir.filePath("work/AnRpt.txt");
  tarvik::ReportBuffer buffer;
  buffer.put(report, "a", "SCount", "1", true);
  buffer.put(report, "b", "k", "v");
  EXPECT_EQ(buffer.flush(), "");
  // A count that replaces its value may wait for a later rewrite (the first change rewrites
  // the file, the next ones wait): sync() writes it.
  for (const char* count : {"2", "3"}) {
    buffer.put(report, "a", "SCount", count, true);
    EXPECT_EQ(buffer.flush(), "");
  }
  // The folder is replaced by a file before the waiting key reaches the report.
  ASSERT_TRUE(QDir().rename(dir.filePath("work"), dir.filePath("gone")));
  QFile blocker(dir.filePath("work"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString waiting = buffer.sync();
  EXPECT_TRUE(waiting.contains(report)) << waiting.toStdString();
  buffer.put(report, "b", "k2", "v");
  const QString pending = buffer.flush();
  EXPECT_TRUE(pending.contains(report)) << pending.toStdString();
  EXPECT_EQ(buffer.flush(), "");  // each failure is said once
}

}  // namespace

namespace {

// Keys held for a child are written only with it: when they cannot be written they are taken
// back whole, so that no later write or sync brings a section of a child that was taken back,
// while the keys put before them still reach the report. The disk is full, or has room for the
// child's section but not for a new copy of the report when the rewrite of a waiting count falls
// due with the child's keys.
TEST(AnalysisRulesTest, WithheldKeysThatCannotBeWrittenAreTakenBack) {
  struct Case {
    int countsWritten;  // counts flushed before the child (the second one waits)
    int childSize;
    size_t freeBytes;  // two pages: the child's section takes two, a copy of the report three
  };
  for (const Case c : {Case{1, 4096, 0}, Case{2, 11000, 2 * 4096}}) {
    SCOPED_TRACE(c.countsWritten);
    sheetcut::testing::SmallFileSystem fs(256 * 1024);
    if (!fs.available()) GTEST_SKIP() << fs.skipReason();
    const QString report = QString::fromStdString((fs.root() / "AnRpt.txt").string());
    const QString last = QString::number(c.countsWritten + 1);
    {
      tarvik::ReportBuffer buffer;
      for (int n = 1; n <= c.countsWritten; ++n) {
        buffer.put(report, "drawing", "SCount", QString::number(n), true);
        ASSERT_EQ(buffer.flush(), "");
      }
      buffer.put(report, "drawing", "SCount", last, true);
      buffer.withhold();
      buffer.put(report, "child", "模版", QString(c.childSize, u'x'));
      fs.fill(c.freeBytes);
      const QString failure = buffer.release();
      EXPECT_TRUE(failure.contains(report)) << failure.toStdString();
      fs.release();
      EXPECT_EQ(buffer.sync(), "");
    }
    mobrel::IniFile file(report);
    EXPECT_EQ(file.GetIniKey("drawing", "SCount"), last);
    EXPECT_EQ(file.GetIniKey("child", "模版"), "");
  }
}

}  // namespace
