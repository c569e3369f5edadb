/*
 * Runs lumetra-cli with set-network --plan in a simulated lab and checks each run from three
 * sides: its exit status and texts, the datagrams the simulator recorded, and the addresses the
 * lab reports afterwards. Each test writes its plan with writePlan, hands the path to runCli and
 * then reads setRecordsUpToNow and labEntry. The lab is reset before every test and every data
 * row, so the expected datagram counts belong to a single run. The constants at the top tie the
 * plan's rows, the MACs and the expected bytes together and have to change together.
 */
#include "clirun.h"
#include "labcontrol.h"
#include "labsetrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString psMac = "00:0A:35:40:00:01";
const QString beamlineMac = "00:0A:35:40:00:02";
const QString jsonMac = "00:0A:35:40:00:03";
const QString transducerMac = "00:0A:35:40:00:04";
const QString bridgeMac = "00:20:4A:40:00:05";
const QString ignoringMac = "00:0A:35:40:00:06";
const QString takingMac = "00:0A:35:40:00:07";
const QString setPrefix = "51756f72766978205365743a"; // "Quorvix Set:"
// Goes before the digits 0005, which bridgeMac also ends in, and the new address in hexadecimal;
// fiveMovedAndConfirmed joins the three parts.
const QString ipSetupPrefix = "000000fc49502d53455455500000";

// The five instruments moved from 192.168.0.11-15 to 192.168.0.111-115, the power supply to
// DHCP off. With a BOM and CR LF, as a spreadsheet saves it.
const QByteArray fivePlan = "\xEF\xBB\xBFgroup,macAddress,ipAddress,subnetMask,gateway,dhcp\r\n"
                            "\"Power, supplies\",00:0A:35:40:00:01,192.168.0.111,255.255.255.0,"
                            "192.168.0.1,0\r\n"
                            "Beamline,00:0A:35:40:00:02,192.168.0.112,255.255.255.0,"
                            "192.168.1.254,0\r\n"
                            ",00:0A:35:40:00:03,192.168.0.113,255.255.255.0,192.168.0.1,\r\n"
                            ",00-0a-35-40-00-04,192.168.0.114,255.255.255.0,192.168.0.1,0\r\n"
                            "Driver,00:20:4A:40:00:05,192.168.0.115,255.255.255.0,"
                            "192.168.0.1,0\r\n";

// Searches one list of the lab, such as "instruments" or "bridges". No match gives an empty
// object, whose "ip" reads as an empty string, so a comparison with an expected address fails
// instead of crashing.
QJsonObject labEntry(const QString &kind, const QString &mac)
{
    for (const QJsonValue &value : LabControl::currentLab().value(kind).toArray()) {
        const QJsonObject entry = value.toObject();
        // An entry has its MAC either at the top level or as "MAC" inside its "json" object, so
        // both places are tried, the top level first.
        const QString entryMac = entry.contains("mac")
                ? entry.value("mac").toString()
                : entry.value("json").toObject().value("MAC").toString();
        if (entryMac.compare(mac, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QJsonObject();
}

QString addressHex(const char *address)
{
    const QStringList octets = QString::fromLatin1(address).split('.');
    QString hex;
    // The width of 2 with a zero as fill matters: the octet 0 must give "00", or every later byte
    // of the expected datagram would shift.
    for (const QString &octet : octets)
        hex += QStringLiteral("%1").arg(octet.toInt(), 2, 16, QLatin1Char('0'));
    return hex;
}

} // namespace

// lumetra-cli set-network --plan inside a lab: nothing on the wire for a dry run or a plan that
// does not fit the scan; five instruments moved and confirmed; one that ignores its datagram.
class tst_CliPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void dryRunSendsNothing();
    void conflictingPlanRefused_data();
    void conflictingPlanRefused();
    void fiveMovedAndConfirmed();
    void oneIgnoresItsDatagram();

private:
    QString writePlan(const QByteArray &text);

    // Holds the plan files and is also the directory passed to runCli. It is removed with the test
    // object.
    QTemporaryDir m_dir;
    int m_plans = 0;
};

void tst_CliPlan::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so outside a lab none of them fails.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(LUMETRA_CLI_PATH));
}

void tst_CliPlan::init()
{
    // Qt Test calls init before each test function and before each data row. Without the reset,
    // addresses moved by one test would be the starting point of the next, and the datagram counts
    // would add up.
    QVERIFY(LabControl::reset());
}

QString tst_CliPlan::writePlan(const QByteArray &text)
{
    // The counter rises before use, so the files are plan1.csv, plan2.csv and so on, and no test
    // reads the plan of another.
    const QString path = m_dir.filePath(QStringLiteral("plan%1.csv").arg(++m_plans));
    QFile file(path);
    // A short write counts as a failure too. The empty path returned is what the callers check
    // before they start the program. On success the file is closed as it goes out of scope, so its
    // bytes are written out before the program opens it.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

void tst_CliPlan::dryRunSendsNothing()
{
    const QString path = writePlan(fivePlan);
    QVERIFY(!path.isEmpty());
    const CliRun run = runCli({"set-network", "--plan", path, "--dry-run", "--format", "json"},
                              m_dir.path());
    QCOMPARE(run.exitCode, 0);
    // The beamline row's gateway lies outside its new subnet: a warning, still planned.
    QCOMPARE(run.errLines(),
             QStringList{"lumetra-cli set-network: warning: " + path + ": line 3, gateway: the "
                         "gateway 192.168.1.254 lies outside the new subnet 192.168.0.0/24"});
    const QJsonArray report = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(report.size(), 5);
    // The instrument codes in the order of the plan's rows; they come from the scan, as the plan
    // has no such column.
    const QStringList codes = {"1100", "2100", "2300", "3100", "4200"};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject row = report.at(i).toObject();
        QCOMPARE(row.value("outcome").toString(), QStringLiteral("planned"));
        QCOMPARE(row.value("line").toInt(), i + 2);
        QCOMPARE(row.value("code").toString(), codes.at(i));
        QCOMPARE(row.value("oldIpAddress").toString(), QStringLiteral("192.168.0.1%1").arg(i + 1));
        QCOMPARE(row.value("directedTo").toString(), QStringLiteral("192.168.0.1%1").arg(i + 1));
        QCOMPARE(row.value("ipAddress").toString(), QStringLiteral("192.168.0.11%1").arg(i + 1));
        QCOMPARE(row.value("ipSetup").toString(), i == 4 ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // The first scan went out, nothing else.
    const QJsonObject stats = setRecordsUpToNow();
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 0);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
    // Shows that the program did reach the network, so the two zero counts above mean that it held
    // back its datagrams and not that it never ran. The lower bound leaves room for repeated
    // queries.
    QVERIFY(LabControl::stats().value("broadcastQueries").toObject().value("lab0").toInt() >= 1);
    QCOMPARE(labEntry("instruments", psMac).value("ip").toString(), QStringLiteral("192.168.0.11"));
}

void tst_CliPlan::conflictingPlanRefused_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("errParts");

    // The group and dhcp columns of fivePlan are left out here, and the plans are still read.
    const QByteArray header = "macAddress,ipAddress,subnetMask,gateway\n";
    QTest::newRow("an address an instrument the plan leaves answers at")
            << header + "00:0A:35:40:00:01,192.168.0.111,255.255.255.0,192.168.0.1\n"
                        "00:0A:35:40:00:02,192.168.0.30,255.255.255.0,192.168.0.1\n"
            << 1
            << QStringList{"line 3, ipAddress: 192.168.0.30 is answered by 00:0A:35:40:00:30 "
                           "(3100), which the plan does not move away",
                           "the plan does not fit what the scan found (8 instruments); nothing "
                           "was sent"};
    QTest::newRow("a MAC that no instrument of the lab has")
            << header + "00:0A:35:40:00:01,192.168.0.111,255.255.255.0,192.168.0.1\n"
                        "00:0A:35:40:00:99,192.168.0.119,255.255.255.0,192.168.0.1\n"
            << 1
            << QStringList{"line 3, macAddress: 00:0A:35:40:00:99: no instrument with this MAC "
                           "answered the scan",
                           "nothing was sent"};
    // This clash shows from the plan alone, so the closing message speaks of a refused plan and
    // not of what the scan found.
    QTest::newRow("two rows on one address")
            << header + "00:0A:35:40:00:01,192.168.0.111,255.255.255.0,192.168.0.1\n"
                        "00:0A:35:40:00:02,192.168.0.111,255.255.255.0,192.168.0.1\n"
            << 1
            << QStringList{"line 3, ipAddress: 192.168.0.111 is given to the instrument on "
                           "line 2 already",
                           "the plan is refused; nothing was sent"};
    // Three values under four columns leave the gateway without one. That is a plan that cannot be
    // read, status 2, unlike the readable but refused plans above with status 1.
    QTest::newRow("a row that cannot be read: status 2")
            << header + "00:0A:35:40:00:01,192.168.0.111,255.255.255.0\n" << 2
            << QStringList{"line 2, gateway: missing", "the plan cannot be read; nothing was sent"};
}

void tst_CliPlan::conflictingPlanRefused()
{
    QFETCH(QByteArray, plan);
    QFETCH(int, status);
    QFETCH(QStringList, errParts);

    const QString path = writePlan(plan);
    QVERIFY(!path.isEmpty());
    // There is no --dry-run here, so only the refusal itself keeps the datagrams from going out.
    const CliRun run = runCli({"set-network", "--plan", path}, m_dir.path());
    QCOMPARE(run.exitCode, status);
    QVERIFY(run.out.isEmpty());
    const QStringList lines = run.errLines();
    // The counts must agree before the loop indexes errParts by line; a failed QCOMPARE leaves the
    // function.
    QCOMPARE(lines.size(), errParts.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines.at(i).startsWith("lumetra-cli set-network: "), run.err.constData());
        QVERIFY2(lines.at(i).contains(errParts.at(i)), run.err.constData());
    }

    // Nothing on the wire, nothing moved.
    const QJsonObject stats = setRecordsUpToNow();
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 0);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
    // In the first three cases the power supply's own row has no fault, yet it stays at its old
    // address: one bad row stops the whole plan.
    QCOMPARE(labEntry("instruments", psMac).value("ip").toString(), QStringLiteral("192.168.0.11"));
}

void tst_CliPlan::fiveMovedAndConfirmed()
{
    const QString path = writePlan(fivePlan);
    QVERIFY(!path.isEmpty());
    const CliRun run = runCli({"set-network", "--plan", path, "--settle", "200", "--format",
                               "csv"},
                              m_dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.errLines(),
             QStringList{"lumetra-cli set-network: warning: " + path + ": line 3, gateway: the "
                         "gateway 192.168.1.254 lies outside the new subnet 192.168.0.0/24"});
    // The CSV report ends its lines with CR LF, while the table read in oneIgnoresItsDatagram uses
    // a bare line feed.
    const QStringList lines = run.outText().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines.at(0).startsWith("line,macAddress,code,oldIpAddress,ipAddress,subnetMask,"
                                    "gateway,dhcp,ipSetup,directedTo,outcome,foundIpAddress"),
             run.out.constData());
    for (int i = 1; i <= 5; ++i) {
        QVERIFY2(lines.at(i).contains(QStringLiteral(",confirmed,192.168.0.11%1,").arg(i)),
                 run.out.constData());
    }

    // Each row directly to its old address and by broadcast on lab0; only the bridge's row has
    // the IP-SETUP.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    // Five rows with two copies each. The loop below reads them in pairs: row i has its directed
    // copy at 2 * i and its broadcast at 2 * i + 1.
    QCOMPARE(sets.size(), 10);
    const QStringList macs = {"000a35400001", "000a35400002", "000a35400003", "000a35400004",
                              "00204a400005"};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject directed = sets.at(2 * i).toObject();
        const QJsonObject broadcast = sets.at(2 * i + 1).toObject();
        QCOMPARE(directed.value("to").toString(), QStringLiteral("192.168.0.1%1").arg(i + 1));
        QCOMPARE(broadcast.value("to").toString(), QStringLiteral("255.255.255.255"));
        const QString address = QStringLiteral("192.168.0.11%1").arg(i + 1);
        const QString hex = setPrefix + macs.at(i) + "2711" + addressHex(qPrintable(address))
                + "ffffff00" + (i == 1 ? "c0a801fe" : "c0a80001") + "00000000";
        QCOMPARE(directed.value("hex").toString(), hex);
        QCOMPARE(broadcast.value("hex").toString(), hex);
        // The bridge is no instrument: set datagrams do not move it, its IP-SETUP does.
        QCOMPARE(broadcast.value("applied").toBool(), i != 4);
    }
    const QJsonArray ipSetups = stats.value("ipSetupDatagrams").toArray();
    QCOMPARE(ipSetups.size(), 1);
    QCOMPARE(ipSetups.at(0).toObject().value("hex").toString(),
             ipSetupPrefix + "0005" + addressHex("192.168.0.115"));

    for (const QString &mac : {psMac, beamlineMac, jsonMac, transducerMac}) {
        const QJsonObject entry = labEntry("instruments", mac);
        QVERIFY2(entry.value("ip").toString().startsWith("192.168.0.11"), qPrintable(mac));
    }
    QCOMPARE(labEntry("instruments", psMac).value("dhcp").toBool(), false);
    // The bridge stands in a list of its own, so looking for its MAC under "instruments" would not
    // do.
    QCOMPARE(labEntry("bridges", bridgeMac).value("ip").toString(),
             QStringLiteral("192.168.0.115"));
}

void tst_CliPlan::oneIgnoresItsDatagram()
{
    const QString path = writePlan("macAddress,ipAddress,subnetMask,gateway\n"
                                   "00:0A:35:40:00:06,192.168.0.126,255.255.255.0,192.168.0.1\n"
                                   "00:0A:35:40:00:07,192.168.0.127,255.255.255.0,192.168.0.1\n");
    QVERIFY(!path.isEmpty());
    const CliRun run = runCli({"set-network", "--plan", path, "--settle", "200"}, m_dir.path());
    // One unconfirmed row is enough for status 1, although the other row was confirmed.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errLines(),
             QStringList{"lumetra-cli set-network: 1 of 2 rows not confirmed after 200 ms: "
                         "00:0A:35:40:00:06 (unchanged)"});
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    // A heading, two rows and the summary; without --format the report is a table.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(1).contains("unchanged  192.168.0.16 (mask 255.255.255.0, gateway "
                                  "192.168.0.1, DHCP )"),
             run.out.constData());
    QVERIFY2(lines.at(2).contains("confirmed  192.168.0.127"), run.out.constData());
    QCOMPARE(lines.at(3), QStringLiteral("2 rows: 1 unchanged, 1 confirmed."));

    // Both were sent; the one took it, the other did not.
    const QJsonArray sets = setRecordsUpToNow().value("setDatagrams").toArray();
    // Two rows with two copies each. Records 0 and 1 belong to the instrument that ignores them, 2
    // and 3 to the one that takes them, hence the test for i >= 2.
    QCOMPARE(sets.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(sets.at(i).toObject().value("applied").toBool(), i >= 2);
    QCOMPARE(labEntry("instruments", ignoringMac).value("ip").toString(),
             QStringLiteral("192.168.0.16"));
    QCOMPARE(labEntry("instruments", takingMac).value("ip").toString(),
             QStringLiteral("192.168.0.127"));
}

// Makes a main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CliPlan)
#include "tst_cliplan.moc"
