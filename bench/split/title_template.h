#pragma once

// The template folder of the split benches: the generated sheets' title block as a template.

#include <QString>

namespace tarvik {
class CAD;
}

// Makes `folder` the template folder of `cad`. A folder without "db.xml" first gets the template
// of the generated title block: its drawing number cell and its scale cell, and a "db.xml"
// naming it `entries` times (so that every frame matches `entries` templates).
void writeTitleTemplate(tarvik::CAD& cad, const QString& folder, int entries);
