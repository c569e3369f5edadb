#include "appconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The settings store on a temporary configuration folder.
class tst_AppConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWritesDefaults();
    void missingKeyIsAddedAlone();
    void fallbacks_data();
    void fallbacks();
    void integerSetters_data();
    void integerSetters();
    void addressSetters_data();
    void addressSetters();
    void booleanSetters();
    void fwDefaultDirFromFile();
    void unchangedValueDoesNotWrite();
    void fallbackValueDoesNotWrite();

private:
    QString configFile() const { return AppConfig::filePath(); }
    void writeFile(const QByteArray &contents);
    QByteArray readFile() const;
    QString stored(const QString &key) const;

    QScopedPointer<QTemporaryDir> m_home;
};

void tst_AppConfig::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
}

void tst_AppConfig::init()
{
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toLocal8Bit());
}

void tst_AppConfig::cleanup()
{
    if (QTest::currentTestFailed())
        m_home->setAutoRemove(false);
    m_home.reset();
}

void tst_AppConfig::writeFile(const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(configFile()).absolutePath());
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray tst_AppConfig::readFile() const
{
    QFile file(configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tst_AppConfig::stored(const QString &key) const
{
    return QSettings(configFile(), QSettings::IniFormat).value(key).toString();
}

void tst_AppConfig::firstStartWritesDefaults()
{
    QCOMPARE(configFile(),
             m_home->path() + QStringLiteral("/.config/Quorvix/Lumetra/lumetraConfig.ini"));
    QVERIFY(!QFile::exists(configFile()));
    {
        AppConfig config;
    }
    QVERIFY(QFile::exists(configFile()));
    QSettings file(configFile(), QSettings::IniFormat);
    const QStringList expectedKeys = {
        "scan/endIp", "scan/scanTime", "scan/sendUnicast", "scan/startIp",
        "tcp/nThreads", "tcp/waitConnected", "tcp/waitRead", "tcp/waitWritten",
        "update/fwDefaultDir", "update/manualIp", "update/timeout",
    };
    QStringList keys = file.allKeys();
    keys.sort();
    QCOMPARE(keys, expectedKeys);
    QCOMPARE(file.value("scan/scanTime").toString(), QStringLiteral("200"));
    QCOMPARE(file.value("scan/sendUnicast").toString(), QStringLiteral("false"));
    QCOMPARE(file.value("scan/startIp").toString(), QStringLiteral("192.168.0.1"));
    QCOMPARE(file.value("scan/endIp").toString(), QStringLiteral("192.168.0.254"));
    QCOMPARE(file.value("update/timeout").toString(), QStringLiteral("120000"));
    QCOMPARE(file.value("update/manualIp").toString(), QStringLiteral("false"));
    QCOMPARE(file.value("update/fwDefaultDir").toString(), m_home->path());
    QCOMPARE(file.value("tcp/nThreads").toString(), QStringLiteral("10"));
    QCOMPARE(file.value("tcp/waitWritten").toString(), QStringLiteral("1000"));
    QCOMPARE(file.value("tcp/waitRead").toString(), QStringLiteral("1000"));
    QCOMPARE(file.value("tcp/waitConnected").toString(), QStringLiteral("1000"));

    const QByteArray text = readFile();
    QVERIFY(text.contains("[scan]"));
    QVERIFY(text.contains("[tcp]"));
    QVERIFY(text.contains("[update]"));
}

void tst_AppConfig::missingKeyIsAddedAlone()
{
    writeFile("[scan]\nscanTime=350\nsendUnicast=true\nstartIp=10.0.0.1\nendIp=10.0.0.9\n"
              "[update]\ntimeout=5000\nmanualIp=true\nfwDefaultDir=/nonexistent/folder\n"
              "[tcp]\nnThreads=3\nwaitWritten=11\nwaitConnected=33\n");
    {
        AppConfig config;
        QCOMPARE(config.waitRead(), 1000);
    }
    QCOMPARE(stored("tcp/waitRead"), QStringLiteral("1000"));
    QCOMPARE(stored("scan/scanTime"), QStringLiteral("350"));
    QCOMPARE(stored("scan/sendUnicast"), QStringLiteral("true"));
    QCOMPARE(stored("scan/startIp"), QStringLiteral("10.0.0.1"));
    QCOMPARE(stored("scan/endIp"), QStringLiteral("10.0.0.9"));
    QCOMPARE(stored("update/timeout"), QStringLiteral("5000"));
    QCOMPARE(stored("update/manualIp"), QStringLiteral("true"));
    QCOMPARE(stored("update/fwDefaultDir"), QStringLiteral("/nonexistent/folder"));
    QCOMPARE(stored("tcp/nThreads"), QStringLiteral("3"));
    QCOMPARE(stored("tcp/waitWritten"), QStringLiteral("11"));
    QCOMPARE(stored("tcp/waitConnected"), QStringLiteral("33"));
}

using Getter = std::function<QString(const AppConfig &)>;
Q_DECLARE_METATYPE(Getter)

void tst_AppConfig::fallbacks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QString>("expected");

    const Getter scanTime = [](const AppConfig &c) { return QString::number(c.scanTime()); };
    const Getter timeout = [](const AppConfig &c) { return QString::number(c.updateTimeout()); };
    const Getter threads = [](const AppConfig &c) { return QString::number(c.nThreads()); };
    const Getter waitRead = [](const AppConfig &c) { return QString::number(c.waitRead()); };
    const Getter unicast = [](const AppConfig &c) { return QString::number(c.sendUnicast()); };
    const Getter manualIp = [](const AppConfig &c) { return QString::number(c.manualIp()); };
    const Getter startIp = [](const AppConfig &c) { return c.startIp().toString(); };
    const Getter endIp = [](const AppConfig &c) { return c.endIp().toString(); };

    QTest::newRow("scan time abc") << "scan/scanTime" << "abc" << scanTime << "200";
    QTest::newRow("scan time empty") << "scan/scanTime" << "" << scanTime << "200";
    QTest::newRow("scan time valid") << "scan/scanTime" << "1234" << scanTime << "1234";
    QTest::newRow("timeout not a number") << "update/timeout" << "12s" << timeout << "120000";
    QTest::newRow("threads not a number") << "tcp/nThreads" << "ten" << threads << "10";
    QTest::newRow("wait read not a number") << "tcp/waitRead" << "x" << waitRead << "1000";
    QTest::newRow("unicast true") << "scan/sendUnicast" << "true" << unicast << "1";
    QTest::newRow("unicast false") << "scan/sendUnicast" << "false" << unicast << "0";
    QTest::newRow("unicast 0") << "scan/sendUnicast" << "0" << unicast << "0";
    QTest::newRow("unicast empty") << "scan/sendUnicast" << "" << unicast << "0";
    QTest::newRow("manual ip true") << "update/manualIp" << "true" << manualIp << "1";
    QTest::newRow("start ip unparsable") << "scan/startIp" << "nowhere" << startIp
                                         << "192.168.0.1";
    QTest::newRow("end ip 300.1.1.1") << "scan/endIp" << "300.1.1.1" << endIp << "192.168.0.254";
    QTest::newRow("end ip valid") << "scan/endIp" << "10.1.2.3" << endIp << "10.1.2.3";
}

void tst_AppConfig::fallbacks()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(Getter, getter);
    QFETCH(QString, expected);

    const QString group = key.section('/', 0, 0);
    const QString entry = key.section('/', 1, 1);
    writeFile(QStringLiteral("[%1]\n%2=%3\n").arg(group, entry, text).toUtf8());
    {
        AppConfig config;
        QCOMPARE(getter(config), expected);
    }
    // The bad text stays in the file until a valid value is set.
    QCOMPARE(stored(key), text);
}

using IntSetter = std::function<void(AppConfig &, int)>;
Q_DECLARE_METATYPE(IntSetter)

void tst_AppConfig::integerSetters_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<IntSetter>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    const IntSetter scanTime = [](AppConfig &c, int v) { c.setScanTime(v); };
    const IntSetter timeout = [](AppConfig &c, int v) { c.setUpdateTimeout(v); };
    const IntSetter threads = [](AppConfig &c, int v) { c.setNThreads(v); };
    const IntSetter written = [](AppConfig &c, int v) { c.setWaitWritten(v); };
    const IntSetter read = [](AppConfig &c, int v) { c.setWaitRead(v); };
    const IntSetter connected = [](AppConfig &c, int v) { c.setWaitConnected(v); };

    QTest::newRow("scan time 0 ignored") << "scan/scanTime" << scanTime << 0 << "200";
    QTest::newRow("scan time 1 stored") << "scan/scanTime" << scanTime << 1 << "1";
    QTest::newRow("scan time 99000 stored") << "scan/scanTime" << scanTime << 99000 << "99000";
    QTest::newRow("scan time 99001 ignored") << "scan/scanTime" << scanTime << 99001 << "200";
    QTest::newRow("timeout 999000 stored") << "update/timeout" << timeout << 999000 << "999000";
    QTest::newRow("timeout 1000000 ignored") << "update/timeout" << timeout << 1000000
                                             << "120000";
    QTest::newRow("threads 50 stored") << "tcp/nThreads" << threads << 50 << "50";
    QTest::newRow("threads 51 ignored") << "tcp/nThreads" << threads << 51 << "10";
    QTest::newRow("threads 0 ignored") << "tcp/nThreads" << threads << 0 << "10";
    QTest::newRow("written -1 ignored") << "tcp/waitWritten" << written << -1 << "1000";
    QTest::newRow("written 999000 stored") << "tcp/waitWritten" << written << 999000 << "999000";
    QTest::newRow("read 999001 ignored") << "tcp/waitRead" << read << 999001 << "1000";
    QTest::newRow("read 5 stored") << "tcp/waitRead" << read << 5 << "5";
    QTest::newRow("connected 0 ignored") << "tcp/waitConnected" << connected << 0 << "1000";
    QTest::newRow("connected 250 stored") << "tcp/waitConnected" << connected << 250 << "250";
}

void tst_AppConfig::integerSetters()
{
    QFETCH(QString, key);
    QFETCH(IntSetter, setter);
    QFETCH(int, value);
    QFETCH(QString, expected);
    {
        AppConfig config;
        setter(config, value);
    }
    QCOMPARE(stored(key), expected);
}

void tst_AppConfig::addressSetters_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start broadcast ignored") << true << "255.255.255.255" << "192.168.0.1";
    QTest::newRow("start loopback ignored") << true << "127.0.0.1" << "192.168.0.1";
    QTest::newRow("start other loopback ignored") << true << "127.1.2.3" << "192.168.0.1";
    QTest::newRow("start 10.0.0.5 stored") << true << "10.0.0.5" << "10.0.0.5";
    QTest::newRow("end broadcast ignored") << false << "255.255.255.255" << "192.168.0.254";
    QTest::newRow("end 172.16.0.9 stored") << false << "172.16.0.9" << "172.16.0.9";
}

void tst_AppConfig::addressSetters()
{
    QFETCH(bool, start);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    {
        AppConfig config;
        if (start)
            config.setStartIp(QHostAddress(address));
        else
            config.setEndIp(QHostAddress(address));
        QCOMPARE((start ? config.startIp() : config.endIp()).toString(), expected);
    }
    QCOMPARE(stored(start ? "scan/startIp" : "scan/endIp"), expected);
}

void tst_AppConfig::booleanSetters()
{
    {
        AppConfig config;
        config.setSendUnicast(true);
        config.setManualIp(true);
        QVERIFY(config.sendUnicast());
        QVERIFY(config.manualIp());
    }
    QCOMPARE(stored("scan/sendUnicast"), QStringLiteral("true"));
    QCOMPARE(stored("update/manualIp"), QStringLiteral("true"));
}

void tst_AppConfig::fwDefaultDirFromFile()
{
    const QString fwDir = m_home->path() + QStringLiteral("/data/fw");
    QVERIFY(QDir().mkpath(fwDir));
    {
        AppConfig config;
        QCOMPARE(config.fwDefaultDir(), m_home->path());
        config.setFwDefaultDir(fwDir + QStringLiteral("/image.hex"));
        QCOMPARE(config.fwDefaultDir(), fwDir);
        // A file in a folder that does not exist changes nothing.
        config.setFwDefaultDir(m_home->path() + QStringLiteral("/missing/image.hex"));
        QCOMPARE(config.fwDefaultDir(), fwDir);
    }
    QCOMPARE(stored("update/fwDefaultDir"), fwDir);

    QVERIFY(QDir(fwDir).removeRecursively());
    AppConfig config;
    QCOMPARE(config.fwDefaultDir(), m_home->path());
}

void tst_AppConfig::unchangedValueDoesNotWrite()
{
    // Hand-written layout that the toolkit would rewrite differently on any write.
    const QByteArray contents =
            "[tcp]\nwaitConnected=1000\nwaitRead=1000\nwaitWritten=1000\nnThreads=10\n\n"
            "[update]\nfwDefaultDir=" + m_home->path().toUtf8() + "\nmanualIp=false\n"
            "timeout=120000\n\n[scan]\nendIp=192.168.0.254\nstartIp=192.168.0.1\n"
            "sendUnicast=false\nscanTime=200\n";
    writeFile(contents);
    {
        AppConfig config;
        config.setScanTime(200);
        config.setSendUnicast(false);
        config.setStartIp(QHostAddress("192.168.0.1"));
        config.setEndIp(QHostAddress("192.168.0.254"));
        config.setUpdateTimeout(120000);
        config.setManualIp(false);
        config.setFwDefaultDir(m_home->path() + QStringLiteral("/some.updt"));
        config.setNThreads(10);
        config.setWaitWritten(1000);
        config.setWaitRead(1000);
        config.setWaitConnected(1000);
        config.setScanTime(0);
    }
    QCOMPARE(readFile(), contents);
}

void tst_AppConfig::fallbackValueDoesNotWrite()
{
    // The setters compare with what the getters return, fallbacks included, not with the stored
    // text: setting the fallback over a bad text changes nothing, and the bad text stays.
    const QByteArray contents =
            "[tcp]\nwaitConnected=1000\nwaitRead=soon\nwaitWritten=1000\nnThreads=ten\n\n"
            "[update]\nfwDefaultDir=" + m_home->path().toUtf8() + "/deleted\nmanualIp=false\n"
            "timeout=2min\n\n[scan]\nendIp=300.1.1.1\nstartIp=nowhere\n"
            "sendUnicast=\nscanTime=abc\n";
    writeFile(contents);
    {
        AppConfig config;
        config.setScanTime(200);
        config.setSendUnicast(false);
        config.setStartIp(QHostAddress("192.168.0.1"));
        config.setEndIp(QHostAddress("192.168.0.254"));
        config.setUpdateTimeout(120000);
        config.setFwDefaultDir(m_home->path() + QStringLiteral("/image.updt"));
        config.setNThreads(10);
        config.setWaitRead(1000);
    }
    QCOMPARE(readFile(), contents);
}

QTEST_GUILESS_MAIN(tst_AppConfig)
#include "tst_appconfig.moc"
