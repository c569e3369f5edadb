#include "app/appconfig.h"
#include "cli/clirunner.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// The program starts on settings files whose values the toolkit's INI reader would decode as
// stored types, one of which made it abort at start.
class tst_CorruptSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cliScan_data() { files(); }
    void cliScan();
    void window_data() { files(); }
    void window();

private:
    static void files();
    void writeFile(const QByteArray &contents);
    static QByteArray readFile();

    QScopedPointer<QTemporaryDir> m_home;
};

void tst_CorruptSettings::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
}

void tst_CorruptSettings::init()
{
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toLocal8Bit());
}

void tst_CorruptSettings::cleanup()
{
    if (QTest::currentTestFailed())
        m_home->setAutoRemove(false);
    m_home.reset();
}

void tst_CorruptSettings::files()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("badLine");

    const QByteArray absurdList = "@Variant(\\0\\0\\0\\t(01)";
    QTest::newRow("the reported scan time")
            << QByteArray("[scan]\nscanTime=" + absurdList + "\n") << "scanTime=" + absurdList;
    QByteArray everyKey = "[scan]\nendIp=" + absurdList + "\nscanTime=" + absurdList
            + "\nsendUnicast=" + absurdList + "\nstartIp=" + absurdList + "\n\n[tcp]\nnThreads="
            + absurdList + "\nwaitConnected=" + absurdList + "\nwaitRead=" + absurdList
            + "\nwaitWritten=" + absurdList + "\n\n[update]\nfwDefaultDir=" + absurdList
            + "\nmanualIp=" + absurdList + "\ntimeout=" + absurdList + "\n";
    QTest::newRow("every key") << everyKey << "waitConnected=" + absurdList;
    // Found by fuzzing: a list of absurd size under a key without a name.
    QTest::newRow("absurd list under an empty key")
            << QByteArray("=@Variant(\\0\\0\\0\\.1QHs)\n")
            << QByteArray("=@Variant(\\0\\0\\0\\.1QHs)");
    QTest::newRow("stored types of other kinds")
            << QByteArray("[scan]\nsendUnicast=@Variant(\\0\\0\\0\\x1\\x1)\nstartIp=@ByteArray(x)\n"
                          "[tcp]\nnThreads=@Invalid()\nwaitRead=@DateTime(\\0\\0)\n"
                          "[update]\ntimeout=@Rect(1 2 3 4)\n")
            << QByteArray("timeout=@Rect(1 2 3 4)");
}

void tst_CorruptSettings::writeFile(const QByteArray &contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(AppConfig::filePath()).absolutePath()));
    QFile file(AppConfig::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray tst_CorruptSettings::readFile()
{
    QFile file(AppConfig::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_CorruptSettings::cliScan()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, badLine);
    writeFile(contents);

    // Without interfaces and with unicast off, the scan reads every setting and stops before
    // anything is sent. That the store reads unicast as off is made sure of first, on a copy in
    // a configuration folder of its own, so that the CLI is the first to read the file.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/probe")).toLocal8Bit());
    writeFile(contents);
    const bool unicast = AppConfig().sendUnicast();
    qputenv("XDG_CONFIG_HOME", configHome);
    QVERIFY(!unicast);

    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    int status = -1;
    {
        CliRunner runner(out, err);
        runner.setInterfaceSource([] { return QList<interfaces_t>(); });
        status = runner.run(QStringList{"lumetra-cli", "scan"});
    }
    out.flush();
    err.flush();
    QVERIFY2(status == 1, qPrintable(outText + errText));
    QVERIFY2(errText.contains(QStringLiteral("nothing to scan")), qPrintable(errText));
    QVERIFY2(readFile().contains(badLine + "\n"), readFile());
}

void tst_CorruptSettings::window()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, badLine);
    writeFile(contents);
    {
        MainWindow window;
        window.setScanner([](const QList<interfaces_t> &) {
            QTest::qFail("the window tried to scan", __FILE__, __LINE__);
            return QList<Device_t>();
        });
        // The delayed write of the defaults, as the event loop runs it.
        QCoreApplication::sendPostedEvents();
        QVERIFY2(readFile().contains(badLine + "\n"), readFile());
    }
    QVERIFY2(readFile().contains(badLine + "\n"), readFile());
    const AppConfig config;
    QCOMPARE(config.updateTimeout(), 120000);
    QCOMPARE(config.nThreads(), 10);
}

QTEST_MAIN(tst_CorruptSettings)
#include "tst_corruptsettings.moc"
