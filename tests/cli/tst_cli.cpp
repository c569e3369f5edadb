/*
 * Runs the built lumetra-cli as a child process inside a simulated lab and compares its exit code,
 * standard output and standard error with known values. LabControl supplies the other side: the
 * datagrams the lab saw, so a test can tell what was sent from what was merely printed. Before
 * each function or row, init() makes a new configuration folder and resets the lab, so counters
 * and instrument addresses start afresh. The set-network tests then scan again to see whether the
 * instrument reports its new address. One test drives CliRunner within this process instead, to
 * capture the progress display.
 */
#include "cli/clirunner.h"
#include "clirun.h"
#include "csvreader.h"
#include "discovery/catalog.h"
#include "labcontrol.h"
#include "labsetrecords.h"
#include "netconfig/changenetworkconfiguration.h"
#include "report/deviceformat.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString psMac = "00:0A:35:20:00:01";
const QString jsonMac = "00:0A:35:20:00:02";
const QString beamlineMac = "00:0A:35:20:00:03";
// A scan by broadcast does not find this instrument, so it is absent from expectedRecords(); the
// tests with a unicast range find it at 10.20.0.30.
const QString unicastMac = "00:0A:35:20:00:04";
const QString bridgeMac = "00:20:4A:20:00:50";

const QString setPrefix = "51756f72766978205365743a"; // "Quorvix Set:"
// In the datagram this is followed by the last two bytes of the MAC address and then the new IP
// address.
const QString ipSetupPrefix = "000000fc49502d53455455500000";

// What the lab's instruments report, field by field, in the order of DeviceFormat::fieldNames.
struct Expected
{
    QStringList fields;
    // A list of maps with one pair each, because a single map would sort the pairs by key and lose
    // the order in which they were reported.
    QList<QMap<QString, QString>> extra;
};

// Keyed by MAC address, so that a test can look up a record without relying on the order of the
// output. Index 7 of the fields is the MAC address and index 8 the IP address, which the CSV tests
// rely on. Group and description come from the program's own catalog where the instrument is
// listed there.
QMap<QString, Expected> expectedRecords()
{
    QMap<QString, Expected> records;
    records.insert(psMac, {{"1100", "MOD-A", catalogGroup("1100"), catalogDescription("1100"), "",
                            "PS-2001, \"rev A\"", "2.14", psMac, "192.168.0.10",
                            "255.255.255.0", "192.168.0.1", "1"},
                           {}});
    // The hard case for the output formats: quotes, a comma, a line break, a semicolon, an equals
    // sign and text beyond ASCII, all of which must come back unchanged.
    records.insert(jsonMac, {{"2300", "", "", "Picoammeter, 4 channels \"fast\"", "",
                              QString::fromUtf8("Ångström-µ-日本"), "1.0", jsonMac,
                              "192.168.0.20", "255.255.255.0", "192.168.0.1", ""},
                             {{{"ALPHA", "x,y"}},
                              {{"NOTE", "line1\nline2"}},
                              {{QString::fromUtf8("ZÜRICH"), QString::fromUtf8("Grüße; a=b")}}}});
    records.insert(beamlineMac, {{"2100", "B101", catalogGroup("2100"),
                                  catalogDescription("2100"), "", "21Y07W0012", "1.2.03",
                                  beamlineMac, "10.20.0.10", "255.255.255.0", "10.20.0.1", ""},
                                 {}});
    records.insert(bridgeMac, {{"4200", "VX-2050", catalogGroup("4200"),
                                catalogDescription("4200"), "", "VX-2050", "2.05", bridgeMac,
                                "10.20.0.50", "255.255.255.0", "192.168.0.1", "NA"},
                               {}});
    return records;
}

// Builds the text of the CSV column for the extra pairs, such as ALPHA=x,y;NOTE=... in the
// reported order. Separators inside a value are not escaped, so the result serves for comparing
// and not for splitting. Each map must hold a pair, as firstKey() needs one.
QString extraText(const QList<QMap<QString, QString>> &extra)
{
    QStringList pairs;
    for (const QMap<QString, QString> &pair : extra)
        pairs << pair.firstKey() + "=" + pair.first();
    return pairs.join(';');
}

} // namespace

// lumetra-cli run as a program inside a lab: every command against the simulator, the output
// read back field by field, the settings file read and left alone.
class tst_Cli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanJson();
    void scanCsv();
    void scanTable();
    void scanSelectedInterfaceOnly();
    void scanUnknownInterface();
    void progressOnlyWhenAsked();
    void settingsGiveTheDefaults();
    void optionsHoldForOneRunOnly();
    void interfaces_data();
    void interfaces();
    void setNetworkMovesAnInstrument();
    void setNetworkWithoutTo();
    void setNetworkIpSetupOnlyWithBridge_data();
    void setNetworkIpSetupOnlyWithBridge();
    void setNetworkReportsWhatWentOut_data();
    void setNetworkReportsWhatWentOut();
    void setNetworkRefused_data();
    void setNetworkRefused();
    void exitStatuses_data();
    void exitStatuses();
    void scanWarnsOutsideTheSelectedSubnets_data();
    void scanWarnsOutsideTheSelectedSubnets();

private:
    QJsonArray scanJsonArray(const QStringList &extraArguments = {});
    static QJsonObject byMac(const QJsonArray &devices, const QString &mac);

    QScopedPointer<QTemporaryDir> m_config;
};

void tst_Cli::initTestCase()
{
    // A skip in initTestCase skips every test function, so a machine without the lab reports no
    // failures.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(QFile::exists(LUMETRA_CLI_PATH));
}

void tst_Cli::init()
{
    // The reset deletes the folder of the previous function or row, together with its settings
    // file.
    m_config.reset(new QTemporaryDir);
    QVERIFY(m_config->isValid());
    QVERIFY(LabControl::reset());
}

void tst_Cli::cleanup()
{
    // The folder of a failed test is kept on disk, so that its settings file can be looked at.
    if (QTest::currentTestFailed())
        m_config->setAutoRemove(false);
}

// Failures are only warned about here, because the QtTest checks return without a value and cannot
// stand in this function. The caller gets an empty array, on which its own comparisons fail. Any
// text on standard error counts as a failure too.
QJsonArray tst_Cli::scanJsonArray(const QStringList &extraArguments)
{
    const CliRun run = runCli(QStringList{"scan", "--format", "json"} + extraArguments,
                              m_config->path());
    if (!run.finished || run.exitCode != 0 || !run.err.isEmpty()) {
        qWarning("scan failed: %d %s", run.exitCode, run.err.constData());
        return QJsonArray();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qWarning("output is not a JSON array: %s", run.out.constData());
    return document.array();
}

// Without a match the object is empty and its values read as empty strings, so a comparison with
// an expected address fails instead of crashing.
QJsonObject tst_Cli::byMac(const QJsonArray &devices, const QString &mac)
{
    for (const QJsonValue &value : devices) {
        if (value.toObject().value("macAddress").toString() == mac)
            return value.toObject();
    }
    return QJsonObject();
}

void tst_Cli::scanJson()
{
    const CliRun run = runCli({"scan", "--format", "json"}, m_config->path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    // Not a terminal: no progress, nothing at all on standard error.
    QCOMPARE(run.err, QByteArray());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    const QJsonArray devices = document.array();

    const QMap<QString, Expected> expected = expectedRecords();
    // Four instruments are expected. Together with the lookup by MAC address below, the equal
    // count rules out duplicates and strangers.
    QCOMPARE(devices.size(), expected.size()); // the unicast-only instrument is not asked
    const QStringList names = DeviceFormat::fieldNames();
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QJsonObject device = byMac(devices, it.key());
        QVERIFY2(!device.isEmpty(), qPrintable(it.key()));
        // The number of keys has to match as well, which rules out additions such as the warnings
        // key that scanWarnsOutsideTheSelectedSubnets expects.
        QCOMPARE(device.size(), names.size());
        for (int i = 0; i < it->fields.size(); ++i) {
            // Every text field must be a JSON string, even one that looks like a number, such as
            // 1100 or the DHCP value 1. toString() alone would turn a number into an empty string.
            QVERIFY(device.value(names.at(i)).isString());
            QCOMPARE(device.value(names.at(i)).toString(), it->fields.at(i));
        }
        const QJsonArray extra = device.value("extraInfo").toArray();
        QCOMPARE(extra.size(), it->extra.size());
        for (int e = 0; e < extra.size(); ++e) {
            const QJsonObject entry = extra.at(e).toObject();
            // One pair per entry; the list index keeps the order in which the instrument reported
            // them.
            QCOMPARE(entry.size(), 1);
            QCOMPARE(entry.value(it->extra.at(e).firstKey()).toString(),
                     it->extra.at(e).first());
        }
    }
    // The engine's order: the bridge's driver comes after the instruments that answered.
    QCOMPARE(devices.last().toObject().value("macAddress").toString(), bridgeMac);

    // Without a settings file the defaults apply, and none is created.
    QVERIFY(!QFile::exists(settingsFile(m_config->path())));
}

void tst_Cli::scanCsv()
{
    const CliRun run = runCli({"scan", "--format", "csv"}, m_config->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    bool ok = false;
    const QList<QStringList> records = readCsv(QString::fromUtf8(run.out), &ok);
    // Checked before the records are used, since readCsv returns whatever it could read even when
    // the quoting is broken.
    QVERIFY(ok);
    QCOMPARE(records.first(), DeviceFormat::csvFieldNames());
    const QMap<QString, Expected> expected = expectedRecords();
    // One header record and four instruments.
    QCOMPARE(records.size(), 1 + expected.size());
    for (int r = 1; r < records.size(); ++r) {
        const QStringList &record = records.at(r);
        QCOMPARE(record.size(), DeviceFormat::csvFieldNames().size());
        QVERIFY2(expected.contains(record.at(7)), qPrintable(record.at(7)));
        // value() returns a copy; binding it to a const reference keeps it alive to the end of the
        // loop body.
        const Expected &wanted = expected.value(record.at(7));
        QCOMPARE(record.mid(0, wanted.fields.size()), wanted.fields);
        // The column right after the text fields holds the extra pairs joined into one text.
        QCOMPARE(record.at(Device_t::textFieldCount), extraText(wanted.extra));
        QCOMPARE(record.last(), QString()); // no conflict, every instrument on the lab's subnet
    }
}

void tst_Cli::scanTable()
{
    const CliRun run = runCli({"scan"}, m_config->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    // A header, four instruments and the closing count make 6 lines. The line break inside one
    // instrument's extra information must not add a seventh.
    QCOMPARE(lines.size(), 1 + expectedRecords().size() + 1);
    QVERIFY(lines.first().contains("MAC address"));
    for (const QString &mac : expectedRecords().keys()) {
        int count = 0;
        // The bool adds 1 for each line that holds the address, so the sum shows both a missing
        // and a repeated instrument.
        for (const QString &line : lines)
            count += line.contains(mac);
        QCOMPARE(count, 1);
    }
    QCOMPARE(lines.last(), QStringLiteral("4 instruments found."));
}

void tst_Cli::scanSelectedInterfaceOnly()
{
    const QJsonArray devices = scanJsonArray({"--interface", "lab1"});
    QStringList macs;
    for (const QJsonValue &device : devices)
        macs << device.toObject().value("macAddress").toString();
    // Sorted because the order of the answers is not the point here; the expected list is in
    // ascending order.
    macs.sort();
    QCOMPARE(macs, QStringList({beamlineMac, bridgeMac}));
    // The lab's counters show that lab0 was not asked at all. The list of devices alone could not
    // tell that from answers being filtered out afterwards.
    const QJsonObject stats = LabControl::stats();
    QCOMPARE(stats.value("broadcastQueries").toObject().value("lab0").toInt(), 0);
    QCOMPARE(stats.value("broadcastQueries").toObject().value("lab1").toInt(), 1);
    QCOMPARE(stats.value("bridgeQueries").toObject().value("lab0").toInt(), 0);
}

void tst_Cli::scanUnknownInterface()
{
    // A valid name comes first and an unknown one second: the whole run must be refused before a
    // query goes out on lab1.
    const CliRun run = runCli({"scan", "--interface", "lab1", "--interface", "lab9"},
                              m_config->path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.errLines().first().contains("'lab9'"), run.err.constData());
    const QJsonObject broadcasts = LabControl::stats().value("broadcastQueries").toObject();
    for (const QJsonValue &count : broadcasts)
        QCOMPARE(count.toInt(), 0);
}

void tst_Cli::progressOnlyWhenAsked()
{
    // main() asks for progress when standard error is a terminal; here the runner is asked
    // directly, in this process.
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    // These names match the Quorvix/Lumetra folder that settingsFile() builds. The environment
    // variable set above does not reach later child processes, as runCli sets its own value for
    // them.
    QCoreApplication::setOrganizationName("Quorvix");
    QCoreApplication::setApplicationName("Lumetra");
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    CliRunner runner(outStream, errStream);
    runner.setProgressShown(true);
    QCOMPARE(runner.run({"lumetra-cli", "scan", "--format", "json", "--scan-time", "160"}), 0);

    // Each step starts with a carriage return to overwrite the one before, and a line feed comes
    // only after the last.
    QVERIFY2(err.endsWith("\rScanning... 100%\n"), qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
    // trimmed() removes the leading carriage return and the final line feed, which leaves one
    // entry per step.
    const QStringList steps = err.trimmed().split('\r', Qt::SkipEmptyParts);
    QVERIFY(steps.size() > 2);
    QCOMPARE(steps.first(), QStringLiteral("Scanning... 0%"));
    // The reply window ends at 99 %, which stays while the driver behind the bridge is asked.
    QCOMPARE(steps.at(steps.size() - 2), QStringLiteral("Scanning... 99%"));
    // Starts below 0, so that the first step of 0 % passes the strict comparison. A repeated or
    // falling percentage fails it.
    int previous = -1;
    for (const QString &step : steps) {
        QVERIFY2(step.startsWith("Scanning... ") && step.endsWith('%'), qPrintable(step));
        // The text before the number has 12 characters. "Scanning... 42%" has 15, so mid(12, 2)
        // takes "42" and leaves the percent sign.
        const int percent = step.mid(12, step.size() - 13).toInt();
        QVERIFY(percent > previous);
        previous = percent;
    }
    // The result itself stays clean.
    const QJsonArray devices = QJsonDocument::fromJson(out.toUtf8()).array();
    QVERIFY(!byMac(devices, psMac).isEmpty());
}

void tst_Cli::settingsGiveTheDefaults()
{
    QVERIFY(writeSettings(m_config->path(), "scanTime=300\nsendUnicast=true\n"
                                            "startIp=10.20.0.25\nendIp=10.20.0.35\n"));
    const QByteArray before = readFile(settingsFile(m_config->path()));

    const QJsonArray devices = scanJsonArray();
    QCOMPARE(byMac(devices, unicastMac).value("ipAddress").toString(),
             QStringLiteral("10.20.0.30"));
    const QJsonObject stats = LabControl::stats();
    // From .25 to .35 are 11 addresses, as both ends belong to the range; the two checks below ask
    // for each end once.
    QCOMPARE(stats.value("unicastTotal").toInt(), 11);
    QCOMPARE(stats.value("unicastQueries").toObject().value("10.20.0.25").toInt(), 1);
    QCOMPARE(stats.value("unicastQueries").toObject().value("10.20.0.35").toInt(), 1);
    // Compared byte for byte, so even a rewrite with the same values in another order would fail.
    QCOMPARE(readFile(settingsFile(m_config->path())), before);
}

void tst_Cli::optionsHoldForOneRunOnly()
{
    // The settings switch unicast off and name a range in the other subnet, so a found instrument
    // can be due to the options alone.
    QVERIFY(writeSettings(m_config->path(), "scanTime=300\nsendUnicast=false\n"
                                            "startIp=192.168.0.1\nendIp=192.168.0.254\n"));
    const QByteArray before = readFile(settingsFile(m_config->path()));

    const QJsonArray devices = scanJsonArray(
            {"--unicast", "10.20.0.28", "10.20.0.31", "--scan-time", "250"});
    QVERIFY(!byMac(devices, unicastMac).isEmpty());
    // From .28 to .31 are 4 addresses. The 254 of the settings' range would show up here at once.
    QCOMPARE(LabControl::stats().value("unicastTotal").toInt(), 4);
    QCOMPARE(readFile(settingsFile(m_config->path())), before);

    // The next run is back on the settings: no unicast at all.
    QVERIFY(LabControl::reset());
    const QJsonArray again = scanJsonArray();
    QVERIFY(!again.isEmpty());
    QVERIFY(byMac(again, unicastMac).isEmpty());
    QCOMPARE(LabControl::stats().value("unicastTotal").toInt(), 0);
}

void tst_Cli::interfaces_data()
{
    QTest::addColumn<QStringList>("arguments");
    // In the order lab0, lab1. An unselected interface is still listed; only its flag differs.
    QTest::addColumn<QList<bool>>("selected");

    QTest::newRow("every interface") << QStringList() << QList<bool>{true, true};
    QTest::newRow("one selected") << QStringList{"--interface", "lab1"}
                                  << QList<bool>{false, true};
}

void tst_Cli::interfaces()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<bool>, selected);

    const CliRun json = runCli(QStringList{"interfaces", "--format", "json"} + arguments,
                               m_config->path());
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.err, QByteArray());
    const QJsonArray array = QJsonDocument::fromJson(json.out).array();
    QCOMPARE(array.size(), 2);
    const QStringList names = {"lab0", "lab1"};
    const QStringList addresses = {"192.168.1.1", "10.20.1.1"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject entry = array.at(i).toObject();
        QCOMPARE(entry.value("name").toString(), names.at(i));
        QCOMPARE(entry.value("ip").toString(), addresses.at(i));
        QCOMPARE(entry.value("mask").toString(), QStringLiteral("255.255.254.0"));
        QCOMPARE(entry.value("selected").toBool(), selected.at(i));
    }

    const CliRun csv = runCli(QStringList{"interfaces", "--format", "csv"} + arguments,
                              m_config->path());
    QCOMPARE(csv.exitCode, 0);
    bool ok = false;
    const QList<QStringList> records = readCsv(csv.outText(), &ok);
    QVERIFY(ok);
    // The header and one record for each of the two interfaces.
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(2), QStringList({"lab1", "10.20.1.1", "255.255.254.0", "true"}));
    QCOMPARE(records.at(1).last(), selected.at(0) ? QStringLiteral("true")
                                                  : QStringLiteral("false"));

    // Listing sends nothing.
    const QJsonObject stats = LabControl::stats();
    QCOMPARE(stats.value("broadcastQueries").toObject().value("lab0").toInt(), 0);
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 0);
}

void tst_Cli::setNetworkMovesAnInstrument()
{
    const CliRun run = runCli({"set-network", "--mac", beamlineMac, "--ip", "10.20.0.110",
                               "--mask", "255.255.0.0", "--gateway", "10.20.0.254", "--to",
                               "10.20.0.10"},
                              m_config->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.outText().count('\n'), 1);
    QVERIFY(run.outText().contains("directly to 10.20.0.10"));

    // An instrument: no IP-SETUP, which would move any bridge with the same MAC tail.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    // One datagram straight to the address given with --to, and one broadcast from each of the two
    // interfaces, as no --interface limits them.
    QCOMPARE(sets.size(), 3);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
    const QString setHex = setPrefix + "000a35200003" "2711" "0a14006e" "ffff0000" "0a1400fe"
                                       "00000000";
    // The direct copy comes first and leaves from lab1's address, the interface whose subnet holds
    // 10.20.0.10.
    QCOMPARE(sets.at(0).toObject().value("to").toString(), QStringLiteral("10.20.0.10"));
    QCOMPARE(sets.at(0).toObject().value("from").toString(), QStringLiteral("10.20.1.1"));
    const QStringList links = {"lab0", "lab1"};
    const QStringList from = {"192.168.1.1", "10.20.1.1"};
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the direct copy, so the broadcasts stand at 1 and 2, in the order of the
        // interfaces.
        QCOMPARE(sets.at(1 + i).toObject().value("interface").toString(), links.at(i));
        QCOMPARE(sets.at(1 + i).toObject().value("from").toString(), from.at(i));
        QCOMPARE(sets.at(1 + i).toObject().value("to").toString(),
                 QStringLiteral("255.255.255.255"));
    }
    // All three copies must carry the same bytes, so it makes no difference which of them reaches
    // the instrument.
    for (const QJsonValue &set : sets)
        QCOMPARE(set.toObject().value("hex").toString(), setHex);

    // The new values are read from the instrument's own answer to a fresh scan and not from the
    // text of the first command.
    const QJsonObject device = byMac(scanJsonArray(), beamlineMac);
    QCOMPARE(device.value("ipAddress").toString(), QStringLiteral("10.20.0.110"));
    QCOMPARE(device.value("subnetMask").toString(), QStringLiteral("255.255.0.0"));
    QCOMPARE(device.value("gateway").toString(), QStringLiteral("10.20.0.254"));
}

void tst_Cli::setNetworkWithoutTo()
{
    const CliRun run = runCli({"set-network", "--mac", psMac, "--ip", "192.168.0.110", "--mask",
                               "255.255.255.0", "--gateway", "192.168.0.1", "--dhcp", "off",
                               "--interface", "lab0"},
                              m_config->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    // Only the broadcast on lab0: the copy for 0.0.0.0 stays on the host.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    QCOMPARE(sets.size(), 1);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
    QCOMPARE(sets.at(0).toObject().value("interface").toString(), QStringLiteral("lab0"));
    QCOMPARE(sets.at(0).toObject().value("to").toString(), QStringLiteral("255.255.255.255"));
    QCOMPARE(sets.at(0).toObject().value("hex").toString(),
             setPrefix + "000a35200001" "2711" "c0a8006e" "ffffff00" "c0a80001" "00000000");

    const QJsonObject device = byMac(scanJsonArray(), psMac);
    QCOMPARE(device.value("ipAddress").toString(), QStringLiteral("192.168.0.110"));
    // The instrument starts out with DHCP at 1, as expectedRecords() shows, so 0 proves that
    // --dhcp off took effect.
    QCOMPARE(device.value("dhcp").toString(), QStringLiteral("0"));
}

void tst_Cli::setNetworkIpSetupOnlyWithBridge_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<bool>("moved");

    // The lab's bridge is 00:20:4A:20:00:50 on lab1.
    QTest::newRow("instrument whose MAC ends like the bridge's: the bridge stays")
            << "00:0A:35:99:00:50" << false << false;
    QTest::newRow("the bridge with --bridge: its IP-SETUP moves it") << bridgeMac << true
                                                                     << true;
}

void tst_Cli::setNetworkIpSetupOnlyWithBridge()
{
    QFETCH(QString, mac);
    QFETCH(bool, bridge);
    QFETCH(bool, moved);

    // Asks the lab anew at each call, so the same lambda gives the address before and after the
    // command. A bridge that is not listed gives an empty string.
    const auto bridgeAddress = [] {
        for (const QJsonValue &value : LabControl::currentLab().value("bridges").toArray()) {
            if (value.toObject().value("mac").toString() == bridgeMac)
                return value.toObject().value("ip").toString();
        }
        return QString();
    };
    const QString before = bridgeAddress();
    // An empty text here would mean the bridge was not found, and the comparison at the end would
    // prove nothing.
    QVERIFY(!before.isEmpty());
    QStringList arguments = {"set-network", "--mac", mac, "--ip", "10.20.0.60", "--mask",
                             "255.255.255.0", "--gateway", "10.20.0.1", "--interface", "lab1"};
    if (bridge)
        arguments << "--bridge";
    else
        arguments << "--no-verify"; // no instrument carries that MAC: it would be missing
    const CliRun run = runCli(arguments, m_config->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.outText().contains("with the bridge's IP-SETUP"), bridge);

    const QJsonObject stats = setRecordsUpToNow();
    // The ordinary set datagram goes out once on lab1 in both rows; only the IP-SETUP depends on
    // --bridge.
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 1);
    const QJsonArray ipSetups = stats.value("ipSetupDatagrams").toArray();
    QCOMPARE(ipSetups.size(), bridge ? 1 : 0);
    if (bridge) {
        const QJsonObject record = ipSetups.at(0).toObject();
        QCOMPARE(record.value("interface").toString(), QStringLiteral("lab1"));
        // Only the MAC tail 0050 is sent, then 0a14003c for 10.20.0.60. That is why the other
        // row's 00:0A:35:99:00:50 would hit the same bridge if an IP-SETUP went out for it.
        QCOMPARE(record.value("hex").toString(), ipSetupPrefix + "0050" "0a14003c");
        QCOMPARE(record.value("applied").toBool(), true);
    }
    const QString expected = moved ? QStringLiteral("10.20.0.60") : before;
    // The lab's own record and the answer to a scan have to agree on where the bridge is now.
    QCOMPARE(bridgeAddress(), expected);
    QCOMPARE(byMac(scanJsonArray(), bridgeMac).value("ipAddress").toString(), expected);
}

void tst_Cli::setNetworkReportsWhatWentOut_data()
{
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("sets");

    // Both rows expect the same reason: as an error when nothing else went out, and as a warning
    // when the direct copy did.
    const QString unsent = "the broadcast could not be sent from lab0 (192.168.1.1): its "
                           "address could not be bound to UDP port 30719";
    QTest::newRow("no broadcast and no --to: nothing sent, status 1")
            << QStringList() << 1 << "" << "lumetra-cli set-network: nothing was sent: " + unsent
            << 0;
    // One way of delivery is enough for status 0, but the failed broadcast must still be mentioned
    // on standard error.
    QTest::newRow("no broadcast, the copy to --to went out")
            << QStringList{"--to", "192.168.0.10"} << 0 << "DHCP off, directly to 192.168.0.10."
            << "lumetra-cli set-network: warning: " + unsent << 1;
}

// lab0's address on the set port is held by a socket that shares it with nobody, so the
// broadcast cannot bind there (nor could a confirming scan's query: --no-verify).
void tst_Cli::setNetworkReportsWhatWentOut()
{
    QFETCH(QStringList, to);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, sets);

    QUdpSocket holder;
    // Bound before the program starts and held through its whole run; a failure to bind stops the
    // row, since the broadcast would then go out.
    QVERIFY(holder.bind(QHostAddress("192.168.1.1"), 30719, QAbstractSocket::DontShareAddress));
    const CliRun run = runCli(QStringList{"set-network", "--mac", psMac, "--ip", "192.168.0.110",
                                          "--mask", "255.255.255.0", "--gateway", "192.168.0.1",
                                          "--interface", "lab0", "--no-verify"}
                                      + to,
                              m_config->path());
    // Frees the port before any check can leave the function early; the next row has to bind it
    // again.
    holder.close();
    QCOMPARE(run.exitCode, status);
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.errLines().first().startsWith(err), run.err.constData());
    if (out.isEmpty()) {
        QVERIFY(run.out.isEmpty());
    } else {
        QCOMPARE(run.outText().count('\n'), 1);
        QVERIFY2(run.outText().contains(out), run.out.constData());
        // The success line may name only what was really sent, so it must not speak of a
        // broadcast.
        QVERIFY(!run.outText().contains("broadcast"));
    }

    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray records = stats.value("setDatagrams").toArray();
    QCOMPARE(records.size(), sets);
    // The count alone would not show which copy arrived; the one that did must be the direct one.
    for (const QJsonValue &record : records)
        QCOMPARE(record.toObject().value("to").toString(), QStringLiteral("192.168.0.10"));
}

void tst_Cli::setNetworkRefused_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "set-network"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    // A set of values that is valid as a whole. Each row spoils one of them or adds to it, so the
    // refusal can be traced to that one option.
    const QStringList values = {"--ip", "192.168.0.120", "--mask", "255.255.255.0", "--gateway",
                                "192.168.0.1", "--to", "192.168.0.10"};
    const auto with = [&values](const QString &option, const QString &value) {
        QStringList arguments = values;
        const int at = arguments.indexOf(option);
        if (at < 0)
            arguments << option << value;
        else
            arguments[at + 1] = value;
        return arguments;
    };
    QTest::newRow("address 0") << with("--ip", "0.0.0.0") << 1 << "--ip";
    QTest::newRow("address multicast") << with("--ip", "224.0.0.1") << 1
                                       << "--ip: 224.0.0.1 is a multicast address";
    QTest::newRow("mask all ones") << with("--mask", "255.255.255.255") << 1 << "--mask";
    // A mask must be ones followed by zeros; here the last byte has ones again after a byte of
    // zeros.
    QTest::newRow("mask with a gap") << with("--mask", "255.255.0.255") << 1
                                     << "--mask: 255.255.0.255 is not a subnet mask";
    QTest::newRow("gateway 0") << with("--gateway", "0.0.0.0") << 1 << "--gateway";
    QTest::newRow("--to the broadcast of the excluded interface's subnet")
            << with("--to", "10.20.1.255") + QStringList{"--interface", "lab0"} << 1
            << "--to: 10.20.1.255 is the broadcast address of the subnet 10.20.0.0/23 of lab1";
    QTest::newRow("--to 0.0.0.0") << with("--to", "0.0.0.0") << 1 << "--to: 0.0.0.0";
    QTest::newRow("--to loopback") << with("--to", "127.0.0.1") << 1 << "--to: 127.0.0.1";
    // Status 2 is for arguments that cannot be read as what they should be, such as an address of
    // three parts. Status 1 in the rows above is for values that are well formed but not
    // acceptable.
    QTest::newRow("address shorthand: a usage error") << with("--ip", "192.168.120") << 2
                                                      << "--ip";
    // The added digit makes the last group 011, three digits instead of two.
    QTest::newRow("mac with a digit too many: a usage error")
            << QStringList{"--mac", psMac + "1"} + values << 2 << "--mac";
}

void tst_Cli::setNetworkRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, reason);

    // A row that tries a MAC of its own gives it; the others name the power supply.
    QStringList line = {"set-network"};
    if (!arguments.contains("--mac"))
        line << "--mac" << psMac;
    const CliRun run = runCli(line + arguments, m_config->path());
    QCOMPARE(run.exitCode, status);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.errLines().size(), 1);
    // The message names the command and then starts the reason with the option at fault, so the
    // row's text must follow directly.
    QVERIFY2(run.errLines().first().startsWith("lumetra-cli set-network: " + reason),
             run.err.constData());

    const QJsonObject stats = setRecordsUpToNow();
    // Refused means refused before sending: neither kind of datagram may have reached the lab.
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 0);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
}

void tst_Cli::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // The start of standard output for the rows with status 0. The other rows leave it empty, as
    // exitStatuses() expects no output from them.
    QTest::addColumn<QString>("output");

    QTest::newRow("program help") << QStringList{"--help"} << 0 << "Usage: lumetra-cli COMMAND";
    QTest::newRow("scan help") << QStringList{"scan", "--help"} << 0
                               << "Usage: lumetra-cli scan [options]";
    QTest::newRow("interfaces help") << QStringList{"interfaces", "-h"} << 0
                                     << "Usage: lumetra-cli interfaces [options]";
    QTest::newRow("set-network help") << QStringList{"set-network", "--help"} << 0
                                      << "Usage: lumetra-cli set-network [options]";
    QTest::newRow("no command") << QStringList() << 2 << "";
    QTest::newRow("unknown command") << QStringList{"flash"} << 2 << "";
    // Only the mask is missing, so the usage error cannot come from another option.
    QTest::newRow("set-network without a mask")
            << QStringList{"set-network", "--mac", psMac, "--ip", "192.168.0.9", "--gateway",
                           "192.168.0.1"}
            << 2 << "";
    QTest::newRow("scan with a bad format") << QStringList{"scan", "--format", "xml"} << 2 << "";
    QTest::newRow("upgrade help") << QStringList{"upgrade", "--help"} << 0
                                  << "Usage: lumetra-cli upgrade [options]";
    QTest::newRow("upgrade with a bad code")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "192.168.0.10", "--code", "1f80"}
            << 2 << "";
    // The address is well formed and so no usage error; it is refused for what it is, as in the
    // set-network rows.
    QTest::newRow("upgrade with a multicast address")
            << QStringList{"upgrade", "--file", "ps.updt", "--ip", "224.0.0.1", "--code", "1100"}
            << 1 << "";
    // Zero is a readable number outside the accepted range, hence status 1 and not 2.
    QTest::newRow("scan time out of range") << QStringList{"scan", "--scan-time", "0"} << 1 << "";
}

void tst_Cli::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);

    const CliRun run = runCli(arguments, m_config->path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, status);
    // The two outputs exclude each other: help goes to standard output alone, an error to standard
    // error alone, as a single line that starts with the program's name.
    if (status == 0) {
        QVERIFY(run.outText().startsWith(output));
        QVERIFY(run.err.isEmpty());
    } else {
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.errLines().size(), 1);
        QVERIFY(run.errLines().first().startsWith("lumetra-cli"));
    }
    // Nothing of these reaches the lab.
    QCOMPARE(LabControl::stats().value("broadcastQueries").toObject().value("lab0").toInt(), 0);
}

// With only lab0 selected, the unicast-only instrument of lab1 is found outside every selected
// subnet; the instruments of lab0 carry no warning.
void tst_Cli::scanWarnsOutsideTheSelectedSubnets_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
    QTest::newRow("table") << "table";
}

void tst_Cli::scanWarnsOutsideTheSelectedSubnets()
{
    QFETCH(QString, format);
    const QString unicastOnly = "10.20.0.30";
    // Both ends of the range are the same address, so exactly one unicast query is asked for.
    const CliRun run = runCli({"scan", "--format", format, "--interface", "lab0", "--unicast",
                               unicastOnly, unicastOnly},
                              m_config->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QString subnetText = "subnet 10.20.0.0/24";

    if (format == "json") {
        const QJsonArray devices = QJsonDocument::fromJson(run.out).array();
        // The two instruments at 192.168.0.x answer the broadcast on lab0, and the third answers
        // the unicast.
        QCOMPARE(devices.size(), 3);
        for (const QJsonValue &value : devices) {
            const QJsonObject device = value.toObject();
            const bool outside = device.value("ipAddress").toString() == unicastOnly;
            // Without a warning the key must be absent altogether; an empty array would fail here.
            QCOMPARE(device.contains("warnings"), outside);
            if (!outside)
                continue;
            const QJsonArray warnings = device.value("warnings").toArray();
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().toString().contains(subnetText),
                     qPrintable(warnings.first().toString()));
        }
    } else if (format == "csv") {
        bool ok = false;
        const QList<QStringList> records = readCsv(run.outText(), &ok);
        QVERIFY(ok);
        // The header and three instruments; the loop starts at 1 to pass over the header.
        QCOMPARE(records.size(), 4);
        for (int r = 1; r < records.size(); ++r) {
            // Column 8 is the IP address, as in expectedRecords(), and the last column holds the
            // warnings.
            const bool outside = records.at(r).at(8) == unicastOnly;
            QCOMPARE(records.at(r).last().contains(subnetText), outside);
            QCOMPARE(records.at(r).last().isEmpty(), !outside);
        }
    } else {
        const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
        // The instrument's row has the mark after the address, and the note has it before the
        // address. The leading space in the next filter keeps the note out of the count, so it
        // shows that no other row is marked.
        QCOMPARE(lines.filter(unicastOnly + " (!)").size(), 1);
        QCOMPARE(lines.filter(" (!)").size(), 1);
        const QStringList notes = lines.filter("(!) " + unicastOnly);
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(subnetText), qPrintable(notes.first()));
    }
}

// Creates a QCoreApplication, which the sockets and processes used here need, but no GUI, so the
// tests run without a display.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
