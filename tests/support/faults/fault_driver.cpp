// Does one file operation of the library, for tests that run it with calls made to fail (see
// fault_shim.c) or kill it in the middle. Prints what the operation answered and exits 0 when
// it succeeded, 1 when it failed, 2 on a wrong command line.
//   fault-driver ini-write FILE SECTION KEY VALUE
//   fault-driver kept-write FILE SECTION KEY VALUE   (a kept file's write, then its sync)
#include <cstdio>
#include <cstring>
#include <string>

#include "mobrel/ini_file.h"
#include "mobrel/kept_ini_file.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "ini-write") == 0) return iniWrite(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "kept-write") == 0) return keptWrite(argc, argv);
  std::fprintf(stderr, "usage: fault-driver ini-write|kept-write FILE SECTION KEY VALUE\n");
  return 2;
}
