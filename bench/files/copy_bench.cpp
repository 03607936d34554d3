// copy-bench: the seconds API::CopyFile takes to copy a file of 100 MB onto a file that has a
// second name (a hard link), which is written in place rather than replaced by a new file.
// Prints one line: the median of the copies and each copy's seconds.
// `--mb N` copies N MB in place of 100, `--copies N` makes N copies in place of 5, `--in DIR`
// works in DIR in place of a new folder in the temporary folder.

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mobrel/api.h"

namespace fs = std::filesystem;

namespace {

// `bytes` bytes of a pattern that differs from `seed` to `seed`.
void writePattern(const fs::path& file, size_t bytes, int seed) {
  std::string piece(1u << 20, '\0');
  for (size_t i = 0; i < piece.size(); ++i)
    piece[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(seed)) % 26);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (size_t at = 0; at < bytes; at += piece.size())
    out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), bytes - at)));
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 100;
  int copies = 5;
  fs::path where;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
      mb = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--copies") == 0 && i + 1 < argc) {
      copies = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--in") == 0 && i + 1 < argc) {
      where = argv[++i];
    } else {
      std::fprintf(stderr, "usage: copy-bench [--mb N] [--copies N] [--in DIR]\n");
      return 2;
    }
  }
  const fs::path folder = (where.empty() ? fs::temp_directory_path() : where) /
                          ("copy-bench-" + std::to_string(static_cast<long>(::getpid())));
  fs::create_directories(folder);
  const fs::path target = folder / "target.dat";
  writePattern(target, mb << 20, 0);
  fs::create_hard_link(target, folder / "second.dat");

  mobrel::API api;
  std::vector<double> seconds;
  for (int n = 1; n <= copies; ++n) {
    const fs::path source = folder / "source.dat";
    writePattern(source, mb << 20, n);
    const auto began = std::chrono::steady_clock::now();
    const long err = api.CopyFile(nullptr, QString::fromStdString(source.string()),
                                  QString::fromStdString(target.string()));
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    if (err != 0) {
      std::fprintf(stderr, "CopyFile failed: %ld\n", err);
      fs::remove_all(folder);
      return 1;
    }
  }
  fs::remove_all(folder);
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%zu MB onto a hard-linked file: median %.3f s (", mb, sorted[sorted.size() / 2]);
  for (size_t i = 0; i < seconds.size(); ++i) std::printf("%s%.3f", i == 0 ? "" : " ", seconds[i]);
  std::printf(")\n");
  return 0;
}
