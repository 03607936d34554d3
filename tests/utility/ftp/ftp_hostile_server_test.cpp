// The FTP client against servers that send what no honest server would: names that Qt or the
// system could read as other paths, names that meet in one local name, listings without end,
// and data connections from other addresses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include "ftp_test_servers.h"
#include "mobrel/ftp_connection.h"
#include "mobrel/ftp_ctrl.h"
#include "mobrel/ftp_module.h"

using namespace mobrel::ftp;

namespace {

// A listing line for a plain file of the given size, the name as raw bytes.
QByteArray fileLine(const QByteArray& name, qsizetype size) {
  return "-rw-r--r-- 1 u g " + QByteArray::number(size) + " Jan 01 00:00 " + name + "\r\n";
}

// The script of a server that lists `files` (raw name, content) in "pub" and serves them.
QByteArray folderScript(const QList<QPair<QByteArray, QByteArray>>& files,
                        const QByteArray& extraLines = {}) {
  QByteArray listing = extraLines;
  QByteArray served;
  for (const auto& [name, content] : files) {
    listing += fileLine(name, content.size());
    if (!served.isEmpty()) served += ",";
    served += "\"" + ("pub/" + name).toHex() + "\":\"" + content.toHex() + "\"";
  }
  return "{\"listing\":\"" + listing.toHex() + "\",\"files\":{" + served + "}}";
}

QMap<QByteArray, QByteArray> filesIn(const QString& folder) {
  QMap<QByteArray, QByteArray> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    files[name.toUtf8()] = readBytes(folder + "/" + name);
  }
  return files;
}

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer holds freed memory back from reuse, so the peak tells little there.
constexpr bool kPeakTellsUse = false;
#else
constexpr bool kPeakTellsUse = true;
#endif

// The peak memory of this process in KiB since the last reset.
long peakKiB() {
  QFile status("/proc/self/status");
  status.open(QIODevice::ReadOnly);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
}

// Gives freed memory back to the system first, so that what a call takes anew shows.
void resetPeak() {
  malloc_trim(0);
  QFile clear("/proc/self/clear_refs");
  clear.open(QIODevice::WriteOnly);
  clear.write("5");
}

class FtpHostileServer : public ::testing::Test {
 protected:
  void TearDown() override { CloseConn(0); }

  // Connects slot 0 to the server, or says why not.
  ::testing::AssertionResult connect(const ScriptedFtpServer& server) {
    if (server.port() == 0) return ::testing::AssertionFailure() << server.why().toStdString();
    if (!ConnectServer("127.0.0.1", "u", "p", server.port(), 0)) {
      return ::testing::AssertionFailure() << LastError(0).toStdString();
    }
    return ::testing::AssertionSuccess();
  }

  QTemporaryDir dir_{FtpTestServers::get().scratch + "/hostile-XXXXXX"};
};

// Every listed name lands in the download folder, whatever Qt would make of it alone: a name
// starting with ":" (a resource path to Qt) and a GBK name whose second byte is "\".
TEST_F(FtpHostileServer, ListedNamesLandInTheDownloadFolderOnly) {
  const QList<QPair<QByteArray, QByteArray>> files = {
      {"ok.txt", "ok"},       {":notes.txt", "server notes"}, {":planted.sh", "echo planted"},
      {":", "colon"},         {":..", "colon dots"},          {":x", "colon x"},
      {"\x81\x5C.txt", "gbk"}};
  ScriptedFtpServer server(folderScript(files));
  ASSERT_TRUE(connect(server));
  const QString current = dir_.filePath("current");
  const QString downloads = dir_.filePath("downloads");
  writeBytes(current + "/:notes.txt", "my notes");
  QDir().mkpath(downloads);
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(current));
  const bool ok = DownloadFolder("pub", downloads, "*.*", 0);
  QDir::setCurrent(before);

  EXPECT_TRUE(ok) << LastError(0).toStdString();
  EXPECT_EQ(filesIn(current), (QMap<QByteArray, QByteArray>{{":notes.txt", "my notes"}}));
  QMap<QByteArray, QByteArray> expected;
  for (const auto& [name, content] : files) expected[name] = content;
  expected.remove("\x81\x5C.txt");
  expected[QString::fromUtf8("乗.txt").toUtf8()] = "gbk";
  EXPECT_EQ(filesIn(downloads), expected);
}

// Remote files that would be written under one local name fail the walk, saying both names,
// before anything is written; so do names that would leave the folder. Names that reach one
// file only on the local disk fail once the first is written.
TEST_F(FtpHostileServer, NamesThatMeetOrLeaveTheFolderFailTheWalk) {
  const QString downloads = dir_.filePath("downloads");
  writeBytes(downloads + "/dup?", "kept");
  {
    ScriptedFtpServer server(
        folderScript({{"a.txt", "a"}, {"dup\xff", "ff"}, {"dup\xfe", "fe"}, {"dup?", "plain"}}));
    ASSERT_TRUE(connect(server));
    EXPECT_FALSE(DownloadFolder("pub", downloads, "*.*", 0));
    EXPECT_TRUE(LastError(0).contains("\"dup\\xFF\" and \"dup\\xFE\""))
        << LastError(0).toStdString();
  }
  {
    ScriptedFtpServer server(folderScript({{"a.txt", "a"}, {"..\\up", "x"}}));
    ASSERT_TRUE(connect(server));
    EXPECT_FALSE(DownloadFolder("pub", downloads, "*.*", 0));
    EXPECT_TRUE(LastError(0).contains("\"..\\up\"")) << LastError(0).toStdString();
  }
  EXPECT_EQ(filesIn(downloads), (QMap<QByteArray, QByteArray>{{"dup?", "kept"}}));

  // Two names of one local file (a hard link): the second is not written over the first.
  const QString linked = dir_.filePath("linked");
  writeBytes(linked + "/a.txt", "old a");
  ASSERT_EQ(link(QFile::encodeName(linked + "/a.txt"), QFile::encodeName(linked + "/b.txt")), 0);
  ScriptedFtpServer server(folderScript({{"a.txt", "new a"}, {"b.txt", "new b"}}));
  ASSERT_TRUE(connect(server));
  EXPECT_FALSE(DownloadFolder("pub", linked, "*.*", 0));
  EXPECT_TRUE(LastError(0).contains("\"a.txt\" and \"b.txt\"")) << LastError(0).toStdString();
  EXPECT_EQ(readBytes(linked + "/a.txt"), "new a");
}

// In active mode only the server's own address may bring the data; a file brought by another
// fails the download and leaves the local file as it was.
TEST_F(FtpHostileServer, ActiveModeTakesDataOnlyFromTheServer) {
  const QByteArray served =
      "\"" + QByteArray("f.bin").toHex() + "\":\"" + QByteArray("from the server").toHex() + "\"";
  const QString target = dir_.filePath("f.bin");
  for (const QByteArray& how :
       {QByteArray("\"intruders\":[\"127.0.0.3\"]"), QByteArray("\"data_from\":\"127.0.0.2\"")}) {
    writeBytes(target, "local");
    ScriptedFtpServer server("{" + how + ",\"files\":{" + served + "}}");
    ASSERT_TRUE(connect(server));
    EXPECT_FALSE(GetFile("f.bin", target, 0)) << how.toStdString();
    EXPECT_TRUE(LastError(0).contains("127.0.0.") && LastError(0).contains("data connection"))
        << LastError(0).toStdString();
    EXPECT_EQ(readBytes(target), "local");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"f.bin"});
    // The session goes on with the server's replies in step.
    EXPECT_FALSE(GetFile("missing.bin", target, 0));
    EXPECT_TRUE(LastError(0).contains("550")) << LastError(0).toStdString();
  }
  ScriptedFtpServer honest("{\"files\":{" + served + "}}");
  ASSERT_TRUE(connect(honest));
  EXPECT_TRUE(GetFile("f.bin", target, 0)) << LastError(0).toStdString();
  EXPECT_EQ(readBytes(target), "from the server");
}

// A listing that does not end, or a line that does not, is refused naming the folder, and the
// memory it takes stays bounded; a large honest listing still works.
TEST_F(FtpHostileServer, ListingsWithoutEndAreRefusedInBoundedMemory) {
  for (const char* endless : {"folders", "line"}) {
    ScriptedFtpServer server(QByteArray("{\"endless\":\"") + endless + "\"}");
    ASSERT_TRUE(connect(server));
    resetPeak();
    const long before = peakKiB();
    EXPECT_FALSE(DownloadFolder("pub", dir_.path(), "*.*", 0));
    const long grown = peakKiB() - before;
    std::cout << "peak memory growth listing endless " << endless << ": " << grown / 1024
              << " MiB\n";
    if (kPeakTellsUse) {
      EXPECT_LT(grown, 256 * 1024) << endless;
    }
    EXPECT_TRUE(LastError(0).contains("\"pub\"")) << LastError(0).toStdString();
    CloseConn(0);
  }

  QByteArray folders;
  for (int i = 0; i < 200000; ++i) {
    folders += "drwxr-xr-x 2 u g 4096 Jan 01 00:00 folder." + QByteArray::number(i) + "\r\n";
  }
  ScriptedFtpServer server(folderScript({{"last.txt", "last"}}, folders));
  ASSERT_TRUE(connect(server));
  EXPECT_TRUE(DownloadFolder("pub", dir_.path(), "*.*", 0)) << LastError(0).toStdString();
  EXPECT_EQ(readBytes(dir_.filePath("last.txt")), "last");
}

// A name the server lists that is a symbolic link in the download folder fails the walk
// naming it, before anything is written: the file the link leads to, and the one a dangling
// link names, stay as they were. A link put there while the walk runs is refused when its
// file is opened. A second name of a file (a hard link) is written like any file.
TEST_F(FtpHostileServer, SymbolicLinksInTheDownloadFolderAreNotWrittenThrough) {
  const QString outside = dir_.filePath("outside");
  const QString downloads = dir_.filePath("downloads");
  writeBytes(outside + "/target.txt", "outside");
  QDir().mkpath(downloads);
  ASSERT_TRUE(QFile::link(outside + "/target.txt", downloads + "/a.txt"));
  ASSERT_TRUE(QFile::link(outside + "/new.txt", downloads + "/b.txt"));
  for (const QByteArray& linked : {QByteArray("a.txt"), QByteArray("b.txt")}) {
    ScriptedFtpServer server(folderScript({{"c.txt", "c"}, {linked, "from the server"}}));
    ASSERT_TRUE(connect(server));
    EXPECT_FALSE(DownloadFolder("pub", downloads, "*.*", 0)) << linked.toStdString();
    EXPECT_TRUE(LastError(0).contains(linked) && LastError(0).contains("symbolic link"))
        << LastError(0).toStdString();
    CloseConn(0);
  }
  EXPECT_EQ(filesIn(outside), (QMap<QByteArray, QByteArray>{{"target.txt", "outside"}}));
  EXPECT_FALSE(QFileInfo::exists(downloads + "/c.txt"));

  // A link made while an earlier file of the walk arrives.
  ScriptedFtpServer server(folderScript({{"c.txt", "c"}, {"d.txt", "d"}}));
  ASSERT_NE(server.port(), 0) << server.why().toStdString();
  mobrel::ftp::FtpConnection connection;
  ASSERT_TRUE(connection.open("127.0.0.1", server.port(), "u", "p"))
      << connection.lastError().toStdString();
  bool made = false;
  connection.setProgressHandler([&](const mobrel::ftp::FtpProgress& p) {
    if (!made && p.FileName.endsWith("c.txt")) {
      made = QFile::link(outside + "/target.txt", downloads + "/d.txt");
    }
  });
  EXPECT_FALSE(connection.downloadFolder("pub", downloads, "*.*"));
  EXPECT_TRUE(made);
  EXPECT_TRUE(connection.lastError().contains("d.txt")) << connection.lastError().toStdString();
  EXPECT_EQ(readBytes(outside + "/target.txt"), "outside");
  EXPECT_EQ(readBytes(downloads + "/c.txt"), "c");

  const QString hard = dir_.filePath("hard");
  writeBytes(outside + "/second.txt", "old");
  QDir().mkpath(hard);
  ASSERT_EQ(link(QFile::encodeName(outside + "/second.txt"), QFile::encodeName(hard + "/h.txt")),
            0);
  ScriptedFtpServer honest(folderScript({{"h.txt", "new"}}));
  ASSERT_TRUE(connect(honest));
  EXPECT_TRUE(DownloadFolder("pub", hard, "*.*", 0)) << LastError(0).toStdString();
  EXPECT_EQ(readBytes(outside + "/second.txt"), "new");
}

// A file cut short after the server told its size (in the "150" reply, or by SIZE) fails in
// text mode as in binary mode, and the local file keeps its content. In text mode the size
// counts the bytes on the wire, before their CRs are taken out.
TEST_F(FtpHostileServer, AFileCutAfterItsToldSizeFailsInEitherMode) {
  const QByteArray half(700000, 'h');
  const QByteArray text = "one\r\ntwo\r\n";
  ScriptedFtpServer server("{\"files\":{\"" + QByteArray("half.txt").toHex() + "\":\"" +
                           half.toHex() + "\",\"" + QByteArray("text.txt").toHex() + "\":\"" +
                           text.toHex() + "\"},\"told\":{\"" + QByteArray("half.txt").toHex() +
                           "\":1400000,\"" + QByteArray("text.txt").toHex() + "\":10}}");
  ASSERT_NE(server.port(), 0) << server.why().toStdString();
  struct Errors : mobrel::FtpCtrlEvents {
    void OnErr(const QString& message) override { said << message; }
    QStringList said;
  } errors;
  mobrel::FtpCtrl ctrl;
  ctrl.setEvents(&errors);
  ctrl.HostName("127.0.0.1");
  ctrl.RemotePort(server.port());
  ASSERT_TRUE(ctrl.ConnectFtp());
  const QString target = dir_.filePath("half.txt");
  writeBytes(target, "old content");
  for (const bool binary : {false, true}) {
    EXPECT_FALSE(ctrl.DownFile("half.txt", target, binary)) << binary;
    EXPECT_EQ(readBytes(target), "old content");
  }
  ASSERT_EQ(errors.said.size(), 2);
  EXPECT_TRUE(errors.said[0].contains("700000") && errors.said[0].contains("1400000"))
      << errors.said[0].toStdString();
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"half.txt"});

  EXPECT_TRUE(ctrl.DownFile("text.txt", dir_.filePath("text.txt"), false))
      << errors.said.join("; ").toStdString();
  EXPECT_EQ(readBytes(dir_.filePath("text.txt")), "one\ntwo\n");
}

// A listing line over 64 KiB is refused wherever it comes in the listing, naming the folder,
// and nothing is written. A long name within the bound is shown cut in messages.
TEST_F(FtpHostileServer, ListingLinesOverTheBoundAreRefused) {
  const QString downloads = dir_.filePath("downloads");
  QDir().mkpath(downloads);
  QByteArray honest;
  for (int i = 0; i < 100; ++i) honest += fileLine("f" + QByteArray::number(i) + ".txt", 1);
  const QByteArray longOwner =
      "-rw-r--r-- 1 " + QByteArray(70000, 'o') + " g 1 Jan 01 00:00 owner.txt\r\n";
  const QByteArray longName = fileLine(QByteArray(70000, 'n'), 1);
  const QByteArray veryLong = fileLine(QByteArray(2 << 20, 'v'), 1);
  for (const QByteArray& line : {longOwner, longName, veryLong}) {
    ScriptedFtpServer server(folderScript({{"last.txt", "last"}}, honest + line));
    ASSERT_TRUE(connect(server));
    EXPECT_FALSE(DownloadFolder("pub", downloads, "*.*", 0)) << line.size();
    EXPECT_TRUE(LastError(0).contains("\"pub\"") && LastError(0).contains("64 KiB"))
        << LastError(0).left(300).toStdString();
    CloseConn(0);
  }
  EXPECT_TRUE(QDir(downloads).isEmpty());

  ScriptedFtpServer server(folderScript({{QByteArray(3000, 'n'), "n"}}));
  ASSERT_TRUE(connect(server));
  EXPECT_FALSE(DownloadFolder("pub", downloads, "*.*", 0));
  EXPECT_TRUE(LastError(0).contains("nnnn") && LastError(0).contains(QChar(0x2026)))
      << LastError(0).toStdString();
  EXPECT_LT(LastError(0).size(), 600) << LastError(0).toStdString();
}

}  // namespace
