// Window and folder helpers.

#include "tarvik/form_ctrl.h"

#include <cerrno>
#include <filesystem>

#include <QFile>
#include <QWidget>

namespace tarvik::FormCtrl {

void SetTopMost(QWidget* window, bool topMost) {
  if (window == nullptr) return;
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost) return;
  // Changing a window flag hides the window; show it again when it was shown.
  const bool wasVisible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
  if (wasVisible) window->show();
}

int MakeDir(const QString& path) {
  QString full = path;
  if (!full.endsWith(u'/')) full += u'/';
  int error = 0;
  // Create every prefix that ends at a "/", left to right, going on past each failure.
  for (qsizetype i = full.indexOf(u'/'); i >= 0; i = full.indexOf(u'/', i + 1)) {
    const QString prefix = full.left(i + 1);
    if (prefix == QStringLiteral("//")) continue;
    const std::filesystem::path level = QFile::encodeName(prefix).toStdString();
    std::error_code ec;
    std::filesystem::create_directory(level, ec);
    std::error_code ignored;
    if (error == 0 && !std::filesystem::is_directory(level, ignored)) {
      error = ec ? ec.value() : ENOTDIR;
    }
  }
  return error;
}

}  // namespace tarvik::FormCtrl
