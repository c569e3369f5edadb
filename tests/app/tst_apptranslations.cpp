/*
 * Runs one data-driven test that installs translations for a locale and then looks up two texts,
 * one from the program and one from the toolkit. Each row picks the locale and either the real
 * toolkit directory or an empty one, and gives the language name and texts expected. Translators
 * are installed on the one application object, so the cleanup after each row must bring both texts
 * back to their source wording before the next row starts.
 */
#include "app/apptranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Which translations the program installs for a locale: its own, built in, and the toolkit's
// for the same language.
class tst_AppTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void install_data();
    void install();

private:
    // Takes the place of the toolkit's directory in rows with Toolkit::Missing. Nothing is written
    // to it, so the rows can share it.
    QTemporaryDir m_emptyDirectory;
};

namespace {

enum class Toolkit { Installed, Missing };

// A window text (the Scan button of the form) and a standard button's text.
QString windowText()
{
    return QCoreApplication::translate("MainWindow", "Scan");
}

QString standardButtonText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

} // namespace

// Lets a QVariant carry the enum from addColumn to QFETCH. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Toolkit)

void tst_AppTranslations::initTestCase()
{
    QVERIFY(m_emptyDirectory.isValid());
    const QDir toolkit(AppTranslations::toolkitDirectory());
    // The French file is required although no row expects French: without it the French row would
    // pass merely because there was nothing to load. A skip here skips the whole test.
    for (const QString &file : {QStringLiteral("qtbase_de.qm"), QStringLiteral("qtbase_fr.qm")}) {
        if (!toolkit.exists(file))
            QSKIP(qPrintable(QStringLiteral("%1 is not in %2 (Debian: qttranslations5-l10n)")
                                     .arg(file, toolkit.path())));
    }
}

// Finds translators as direct children of the application, so one with another parent would
// survive and show up in the two checks.
void tst_AppTranslations::cleanup()
{
    // Deleting a translator removes it from the application.
    qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>(
            QString(), Qt::FindDirectChildrenOnly));
    QCOMPARE(windowText(), QStringLiteral("Scan"));
    QCOMPARE(standardButtonText(), QStringLiteral("Cancel"));
}

void tst_AppTranslations::install_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Toolkit>("toolkit");
    // What install() must return; empty where no language is installed.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");

    QTest::newRow("German: Lumetra's and the toolkit's German")
            << QLocale(QStringLiteral("de_DE")) << Toolkit::Installed << QStringLiteral("de_DE")
            << QStringLiteral("Suchen") << QStringLiteral("Abbrechen");
    QTest::newRow("Austrian German: the German of both")
            << QLocale(QStringLiteral("de_AT")) << Toolkit::Installed << QStringLiteral("de_DE")
            << QStringLiteral("Suchen") << QStringLiteral("Abbrechen");
    QTest::newRow("German, toolkit's translations not installed: Lumetra's alone")
            << QLocale(QStringLiteral("de_DE")) << Toolkit::Missing << QStringLiteral("de_DE")
            << QStringLiteral("Suchen") << QStringLiteral("Cancel");
    QTest::newRow("French: Lumetra has none, so not the toolkit's French either")
            << QLocale(QStringLiteral("fr_FR")) << Toolkit::Installed << QString()
            << QStringLiteral("Scan") << QStringLiteral("Cancel");
    QTest::newRow("English: the template, texts as written")
            << QLocale(QStringLiteral("en_GB")) << Toolkit::Installed << QStringLiteral("en_US")
            << QStringLiteral("Scan") << QStringLiteral("Cancel");
    QTest::newRow("C locale: nothing installed")
            << QLocale::c() << Toolkit::Installed << QString() << QStringLiteral("Scan")
            << QStringLiteral("Cancel");
}

void tst_AppTranslations::install()
{
    QFETCH(QLocale, locale);
    QFETCH(Toolkit, toolkit);
    QFETCH(QString, language);
    QFETCH(QString, window);
    QFETCH(QString, button);

    const QString directory = toolkit == Toolkit::Installed ? AppTranslations::toolkitDirectory()
                                                            : m_emptyDirectory.path();
    // Installing comes first, since the lookups below see only translators already on the
    // application.
    QCOMPARE(AppTranslations::install(locale, directory), language);
    QCOMPARE(windowText(), window);
    QCOMPARE(standardButtonText(), button);
}

QTEST_GUILESS_MAIN(tst_AppTranslations)
#include "tst_apptranslations.moc"
