#include "sheetcut_app/split_failure.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace sheetcut::app {

namespace {

// Enough of the start of a file to tell what it is.
constexpr qint64 kHeadBytes = 4096;

QString quoted(const QString& path) {
  return QStringLiteral("\"") + path + QStringLiteral("\"");
}

// The next line of `head` from `pos`, without its line break; false at the end.
bool nextLine(const QByteArray& head, qsizetype& pos, QByteArray& line) {
  if (pos >= head.size()) return false;
  qsizetype end = head.indexOf('\n', pos);
  if (end < 0) end = head.size();
  line = head.mid(pos, end - pos);
  if (line.endsWith('\r')) line.chop(1);
  pos = end + 1;
  return true;
}

// An ASCII DXF begins with group code 0 and SECTION (or EOF for a drawing of nothing); comments
// (group code 999) may come first.
bool startsLikeAsciiDxf(const QByteArray& head) {
  qsizetype pos = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  QByteArray code, value;
  while (nextLine(head, pos, code)) {
    bool isNumber = false;
    const int number = code.trimmed().toInt(&isNumber);
    if (!isNumber || !nextLine(head, pos, value)) return false;
    if (number == 999) continue;
    const QByteArray word = value.trimmed();
    return number == 0 && (word == "SECTION" || word == "EOF");
  }
  return false;
}

// The line (or, in a binary drawing, the byte) where the component stopped reading a damaged
// drawing, as the program says it; empty when the fault names none.
QString placeIn(const tarvik::SplitFault& fault) {
  if (fault.kind != tarvik::SplitFault::Kind::Drawing ||
      fault.hostCode != cadhost::HostError::BadFile) {
    return QString();
  }
  switch (fault.file.place.unit) {
    case cadhost::FilePlace::Line:
      return QStringLiteral("第%1行").arg(fault.file.place.at);
    case cadhost::FilePlace::Byte:
      return QStringLiteral("第%1字节").arg(fault.file.place.at);
    case cadhost::FilePlace::None:
      break;
  }
  return QString();
}

bool systemRefused(const tarvik::FrameFault& frame, int error) {
  return frame.cause == tarvik::FrameFault::Cause::System && frame.file.systemError == error;
}

// The component's account of frames it did not write or plot, said in the program's words: how
// many frames were not written (or plotted), and why, as far as the causes are known ones; empty
// when the fault is no such account.
QString framesFailure(const tarvik::SplitFault& fault) {
  if (fault.kind != tarvik::SplitFault::Kind::Frames) return QString();
  bool written = false, plotted = false;
  for (const tarvik::FrameFault& frame : fault.frames) (frame.plot ? plotted : written) = true;
  using Cause = tarvik::FrameFault::Cause;
  // The causes the program has words for, in the order it says them.
  static const std::pair<bool (*)(const tarvik::FrameFault&), const char*> kCauses[] = {
      {[](const tarvik::FrameFault& f) { return systemRefused(f, EACCES); }, "没有写入权限"},
      {[](const tarvik::FrameFault& f) { return systemRefused(f, EROFS); }, "磁盘是只读的"},
      {[](const tarvik::FrameFault& f) { return systemRefused(f, ENOSPC); }, "磁盘已满"},
      {[](const tarvik::FrameFault& f) { return systemRefused(f, EDQUOT); }, "超出磁盘配额"},
      {[](const tarvik::FrameFault& f) { return f.cause == Cause::Exists; }, "同名文件已存在"},
      {[](const tarvik::FrameFault& f) { return f.cause == Cause::FolderNotCreated; },
       "无法创建输出文件夹"},
      {[](const tarvik::FrameFault& f) { return f.cause == Cause::Unrecognised; }, "图签没有识别"},
  };
  QStringList causes;
  for (const auto& [applies, said] : kCauses) {
    if (std::any_of(fault.frames.begin(), fault.frames.end(), applies)) {
      causes << QString::fromUtf8(said);
    }
  }
  QString text = QString::number(fault.framesFailed) + QStringLiteral("个图框");
  text += plotted && !written ? QStringLiteral("没有打印")
          : plotted           ? QStringLiteral("没有写入或没有打印")
                              : QStringLiteral("没有写入");
  if (!causes.isEmpty()) text += QStringLiteral("(") + causes.join(u'、') + QStringLiteral(")");
  return text;
}

// Why the system would not let the program open or read a drawing, in the program's words;
// empty for an error number it has no words for.
QString readRefusal(int error) {
  switch (error) {
    case EACCES:
      return QStringLiteral("没有读取权限");
    case EPERM:
      return QStringLiteral("系统不允许读取");
    case ENOENT:
      return QStringLiteral("文件不存在");
    // Opening a socket or a device without a driver.
    case ENXIO:
    case ENODEV:
      return QStringLiteral("不是普通文件");
    case ENOTDIR:
      return QStringLiteral("路径中有一级不是文件夹");
    case ELOOP:
      return QStringLiteral("符号链接太多或成环");
    case ENAMETOOLONG:
      return QStringLiteral("文件名太长");
    case EIO:
      return QStringLiteral("磁盘读取出错");
    case EAGAIN:
      return QStringLiteral("文件正被占用");
    case EMFILE:
    case ENFILE:
      return QStringLiteral("打开的文件太多");
    case ENOMEM:
      return QStringLiteral("内存不足");
    case ESTALE:
      return QStringLiteral("网络文件已失效");
    case ENOTCONN:
      return QStringLiteral("文件所在的文件系统已断开");
    default:
      return QString();
  }
}

// The component's account of a source drawing it could not open or read, said in the
// program's words: what failed (opening or reading) and, for the causes the program has words
// for, why; empty when the fault is no such account (a damaged or foreign drawing is none).
QString sourceFailure(const tarvik::SplitFault& fault) {
  if (fault.kind == tarvik::SplitFault::Kind::PathHoldsNul) {
    return QStringLiteral("图纸路径中有NUL字符");
  }
  if (fault.kind != tarvik::SplitFault::Kind::Drawing) return QString();
  QString text;
  switch (fault.file.step) {
    case cadhost::FileStep::Open:
      text = QStringLiteral("无法打开图纸");
      break;
    case cadhost::FileStep::Read:
      text = QStringLiteral("无法读取图纸");
      break;
    default:
      return QString();
  }
  const QString cause = fault.hostCode == cadhost::HostError::NotRegularFile
                            ? QStringLiteral("不是普通文件")
                            : readRefusal(fault.file.systemError);
  if (!cause.isEmpty()) text += QStringLiteral("(") + cause + QStringLiteral(")");
  return text;
}

}  // namespace

DrawingKind drawingKindOf(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    return DrawingKind::Unreadable;
  }
  const QByteArray head = file.read(kHeadBytes);
  QByteArray bare = head;
  if (bare.startsWith("\xEF\xBB\xBF")) bare.remove(0, 3);
  if (bare.trimmed().isEmpty() && file.size() <= head.size()) return DrawingKind::Empty;
  // A DWG file starts with its version: "AC1015", "AC1032" and the like.
  if (head.size() >= 6 && head.startsWith("AC10") && head[4] >= '0' && head[4] <= '9') {
    return DrawingKind::Dwg;
  }
  if (head.startsWith("AutoCAD Binary DXF")) return DrawingKind::Dxf;
  return startsLikeAsciiDxf(head) ? DrawingKind::Dxf : DrawingKind::NotDxf;
}

QString whyFolderCannotBeCreated(const QString& folder) {
  if (folder.isEmpty()) return QString();
  QString path = QDir::cleanPath(folder);
  if (QFileInfo(path).isDir()) return QString();
  // Up from the folder to the first part of its path that exists.
  while (!QFileInfo::exists(path)) {
    const QString parent = QFileInfo(path).path();
    if (parent == path) return QString();
    path = parent;
  }
  if (!QFileInfo(path).isDir()) {
    return quoted(path) + QStringLiteral("是文件, 不是文件夹");
  }
  if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
    if (errno == EROFS) return quoted(path) + QStringLiteral("所在的磁盘是只读的");
    if (errno == EACCES || errno == EPERM) {
      return QStringLiteral("没有在") + quoted(path) + QStringLiteral("中新建文件夹的权限");
    }
  }
  return QString();
}

tarvik::SplitFault splitFaultOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const tarvik::SplitError& e) {
    return e.fault();
  } catch (...) {
    return {};
  }
}

QString splitFailureReason(const QString& drawing, const QString& outputFolder,
                           const QString& detail, const tarvik::SplitFault& fault) {
  // Said from the fault, not from the file as it is now: a drawing that could not be opened
  // may be readable again, or gone, by the time this is said.
  if (const QString why = sourceFailure(fault); !why.isEmpty()) {
    return why + QStringLiteral(": ") + detail;
  }
  QString reason;
  switch (drawingKindOf(drawing)) {
    case DrawingKind::Dwg:
      reason = QStringLiteral("这是DWG格式的图纸, 本程序只能读取DXF图纸");
      break;
    case DrawingKind::Empty:
      reason = QStringLiteral("图纸文件是空的");
      break;
    case DrawingKind::NotDxf:
      reason = QStringLiteral("不是DXF图纸");
      break;
    case DrawingKind::Dxf:
      if (const QString place = placeIn(fault); !place.isEmpty()) {
        reason = QStringLiteral("DXF图纸已损坏(") + place + QStringLiteral(")");
      } else if (const QString why = whyFolderCannotBeCreated(outputFolder); !why.isEmpty()) {
        reason = QStringLiteral("无法创建输出文件夹") + quoted(outputFolder) + QStringLiteral("(") +
                 why + QStringLiteral(")");
      } else {
        reason = framesFailure(fault);
      }
      break;
    case DrawingKind::Unreadable:
      break;
  }
  return reason.isEmpty() ? detail : reason + QStringLiteral(": ") + detail;
}

}  // namespace sheetcut::app
