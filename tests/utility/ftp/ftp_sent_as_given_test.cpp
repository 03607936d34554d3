// What the FTP client sends: remote paths exactly as the caller wrote them in every command,
// and a login only when the user name and password can be sent as they are.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ftp_test_servers.h"
#include "mobrel/ftp_ctrl.h"
#include "mobrel/ftp_module.h"

using namespace mobrel::ftp;

namespace {

// The script of a server that serves `files` (remote path, content) and lists `listing`.
QByteArray servedFiles(const QList<QPair<QByteArray, QByteArray>>& files,
                       const QByteArray& listing = {}) {
  QByteArray served;
  for (const auto& [path, content] : files) {
    if (!served.isEmpty()) served += ",";
    served += "\"" + path.toHex() + "\":\"" + content.toHex() + "\"";
  }
  return "{\"listing\":\"" + listing.toHex() + "\",\"files\":{" + served + "}}";
}

// The commands the server saw that name a file or folder (all but the login and the setup).
QList<QByteArray> pathCommands(const ScriptedFtpServer& server) {
  QList<QByteArray> found;
  for (const QByteArray& line : server.commands()) {
    const QByteArray verb = line.split(' ').front().toUpper();
    if (verb == "RETR" || verb == "STOR" || verb == "SIZE" || verb == "DELE" || verb == "LIST" ||
        verb == "CWD") {
      found << line;
    }
  }
  return found;
}

class FtpSentAsGiven : public ::testing::Test {
 protected:
  void TearDown() override { CloseConn(0); }
  QTemporaryDir dir_{FtpTestServers::get().scratch + "/given-XXXXXX"};
};

// ".." in a remote path reaches the server as written, in every command (a listing steps into
// its folder one level at a time): the server decides which file the path names, and a
// download, an upload and a delete of one path meet one file.
TEST_F(FtpSentAsGiven, DotDotPathsReachTheServerAsWritten) {
  ScriptedFtpServer server(servedFiles({{"../secret.txt", "above the login folder"},
                                        {"secret.txt", "in the login folder"},
                                        {"/tmp/../etc/conf.txt", "conf"},
                                        {"etc/conf.txt", "relative conf"},
                                        {"pub/../other/a.txt", "listed"}},
                                       "-rw-r--r-- 1 u g 6 Jan 01 00:00 a.txt\r\n"));
  ASSERT_NE(server.port(), 0) << server.why().toStdString();
  ASSERT_TRUE(ConnectServer("127.0.0.1", "u", "p", server.port(), 0)) << LastError(0).toStdString();

  EXPECT_TRUE(GetFile("../secret.txt", dir_.filePath("secret.txt"), 0))
      << LastError(0).toStdString();
  EXPECT_EQ(readBytes(dir_.filePath("secret.txt")), "above the login folder");
  EXPECT_TRUE(GetFile("/tmp/../etc/conf.txt", dir_.filePath("conf.txt"), 0))
      << LastError(0).toStdString();
  EXPECT_EQ(readBytes(dir_.filePath("conf.txt")), "conf");

  writeBytes(dir_.filePath("up.txt"), "uploaded");
  EXPECT_TRUE(PutFile(dir_.filePath("up.txt"), "../up.txt", 0)) << LastError(0).toStdString();
  // The file the upload stored is the one the delete removes.
  EXPECT_TRUE(RemoveFile("../up.txt", 0)) << LastError(0).toStdString();
  EXPECT_FALSE(RemoveFile("../up.txt", 0));
  EXPECT_TRUE(DownloadFolder("pub/../other", dir_.path(), "*.txt", 0))
      << LastError(0).toStdString();
  EXPECT_EQ(readBytes(dir_.filePath("a.txt")), "listed");

  EXPECT_EQ(pathCommands(server).join('\n').toStdString(),
            "SIZE ../secret.txt\nRETR ../secret.txt\n"
            "SIZE /tmp/../etc/conf.txt\nRETR /tmp/../etc/conf.txt\n"
            "STOR ../up.txt\nDELE ../up.txt\nDELE ../up.txt\n"
            "CWD pub\nCWD ..\nCWD other\nLIST\nSIZE pub/../other/a.txt\nRETR pub/../other/a.txt");
}

// A user name or password holding a character the ANSI code page lacks is refused before
// anything is sent, saying which of the two (never its text); one the page holds is sent in it.
TEST_F(FtpSentAsGiven, CredentialsTheCodePageLacksAreRefused) {
  ScriptedFtpServer server("{}");
  ASSERT_NE(server.port(), 0) << server.why().toStdString();
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");

  EXPECT_FALSE(ConnectServer("127.0.0.1", "u", "Qz" + emoji + "Jx", server.port(), 0));
  EXPECT_TRUE(LastError(0).contains("password")) << LastError(0).toStdString();
  EXPECT_FALSE(LastError(0).contains("Qz") || LastError(0).contains("Jx"))
      << LastError(0).toStdString();
  EXPECT_FALSE(ConnectServer("127.0.0.1", "Wv" + emoji + "Kq", "p", server.port(), 0));
  EXPECT_TRUE(LastError(0).contains("user name")) << LastError(0).toStdString();
  EXPECT_FALSE(LastError(0).contains("Wv") || LastError(0).contains("Kq"))
      << LastError(0).toStdString();

  struct Errors : mobrel::FtpCtrlEvents {
    void OnErr(const QString& message) override { said << message; }
    QStringList said;
  } errors;
  mobrel::FtpCtrl ctrl;
  ctrl.setEvents(&errors);
  ctrl.HostName("127.0.0.1");
  ctrl.RemotePort(server.port());
  ctrl.LoginUser("u");
  ctrl.LoginPwd(emoji);
  EXPECT_FALSE(ctrl.ConnectFtp());
  ASSERT_EQ(errors.said.size(), 1);
  EXPECT_TRUE(errors.said[0].contains("password")) << errors.said[0].toStdString();
  EXPECT_TRUE(server.commands().isEmpty());

  ASSERT_TRUE(ConnectServer("127.0.0.1", QString::fromUtf8("图号"), QString::fromUtf8("密码"),
                            server.port(), 0))
      << LastError(0).toStdString();
  EXPECT_EQ(server.commands().mid(0, 2),
            (QList<QByteArray>{"USER \xcd\xbc\xba\xc5", "PASS \xc3\xdc\xc2\xeb"}));
}

}  // namespace
