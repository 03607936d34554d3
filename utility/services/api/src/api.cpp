/*
 * Each member runs its service call inside guarded, which turns any std::exception into a
 * sheetcut::Error whose source is "API.<member>" unless the error already names one. Alert,
 * Confirm and InputBox skip guarded: they catch the failure and show its text in a plain box. The
 * INI members build a fresh IniFile for each call and raise error 75 with the file's name when a
 * read or write fails. CopyFile and MoveFile pass a TargetDamage record to the shell operation and
 * raise when it reports kTargetDamaged. The only state is the tip object and the widget it was
 * last made for, both used only by CrtToolTip.
 */
#include "mobrel/api.h"

#include <QApplication>
#include <QMessageBox>

#include <limits>
#include <string>

#include "mobrel/balloon_tip.h"
#include "mobrel/folder_lister.h"
#include "mobrel/ftp_module.h"
#include "mobrel/ini_file.h"
#include "mobrel/input_box.h"
#include "mobrel/message_box.h"
#include "mobrel/path_tools.h"
#include "mobrel/shell_ops.h"
#include "mobrel/system_names.h"
#include "mobrel/text_lines.h"
#include "mobrel/window_top.h"
#include "sheetcut/crypto/md5.h"
#include "sheetcut/crypto/string_cipher.h"
#include "sheetcut/error.h"

namespace mobrel {

namespace {

// The number both INI failures raise, on reading and on writing.
constexpr long kPathFileAccessError = 75;

// Runs a member's work; a failure reaches the caller as sheetcut::Error with the member's name.
template <typename Work>
auto guarded(const char* member, Work&& work) -> decltype(work()) {
  // The work runs inside the try, so a failure raised by a helper such as requireWritten or
  // requireUndamaged is caught here too. A void lambda works as well, since returning a void
  // expression is allowed.
  try {
    return work();
  } catch (const sheetcut::Error& e) {
    // A plain throw rethrows the original object, so an error that already names a source keeps
    // it. Clauses are tried in order, so a sheetcut::Error reaches this clause first whatever it
    // derives from.
    if (!e.source().empty()) throw;
    throw sheetcut::Error(e.number(), e.description(), std::string("API.") + member);
  } catch (const std::exception& e) {
    // Anything not derived from std::exception passes through unchanged.
    throw sheetcut::Error(sheetcut::errnum::kGeneric, e.what(), std::string("API.") + member);
  }
}

// The boxes need a running widget application; without one they fail like any other step.
void requireWidgets() {
  // Without an application this gives nullptr, and also with a QCoreApplication or QGuiApplication
  // that is not a QApplication.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    throw sheetcut::Error(sheetcut::errnum::kGeneric, "no window system to show a box on");
  }
}

// The plain box that reports a failure of a skinned box.
void plainBox(const QString& text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    QMessageBox::information(nullptr, QCoreApplication::applicationName(), text);
  } else {
    // With no widget application the text goes to Qt's warning output, so the failure is still
    // reported.
    qWarning("%s", qUtf8Printable(text));
  }
}

// A change of an INI file that could not be written is an error, not a lost setting; it names
// the file and why.
void requireWritten(bool written, const IniFile& ini) {
  // The error carries no source, so guarded adds "API.<member>". The failure text must come from
  // the same IniFile that tried the write.
  if (!written) {
    const QString text = QStringLiteral("无法写入设置文件\"") + ini.INIFileName +
                         QStringLiteral("\": ") + ini.writeFailure();
    throw sheetcut::Error(kPathFileAccessError, text.toStdString());
  }
}

// A copy or move that left a file damaged is an error the caller cannot pass by: it names the
// file, why the write failed and where the file's old content is kept.
long requireUndamaged(long result, const QString& verb, const QString& source,
                      const TargetDamage& damage) {
  // Every other result, 0 and plain errno values included, passes through untouched.
  if (result != kTargetDamaged) return result;
  // damage.file is the file that was written, which inside a destination folder is not the
  // destination string itself.
  const QString quotedFile = QStringLiteral("\"") + damage.file + QStringLiteral("\"");
  QString text = QStringLiteral("把\"") + source + QStringLiteral("\"") + verb + quotedFile +
                 QStringLiteral("时写入失败(") +
                 QString::fromStdString(sheetcut::systemErrorText(damage.cause)) +
                 QStringLiteral(")，") + quotedFile + QStringLiteral("已损坏；");
  // An empty keptCopy means no copy of the old content could be made.
  text += damage.keptCopy.isEmpty()
              ? QStringLiteral("原来的内容无法保存")
              : QStringLiteral("原来的内容保存在\"") + damage.keptCopy + QStringLiteral("\"");
  throw sheetcut::Error(kTargetDamaged, text.toStdString());
}

// A Long size for the cipher, which takes int; a value beyond int is an illegal size.
int cipherSize(long value) {
  // Maps out-of-range values to -1 rather than narrowing them. For example, with a 64-bit long,
  // 4294967456 would narrow to 160, a valid size, but here it gives -1.
  return value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()
             ? -1
             : static_cast<int>(value);
}

}  // namespace

API::API() = default;

API::~API() = default;

DlgFileInfo API::SelectFiles(QWidget* formHwnd, const QString& Filter, bool IsMultFiles,
                             const QString& Title, const QString& InitDir) {
  // The dialog service takes the arguments in its own order. Capturing by reference is sound
  // because the lambda runs before guarded returns.
  return guarded("SelectFiles",
                 [&] { return ShowOpenFileDlg(Title, Filter, InitDir, IsMultFiles, formHwnd); });
}

QString API::SelectFolder(QWidget* formHwnd, const QString& Title, const QString& StartDir,
                          bool IsNewFolder) {
  return guarded("SelectFolder",
                 [&] { return BrowseForFolder(formHwnd, Title, StartDir, IsNewFolder); });
}

long API::CopyFile(QWidget* formHwnd, const QString& srcFile, const QString& fileToPath,
                   bool isAlarm) {
  return guarded("CopyFile", [&] {
    // Only read when the result is kTargetDamaged.
    TargetDamage damage;
    const long result = ShellCopyFile(formHwnd, srcFile, fileToPath, isAlarm, &damage);
    return requireUndamaged(result, QStringLiteral("复制到"), srcFile, damage);
  });
}

long API::MoveFile(QWidget* formHwnd, const QString& srcFile, const QString& fileToPath,
                   bool isAlarm) {
  return guarded("MoveFile", [&] {
    TargetDamage damage;
    const long result = ShellMoveFile(formHwnd, srcFile, fileToPath, isAlarm, &damage);
    return requireUndamaged(result, QStringLiteral("移动到"), srcFile, damage);
  });
}

// srcFile goes to ShellDelete as a reference, so its trailing "/" is chopped in the caller's own
// variable.
long API::DelFile(QWidget* formHwnd, QString& srcFile, bool isAlarm) {
  return guarded("DelFile", [&] { return ShellDelete(formHwnd, srcFile, isAlarm); });
}

// Same path as DelFile: ShellDelete deletes a folder together with everything in it.
long API::DelFolder(QWidget* formHwnd, QString& FolderPath, bool isAlarm) {
  return guarded("DelFolder", [&] { return ShellDelete(formHwnd, FolderPath, isAlarm); });
}

// Keeps the folder and removes everything inside it, sub-folders included.
long API::DelFolderSubObjs(QWidget* formHwnd, const QString& FolderPath, bool isAlarm) {
  return guarded("DelFolderSubObjs",
                 [&] { return ShellDelFolderSubObjs(formHwnd, FolderPath, isAlarm); });
}

// Removes only the files directly inside; sub-folders stay, and a link to a folder counts as a
// file.
long API::DelFolderFiles(QWidget* formHwnd, const QString& FolderPath, bool isAlarm) {
  return guarded("DelFolderFiles",
                 [&] { return ShellDelFolderFiles(formHwnd, FolderPath, isAlarm); });
}

long API::RenameFile(QWidget* formHwnd, const QString& srcFile, const QString& newFileName) {
  return guarded("RenameFile", [&] { return ShellRenameFile(formHwnd, srcFile, newFileName); });
}

void API::FindFolderSubObjs(QString& SearchPath, const QString& FileNameFilter,
                            QStringList& fileArr, QStringList& dirArr, bool SearchSubDirs,
                            QStringList* skippedFiles) {
  // ListFolder appends "/" to the caller's SearchPath.
  guarded("FindFolderSubObjs", [&] {
    ListFolder(SearchPath, FileNameFilter, fileArr, dirArr, SearchSubDirs, skippedFiles);
  });
}

QString API::GetINIKeyValue(const QString& IniFilePath, const QString& Sect,
                            const QString& KeyStr) {
  return guarded("GetINIKeyValue", [&] {
    // A new IniFile for each call, so each read sees the file as it is now.
    const IniFile ini(IniFilePath);
    QString value = ini.GetIniKey(Sect, KeyStr);
    // A path that is no settings file at all (a named pipe, a device) is an error, not "".
    if (!ini.readFailure().isEmpty()) {
      const QString text = QStringLiteral("无法读取设置文件\"") + IniFilePath +
                           QStringLiteral("\": ") + ini.readFailure();
      throw sheetcut::Error(kPathFileAccessError, text.toStdString());
    }
    return value;
  });
}

void API::SetINIKeyValue(const QString& IniFilePath, const QString& Sect, const QString& KeyStr,
                         const QString& KeyValue) {
  guarded("SetINIKeyValue", [&] {
    // Not const, because the write changes it; requireWritten then reads its writeFailure.
    IniFile ini(IniFilePath);
    requireWritten(ini.WriteIniKey(Sect, KeyStr, KeyValue), ini);
  });
}

void API::DeleteINIKey(const QString& IniFilePath, const QString& Sect, const QString& KeyStr) {
  guarded("DeleteINIKey", [&] {
    IniFile ini(IniFilePath);
    requireWritten(ini.DelIniKey(Sect, KeyStr), ini);
  });
}

void API::DeleteINISect(const QString& IniFilePath, const QString& Sect) {
  guarded("DeleteINISect", [&] {
    IniFile ini(IniFilePath);
    requireWritten(ini.DelIniSec(Sect), ini);
  });
}

QString API::GetWindowsPath() {
  return guarded("GetWindowsPath", [] { return WinDir(); });
}

QString API::GetWindowsSysPath() {
  return guarded("GetWindowsSysPath", [] { return SysDir(); });
}

QString API::GetWindowsTempPath() {
  return guarded("GetWindowsTempPath", [] { return TempDir(); });
}

bool API::FileExist(const QString& FileName) {
  return guarded("FileExist", [&] { return IsFileExist(FileName); });
}

bool API::FolderExist(const QString& FolderName) {
  return guarded("FolderExist", [&] { return IsFolderExist(FolderName); });
}

bool API::CrtLocalPath(const QString& PathName) {
  return guarded("CrtLocalPath", [&] { return MakeLocalPath(PathName); });
}

QString API::GetWinLogUser() {
  return guarded("GetWinLogUser", [] { return GetLogonUser(); });
}

QString API::GetHostName() {
  return guarded("GetHostName", [] { return GetComputerNameText(); });
}

QString API::GetMLineText(const QString& srcTxt, int LineChrNum) {
  return guarded("GetMLineText", [&] { return WrapLines(srcTxt, LineChrNum); });
}

void API::Alert(const QString& infoStr, const QString& strTitle) {
  try {
    // requireWidgets throws inside the try, so a missing application ends in plainBox, and Alert
    // still returns normally.
    requireWidgets();
    alertBox(infoStr, strTitle);
  } catch (const std::exception& e) {
    plainBox(QString::fromUtf8(e.what()));
  }
}

bool API::Confirm(const QString& infoStr, const QString& btnCls, const QString& strTitle) {
  try {
    requireWidgets();
    return confirmBox(infoStr, btnCls, strTitle);
  } catch (const std::exception& e) {
    plainBox(QString::fromUtf8(e.what()));
    // A failure answers the same as choosing the second button.
    return false;
  }
}

QString API::InputBox(const QString& strTip, const QString& strDefault, const QString& strTitle) {
  try {
    requireWidgets();
    return inputBox(strTip, strDefault, strTitle);
  } catch (const std::exception& e) {
    plainBox(QString::fromUtf8(e.what()));
    return QString();
  }
}

void API::ShowErr(ErrObject& oErr, const QString& SubName) {
  guarded("ShowErr", [&] {
    // An error numbered 0 returns at once, with no box shown and oErr left unchanged. For example,
    // SubName "Save" with number 5 shows "Save函数发生异常[5], 原因：" followed by an empty line and the
    // description.
    if (oErr.Number == 0) return;
    Alert(SubName + QStringLiteral("函数发生异常[") + QString::number(oErr.Number) +
          QStringLiteral("], 原因：\r\n\r\n") + oErr.Description);
    // Alert handles its own failures, so Clear runs even when the box could not be shown.
    oErr.Clear();
  });
}

QString API::MD5(const QString& srcTxt, int mdLen) {
  return guarded("MD5", [&] {
    // toStdString gives UTF-8, so the digest is taken over the UTF-8 bytes.
    const std::string text = srcTxt.toStdString();
    return QString::fromStdString(mdLen == 16 ? sheetcut::md5::Digest16(text)
                                              : sheetcut::md5::Digest32(text));
  });
}

void API::SetWindowOnTop(QWidget* WindowHwnd, bool IsOnTop) {
  guarded("SetWindowOnTop", [&] { SetTopMost(WindowHwnd, IsOnTop); });
}

void API::CrtToolTip(QWidget* objHwnd, const QString& tipStr, const QString& tipTitle) {
  guarded("CrtToolTip", [&] {
    // The QPointer becomes null when its widget is destroyed. A call with a null widget then
    // returns here, as it does before any tip exists. Only the last widget is remembered: tips
    // made for A, then B, then A again create A's tip twice.
    if (objHwnd == tipWindow_.data()) return;
    // Made on the first call, then reused: title and text are set before each Create.
    if (tip_ == nullptr) tip_ = std::make_unique<clsBalloonTip>();
    tip_->Title(tipTitle);
    tip_->TipText(tipStr);
    tip_->Create(objHwnd);
    tipWindow_ = objHwnd;
  });
}

QString API::StrEnCode(const QString& srcChar, const QString& pwd, long keyLng, long blkSize,
                       bool isHex) {
  return guarded("StrEnCode", [&] {
    return QString::fromStdString(sheetcut::mASE::EncryptString(
        srcChar.toStdString(), pwd.toStdString(), cipherSize(keyLng), cipherSize(blkSize), isHex));
  });
}

QString API::StrDeCode(const QString& srcChar, const QString& pwd, long keyLng, long blkSize,
                       bool isHex) {
  return guarded("StrDeCode", [&] {
    // The cipher answers an empty optional for text it cannot decipher, and value_or turns that
    // into "".
    std::string plain =
        sheetcut::mASE::DecryptString(srcChar.toStdString(), pwd.toStdString(), cipherSize(keyLng),
                                      cipherSize(blkSize), isHex)
            .value_or(std::string());
    // The last block is padded with NULs.
    std::erase(plain, '\0');
    // std::erase removes every NUL, wherever it stands, not only the padding at the end.
    return QString::fromStdString(plain);
  });
}

QString API::GUID() {
  return guarded("GUID", [] { return NewGuidText(); });
}

bool API::Conn2FtpServer(const QString& ftpServer, const QString& LogUser, const QString& LogPwd,
                         long ftpPort, int fIndex) {
  // The port and slot pass unchecked here. The ftp service raises for values out of range, and
  // guarded adds the member's name.
  return guarded("Conn2FtpServer",
                 [&] { return ftp::ConnectServer(ftpServer, LogUser, LogPwd, ftpPort, fIndex); });
}

void API::CloseFtpConn(int fIndex) {
  guarded("CloseFtpConn", [&] { ftp::CloseConn(fIndex); });
}

bool API::CrtFtpPath(const QString& PathName, int fIndex) {
  return guarded("CrtFtpPath", [&] { return ftp::MakeRemotePath(PathName, fIndex); });
}

bool API::UploadFile(const QString& LocalFile, const QString& RemoteFile, int fIndex) {
  return guarded("UploadFile", [&] { return ftp::PutFile(LocalFile, RemoteFile, fIndex); });
}

bool API::DownLoadFile(const QString& RemoteFile, const QString& LocalFile, int fIndex) {
  return guarded("DownLoadFile", [&] { return ftp::GetFile(RemoteFile, LocalFile, fIndex); });
}

bool API::DownLoadFoderFiles(const QString& FolderName, const QString& LocalPath,
                             const QString& FilterStr, int fIndex) {
  return guarded("DownLoadFoderFiles",
                 [&] { return ftp::DownloadFolder(FolderName, LocalPath, FilterStr, fIndex); });
}

bool API::DeleteFtpFile(const QString& serFilePath, int fIndex) {
  // As with the other FTP members, a false from the service is returned as the answer and does not
  // become an error.
  return guarded("DeleteFtpFile", [&] { return ftp::RemoveFile(serFilePath, fIndex); });
}

}  // namespace mobrel
