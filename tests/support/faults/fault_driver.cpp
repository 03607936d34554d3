// Does one file operation of the library, for tests that run it with calls made to fail (see
// fault_shim.c) or kill it in the middle. Prints what the operation answered and exits 0 when
// it succeeded, 1 when it failed, 2 on a wrong command line.
//   fault-driver ini-write FILE SECTION KEY VALUE
//   fault-driver replace FILE SIZE BYTE   (FILE's content becomes SIZE times BYTE, written
//                                          through a file replacement a megabyte at a time)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobrel/ini_file.h"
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

int replace(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "ini-write") == 0) return iniWrite(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "replace") == 0) return replace(argc, argv);
  std::fprintf(stderr,
               "usage: fault-driver ini-write FILE SECTION KEY VALUE\n"
               "       fault-driver replace FILE SIZE BYTE\n");
  return 2;
}
