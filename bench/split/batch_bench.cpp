// batch-bench [--drawings N ...] [--folder DIR]: measures a folder batch that splits with
// analysis (CAD::SplitdwgDir) over many small drawings, whose report grows by each drawing's
// sections. The drawing is the generated sample set of two frames (as `make-sample-sheets PATH
// 2` writes it), copied N times into a folder; N is 100 and 2,000 unless given. The drawings,
// their children and the report go into a new folder in DIR (default /tmp): on ext4 the
// creation of a file itself slows down as thousands of files are made in one folder, which a
// folder on tmpfs (/dev/shm) leaves out, with the disk's syncs. For each N it prints the
// seconds, the milliseconds a drawing, the report's size and the bytes the batch wrote that
// did not go into the children (the process's written bytes, /proc/self/io "wchar", less the
// children's sizes): what writing the report cost. Then the ratio of the time a drawing at the
// largest N to that at the smallest, of the wall clock and of the CPU time (which a busy
// machine disturbs less: the wall clock also counts the waits for the disk and a processor).
#include <time.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sheetgen/sheet_set.h"
#include "tarvik/cad.h"
#include "tarvik/constants.h"
#include "title_template.h"

namespace fs = std::filesystem;

namespace {

// The bytes this process passed to write() and its kind so far (/proc/self/io "wchar").
long long writtenBytes() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") return value;
  }
  return -1;
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Figures {
  double seconds = 0;
  double cpu = 0;
  long long reportBytes = 0;   // the report's size at the end
  long long reportWrites = 0;  // bytes written other than the children's
  long long children = 0;
};

Figures runBatch(const fs::path& root, const fs::path& sample, int drawings) {
  const fs::path in = root / ("in-" + std::to_string(drawings));
  const fs::path out = root / ("out-" + std::to_string(drawings));
  const fs::path work = root / ("work-" + std::to_string(drawings));
  fs::create_directories(in);
  fs::create_directories(out);
  fs::create_directories(work);
  for (int i = 0; i < drawings; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.dxf", i);
    fs::copy_file(sample, in / name);
  }
  tarvik::CAD cad;
  if (!cad.AcadAppIsRun(false, true)) throw std::runtime_error("cannot start the drawing host");
  cad.dwgIDMask = QStringLiteral("@*-@*-#*");
  cad.setChildFileSavePath(QString::fromStdString(out.string()));
  writeTitleTemplate(cad, QString::fromStdString((root / "templates").string()), 1);
  cad.setWorkPath(QString::fromStdString(work.string()));
  Figures f;
  const long long writtenBefore = writtenBytes();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuSeconds();
  cad.SplitdwgDir(QString::fromStdString(in.string()));
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.cpu = cpuSeconds() - cpuStart;
  const long long written = writtenBytes() - writtenBefore;
  cad.CloseAutoCAD();
  long long childBytes = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    childBytes += static_cast<long long>(entry.file_size());
    ++f.children;
  }
  f.reportBytes = static_cast<long long>(fs::file_size(work / "AnRpt.txt"));
  f.reportWrites = written - childBytes;
  fs::remove_all(in);
  fs::remove_all(out);
  fs::remove_all(work);
  return f;
}

int usage() {
  std::fprintf(stderr, "usage: batch-bench [--drawings N ...] [--folder DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit fails with an error rather than ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<int> sizes;
  std::string folder = "/tmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::strcmp(argv[i], "--drawings") == 0 && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      if (n < 1) return usage();
      sizes.push_back(n);
    } else {
      return usage();
    }
  }
  if (sizes.empty()) sizes = {100, 2000};
  std::string pattern = folder + "/batch-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "batch-bench: cannot create a folder in %s\n", folder.c_str());
    return 1;
  }
  const fs::path root = pattern;
  int status = 0;
  try {
    const fs::path sample = root / "sample.dxf";
    sheetgen::Options options;
    options.frames = 2;
    sheetgen::writeSheetSetFile(sample.string(), options);
    std::vector<double> perDrawing, cpuPerDrawing;
    for (const int n : sizes) {
      const Figures f = runBatch(root, sample, n);
      perDrawing.push_back(f.seconds * 1000.0 / n);
      cpuPerDrawing.push_back(f.cpu * 1000.0 / n);
      std::printf(
          "%d drawings: %.3f s, %.3f ms a drawing (CPU %.3f ms), %lld children, report %lld "
          "bytes, %lld bytes written to it (%.1f times its size)\n",
          n, f.seconds, perDrawing.back(), cpuPerDrawing.back(), f.children, f.reportBytes,
          f.reportWrites,
          f.reportBytes > 0 ? static_cast<double>(f.reportWrites) / f.reportBytes : 0.0);
      std::fflush(stdout);
    }
    if (perDrawing.size() > 1) {
      std::printf("time a drawing at %d to that at %d: %.2f (CPU %.2f)\n", sizes.back(),
                  sizes.front(), perDrawing.back() / perDrawing.front(),
                  cpuPerDrawing.back() / cpuPerDrawing.front());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "batch-bench: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(root);
  return status;
}
