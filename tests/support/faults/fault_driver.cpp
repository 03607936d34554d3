// Does one file operation of the library, for tests that run it with calls made to fail (see
// fault_shim.c) or kill it in the middle. Prints what the operation answered and exits 0 when
// it succeeded, 1 when it failed, 2 on a wrong command line. Like the programs, it ignores
// SIGXFSZ, so that a write past the file-size limit fails instead of ending it; with
// SHEETCUT_DEFAULT_SIGXFSZ set it does not, for tests of what the library refuses by itself.
//   fault-driver ini-write FILE SECTION KEY VALUE
//   fault-driver kept-write FILE SECTION KEY VALUE   the same through a KeptIniFile, then its
//                                       sync: each answer on a line of its own
//   fault-driver encrypt FILE           enciphers FILE onto itself (a fixed key)
//   fault-driver copy SOURCE TARGET     API::CopyFile: the number it answered, or the error
//                                       it raised as "error NUMBER: DESCRIPTION"
//   fault-driver replace FILE SIZE HELD gives FILE SIZE bytes "n" through a FileReplacement
//                                       that holds the bytes read of FILE (HELD "read"), other
//                                       bytes of its length ("other") or none ("none"); prints
//                                       "ok", or "error NUMBER" and " damaged" when it is
//   fault-driver fill FILE SIZE BYTE    FILE's content becomes SIZE times BYTE, written through
//                                       a file replacement a megabyte at a time; prints "ok" or
//                                       why it failed
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "mobrel/api.h"
#include "mobrel/ini_file.h"
#include "mobrel/kept_ini_file.h"
#include "sheetcut/crypto/rijndael.h"
#include "sheetcut/error.h"
#include "sheetcut/file_replacement.h"

namespace {

int iniWrite(int argc, char** argv) {
  if (argc != 6) return 2;
  mobrel::IniFile ini(QString::fromUtf8(argv[2]));
  const bool ok = ini.WriteIniKey(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                                  QString::fromUtf8(argv[5]));
  std::printf("%s\n", ok ? "ok" : ini.writeFailure().toUtf8().constData());
  return ok ? 0 : 1;
}

// Prints the write's answer, then the sync's, each "ok" or why not.
int keptWrite(int argc, char** argv) {
  if (argc != 6) return 2;
  mobrel::KeptIniFile kept(QString::fromUtf8(argv[2]));
  const bool written = kept.write(
      {{QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]), QString::fromUtf8(argv[5])}});
  std::printf("%s\n", written ? "ok" : kept.writeFailure().toUtf8().constData());
  const bool synced = kept.sync();
  std::printf("%s\n", synced ? "ok" : kept.writeFailure().toUtf8().constData());
  return written && synced ? 0 : 1;
}

int encrypt(int argc, char** argv) {
  if (argc != 3) return 2;
  sheetcut::clsASE cipher;
  cipher.SetCipherKey(sheetcut::Bytes(32, 0x42), 160, 128);
  cipher.FileEncrypt(argv[2], argv[2], 128);
  std::printf("ok\n");
  return 0;
}

int copy(int argc, char** argv) {
  if (argc != 4) return 2;
  mobrel::API api;
  const long result = api.CopyFile(nullptr, QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
  std::printf("%ld\n", result);
  return result == 0 ? 0 : 1;
}

int replace(int argc, char** argv) {
  if (argc != 5) return 2;
  std::ifstream in(argv[2], std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string held = std::strcmp(argv[4], "read") == 0 ? read.str()
                           : std::strcmp(argv[4], "other") == 0
                               ? std::string(read.str().size(), 'x')
                               : std::string();
  sheetcut::FileReplacement replacement(argv[2]);
  if (std::strcmp(argv[4], "none") != 0) replacement.holdOldContent(held);
  const std::string content(std::stoul(argv[3]), 'n');
  int err = replacement.create();
  if (err == 0) err = replacement.write(content.data(), content.size());
  if (err == 0) err = replacement.commit();
  if (err == 0) {
    std::printf("ok\n");
    return 0;
  }
  std::printf("error %d%s\n", err, replacement.damaged() ? " damaged" : "");
  return 1;
}

int fill(int argc, char** argv) {
  if (argc != 5 || std::strlen(argv[4]) != 1) return 2;
  const size_t size = std::strtoull(argv[3], nullptr, 10);
  const std::string piece(1u << 20, argv[4][0]);
  sheetcut::FileReplacement replacement(argv[2]);
  int err = replacement.create();
  for (size_t at = 0; err == 0 && at < size; at += piece.size())
    err = replacement.write(piece.data(), std::min(piece.size(), size - at));
  if (err == 0) err = replacement.commit();
  std::printf(
      "%s\n",
      err == 0
          ? "ok"
          : (sheetcut::replacementFailure(err) + sheetcut::replacementDamage(replacement)).c_str());
  return err == 0 ? 0 : 1;
}

int run(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "ini-write") == 0) return iniWrite(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "kept-write") == 0) return keptWrite(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "encrypt") == 0) return encrypt(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "copy") == 0) return copy(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "replace") == 0) return replace(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "fill") == 0) return fill(argc, argv);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("SHEETCUT_DEFAULT_SIGXFSZ") == nullptr) std::signal(SIGXFSZ, SIG_IGN);
  try {
    const int code = run(argc, argv);
    if (code == 2)
      std::fprintf(
          stderr,
          "usage: fault-driver ini-write|kept-write FILE SECTION KEY VALUE | encrypt FILE | copy "
          "SOURCE TARGET | replace FILE SIZE HELD | fill FILE SIZE BYTE\n");
    return code;
  } catch (const sheetcut::Error& e) {
    std::printf("error %ld: %s\n", e.number(), e.description().c_str());
    return 1;
  }
}
