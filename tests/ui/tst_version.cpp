/*
 * Takes the version compiled into the build, proves it equal to the project's, and then looks for
 * it in the places where it is shown. The first test anchors the value and its form; the others
 * use version() as the expected text. They go from stored texts through an open dialog and the
 * option parser to the finished command-line program, run as a process of its own.
 */
#include "buildinfo.h"
#include "cli/clioptions.h"
#include "ui/dialog.h"
#include "uitestsupport.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>
#include <QtTest>

// The one version number of the build, where the user meets it: the about text, the change
// history and lumetra-cli --version.
class tst_Version : public QObject
{
    Q_OBJECT

private slots:
    void versionIsTheProjects();
    void aboutTextNamesTheVersion();
    void aboutDialogShowsTheVersion();
    void changeHistoryStartsWithTheVersion();
    void cliOptions_data();
    void cliOptions();
    void cliPrintsTheVersion();

private:
    static QString version() { return QString::fromLatin1(Build::version); }
};

void tst_Version::versionIsTheProjects()
{
    QCOMPARE(version(), QStringLiteral(LUMETRA_TEST_PROJECT_VERSION));
    // Three groups of digits and nothing else: "1.2.3" passes, "1.2" and "1.2.3-rc1" do not. On
    // failure the version itself is printed as the message.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$"))
                     .match(version())
                     .hasMatch(),
             Build::version);
}

void tst_Version::aboutTextNamesTheVersion()
{
    const QString text = Dialog::readText(QStringLiteral(":/files/resources/about"));
    // The line break after the number matters: without it "1.2.3" would also be found at the start
    // of "1.2.30".
    QVERIFY(text.startsWith(QStringLiteral("Lumetra\nVersion ") + version() + QLatin1Char('\n')));
    // Every placeholder of the template has been filled in.
    QVERIFY2(!text.contains(QLatin1Char('@')), qPrintable(text));
}

void tst_Version::aboutDialogShowsTheVersion()
{
    UiTest::TemporaryHome home;
    QVERIFY(home.isValid());
    UiTest::MessageBoxRecorder boxes;
    const std::unique_ptr<MainWindow> window = UiTest::offlineWindow();
    window->findChild<QAction *>(QStringLiteral("actionAbout"))->trigger();
    // The dialog is found as a child of the window. One use of the action must open exactly one.
    const QList<Dialog *> dialogs = window->findChildren<Dialog *>();
    QCOMPARE(dialogs.size(), 1);
    // Read from the widget as plain text, so this covers what is on the screen and not just the
    // stored text.
    const QString shown =
            dialogs.first()->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("\nVersion ") + version() + QLatin1Char('\n')));
    // The window's title stays the program's name.
    QCOMPARE(window->windowTitle(), QStringLiteral("Lumetra"));
}

void tst_Version::changeHistoryStartsWithTheVersion()
{
    // MultilineOption lets "^" match at the start of any line, so a title above the first release
    // does no harm. match() returns the topmost hit, and the captured part stops at the first
    // blank.
    const QString text = Dialog::readText(QStringLiteral(":/otherFiles/changelogNEW.md"));
    // The newest release comes first: "## VERSION (DATE)".
    const QRegularExpressionMatch newest = QRegularExpression(QStringLiteral("^## ([^ \\n]+)"),
                                                              QRegularExpression::MultilineOption)
                                                   .match(text);
    QVERIFY2(newest.hasMatch(), "the change history names no release");
    QCOMPARE(newest.captured(1), version());
}

void tst_Version::cliOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    using R = CliOptions::Result;
    // The parser answers --version as it does a request for help: the result is Help and the text
    // to print is in helpText.
    QTest::newRow("--version") << QStringList{"lumetra-cli", "--version"} << int(R::Help)
                               << QStringLiteral("lumetra-cli %1\n").arg(version());
    QTest::newRow("--version ignores what follows")
            << QStringList{"lumetra-cli", "--version", "scan"} << int(R::Help)
            << QStringLiteral("lumetra-cli %1\n").arg(version());
    // After a command the option is no longer the program's own. The empty text of the error rows
    // is not compared.
    QTest::newRow("a command's --version is unknown")
            << QStringList{"lumetra-cli", "scan", "--version"} << int(R::UsageError) << "";
    QTest::newRow("-version is not --version")
            << QStringList{"lumetra-cli", "-version"} << int(R::UsageError) << "";
}

void tst_Version::cliOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, result);
    QFETCH(QString, text);

    CliOptions options;
    // Compared as int, because the rows store the result that way and the enum then needs no
    // registration with QTest.
    QCOMPARE(int(options.parse(arguments)), result);
    if (result == int(CliOptions::Result::Help))
        QCOMPARE(options.helpText, text);
    QVERIFY(CliOptions::programHelp().contains(QStringLiteral("'lumetra-cli --version'")));
}

void tst_Version::cliPrintsTheVersion()
{
    QProcess cli;
    cli.start(QStringLiteral(LUMETRA_CLI_PATH), {QStringLiteral("--version")});
    // Also false when the program could not be started, so a wrong path fails here and not at the
    // output.
    QVERIFY(cli.waitForFinished(30000));
    // The exit code has a meaning after a normal exit alone, so this has to be asked first.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
             QStringLiteral("lumetra-cli %1\n").arg(version()));
    // A warning on standard error fails the test too, even if the version was printed correctly.
    QCOMPARE(cli.readAllStandardError(), QByteArray());
}

QTEST_MAIN(tst_Version)
#include "tst_version.moc"
