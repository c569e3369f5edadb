/*
 * Checks that changing an instrument's network settings puts the right datagrams on the right
 * links and takes effect in a simulated lab. A typical test builds an interface list with one link
 * switched off, calls changeNetworkConfiguration, then compares three views of the result: the
 * datagrams the lab recorded, the lab's own state, and what a fresh client scan reports. The lab
 * is shared by the tests and keeps what they change, so it is reset before each run. Data rows and
 * index arithmetic rely on the interface order lab0, lab1, lab2, which is verified once before
 * anything else.
 */
#include "discovery/client.h"
#include "discovery/interfaces.h"
#include "labcontrol.h"
#include "labsetrecords.h"
#include "netconfig/changenetworkconfiguration.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QtTest>

namespace {

// Expected payloads are written as hex text and compared with the recorded hex, so spelling
// counts: lower case, no separators.
const QString setPrefix = QStringLiteral("51756f72766978205365743a"); // "Quorvix Set:"
const QString ipSetupPrefix = QStringLiteral("000000fc49502d53455455500000");

using IpSetup = changeNetworkConfiguration::IpSetup;

quint32 address(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

} // namespace

// Needed for IpSetup to serve as a test data column with addColumn and QFETCH. The macro must
// stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(changeNetworkConfiguration::IpSetup)

// Set and IP-SETUP datagrams on the wire of a lab: what the simulator receives on which link
// and from which address, what it changes, and what a rescan shows afterwards.
class tst_NetConfig : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init before each test function and again before each of
    // its data rows. A slot ending in _data fills the table for the slot of the same name.
    void initTestCase();
    void init();

    void directedAndBroadcastCopies_data();
    void directedAndBroadcastCopies();
    void ipSetupMovesOnlyTheBridge_data();
    void ipSetupMovesOnlyTheBridge();
    void unselectedInterfaceSendsNothing();
    void reportsWhatWentOut_data();
    void reportsWhatWentOut();
    void rejectedValuesSendNothing_data();
    void rejectedValuesSendNothing();
    void applyRowsSendsEveryRowWithDhcpOff();

private:
    QList<interfaces_t> selection() const;
    QString hostAddress(const QString &interfaceName) const;
    QList<Device_t> rescan();
    static QJsonObject labEntry(const QString &list, const QString &mac);
    static Device_t deviceWithMac(const QList<Device_t> &devices, const QString &mac);
};

void tst_NetConfig::initTestCase()
{
    // A skip here skips the whole test case, so on a machine without the lab nothing is sent.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(!LabControl::labFile().isEmpty());
    QStringList names;
    // Pins both the order and the selection the tests assume. The host must offer exactly these
    // three interfaces; an extra one would change the number of broadcasts and shift the indexes
    // used later.
    for (const interfaces_t &entry : selection())
        names << entry.name + (entry.selected ? "+" : "-");
    QCOMPARE(names, QStringList({"lab0+", "lab1+", "lab2-"}));
}

void tst_NetConfig::init()
{
    // Each data row starts from the same lab, so a row may move an instrument without disturbing
    // the next one.
    QVERIFY(LabControl::reset());
}

// Takes the host's real interfaces and overwrites the selected flag of each: on for all but lab2.
// That leaves two sending links, which is where the broadcast counts of 2 below come from.
QList<interfaces_t> tst_NetConfig::selection() const
{
    QList<interfaces_t> list = buildInterfaceList(hostAddressEntries(), {});
    for (interfaces_t &entry : list)
        entry.selected = entry.name != QLatin1String("lab2");
    return list;
}

QString tst_NetConfig::hostAddress(const QString &interfaceName) const
{
    for (const QJsonValue &value : LabControl::labFile().value("interfaces").toArray()) {
        const QJsonObject lab = value.toObject();
        if (lab.value("name").toString() == interfaceName)
            return lab.value("address").toString().section('/', 0, 0);
    }
    return QString();
}

// Scans with a new client each time, so the result holds nothing from an earlier scan. The list is
// taken by value before the client clears its devices.
QList<Device_t> tst_NetConfig::rescan()
{
    Client client;
    client.scanTime = 400;
    client.waitConnected = 300;
    client.waitWritten = 300;
    client.waitRead = 300;
    // All links are scanned, lab2 included, whatever the test selected for sending. Otherwise an
    // instrument behind lab2 could not be shown to have kept its address.
    QList<interfaces_t> everything = selection();
    for (interfaces_t &entry : everything)
        entry.selected = true;
    // Handles pending events whenever the scan reports progress, while scan() itself has not
    // returned yet.
    connect(&client, &Client::signalUpdateProgressBar, this,
            [] { QCoreApplication::processEvents(); });
    const QList<Device_t> devices = client.scan(everything);
    client.clearDevices();
    return devices;
}

// Asks the lab for its current state on each call, so values read before and after a change can
// differ. The MAC must match as text, letter case included. With no match the object is empty and
// its fields read as empty text, 0 or false.
QJsonObject tst_NetConfig::labEntry(const QString &list, const QString &mac)
{
    for (const QJsonValue &value : LabControl::currentLab().value(list).toArray()) {
        if (value.toObject().value("mac").toString() == mac)
            return value.toObject();
    }
    return QJsonObject();
}

// Returns the first device with this MAC, or a default one when the scan did not find it. A caller
// that needs to tell a missing device from a wrong value compares macAddress first.
Device_t tst_NetConfig::deviceWithMac(const QList<Device_t> &devices, const QString &mac)
{
    for (const Device_t &device : devices) {
        if (device.macAddress == mac)
            return device;
    }
    return Device_t();
}

void tst_NetConfig::directedAndBroadcastCopies_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<int>("dhcp");
    QTest::addColumn<QString>("setHex");

    QTest::newRow("power supply on the first interface, dhcp switched off")
            << "00:0A:35:10:00:01" << "192.168.0.10" << "lab0" << "192.168.0.110"
            << "255.255.255.0" << "192.168.0.1" << 0
            << setPrefix + "000a35100001" "2711" "c0a8006e" "ffffff00" "c0a80001" "00000000";
    QTest::newRow("beamline on the second interface")
            << "00:0A:35:10:00:02" << "10.20.0.10" << "lab1" << "10.20.0.110" << "255.255.0.0"
            << "10.20.0.254" << 0
            << setPrefix + "000a35100002" "2711" "0a14006e" "ffff0000" "0a1400fe" "00000000";
    // The DHCP field has its low byte first, unlike the port and the addresses: 1 is written
    // 01000000, not 00000001. This is the row that would catch a swapped byte order there, since 0
    // looks the same both ways.
    QTest::newRow("power supply, dhcp switched on")
            << "00:0A:35:10:00:06" << "192.168.0.12" << "lab0" << "192.168.0.112"
            << "255.255.255.0" << "192.168.0.1" << 1
            << setPrefix + "000a35100006" "2711" "c0a80070" "ffffff00" "c0a80001" "01000000";
}

void tst_NetConfig::directedAndBroadcastCopies()
{
    QFETCH(QString, mac);
    QFETCH(QString, current);
    QFETCH(QString, link);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(int, dhcp);
    QFETCH(QString, setHex);

    changeNetworkConfiguration change;
    // Sent to the instrument's present address, current, while ip is the one it should take. The
    // IpSetup argument is left at its default, which must result in no IP-SETUP.
    QVERIFY(change.sendNewConfiguration(selection(), mac, 10001, address(ip), address(mask),
                                        address(gateway), quint32(dhcp),
                                        QHostAddress(current)));
    QVERIFY(change.directedSent);
    QCOMPARE(change.broadcastFrom.size(), 2);

    // An instrument's settings carry no IP-SETUP.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    // One directed copy plus one broadcast from each of the two selected links. The directed one
    // is sent first, so it is record 0 and the broadcasts are records 1 and 2.
    QCOMPARE(sets.size(), 3);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);

    // The directed copy, from the address of the link that routes to the instrument.
    const QJsonObject directed = sets.at(0).toObject();
    QCOMPARE(directed.value("to").toString(), current);
    QCOMPARE(directed.value("interface").toString(), link);
    QCOMPARE(directed.value("from").toString(), hostAddress(link));
    QCOMPARE(directed.value("hex").toString(), setHex);

    // One broadcast pair from each selected interface, in list order; none from lab2.
    const QStringList selected = {"lab0", "lab1"};
    for (int i = 0; i < selected.size(); ++i) {
        const QJsonObject set = sets.at(1 + i).toObject();
        QCOMPARE(set.value("interface").toString(), selected.at(i));
        QCOMPARE(set.value("from").toString(), hostAddress(selected.at(i)));
        QCOMPARE(set.value("fromPort").toInt(), 30719);
        QCOMPARE(set.value("to").toString(), QStringLiteral("255.255.255.255"));
        QCOMPARE(set.value("hex").toString(), setHex);
        QCOMPARE(change.broadcastFrom.at(i).name, selected.at(i));
    }

    // First the lab's own view of the instrument, then the scan's, so a failure tells whether the
    // change was not applied or was not read back.
    const QJsonObject instrument = labEntry("instruments", mac);
    QCOMPARE(instrument.value("ip").toString(), ip);
    QCOMPARE(instrument.value("mask").toString(), mask);
    QCOMPARE(instrument.value("gateway").toString(), gateway);
    QCOMPARE(instrument.value("dhcp").toBool(), dhcp == 1);

    const Device_t device = deviceWithMac(rescan(), mac);
    QCOMPARE(device.macAddress, mac);
    QCOMPARE(device.ipAddress, ip);
    QCOMPARE(device.subnetMask, mask);
    QCOMPARE(device.gateway, gateway);
    // For code 2100 the scanned DHCP value is not compared; the lab's own value was already
    // checked above for every row.
    if (device.code != QLatin1String("2100"))
        QCOMPARE(device.dhcp, QString::number(dhcp));
}

void tst_NetConfig::ipSetupMovesOnlyTheBridge_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<IpSetup>("ipSetup");
    QTest::addColumn<QStringList>("applied"); // per selected link, lab0 and lab1
    QTest::addColumn<QString>("bridgeAddress"); // empty: unchanged

    // The bridge is 00:20:4A:10:00:50, on lab1.
    QTest::newRow("instrument whose MAC ends like the bridge's: no IP-SETUP, the bridge stays")
            << "00:0A:35:99:00:50" << IpSetup::Skip << QStringList() << QString();
    // The bridge sits on lab1, so of the two copies the one on lab0 finds no taker and only the
    // second is applied.
    QTest::newRow("the bridge with its IP-SETUP: it moves")
            << "00:20:4A:10:00:50" << IpSetup::Send << QStringList{"false", "true"}
            << "10.20.0.60";
}

void tst_NetConfig::ipSetupMovesOnlyTheBridge()
{
    QFETCH(QString, mac);
    QFETCH(IpSetup, ipSetup);
    QFETCH(QStringList, applied);
    QFETCH(QString, bridgeAddress);

    const QString bridgeMac = "00:20:4A:10:00:50";
    // Must be read before sending: it is both the destination of the directed copy and the
    // expected address when the bridge has to stay.
    const QString before = labEntry("bridges", bridgeMac).value("ip").toString();
    QVERIFY(!before.isEmpty());
    changeNetworkConfiguration change;
    QVERIFY(change.sendNewConfiguration(selection(), mac, 10001, address("10.20.0.60"),
                                        address("255.255.255.0"), address("10.20.0.1"), 0,
                                        QHostAddress(before), ipSetup));

    const QJsonObject stats = setRecordsUpToNow();
    // The Set datagrams go out in both rows; IpSetup decides only about the additional IP-SETUP.
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 3);
    const QJsonArray ipSetups = stats.value("ipSetupDatagrams").toArray();
    // Stops the test on a wrong count, which keeps the indexes into links and applied in range in
    // the loop below.
    QCOMPARE(ipSetups.size(), applied.size());
    const QStringList links = {"lab0", "lab1"};
    for (int i = 0; i < ipSetups.size(); ++i) {
        const QJsonObject record = ipSetups.at(i).toObject();
        QCOMPARE(record.value("interface").toString(), links.at(i));
        QCOMPARE(record.value("applied").toBool(), applied.at(i) == QLatin1String("true"));
        QCOMPARE(record.value("hex").toString(), ipSetupPrefix + "0050" "0a14003c");
    }

    const QString expected = bridgeAddress.isEmpty() ? before : bridgeAddress;
    QCOMPARE(labEntry("bridges", bridgeMac).value("ip").toString(), expected);
    // The driver behind it answers where the bridge is.
    const Device_t device = deviceWithMac(rescan(), bridgeMac);
    QCOMPARE(device.ipAddress, expected);
    QCOMPARE(device.code, QStringLiteral("4200"));
    QCOMPARE(device.serialNumber, QStringLiteral("VX-0050"));
}

void tst_NetConfig::unselectedInterfaceSendsNothing()
{
    const QString mac = "00:0A:35:10:00:03"; // behind lab2
    changeNetworkConfiguration change;
    QVERIFY(change.sendNewConfiguration(selection(), mac, 10001, address("10.30.0.110"),
                                        address("255.255.255.0"), address("10.30.0.1"), 0,
                                        QHostAddress(QHostAddress::AnyIPv4), IpSetup::Send));

    const QJsonObject stats = waitForSetRecords(2, 2);
    for (const char *kind : {"setDatagrams", "ipSetupDatagrams"}) {
        QStringList links;
        for (const QJsonValue &record : stats.value(kind).toArray())
            links << record.toObject().value("interface").toString();
        QCOMPARE(links, QStringList({"lab0", "lab1"}));
    }

    QCOMPARE(labEntry("instruments", mac).value("ip").toString(), QStringLiteral("10.30.0.10"));
    QCOMPARE(deviceWithMac(rescan(), mac).ipAddress, QStringLiteral("10.30.0.10"));
}

void tst_NetConfig::reportsWhatWentOut_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("directedSent");

    QTest::newRow("directed copy on a route") << "192.168.0.250" << true;
    // This destination lies in the subnet of the made-up lab9 entry that the test adds. Being in
    // the list must not count as a route.
    QTest::newRow("directed copy without a route") << "10.99.99.5" << false;
}

void tst_NetConfig::reportsWhatWentOut()
{
    QFETCH(QString, destination);
    QFETCH(bool, directedSent);

    // An entry whose address is not the host's cannot be bound: it is left out of the report,
    // and nothing leaves from it.
    QList<interfaces_t> list = selection();
    // Placed between lab0 and lab1 to show that a failed entry does not keep the following one
    // from sending.
    list.insert(1, {"lab9", "10.99.99.1", "255.255.255.0", true});
    changeNetworkConfiguration change;
    // The call succeeds even when the directed copy could not be sent, as the broadcasts went out;
    // directedSent is what tells the two cases apart.
    QVERIFY(change.sendNewConfiguration(list, sentinelMac, 10001, address("192.168.0.251"),
                                        address("255.255.255.0"), address("192.168.0.1"), 0,
                                        QHostAddress(destination)));
    QCOMPARE(change.directedSent, directedSent);
    QStringList from;
    for (const interfaces_t &entry : qAsConst(change.broadcastFrom))
        from << entry.name;
    QCOMPARE(from, QStringList({"lab0", "lab1"}));

    const QJsonObject stats = waitForSetRecords(directedSent ? 3 : 2, 0);
    QStringList links;
    // Only broadcasts are collected by link, because a directed copy would add a second lab0 to
    // the list. The total is compared separately afterwards.
    for (const QJsonValue &record : stats.value("setDatagrams").toArray()) {
        if (record.toObject().value("to").toString() == QLatin1String("255.255.255.255"))
            links << record.toObject().value("interface").toString();
    }
    QCOMPARE(links, QStringList({"lab0", "lab1"}));
    QCOMPARE(stats.value("setDatagrams").toArray().size(), directedSent ? 3 : 2);
}

void tst_NetConfig::rejectedValuesSendNothing_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");

    // Each row spoils a single value and keeps the others usable, so a refusal can be put down to
    // that value.
    const QString mac = "00:0A:35:10:00:01";
    QTest::newRow("address 0") << mac << 10001 << "0.0.0.0" << "255.255.255.0"
                               << "192.168.0.1";
    QTest::newRow("address all ones") << mac << 10001 << "255.255.255.255" << "255.255.255.0"
                                      << "192.168.0.1";
    QTest::newRow("address text not an address")
            << mac << 10001 << "unknown" << "255.255.255.0" << "192.168.0.1";
    QTest::newRow("mask 0") << mac << 10001 << "192.168.0.120" << "0.0.0.0" << "192.168.0.1";
    QTest::newRow("mask all ones") << mac << 10001 << "192.168.0.120" << "255.255.255.255"
                                   << "192.168.0.1";
    QTest::newRow("gateway 0") << mac << 10001 << "192.168.0.120" << "255.255.255.0"
                               << "0.0.0.0";
    QTest::newRow("gateway all ones") << mac << 10001 << "192.168.0.120" << "255.255.255.0"
                                      << "255.255.255.255";
    QTest::newRow("port 0") << mac << 0 << "192.168.0.120" << "255.255.255.0" << "192.168.0.1";
    QTest::newRow("non-hex mac") << "00:0A:35:10:00:0G" << 10001 << "192.168.0.120"
                                 << "255.255.255.0" << "192.168.0.1";
    QTest::newRow("mac Unknown") << "Unknown" << 10001 << "192.168.0.120" << "255.255.255.0"
                                 << "192.168.0.1";
    QTest::newRow("short mac") << "00:0A:35:10:00" << 10001 << "192.168.0.120"
                               << "255.255.255.0" << "192.168.0.1";
}

void tst_NetConfig::rejectedValuesSendNothing()
{
    QFETCH(QString, mac);
    QFETCH(int, port);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);

    // Text the parser turns down becomes 0 here, so it has to be refused in the same way as
    // address 0.
    const quint32 value = changeNetworkConfiguration::parseAddressText(ip).value_or(0);
    changeNetworkConfiguration change;
    QVERIFY(!change.sendNewConfiguration(selection(), mac, quint16(port), value, address(mask),
                                         address(gateway), 0, QHostAddress("192.168.0.10")));

    // A false return is not enough: nothing may have left before the bad value was noticed.
    const QJsonObject stats = setRecordsUpToNow();
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 0);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
    QVERIFY(labEntry("instruments", "00:0A:35:10:00:01").value("ip").toString()
            != QLatin1String("192.168.0.120"));
}

void tst_NetConfig::applyRowsSendsEveryRowWithDhcpOff()
{
    // Columns 2 to 5 are MAC, address, mask and gateway, and the checks below index them by
    // position. There is no port or DHCP column; the datagrams are expected to carry port 10001
    // and DHCP 0.
    const QList<QStringList> rows = {
        {"Beamline", "S-1004", "00:0A:35:10:00:04", "192.168.0.111", "255.255.255.0",
         "192.168.0.1"},
        {"Power Supply", "PS-1005", "00:0A:35:10:00:05", "10.20.0.111", "255.255.255.0",
         "10.20.0.1"},
        {"Varnox", "VX-0050", "00:20:4A:10:00:50", "10.20.0.70", "255.255.255.0", "10.20.0.1"},
    };
    changeNetworkConfiguration change;
    // The flags run parallel to the rows and ask for an IP-SETUP for the third one only.
    QVERIFY(change.applyRows(selection(), rows, nullptr, {false, false, true}));

    // The directed copies go to 0.0.0.0 and stay on the host: the lab sees the broadcasts only,
    // and the IP-SETUP of the bridge's row alone.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    // Three rows times two selected links. The IP-SETUP count is 2 because one row is sent on both
    // links; 0a140046 is 10.20.0.70.
    QCOMPARE(sets.size(), 6);
    const QJsonArray ipSetups = stats.value("ipSetupDatagrams").toArray();
    QCOMPARE(ipSetups.size(), 2);
    for (const QJsonValue &record : ipSetups)
        QCOMPARE(record.toObject().value("hex").toString(), ipSetupPrefix + "0050" "0a140046");
    QCOMPARE(labEntry("bridges", rows.at(2).at(2)).value("ip").toString(), rows.at(2).at(3));
    for (int row = 0; row < rows.size(); ++row) {
        // The expected bytes come from the program's own builder, so this shows that each row's
        // values reach the right datagram. The byte layout itself is pinned by the literal
        // payloads in directedAndBroadcastCopies.
        const QByteArray expected = changeNetworkConfiguration::buildSetDatagram(
                changeNetworkConfiguration::parseMacText(rows.at(row).at(2)), 10001,
                address(rows.at(row).at(3)), address(rows.at(row).at(4)),
                address(rows.at(row).at(5)), 0);
        QVERIFY(expected.endsWith(QByteArray(4, '\0')));
        for (int copy = 0; copy < 2; ++copy) {
            // Records follow table order with both copies of a row together: row 1 owns records 2
            // and 3.
            const QJsonObject record = sets.at(2 * row + copy).toObject();
            QCOMPARE(record.value("hex").toString(), QString::fromLatin1(expected.toHex()));
            QCOMPARE(record.value("to").toString(), QStringLiteral("255.255.255.255"));
        }
    }

    const QList<Device_t> devices = rescan();
    for (const QStringList &row : rows)
        QCOMPARE(deviceWithMac(devices, row.at(2)).ipAddress, row.at(3));
    // The gateway is compared for the two instruments only. The bridge's IP-SETUP, as checked
    // above, ends with the new address and holds no gateway.
    for (const QStringList &row : rows.mid(0, 2))
        QCOMPARE(deviceWithMac(devices, row.at(2)).gateway, row.at(5));
    // It had DHCP on; every set datagram from the table switches it off.
    QCOMPARE(deviceWithMac(devices, rows.at(1).at(2)).dhcp, QStringLiteral("0"));
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because a
// class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(tst_NetConfig)
#include "tst_netconfig.moc"
