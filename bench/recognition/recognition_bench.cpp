// recognition-bench: measures the window table scan of one A3 title block (60 ruling lines,
// 40 texts) in a drawing of about 100,000 entities (a generated sheet set of 50 frames with
// filler). Prints one figure a line: the entities of the drawing, the cells found, and the
// mean and fastest milliseconds of one scan.

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "dxf/dxf_io.h"
#include "recognition_test_access.h"
#include "sheetgen/entity_builder.h"
#include "sheetgen/sheet_set.h"
#include "tarvik/cad.h"
#include "tarvik/scripted_ui.h"

namespace {

constexpr int kFrames = 50;
constexpr int kEntities = 100000;
constexpr int kRuns = 200;
// The title block: 180 x 56 with its lower-left corner here, away from the frames.
constexpr double kX = -1000, kY = -1000;

// 10 rows and 10 columns of ruling lines, each drawn in three pieces that meet or overlap
// (60 lines), and 40 texts in the cells, some of several words.
void addTitleBlock(cadhost::model::Drawing& d) {
  sheetgen::EntityBuilder b(d);
  const double w = 180, h = 56;
  for (int r = 0; r < 10; ++r) {
    const double y = kY + h * r / 9;
    b.line("0", {kX, y}, {kX + 60.4, y});
    b.line("0", {kX + 60, y}, {kX + 120, y});
    b.line("0", {kX + 120.5, y}, {kX + w, y});
  }
  for (int c = 0; c < 10; ++c) {
    const double x = kX + w * c / 9;
    b.line("0", {x, kY}, {x, kY + 20});
    b.line("0", {x, kY + 19.6}, {x, kY + 40});
    b.line("0", {x, kY + 40.3}, {x, kY + h});
  }
  const char* words[] = {"设计", "张 三",       "A100-B500-00", "比例 1:100",
                         "审核", "第1张 共8张", "图号",         "工程名称 Steel"};
  int n = 0;
  for (int r = 0; r < 9 && n < 40; ++r) {
    for (int c = 0; c < 9 && n < 40; c += 2, ++n) {
      b.text("0", "Standard", {kX + 20.0 * c + 1, kY + h * r / 9 + 1.5}, 2.5, words[n % 8]);
    }
  }
}

}  // namespace

int main() {
  // A write past the file-size limit (ulimit -f) fails with EFBIG instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("bench.dxf")).toStdString();
    sheetgen::Options options;
    options.frames = kFrames;
    options.fillerPerFrame = sheetgen::fillerForTotal(kEntities, kFrames);
    sheetgen::SheetSet set = sheetgen::generateSheetSet(options);
    addTitleBlock(set.drawing);
    cadhost::dxf::writeDxfFile(set.drawing, path);

    tarvik::CAD cad;
    cad.setUi(std::make_shared<tarvik::ScriptedUi>());
    cad.acadApp = cadhost::Application::create();
    cad.AcadDoc = cad.acadApp->documents().open(path, true);
    const int entities = cad.AcadDoc->modelSpace().count();
    const tarvik::Point3d p{kX - 2, kY - 2, 0}, q{kX + 182, kY + 58, 0};

    using tarvik::RecognitionTestAccess;
    std::size_t cells = RecognitionTestAccess::anWinTable(cad, p, q).size();  // warm-up
    double total = 0, best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
      const auto start = std::chrono::steady_clock::now();
      cells = RecognitionTestAccess::anWinTable(cad, p, q).size();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      total += ms;
      best = std::min(best, ms);
    }
    std::printf("drawing entities: %d\n", entities);
    std::printf("title-block cells found: %zu\n", cells);
    std::printf(
        "window table scan of one A3 title block: %.3f ms mean, %.3f ms fastest (%d runs)\n",
        total / kRuns, best, kRuns);
    cad.acadApp->quit();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "recognition-bench: %s\n", e.what());
    return 1;
  }
}
