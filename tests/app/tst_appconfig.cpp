/*
 * Tests the settings store by its effects: a test lays out an INI file or none in a temporary home
 * folder, lets an AppConfig read or change it, and compares the getters and the bytes on disk.
 * Stores mostly live in an inner block, so that they are destroyed before the file is examined.
 * The toolkit's QSettings serves as the reference for content and layout, but works on copies
 * under fresh names. Getters, setters and changes travel through the data tables as std::function
 * values, so that one test body serves many keys.
 */
#include "app/appconfig.h"
#include "app/initextformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <utility>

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
    void readOnlyNeverWrites();
    // Qt Test pairs a slot with its _data slot by name alone: the _data slot fills the table once,
    // then the test runs for each row, with init and cleanup around each run.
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
    void corruptValues_data();
    void corruptValues();
    void fileAsQtWritesIt_data();
    void fileAsQtWritesIt();
    void oldFileReadsTheSame();

private:
    // Asked anew on each call, because init moves the home folder from one run to the next.
    QString configFile() const { return AppConfig::filePath(); }
    void writeFile(const QByteArray &contents);
    QByteArray readFile() const;
    QString qtCopy(const QByteArray &contents) const;
    QString stored(const QString &key) const;
    QByteArray qtWritten(const QByteArray &initial, const QVariantMap &values) const;

    // Home folder of the current run, made by init and released by cleanup; outside that span, as
    // in a _data slot, it must not be used.
    QScopedPointer<QTemporaryDir> m_home;
    // Number behind the names qt-1.ini, qt-2.ini and so on. It is mutable because the const
    // reading helpers go through qtCopy, which advances it.
    mutable int m_copies = 0;
};

// Runs once, before the first test. The two names become the folders below the configuration
// folder in the path that firstStartWritesDefaults expects, so they must be set before a path is
// asked for.
void tst_AppConfig::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));
}

// Runs before each test function and each data row, so that no run sees a file left by another.
void tst_AppConfig::init()
{
    m_home.reset(new QTemporaryDir);
    QVERIFY(m_home->isValid());
    // Set before a store is made, since the file's path and the default firmware folder both
    // depend on the home folder. XDG_CONFIG_HOME is set as well, because a value inherited from
    // the session would take precedence over .config in HOME.
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toLocal8Bit());
}

void tst_AppConfig::cleanup()
{
    // A failed run leaves its folder on disk, so that the configuration file can still be looked
    // at; otherwise the reset below deletes the folder with its contents.
    if (QTest::currentTestFailed())
        m_home->setAutoRemove(false);
    m_home.reset();
}

void tst_AppConfig::writeFile(const QByteArray &contents)
{
    // QFile does not create missing folders, and a test may come here before a store has made
    // them, as readOnlyNeverWrites does.
    QDir().mkpath(QFileInfo(configFile()).absolutePath());
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed when the local file object is destroyed on return, so a store made
    // afterwards reads the whole text.
    file.write(contents);
}

// Gives the raw bytes. A missing file and an empty one both read as empty here, so tests that must
// tell them apart ask for the file's existence.
QByteArray tst_AppConfig::readFile() const
{
    QFile file(configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of its own for the toolkit's INI reader and writer: settings objects on one path share
// what was read, and the store's file must not be read by the toolkit's decoding reader.
QString tst_AppConfig::qtCopy(const QByteArray &contents) const
{
    const QString path = m_home->filePath(QStringLiteral("qt-%1.ini").arg(++m_copies));
    QFile file(path);
    // A null array means no file: the path is returned without anything on it. An empty array that
    // is not null still creates an empty file.
    if (!contents.isNull() && file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

// The toolkit's own reading of the store's file.
QString tst_AppConfig::stored(const QString &key) const
{
    // Each call makes a new copy of the current bytes, so the answer is never one that QSettings
    // remembers from an earlier call. A missing key gives an empty text, just as a key stored
    // empty does.
    return QSettings(qtCopy(readFile()), QSettings::IniFormat).value(key).toString();
}

// What the toolkit's INI writer makes of initial (null: no file) with the defaults of the keys it
// lacks and then values.
QByteArray tst_AppConfig::qtWritten(const QByteArray &initial, const QVariantMap &values) const
{
    // Must agree with the store's own defaults, since fileAsQtWritesIt compares bytes: a default
    // changed in the store has to be changed here too. The firmware folder is the run's home
    // folder, so the table cannot be a constant.
    const std::pair<const char *, QVariant> defaults[] = {
        {"scan/scanTime", 200},          {"scan/sendUnicast", false},
        {"scan/startIp", "192.168.0.1"}, {"scan/endIp", "192.168.0.254"},
        {"update/timeout", 120000},      {"update/manualIp", false},
        {"update/fwDefaultDir", m_home->path()}, {"tcp/nThreads", 10},
        {"tcp/waitWritten", 1000},       {"tcp/waitRead", 1000},
        {"tcp/waitConnected", 1000},
    };
    const QString path = qtCopy(initial);
    {
        // The block ends the settings object's life, which writes its pending changes out, before
        // the file is read back below.
        QSettings qt(path, QSettings::IniFormat);
        for (const auto &entry : defaults) {
            // Defaults only fill gaps, so a value already in initial keeps its text. The entries
            // of values come afterwards and replace either.
            if (!qt.contains(QLatin1String(entry.first)))
                qt.setValue(QLatin1String(entry.first), entry.second);
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_AppConfig::firstStartWritesDefaults()
{
    // The expected path joins the folder set in init with the two names set in initTestCase; a
    // failure here means that the other tests look at the wrong file.
    QCOMPARE(configFile(),
             m_home->path() + QStringLiteral("/.config/Quorvix/Lumetra/lumetraConfig.ini"));
    QVERIFY(!QFile::exists(configFile()));
    {
        // Constructing and destroying the store is enough to create the file; no setter is called.
        AppConfig config;
    }
    QVERIFY(QFile::exists(configFile()));
    QSettings file(qtCopy(readFile()), QSettings::IniFormat);
    const QStringList expectedKeys = {
        "scan/endIp", "scan/scanTime", "scan/sendUnicast", "scan/startIp",
        "tcp/nThreads", "tcp/waitConnected", "tcp/waitRead", "tcp/waitWritten",
        "update/fwDefaultDir", "update/manualIp", "update/timeout",
    };
    QStringList keys = file.allKeys();
    // The expected list is in sorted order, so sorting makes the comparison independent of the
    // order in which allKeys gives the keys. An extra key fails the test as much as a missing one.
    keys.sort();
    QCOMPARE(keys, expectedKeys);
    // Compared as texts, because plain INI values carry no type: the reader gives 200 and false
    // back as strings.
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

    // The key list does not show how the groups are spelled in the file, so the section headers
    // are looked for in the raw text.
    const QByteArray text = readFile();
    QVERIFY(text.contains("[scan]"));
    QVERIFY(text.contains("[tcp]"));
    QVERIFY(text.contains("[update]"));
}

void tst_AppConfig::missingKeyIsAddedAlone()
{
    // Ten of the eleven keys are present, with values unlike their defaults, and tcp/waitRead is
    // left out. A store that wrote all its defaults would turn scanTime=350 back into 200 and be
    // caught below.
    writeFile("[scan]\nscanTime=350\nsendUnicast=true\nstartIp=10.0.0.1\nendIp=10.0.0.9\n"
              "[update]\ntimeout=5000\nmanualIp=true\nfwDefaultDir=/nonexistent/folder\n"
              "[tcp]\nnThreads=3\nwaitWritten=11\nwaitConnected=33\n");
    {
        AppConfig config;
        // The getter already answers with the default here; whether the key also reached the file
        // is checked after the block.
        QCOMPARE(config.waitRead(), 1000);
    }
    QCOMPARE(stored("tcp/waitRead"), QStringLiteral("1000"));
    QCOMPARE(stored("scan/scanTime"), QStringLiteral("350"));
    QCOMPARE(stored("scan/sendUnicast"), QStringLiteral("true"));
    QCOMPARE(stored("scan/startIp"), QStringLiteral("10.0.0.1"));
    QCOMPARE(stored("scan/endIp"), QStringLiteral("10.0.0.9"));
    QCOMPARE(stored("update/timeout"), QStringLiteral("5000"));
    QCOMPARE(stored("update/manualIp"), QStringLiteral("true"));
    // This folder does not exist, so the getter would answer with the home folder, yet the text in
    // the file must stay as it was.
    QCOMPARE(stored("update/fwDefaultDir"), QStringLiteral("/nonexistent/folder"));
    QCOMPARE(stored("tcp/nThreads"), QStringLiteral("3"));
    QCOMPARE(stored("tcp/waitWritten"), QStringLiteral("11"));
    QCOMPARE(stored("tcp/waitConnected"), QStringLiteral("33"));
}

// The command line's store: the defaults without a file, the file's values with one, and the
// file never created or changed.
void tst_AppConfig::readOnlyNeverWrites()
{
    {
        const AppConfig config(AppConfig::Access::ReadOnly);
        QCOMPARE(config.scanTime(), 200);
        QCOMPARE(config.updateTimeout(), 120000);
        QCOMPARE(config.waitConnected(), 1000);
    }
    QVERIFY(!QFileInfo::exists(configFile()));
    // Creating the folder alone would already be a change to the user's configuration, so it must
    // be absent too.
    QVERIFY(!QFileInfo::exists(QFileInfo(configFile()).absolutePath()));

    const QByteArray partial = "[scan]\nscanTime=350\n";
    // With one key in the file, the store has to answer for the other ten from its defaults
    // without adding them.
    writeFile(partial);
    {
        const AppConfig config(AppConfig::Access::ReadOnly);
        QCOMPARE(config.scanTime(), 350);
        QCOMPARE(config.nThreads(), 10);
    }
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so an added key or a mere change of layout would show.
    QCOMPARE(file.readAll(), partial);
}

using Getter = std::function<QString(const AppConfig &)>;
// Makes the function type known to QVariant, in which Qt Test keeps the cells of a data table;
// without it addColumn and QFETCH could not take a Getter.
Q_DECLARE_METATYPE(Getter)

void tst_AppConfig::fallbacks_data()
{
    // The key has the form group/entry, which the test splits at the slash, and text is what
    // stands after the equals sign. The getter turns its result into a text, so that numbers,
    // flags and addresses share one column of expected values.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QString>("expected");

    const Getter scanTime = [](const AppConfig &c) { return QString::number(c.scanTime()); };
    const Getter timeout = [](const AppConfig &c) { return QString::number(c.updateTimeout()); };
    const Getter threads = [](const AppConfig &c) { return QString::number(c.nThreads()); };
    const Getter waitRead = [](const AppConfig &c) { return QString::number(c.waitRead()); };
    // A bool is widened to int here, so flags are expected as 0 or 1 whatever word stands in the
    // file.
    const Getter unicast = [](const AppConfig &c) { return QString::number(c.sendUnicast()); };
    const Getter manualIp = [](const AppConfig &c) { return QString::number(c.manualIp()); };
    const Getter startIp = [](const AppConfig &c) { return c.startIp().toString(); };
    const Getter endIp = [](const AppConfig &c) { return c.endIp().toString(); };

    // An expected 200 means that the text was rejected and the default used; the row with 1234
    // shows that a good text is not replaced as well.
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
    // Has the shape of an address, but 300 does not fit in an octet, so it cannot be parsed.
    QTest::newRow("end ip 300.1.1.1") << "scan/endIp" << "300.1.1.1" << endIp << "192.168.0.254";
    QTest::newRow("end ip valid") << "scan/endIp" << "10.1.2.3" << endIp << "10.1.2.3";

    // Outside what the setter takes.
    const Getter written = [](const AppConfig &c) { return QString::number(c.waitWritten()); };
    const Getter connected = [](const AppConfig &c) { return QString::number(c.waitConnected()); };
    // The limits are tested in pairs: 99000 is still accepted and 99001 falls back to 200, not to
    // the nearest limit. In the same way 12.5 falls back instead of being cut to 12.
    QTest::newRow("scan time 0") << "scan/scanTime" << "0" << scanTime << "200";
    QTest::newRow("scan time negative") << "scan/scanTime" << "-5" << scanTime << "200";
    QTest::newRow("scan time 99001") << "scan/scanTime" << "99001" << scanTime << "200";
    QTest::newRow("scan time 99000") << "scan/scanTime" << "99000" << scanTime << "99000";
    QTest::newRow("scan time 12.5") << "scan/scanTime" << "12.5" << scanTime << "200";
    QTest::newRow("timeout 999001") << "update/timeout" << "999001" << timeout << "120000";
    QTest::newRow("timeout 999000") << "update/timeout" << "999000" << timeout << "999000";
    // 0 and 51 lie just outside the accepted thread counts, while 50 is the highest one taken.
    QTest::newRow("threads 0") << "tcp/nThreads" << "0" << threads << "10";
    QTest::newRow("threads 51") << "tcp/nThreads" << "51" << threads << "10";
    QTest::newRow("threads 50") << "tcp/nThreads" << "50" << threads << "50";
    QTest::newRow("wait written 0") << "tcp/waitWritten" << "0" << written << "1000";
    // The lowest wait that is taken; it must come back as 1 and not as the default of 1000.
    QTest::newRow("wait read 1") << "tcp/waitRead" << "1" << waitRead << "1";
    QTest::newRow("wait read 999001") << "tcp/waitRead" << "999001" << waitRead << "1000";
    QTest::newRow("wait connected -1, forever for the toolkit")
            << "tcp/waitConnected" << "-1" << connected << "1000";
    // The largest 32-bit int is 2147483647. A conversion that wrapped would give a negative wait,
    // so the text has to be rejected as a whole.
    QTest::newRow("wait connected 3000000000, beyond an int")
            << "tcp/waitConnected" << "3000000000" << connected << "1000";
    QTest::newRow("wait connected 999000") << "tcp/waitConnected" << "999000" << connected
                                           << "999000";
    // Of the flag texts, true, TRUE and 1 read as set, while yes, 2 and on do not. Both flags
    // default to false, so an expected 0 does not tell a rejected text from one that was read as
    // false.
    QTest::newRow("unicast 1") << "scan/sendUnicast" << "1" << unicast << "1";
    QTest::newRow("unicast TRUE") << "scan/sendUnicast" << "TRUE" << unicast << "1";
    QTest::newRow("unicast yes") << "scan/sendUnicast" << "yes" << unicast << "0";
    QTest::newRow("unicast 2") << "scan/sendUnicast" << "2" << unicast << "0";
    QTest::newRow("manual ip on") << "update/manualIp" << "on" << manualIp << "0";
    QTest::newRow("manual ip False") << "update/manualIp" << "False" << manualIp << "0";
    QTest::newRow("start ip loopback") << "scan/startIp" << "127.0.0.1" << startIp
                                       << "192.168.0.1";
    QTest::newRow("start ip other loopback") << "scan/startIp" << "127.5.5.5" << startIp
                                             << "192.168.0.1";
    QTest::newRow("end ip broadcast") << "scan/endIp" << "255.255.255.255" << endIp
                                      << "192.168.0.254";
}

void tst_AppConfig::fallbacks()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(Getter, getter);
    QFETCH(QString, expected);

    // For tcp/waitRead and the text x this gives the group tcp and the entry waitRead, and below a
    // file of two lines, [tcp] and waitRead=x.
    const QString group = key.section('/', 0, 0);
    const QString entry = key.section('/', 1, 1);
    // Only the tested key is in the file, so the store has ten defaults to add, and the bad text
    // has to survive that write.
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
    // The text in the file once the store is gone. No file exists beforehand, so an ignored value
    // leaves the default that the store wrote for itself.
    QTest::addColumn<QString>("expected");

    const IntSetter scanTime = [](AppConfig &c, int v) { c.setScanTime(v); };
    const IntSetter timeout = [](AppConfig &c, int v) { c.setUpdateTimeout(v); };
    const IntSetter threads = [](AppConfig &c, int v) { c.setNThreads(v); };
    const IntSetter written = [](AppConfig &c, int v) { c.setWaitWritten(v); };
    const IntSetter read = [](AppConfig &c, int v) { c.setWaitRead(v); };
    const IntSetter connected = [](AppConfig &c, int v) { c.setWaitConnected(v); };

    // 0 and 99001 lie just outside the range and 1 and 99000 are its ends. These are the limits
    // that the getters apply to the file's texts, so a value that can be set can also be read
    // back.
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
    // Refused like 0: the toolkit's wait functions take -1 as a wait without end.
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
        // A fresh store with defaults. It must be destroyed before the file is read, since it may
        // delay its writes.
        AppConfig config;
        setter(config, value);
    }
    QCOMPARE(stored(key), expected);
}

void tst_AppConfig::addressSetters_data()
{
    // Chooses the setter, the getter and the key together: true for the start address, false for
    // the end address.
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // Broadcast and loopback addresses are valid to the parser, so the setter itself has to refuse
    // them; the default expected here shows that it did.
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
        // Asked while the store lives, and the file afterwards: an ignored address must leave both
        // the value in memory and the stored text at the default.
        QCOMPARE((start ? config.startIp() : config.endIp()).toString(), expected);
    }
    QCOMPARE(stored(start ? "scan/startIp" : "scan/endIp"), expected);
}

void tst_AppConfig::booleanSetters()
{
    {
        AppConfig config;
        // Both flags start as false, so setting true is a real change and has to be written.
        config.setSendUnicast(true);
        config.setManualIp(true);
        QVERIFY(config.sendUnicast());
        QVERIFY(config.manualIp());
    }
    // The file must hold the word true; a 1 would read the same through the getter and go
    // unnoticed there.
    QCOMPARE(stored("scan/sendUnicast"), QStringLiteral("true"));
    QCOMPARE(stored("update/manualIp"), QStringLiteral("true"));
}

void tst_AppConfig::fwDefaultDirFromFile()
{
    const QString fwDir = m_home->path() + QStringLiteral("/data/fw");
    // The setter takes only a folder that exists, so it is made before it is set.
    QVERIFY(QDir().mkpath(fwDir));
    {
        AppConfig config;
        QCOMPARE(config.fwDefaultDir(), m_home->path());
        // The setter is given the path of a firmware file and keeps its folder: data/fw/image.hex
        // becomes data/fw. The image itself is never created here, so only the folder has to
        // exist.
        config.setFwDefaultDir(fwDir + QStringLiteral("/image.hex"));
        QCOMPARE(config.fwDefaultDir(), fwDir);
        // A file in a folder that does not exist changes nothing.
        config.setFwDefaultDir(m_home->path() + QStringLiteral("/missing/image.hex"));
        QCOMPARE(config.fwDefaultDir(), fwDir);
    }
    QCOMPARE(stored("update/fwDefaultDir"), fwDir);

    // The folder disappears after it was stored. A new store must then answer with the home
    // folder, so existence is checked on reading and not only on setting.
    QVERIFY(QDir(fwDir).removeRecursively());
    {
        AppConfig config;
        QCOMPARE(config.fwDefaultDir(), m_home->path());
    }

    // The setter stores absolute folders only; "." exists wherever the test runs.
    writeFile("[update]\nfwDefaultDir=.\n");
    // Needs no block of its own, since the file is not looked at again after this store.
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
    // All eleven keys are present, so the store has no default to add, and a changed file could
    // only come from a setter.
    writeFile(contents);
    {
        AppConfig config;
        config.setScanTime(200);
        config.setSendUnicast(false);
        config.setStartIp(QHostAddress("192.168.0.1"));
        config.setEndIp(QHostAddress("192.168.0.254"));
        config.setUpdateTimeout(120000);
        config.setManualIp(false);
        // The file name is dropped, which leaves the home folder that is already stored, so this
        // is no change either.
        config.setFwDefaultDir(m_home->path() + QStringLiteral("/some.updt"));
        config.setNThreads(10);
        config.setWaitWritten(1000);
        config.setWaitRead(1000);
        config.setWaitConnected(1000);
        // Out of range, unlike the calls above: an ignored value must not cause a write any more
        // than an equal one.
        config.setScanTime(0);
    }
    // The store's writer sorts what it writes, so even a write with the same values would show:
    // tcp stands before scan here, and the keys are out of order.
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
    // Again all eleven keys are present, so no default is added. Several texts are unusable: ten
    // is no number, the flag is empty, and the firmware folder does not exist.
    writeFile(contents);
    {
        AppConfig config;
        config.setScanTime(200);
        config.setSendUnicast(false);
        config.setStartIp(QHostAddress("192.168.0.1"));
        config.setEndIp(QHostAddress("192.168.0.254"));
        config.setUpdateTimeout(120000);
        // The stored folder is missing, so the getter answers with the home folder. Setting a file
        // in the home folder therefore counts as no change, and the text ending in /deleted stays.
        config.setFwDefaultDir(m_home->path() + QStringLiteral("/image.updt"));
        config.setNThreads(10);
        config.setWaitRead(1000);
    }
    QCOMPARE(readFile(), contents);
}

using Change = std::function<void(AppConfig &, const QString &home)>;
// The home folder is passed as an argument because Qt Test calls a _data slot before init, when
// the folder for the row does not exist yet.
Q_DECLARE_METATYPE(Change)

namespace {

// A text of its own for a key, not its default, and what the getter makes of it.
struct OwnValue
{
    QString key;
    // Goes into the file as it stands, right after the equals sign, so it must need no quotes or
    // escapes.
    QByteArray text;
    Getter getter;
    // Differs from text for the flags, where the file's true is read as 1.
    QString read;
};

// Gives one entry for each of the eleven keys. Entries of one group must stay together, because
// corruptValues starts a new section whenever the group changes. The folder passed in has to
// exist, or its getter would answer with the home folder instead.
QVector<OwnValue> ownValues(const QString &fwDir)
{
    return {
        {"scan/scanTime", "350", [](const AppConfig &c) { return QString::number(c.scanTime()); },
         "350"},
        {"scan/sendUnicast", "true",
         [](const AppConfig &c) { return QString::number(c.sendUnicast()); }, "1"},
        {"scan/startIp", "10.0.0.1", [](const AppConfig &c) { return c.startIp().toString(); },
         "10.0.0.1"},
        {"scan/endIp", "10.0.0.9", [](const AppConfig &c) { return c.endIp().toString(); },
         "10.0.0.9"},
        {"update/timeout", "5000",
         [](const AppConfig &c) { return QString::number(c.updateTimeout()); }, "5000"},
        {"update/manualIp", "true",
         [](const AppConfig &c) { return QString::number(c.manualIp()); }, "1"},
        {"update/fwDefaultDir", fwDir.toUtf8(), [](const AppConfig &c) { return c.fwDefaultDir(); },
         fwDir},
        {"tcp/nThreads", "3", [](const AppConfig &c) { return QString::number(c.nThreads()); },
         "3"},
        {"tcp/waitWritten", "11",
         [](const AppConfig &c) { return QString::number(c.waitWritten()); }, "11"},
        {"tcp/waitRead", "22", [](const AppConfig &c) { return QString::number(c.waitRead()); },
         "22"},
        {"tcp/waitConnected", "33",
         [](const AppConfig &c) { return QString::number(c.waitConnected()); }, "33"},
    };
}

} // namespace

void tst_AppConfig::corruptValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    // Like valid, this is the text as the getter gives it, so flags appear as 0 and 1.
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<Change>("setValid");
    QTest::addColumn<QString>("valid");

    // value: the text in the file, which the toolkit's INI reader would decode as a stored type;
    // kept: the text after a write (empty: as it stood); "{home}": the home folder.
    const QByteArray absurdList = "@Variant(\\0\\0\\0\\t(01)";
    // Each row damages a different key, and the eleven rows together cover all keys of the store.
    // The lambda then sets a good value unlike both the default and the one in ownValues, so that
    // the three cannot be mistaken for each other.
    QTest::newRow("scan time, the reported list of absurd length")
            << "scan/scanTime" << absurdList << "200" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setScanTime(450); }) << "450";
    QTest::newRow("wait connected, list of absurd length")
            << "tcp/waitConnected" << absurdList << "1000" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setWaitConnected(44); }) << "44";
    // The store takes the text literally, and it is neither true nor 1, so the flag reads as false
    // although the toolkit would decode it as true.
    QTest::newRow("send unicast, a stored true")
            << "scan/sendUnicast" << QByteArray("@Variant(\\0\\0\\0\\x1\\x1)") << "0"
            << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setSendUnicast(true); }) << "1";
    QTest::newRow("manual ip, list of absurd length")
            << "update/manualIp" << absurdList << "0" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setManualIp(true); }) << "1";
    // A valid address stands between the parentheses; the fallback shows that the store does not
    // unpack it.
    QTest::newRow("start ip, byte array")
            << "scan/startIp" << QByteArray("@ByteArray(10.0.0.1)") << "192.168.0.1"
            << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setStartIp(QHostAddress("10.0.0.2")); })
            << "10.0.0.2";
    QTest::newRow("end ip, list of absurd length")
            << "scan/endIp" << absurdList << "192.168.0.254" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setEndIp(QHostAddress("10.0.0.8")); })
            << "10.0.0.8";
    QTest::newRow("timeout, rectangle")
            << "update/timeout" << QByteArray("@Rect(1 2 3 4)") << "120000" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setUpdateTimeout(6000); }) << "6000";
    QTest::newRow("threads, invalid")
            << "tcp/nThreads" << QByteArray("@Invalid()") << "10" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setNThreads(4); }) << "4";
    QTest::newRow("wait written, broken date")
            << "tcp/waitWritten" << QByteArray("@DateTime(\\0\\0)") << "1000" << QByteArray()
            << Change([](AppConfig &c, const QString &) { c.setWaitWritten(66); }) << "66";
    // The only row with a kept text. An unquoted comma splits an INI value into a list, and a list
    // is written back with a comma and a space, so 1,000 becomes 1, 000 once another key causes a
    // write.
    QTest::newRow("wait read, unquoted comma makes a list")
            << "tcp/waitRead" << QByteArray("1,000") << "1000" << QByteArray("1, 000")
            << Change([](AppConfig &c, const QString &) { c.setWaitRead(55); }) << "55";
    QTest::newRow("fw folder, list of absurd length")
            << "update/fwDefaultDir" << absurdList << "{home}" << QByteArray()
            << Change([](AppConfig &c, const QString &home) {
                   // Without the folder the setter would ignore the path, and the old text would
                   // stay.
                   QDir().mkpath(home + "/new");
                   c.setFwDefaultDir(home + "/new/image.hex");
               })
            << "{home}/new";
}

void tst_AppConfig::corruptValues()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, fallback);
    QFETCH(QByteArray, kept);
    QFETCH(Change, setValid);
    QFETCH(QString, valid);

    const QString home = m_home->path();
    // The marker is filled in here, since the row's folder is known only after init.
    fallback.replace("{home}", home);
    valid.replace("{home}", home);
    const QString fwDir = home + "/fw dir";
    QVERIFY(QDir().mkpath(fwDir));

    // Every key but one has a value of its own; the missing one gets its default written back
    // while the bad text is in the file.
    const QString missing = key == "tcp/waitRead" ? "tcp/waitWritten" : "tcp/waitRead";
    const QVector<OwnValue> values = ownValues(fwDir);
    QByteArray contents;
    QString group;
    for (const OwnValue &own : values) {
        // Writes a section header when the group differs from that of the previous entry; group
        // starts empty, so the first entry gets one as well.
        if (own.key.section('/', 0, 0) != group) {
            group = own.key.section('/', 0, 0);
            contents += "[" + group.toUtf8() + "]\n";
        }
        // For the key scan/scanTime this writes the bad text after scanTime=, leaves waitRead out,
        // and gives the other nine keys their own texts.
        if (own.key != missing) {
            contents += own.key.section('/', 1).toUtf8() + "="
                    + (own.key == key ? value : own.text) + "\n";
        }
    }
    // A group without a key of the store, holding a list and a quoted text. It is spelled as the
    // writer spells it, so it can be looked for unchanged after each write.
    const QByteArray extra = "[extra]\nlist=a, b\nnote=\"x;y\"\n";
    writeFile(contents + extra);

    // Gives the fallback for the damaged key, the default for the missing one and the entry's own
    // value for the rest. Both keys that can be missing default to 1000, so one constant serves.
    const auto expected = [&](const OwnValue &own) {
        return own.key == key ? fallback : own.key == missing ? QStringLiteral("1000") : own.read;
    };
    // The closing newline makes the search cover the value to its end: a text with something
    // appended would not match.
    const QByteArray keptLine =
            key.section('/', 1).toUtf8() + "=" + (kept.isEmpty() ? value : kept) + "\n";
    {
        AppConfig config;
        // All getters are asked, since a bad text may disturb its own key only.
        for (const OwnValue &own : values)
            QCOMPARE(own.getter(config), expected(own));
        // The delayed write of the default, as the event loop runs it.
        QCoreApplication::sendPostedEvents();
        // Read while the store still lives, so that the default comes from the posted event and
        // not from the store's destruction.
        QVERIFY2(readFile().contains(missing.section('/', 1).toUtf8() + "=1000\n"), readFile());
        QVERIFY2(readFile().contains(keptLine), readFile());
    }
    // Every other value survives the write, the group the store does not know too.
    const QSettings::SettingsMap file = IniTextFormat::parse(readFile());
    for (const OwnValue &own : values) {
        // The damaged key is left out because its raw line is compared below, and the missing key
        // because it now holds the default instead of its own text.
        if (own.key != key && own.key != missing)
            QCOMPARE(file.value(own.key).toString(), QString::fromUtf8(own.text));
    }
    QVERIFY2(readFile().contains(extra), readFile());
    QVERIFY2(readFile().contains(keptLine), readFile());

    // Looks up the entry for its getter. Each key in the data rows also occurs in ownValues, so
    // the iterator can be used without a check for the end.
    const auto own = std::find_if(values.cbegin(), values.cend(),
                                  [&](const OwnValue &v) { return v.key == key; });
    {
        AppConfig config;
        // A second store reads what the first one wrote. The results must be the same, although
        // the missing key now comes from the file instead of from the default.
        for (const OwnValue &other : values)
            QCOMPARE(other.getter(config), expected(other));
        setValid(config, home);
        // Checks the value in memory; the next store, which starts from the file alone, shows that
        // it was also saved.
        QCOMPARE(own->getter(config), valid);
    }
    AppConfig config;
    QCOMPARE(own->getter(config), valid);
    // The new text must replace the bad line and not stand beside it, while the foreign group has
    // to survive this second write too.
    QVERIFY2(!readFile().contains(keptLine), readFile());
    QVERIFY2(readFile().contains(extra), readFile());
}

void tst_AppConfig::fileAsQtWritesIt_data()
{
    // A null array and an empty one mean different things in this column, so a row without a file
    // must pass QByteArray() and not an empty text.
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QVariantMap>("values");

    // initial: the file before (null: none); values: what the toolkit is given after the
    // defaults of missing keys; "{home}": the home folder.
    const Change none = [](AppConfig &, const QString &) {};
    // Already laid out and sorted as the writer does it, with all keys at their defaults, so in
    // the rows that start from it any difference comes from the change.
    const QByteArray full = "[scan]\nendIp=192.168.0.254\nscanTime=200\nsendUnicast=false\n"
                            "startIp=192.168.0.1\n\n[tcp]\nnThreads=10\nwaitConnected=1000\n"
                            "waitRead=1000\nwaitWritten=1000\n\n[update]\nfwDefaultDir={home}\n"
                            "manualIp=false\ntimeout=120000\n";
    QTest::newRow("first start") << QByteArray() << none << QVariantMap();
    // Mixes a comment, a key outside any section, blanks around an equals sign, unsorted sections
    // and escapes. waitWritten=11 stands under update, so tcp/waitWritten still counts as missing
    // and gets its default, as does tcp/waitRead.
    QTest::newRow("missing keys added to a hand-laid file with keys of others")
            << QByteArray("; settings\ntop=1\n[tcp]\nwaitConnected = 33\nnThreads=3\n\n"
                          "[scan]\nscanTime=350\nsendUnicast=true\nstartIp=10.0.0.1\n"
                          "endIp=10.0.0.9\n[extra]\nlist=a, b\nnote=\"x;y\"\nat=@@home\n"
                          "path=C:\\\\Program Files\\\\Quorvix\n[update]\ntimeout=5000\n"
                          "manualIp=true\nfwDefaultDir=/nonexistent/folder\nwaitWritten=11\n")
            << none << QVariantMap();
    QTest::newRow("scan time set")
            << full << Change([](AppConfig &c, const QString &) { c.setScanTime(350); })
            << QVariantMap{{"scan/scanTime", 350}};
    // In the map the flags are bools and the addresses texts, the forms in which the toolkit's
    // writer produces the words and addresses that the store writes.
    QTest::newRow("flags and addresses set")
            << full << Change([](AppConfig &c, const QString &) {
                   c.setSendUnicast(true);
                   c.setManualIp(true);
                   c.setStartIp(QHostAddress("10.0.0.5"));
                   c.setEndIp(QHostAddress("10.0.0.77"));
               })
            << QVariantMap{{"scan/sendUnicast", true}, {"update/manualIp", true},
                           {"scan/startIp", "10.0.0.5"}, {"scan/endIp", "10.0.0.77"}};
    // The highest values that the setters take; if one of them were refused, its default would
    // stay and the files would differ.
    QTest::newRow("every integer at its maximum")
            << full << Change([](AppConfig &c, const QString &) {
                   c.setScanTime(99000);
                   c.setUpdateTimeout(999000);
                   c.setNThreads(50);
                   c.setWaitWritten(999000);
                   c.setWaitRead(999000);
                   c.setWaitConnected(999000);
               })
            << QVariantMap{{"scan/scanTime", 99000}, {"update/timeout", 999000},
                           {"tcp/nThreads", 50}, {"tcp/waitWritten", 999000},
                           {"tcp/waitRead", 999000}, {"tcp/waitConnected", 999000}};
    // Semicolon, equals sign, comma and backslash have a meaning of their own in an INI file, so
    // this path needs quotes and escapes.
    QTest::newRow("folder with spaces, a backslash and separators")
            << full << Change([](AppConfig &c, const QString &home) {
                   // The backslash is part of the folder's name and no separator, which holds
                   // because the test is skipped on Windows.
                   QDir().mkpath(home + "/fw dir\\v2;x=y, z");
                   c.setFwDefaultDir(home + "/fw dir\\v2;x=y, z/image.hex");
               })
            << QVariantMap{{"update/fwDefaultDir", "{home}/fw dir\\v2;x=y, z"}};
}

void tst_AppConfig::fileAsQtWritesIt()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows the toolkit's INI writer keeps the order of the file read; the store's "
          "writer sorts as the toolkit does elsewhere.");
#endif
    QFETCH(QByteArray, initial);
    QFETCH(Change, change);
    QFETCH(QVariantMap, values);

    const QString home = m_home->path();
    // Noted before the marker is replaced, so that the choice between no file and an empty one
    // does not depend on what replace leaves of a null array.
    const bool noFile = initial.isNull();
    initial.replace("{home}", home.toUtf8());
    for (QVariant &value : values) {
        // Only texts can hold the marker. Turning the numbers and flags into texts would change
        // the types that the toolkit's writer is given.
        if (value.userType() == QMetaType::QString)
            value = value.toString().replace("{home}", home);
    }
    if (!noFile)
        writeFile(initial);
    {
        AppConfig config;
        change(config, home);
    }
    // Both sides start from the same bytes: the store has changed its own file, and QSettings
    // makes the same changes to a copy. They must agree in every byte, order and blank lines
    // included.
    QCOMPARE(readFile(), qtWritten(noFile ? QByteArray() : initial, values));
}

void tst_AppConfig::oldFileReadsTheSame()
{
    // The file as Qt 5's INI writer wrote it for the store, with texts that need its quotes and
    // escapes. Qt 6's writer would write the text as UTF-8; the file stays in Qt 5's form.
    const QString fwDir =
            m_home->path() + QString::fromUtf8("/fw dir\\j\xc3\xb6rg;v=2, \"new\" ");
    // The name holds a backslash, a letter outside ASCII, separators, quotes and a blank at its
    // end. It must exist on disk, or the getter would fall back to the home folder and hide a
    // reading error.
    QVERIFY(QDir().mkpath(fwDir));
    // In the file the backslash and the inner quotes each gain a backslash, and the letter given
    // above as the UTF-8 bytes c3 b6 appears as \xf6, its code point. The outer quotes keep the
    // final blank.
    const QByteArray qt5File = "[scan]\nendIp=192.168.0.254\nscanTime=99000\nsendUnicast=true\n"
                               "startIp=10.0.0.1\n\n"
                               "[tcp]\nnThreads=10\nwaitConnected=1\nwaitRead=1000\nwaitWritten=1000\n\n"
                               "[update]\nfwDefaultDir=\""
            + m_home->path().toUtf8()
            + "/fw dir\\\\j\\xf6rg;v=2, \\\"new\\\" \"\nmanualIp=false\ntimeout=120000\n";
    // Only a Qt 5 build can compare the sample with what its writer really produces; a later build
    // takes the literal as given and tests the reading alone.
    if (QT_VERSION < QT_VERSION_CHECK(6, 0, 0)) {
        QCOMPARE(qtWritten(QByteArray(), {{"update/fwDefaultDir", fwDir},
                                          {"scan/scanTime", 99000},
                                          {"scan/sendUnicast", true},
                                          {"scan/startIp", "10.0.0.1"},
                                          {"tcp/waitConnected", 1}}),
                 qt5File);
    }
    writeFile(qt5File);
    const QByteArray before = readFile();

    AppConfig config;
    // Equality here needs each escape undone, the final blank kept and the folder found on disk.
    QCOMPARE(config.fwDefaultDir(), fwDir);
    QCOMPARE(config.scanTime(), 99000);
    QVERIFY(config.sendUnicast());
    QCOMPARE(config.startIp().toString(), QStringLiteral("10.0.0.1"));
    QCOMPARE(config.endIp().toString(), QStringLiteral("192.168.0.254"));
    QCOMPARE(config.waitConnected(), 1);
    QCOMPARE(config.nThreads(), 10);
    // The folder of this path is the one just read, so nothing is written and the file keeps its
    // old escapes.
    config.setFwDefaultDir(fwDir + QStringLiteral("/image.hex"));
    QCOMPARE(readFile(), before);
}

// Provides a main function with a QCoreApplication, so the test needs no display. The moc file
// included below it holds the meta-object code for the class, which is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_AppConfig)
#include "tst_appconfig.moc"
