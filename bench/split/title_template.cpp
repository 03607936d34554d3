/*
 * Makes a folder the CAD's template folder for the split benches. When the folder has no db.xml,
 * it first writes a one-entry list, builds and saves the title block's template with two cells,
 * and then rewrites the list with the requested number of entries.
 */
#include "title_template.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "sheetgen/sheet_set.h"
#include "tarvik/cad.h"

namespace {

// A template list naming the generated title block's template `entries` times.
void writeTemplateList(const QString& list, int entries) {
  QFile file(list);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write db.xml");
  const QByteArray entry =
      QStringLiteral("<mod name=\"%1\"><type>图签模板</type><ins>0,0</ins></mod>\n")
          .arg(QString::fromUtf8(sheetgen::kTitleBlockName))
          .toUtf8();
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mods>\n");
  // Every entry names the same template, so with 3 entries the list holds three identical mod
  // elements.
  for (int i = 0; i < entries; ++i) file.write(entry);
  file.write("</mods>\n");
}

}  // namespace

void writeTitleTemplate(tarvik::CAD& cad, const QString& folder, int entries) {
  QDir().mkpath(folder);
  const QString list = folder + QStringLiteral("/db.xml");
  if (!QFile::exists(list)) {
    // The list holds a single entry while the template is read and saved; it is rewritten with
    // `entries` copies only after SaveMod.
    writeTemplateList(list, 1);
    cad.setModPath(folder);
    const QString name = QString::fromUtf8(sheetgen::kTitleBlockName);
    cad.ReadMod(name);
    cad.newCell(QStringLiteral("图号"), 1, QString(), tarvik::Variant::point(-50, 17, 0),
                tarvik::Variant::point(0, 6, 0));
    cad.newCell(QStringLiteral("比例"), 1, QString(), tarvik::Variant::point(-130, 24, 0),
                tarvik::Variant::point(-50, 16, 0));
    cad.SaveMod(name);
    if (entries > 1) writeTemplateList(list, entries);
  }
  // Repeated here so that a folder which already has db.xml also becomes the template folder.
  cad.setModPath(folder);
}
