#pragma once

#include <QString>

// Registers the widgets' resources (pictures, icons, style sheets, Help texts) once; the widgets
// library is static, so nothing registers them otherwise. Every widget that reads them calls it.
void initUiResources();

// A style sheet of the resources, its bytes taken as Latin-1; empty when it cannot be read.
QString readStyle(const QString &path);
// The style of a highlighted page or filter button.
QString selectedButtonStyle();
