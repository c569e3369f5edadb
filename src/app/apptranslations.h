#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QLocale;
QT_END_NAMESPACE

// Puts the user's language into the running application: Lumetra's own texts, built into the
// program as :/i18n/lumetra_<language>.qm, and the toolkit's (qtbase_<language>.qm), which the
// standard buttons and dialogs use.
namespace AppTranslations {

// Where the toolkit's own translations are installed.
QString toolkitDirectory();

// Installs Lumetra's translation for the first of the locale's languages that it has, then the
// toolkit's for the same language from toolkitFolder, both owned by the application object.
// Returns the language as that translation names it ("de_DE", also for de_AT), or an empty text
// when Lumetra has none of the locale's languages: then nothing is installed, so that the window
// stays in one language rather than mixing in the toolkit's.
QString install(const QLocale &locale, const QString &toolkitFolder);
// The system's locale and the toolkit's installed translations.
QString install();

} // namespace AppTranslations
