// What the program says first about a drawing that could not be split: the kind of file it
// is, the line where a damaged drawing stops, and what keeps its output folder from being made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <vector>

#include "app_test_support.h"
#include "sheetcut_app/split_failure.h"

using namespace sheetcut::app;

namespace {

QString write(const apptest::Folder& folder, const QString& name, const QByteArray& bytes) {
  const QString path = folder / name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// The faults the component raises with a failed split.
tarvik::SplitFault drawingFault(cadhost::HostError::Code code, cadhost::FileFault file) {
  tarvik::SplitFault fault;
  fault.kind = tarvik::SplitFault::Kind::Drawing;
  fault.hostCode = code;
  fault.file = file;
  return fault;
}

tarvik::SplitFault damagedAt(cadhost::FilePlace::Unit unit, std::uint64_t at) {
  return drawingFault(cadhost::HostError::BadFile, cadhost::FileFault::at({unit, at}));
}

tarvik::SplitFault refused(cadhost::FileStep step, int error) {
  return drawingFault(error == ENOENT ? cadhost::HostError::NotFound : cadhost::HostError::Io,
                      cadhost::FileFault::ofStep(step, error));
}

using Cause = tarvik::FrameFault::Cause;

tarvik::FrameFault frame(int n, Cause cause, int error = 0, bool plot = false) {
  tarvik::FrameFault fault;
  fault.frame = n;
  fault.plot = plot;
  fault.cause = cause;
  fault.file = cadhost::FileFault::ofStep(
      cause == Cause::FolderNotCreated ? cadhost::FileStep::CreateFolder : cadhost::FileStep::Write,
      error);
  return fault;
}

tarvik::SplitFault framesFault(int failed, std::vector<tarvik::FrameFault> frames) {
  tarvik::SplitFault fault;
  fault.kind = tarvik::SplitFault::Kind::Frames;
  fault.frames = std::move(frames);
  fault.framesFailed = failed;
  return fault;
}

}  // namespace

TEST(SplitFailure, TheStartOfAFileTellsWhatItIs) {
  apptest::Folder folder;
  const std::pair<QByteArray, DrawingKind> files[] = {
      {"  0\nSECTION\n  2\nHEADER\n", DrawingKind::Dxf},
      {"0\r\nSECTION\r\n", DrawingKind::Dxf},
      {"\xEF\xBB\xBF"
       "999\nmade by hand\n0\nSECTION\n",
       DrawingKind::Dxf},
      {"0\nEOF\n", DrawingKind::Dxf},
      {QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22), DrawingKind::Dxf},
      {QByteArray("AC1015\0\0\0\0", 10), DrawingKind::Dwg},
      {"", DrawingKind::Empty},
      {"\xEF\xBB\xBF \r\n\n", DrawingKind::Empty},
      {"0\nLINE\n", DrawingKind::NotDxf},
      {"2\nSECTION\n", DrawingKind::NotDxf},
      {"0\n", DrawingKind::NotDxf},
      {"ACAD drawing list\n", DrawingKind::NotDxf},
      {"AC10\n", DrawingKind::NotDxf},
  };
  int i = 0;
  for (const auto& [bytes, kind] : files) {
    const QString path = write(folder, QString("f%1.dxf").arg(i++), bytes);
    EXPECT_EQ(drawingKindOf(path), kind) << bytes.toStdString();
  }
  EXPECT_EQ(drawingKindOf(folder / "missing.dxf"), DrawingKind::Unreadable);
  EXPECT_EQ(drawingKindOf(folder.path()), DrawingKind::Unreadable);
}

TEST(SplitFailure, ReasonComesBeforeTheDetailOnlyWhereItIsKnown) {
  apptest::Folder folder;
  const QString dxf = write(folder, "a.dxf", "0\nSECTION\n2\nENTITIES\n");
  const QString out = folder / "A";
  const QString detail = "Cannot open the drawing \"" + dxf + "\": " + dxf +
                         ": line 17: expected SECTION, found \"LINE\"";
  EXPECT_EQ(splitFailureReason(dxf, out, detail, damagedAt(cadhost::FilePlace::Line, 17)),
            "DXF图纸已损坏(第17行): " + detail);
  const QString binary = dxf + ": byte offset 2048: unknown group code 1234";
  EXPECT_EQ(splitFailureReason(dxf, out, binary, damagedAt(cadhost::FilePlace::Byte, 2048)),
            "DXF图纸已损坏(第2048字节): " + binary);
  // The place comes from the fault, never from the words of the detail.
  EXPECT_EQ(splitFailureReason(dxf, out, detail, {}), detail);
  EXPECT_EQ(splitFailureReason(dxf, out, "stopped", damagedAt(cadhost::FilePlace::Line, 3)),
            "DXF图纸已损坏(第3行): stopped");
  // A readable drawing whose folder can be made, and a drawing that is gone: the detail alone.
  EXPECT_EQ(splitFailureReason(dxf, out, "the host stopped", {}), "the host stopped");
  EXPECT_EQ(splitFailureReason(folder / "gone.dxf", out, "not found", {}), "not found");

  // A file where a folder of the path should be, however deep below it the folder lies.
  write(folder, "Out", "");
  for (const QString& target : {folder / "Out", folder / "Out/PLAN", folder / "Out/x/PLAN"}) {
    EXPECT_EQ(whyFolderCannotBeCreated(target), "\"" + folder / "Out" + "\"是文件, 不是文件夹");
    EXPECT_EQ(splitFailureReason(dxf, target, "1 frame not written",
                                 framesFault(1, {frame(1, Cause::FolderNotCreated, EEXIST)})),
              "无法创建输出文件夹\"" + target + "\"(\"" + folder / "Out" +
                  "\"是文件, 不是文件夹): 1 frame not written");
  }
  EXPECT_EQ(whyFolderCannotBeCreated(folder.path()), "");
  EXPECT_EQ(whyFolderCannotBeCreated(folder / "New/Deeper"), "");
  EXPECT_EQ(whyFolderCannotBeCreated(""), "");
}

TEST(SplitFailure, AFolderThatMayNotBeWrittenIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write everywhere";
  apptest::Folder folder;
  const QString locked = folder / "Locked";
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(whyFolderCannotBeCreated(locked + "/PLAN"),
            "没有在\"" + locked + "\"中新建文件夹的权限");
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(SplitFailure, FramesNotWrittenAreCountedAndTheirCausesSaid) {
  apptest::Folder folder;
  const QString dxf = write(folder, "d01.dxf", "0\nSECTION\n2\nENTITIES\n");
  const QString out = folder.path();  // exists: nothing keeps it from being made
  // The detail is the component's English account; the system's words in it may be in any
  // language, and are not read.
  const QString denied = "4 of the frames of \"" + dxf +
                         "\" were not written or not plotted: frame 1 \"A-1\": cannot write the "
                         "drawing " +
                         out + "/D01/A-1.dxf: 权限不够; and 3 more";
  EXPECT_EQ(splitFailureReason(
                dxf, out, denied,
                framesFault(4, {frame(1, Cause::System, EACCES), frame(2, Cause::System, EACCES),
                                frame(3, Cause::System, EACCES), frame(4, Cause::System, EACCES)})),
            "4个图框没有写入(没有写入权限): " + denied);

  const QString mixed = "2 of the frames were not written or not plotted";
  EXPECT_EQ(splitFailureReason(
                dxf, out, mixed,
                framesFault(2, {frame(1, Cause::Other, 0, true), frame(2, Cause::System, ENOSPC)})),
            "2个图框没有写入或没有打印(磁盘已满): " + mixed);
  const QString plots = "1 of the frames were not written or not plotted: frame 3: not plotted";
  EXPECT_EQ(splitFailureReason(dxf, out, plots, framesFault(1, {frame(3, Cause::Other, 0, true)})),
            "1个图框没有打印: " + plots);
  // A frame that failed twice, its write and its plot, counts once; the causes come in the
  // program's order, each once.
  EXPECT_EQ(splitFailureReason(dxf, out, "twice",
                               framesFault(1, {frame(1, Cause::Exists, EEXIST),
                                               frame(1, Cause::System, EROFS, true)})),
            "1个图框没有写入或没有打印(磁盘是只读的、同名文件已存在): twice");
  EXPECT_EQ(
      splitFailureReason(
          dxf, out, "all",
          framesFault(8, {frame(1, Cause::Unrecognised), frame(2, Cause::FolderNotCreated, EACCES),
                          frame(3, Cause::Exists, EEXIST), frame(4, Cause::System, EDQUOT),
                          frame(5, Cause::System, ENOSPC), frame(6, Cause::System, EROFS),
                          frame(7, Cause::System, EACCES), frame(8, Cause::Other)})),
      "8个图框没有写入(没有写入权限、磁盘是只读的、磁盘已满、超出磁盘配额、同名文件已存在、"
      "无法创建输出文件夹、图签没有识别): all");
  // A system error the program has no words for, and causes of other kinds: the count alone.
  EXPECT_EQ(splitFailureReason(
                dxf, out, "odd",
                framesFault(2, {frame(1, Cause::System, ENAMETOOLONG), frame(2, Cause::Other)})),
            "2个图框没有写入: odd");
  // The English words of a cause are no cause without the fault.
  EXPECT_EQ(splitFailureReason(dxf, out, denied, {}), denied);
}

TEST(SplitFailure, ADrawingThatCannotBeOpenedOrReadIsSaidSo) {
  apptest::Folder folder;
  // Readable now: what is said comes from the component's fault, not from the file today.
  const QString dxf = write(folder, "a: b.dxf", "0\nSECTION\n2\nENTITIES\n");
  const QString out = folder / "A";
  const QString detail = "Cannot open the drawing \"" + dxf + "\": ...";
  using cadhost::FileStep;
  const std::pair<tarvik::SplitFault, QString> cases[] = {
      {refused(FileStep::Open, EACCES), "无法打开图纸(没有读取权限)"},
      {refused(FileStep::Open, ELOOP), "无法打开图纸(符号链接太多或成环)"},
      {refused(FileStep::Open, ENODEV), "无法打开图纸(不是普通文件)"},
      {drawingFault(cadhost::HostError::NotRegularFile, cadhost::FileFault::ofStep(FileStep::Open)),
       "无法打开图纸(不是普通文件)"},
      {refused(FileStep::Open, EXDEV), "无法打开图纸"},
      {refused(FileStep::Read, EIO), "无法读取图纸(磁盘读取出错)"},
      {refused(FileStep::Read, EACCES), "无法读取图纸(没有读取权限)"},
  };
  for (const auto& [fault, said] : cases) {
    EXPECT_EQ(splitFailureReason(dxf, out, detail, fault), said + ": " + detail);
  }
  const QString nul = "The drawing path \"" + folder / "x?.dxf" + "\" holds a NUL character";
  tarvik::SplitFault pathHoldsNul;
  pathHoldsNul.kind = tarvik::SplitFault::Kind::PathHoldsNul;
  EXPECT_EQ(splitFailureReason(folder / "x", out, nul, pathHoldsNul),
            "图纸路径中有NUL字符: " + nul);
  EXPECT_EQ(splitFailureReason(folder / "x", out, nul, {}), nul);
  // A drawing read to a damaged line is no drawing that could not be opened.
  const QString damaged = detail + dxf + ": line 3: expected SECTION";
  EXPECT_EQ(splitFailureReason(dxf, out, damaged, damagedAt(cadhost::FilePlace::Line, 3)),
            "DXF图纸已损坏(第3行): " + damaged);
}
