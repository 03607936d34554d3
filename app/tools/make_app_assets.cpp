// make-app-assets FOLDER: writes the program's status pictures (FOLDER/ico/go.gif, ok.gif,
// faliure.gif, noframe.gif) and its user's guide (FOLDER/help.pdf).

#include <QDir>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <csignal>
#include <cstdio>
#include <exception>

#include "gif_writer.h"
#include "help_text.h"
#include "sheetcut_app/app_version.h"
#include "sheetcut_app/program_pictures.h"

namespace {

using namespace sheetcut::app;

// Writes one 16-pixel status picture as a GIF through QSaveFile, so it replaces the file only when
// commit succeeds; a failed open, a negative write count or a failed commit gives false.
bool writePicture(const QString& folder, StatusPicture kind) {
  QSaveFile file(folder + QLatin1Char('/') + statusPictureFile(kind));
  return file.open(QIODevice::WriteOnly) &&
         file.write(encodeGif(drawStatusPicture(kind, 16))) >= 0 && file.commit();
}

bool writeHelp(const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  {
    // The writer lives in its own block so that it is gone, and done with the file, before commit
    // puts the file in place.
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 150 dots per inch an A4 page is about 1240 by 1754 dots.
    pdf.setResolution(150);
    pdf.setTitle(QStringLiteral("Corvantis图形拆分工具 使用说明"));
    pdf.setCreator(kProgramTitle);
    QTextDocument doc;
    doc.setHtml(helpHtml(GetAppVersion()));
    doc.print(&pdf);
  }
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The offscreen platform lets the tool draw pictures and print the guide without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Exactly one argument, the output folder; any other count prints the usage and ends with 2,
  // where a failed write ends with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-app-assets FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString icoFolder = folder + QStringLiteral("/ico");
  try {
    // mkpath also creates FOLDER itself and succeeds when the folders already exist, so help.pdf
    // below needs no folder of its own.
    if (!QDir().mkpath(icoFolder)) {
      std::fprintf(stderr, "make-app-assets: cannot create %s\n", qPrintable(icoFolder));
      return 1;
    }
    // Stops at the first picture that cannot be written; pictures written before it stay.
    for (StatusPicture kind : kStatusPictures) {
      if (!writePicture(icoFolder, kind)) {
        std::fprintf(stderr, "make-app-assets: cannot write %s in %s\n",
                     qPrintable(statusPictureFile(kind)), qPrintable(icoFolder));
        return 1;
      }
    }
    if (!writeHelp(folder + QStringLiteral("/help.pdf"))) {
      std::fprintf(stderr, "make-app-assets: cannot write %s/help.pdf\n", qPrintable(folder));
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-app-assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
