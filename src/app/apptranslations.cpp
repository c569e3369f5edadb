/*
 * Loads Lumetra's translation first and lets the language found there decide which toolkit
 * translation follows. Both translators are children of the application object, so that object
 * must exist before install() is called.
 */
#include "apptranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Outside any namespace, as Q_INIT_RESOURCE needs.
static void registerTranslationResources()
{
    Q_INIT_RESOURCE(lumetra_translations);
}

namespace AppTranslations {

namespace {

const QString resourceDirectory = QStringLiteral(":/i18n");
const QString appFileName = QStringLiteral("lumetra");
const QString toolkitFileName = QStringLiteral("qtbase");
const QString separator = QStringLiteral("_");

} // namespace

QString toolkitDirectory()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

QString install(const QLocale &locale, const QString &toolkitFolder)
{
    // The static initialiser runs once, at the first call, and must come before load(), which
    // looks in the resources registered here.
    static const bool registered = (registerTranslationResources(), true);
    Q_UNUSED(registered)

    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QString();
    auto *appTranslator = new QTranslator(app);
    // load() tries the locale's languages in turn and shortens each name: for de_AT it looks for
    // lumetra_de_AT, then lumetra_de.
    if (!appTranslator->load(locale, appFileName, separator, resourceDirectory)) {
        delete appTranslator;
        return QString();
    }
    QCoreApplication::installTranslator(appTranslator);

    // The language of the file found, which may be a fallback of the locale's (de for de_AT).
    const QString language = appTranslator->language();
    auto *toolkitTranslator = new QTranslator(app);
    // A missing toolkit file is no failure: Lumetra's translation stays installed and its language
    // is still returned.
    if (toolkitTranslator->load(QLocale(language), toolkitFileName, separator, toolkitFolder))
        QCoreApplication::installTranslator(toolkitTranslator);
    else
        delete toolkitTranslator;
    return language;
}

QString install()
{
    return install(QLocale(), toolkitDirectory());
}

} // namespace AppTranslations
