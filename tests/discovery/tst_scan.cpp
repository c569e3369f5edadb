/*
 * Runs the discovery client against a simulated lab network and compares what it finds, and what
 * the simulator counted, with fixed expectations. Setup does one broadcast scan and keeps the
 * result, which the record-checking tests read without scanning again. The tests about queries,
 * progress and sockets run a client of their own. The simulator is reset before each test, so the
 * counters a test reads belong to its own scan. Scans go through one helper that keeps events
 * flowing while the client works.
 */
#include "discovery/catalog.h"
#include "discovery/client.h"
#include "discovery/interfaces.h"
#include "labcontrol.h"

#include <QJsonArray>
#include <QUdpSocket>
#include <QtTest>

// Real scans from the host namespace of a lab against the instrument simulator.
class tst_Scan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void broadcastScanFindsEveryFamily();
    void recordsFieldByField_data();
    void recordsFieldByField();
    void queriesGoToSelectedInterfacesOnly();
    void bridgesAreEnriched_data();
    void bridgesAreEnriched();
    void badRepliesShrinkTheResult();
    void defaultUnicastRangeSends254Queries();
    void nothingAnswering();
    void noSocketStaysBoundAfterTheScan();

private:
    // Starts from the host's real interfaces, with everything selected except lab2, so that scans
    // have one interface they must stay away from.
    QList<interfaces_t> labInterfaces() const;
    QList<Device_t> runScan(Client &client, const QList<interfaces_t> &interfaces,
                            QList<int> *progress = nullptr);
    // Has to run before the scan. A test that needs another value, such as a scanTime of 79, sets
    // it afterwards, or it would be overwritten.
    void configure(Client &client) const;
    // Returns null when no record has the MAC. The pointer leads into m_broadcastResult and stays
    // valid because that list is not changed after setup.
    const Device_t *byMac(const QString &mac) const;

    // Filled once in initTestCase() and read-only from then on; the reset before each test doesn't
    // touch it.
    QList<Device_t> m_broadcastResult;
};

void tst_Scan::initTestCase()
{
    // A skip in initTestCase skips the whole test case, so an ordinary build machine reports no
    // failures from this class.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(!LabControl::labFile().isEmpty());

    Client client;
    configure(client);
    m_broadcastResult = runScan(client, labInterfaces());
}

void tst_Scan::init()
{
    // Setup has already sent queries, so without the reset the expected count of one per interface
    // could not hold.
    QVERIFY(LabControl::reset());
}

QList<interfaces_t> tst_Scan::labInterfaces() const
{
    QList<interfaces_t> list = buildInterfaceList(hostAddressEntries(), {});
    for (interfaces_t &entry : list) {
        if (entry.name == QLatin1String("lab2"))
            entry.selected = false;
    }
    return list;
}

void tst_Scan::configure(Client &client) const
{
    client.scanTime = 400;
    client.waitConnected = 300;
    client.waitWritten = 300;
    client.waitRead = 300;
}

QList<Device_t> tst_Scan::runScan(Client &client, const QList<interfaces_t> &interfaces,
                                  QList<int> *progress)
{
    // The engine reads replies while the receiver of its progress lets events run.
    const QMetaObject::Connection receiver = connect(
            &client, &Client::signalUpdateProgressBar, this, [progress](int value) {
                if (progress)
                    progress->append(value);
                QCoreApplication::processEvents();
            });
    // The records are held by value here, so clearing the client afterwards doesn't affect what is
    // returned.
    const QList<Device_t> devices = client.scan(interfaces);
    // The lambda holds the caller's progress pointer, so it must not outlive this call; a later
    // scan with the same client would otherwise write through it.
    disconnect(receiver);
    client.clearDevices();
    return devices;
}

const Device_t *tst_Scan::byMac(const QString &mac) const
{
    for (const Device_t &device : m_broadcastResult) {
        if (device.macAddress == mac)
            return &device;
    }
    return nullptr;
}

void tst_Scan::broadcastScanFindsEveryFamily()
{
    QStringList macs;
    for (const Device_t &device : qAsConst(m_broadcastResult))
        macs << device.macAddress;
    // Every MAC once: duplicates are removed, the first occurrence stays.
    QCOMPARE(QSet<QString>(macs.begin(), macs.end()).size(), macs.size());

    // Kept in sorted order because it is compared with the sorted result: twelve instruments under
    // 00:0A:35, then eight bridges under 00:20:4A.
    const QStringList expected = {
        "00:0A:35:00:00:01", "00:0A:35:00:00:02", "00:0A:35:00:00:03", "00:0A:35:00:00:04",
        "00:0A:35:00:00:05", "00:0A:35:00:00:07", "00:0A:35:00:00:08", "00:0A:35:00:00:09",
        "00:0A:35:00:00:10", "00:0A:35:00:00:11", "00:0A:35:00:00:12", "00:0A:35:00:00:21",
        "00:20:4A:00:00:01", "00:20:4A:00:00:02", "00:20:4A:00:00:03", "00:20:4A:00:00:04",
        "00:20:4A:00:00:05", "00:20:4A:00:00:06", "00:20:4A:00:00:07", "00:20:4A:00:00:08",
    };
    QStringList sorted = macs;
    sorted.sort();
    QCOMPARE(sorted, expected);

    // Instruments come first, in the order their replies were handled; bridges after them.
    int firstBridge = -1;
    // Once the first bridge code has been seen, each later record must be a bridge too, so an
    // instrument among the bridges fails the test and names its MAC.
    for (int i = 0; i < m_broadcastResult.size(); ++i) {
        const QString code = m_broadcastResult.at(i).code;
        const bool fromBridge = code == QLatin1String("4100") || code == QLatin1String("4200");
        if (fromBridge && firstBridge < 0)
            firstBridge = i;
        if (firstBridge >= 0)
            QVERIFY2(fromBridge, qPrintable(m_broadcastResult.at(i).macAddress));
    }
    // Twelve instruments fill the indexes 0 to 11, which puts the first bridge at 12. Without a
    // bridge the value would still be -1.
    QCOMPARE(firstBridge, 12);
}

// Rows fill this by position, and the members are all strings, so reordering them would compile
// and silently compare the wrong fields.
struct ExpectedRecord
{
    QString code, moduleId, serialNumber, firmwareVersion, ip, mask, gateway, dhcp;
};
Q_DECLARE_METATYPE(ExpectedRecord)

void tst_Scan::recordsFieldByField_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<ExpectedRecord>("expected");

    const QString m24 = "255.255.255.0";
    QTest::newRow("power supply, dhcp on")
            << "00:0A:35:00:00:01"
            << ExpectedRecord{"1100", "MOD-A", "PS-0001", "2.14", "192.168.0.10", m24,
                              "192.168.0.1", "1"};
    QTest::newRow("power supply in recovery")
            << "00:0A:35:00:00:02"
            << ExpectedRecord{"1F80", "REC", "PS-0002", "0.90", "192.168.0.11", "255.255.254.0",
                              "192.168.1.254", "0"};
    QTest::newRow("beamline instrument")
            << "00:0A:35:00:00:03"
            << ExpectedRecord{"2105", "B205", "21Y07W0012", "1.1.10", "192.168.0.20", m24,
                              "192.168.0.1", ""};
    // Module B205 above gets its own code 2105, while XY12 gets 2100: an unfamiliar module is
    // still listed, under the general code.
    QTest::newRow("unknown beamline code")
            << "00:0A:35:00:00:04"
            << ExpectedRecord{"2100", "XY12", "12345", "1.2.03", "192.168.0.21", m24,
                              "192.168.0.1", ""};
    QTest::newRow("quench detector")
            << "00:0A:35:00:00:05"
            << ExpectedRecord{"1600", "QD01", "21Y07W0012", "1.0.10", "192.168.0.30", m24,
                              "192.168.0.1", "Unknown"};
    // A reply too short for its fields still gives a record: missing texts read "Unknown" and
    // missing addresses 0.0.0.0.
    QTest::newRow("short reply")
            << "00:0A:35:00:00:07"
            << ExpectedRecord{"1100", "Unknown", "Unknown", "Unknown", "0.0.0.0", "0.0.0.0",
                              "0.0.0.0", "Unknown"};
    QTest::newRow("oversized reply")
            << "00:0A:35:00:00:08"
            << ExpectedRecord{"2100", "BIG1", "21Y07W0012", "2.0.01", "192.168.0.64", m24,
                              "192.168.0.1", ""};
    QTest::newRow("json reply")
            << "00:0A:35:00:00:09"
            << ExpectedRecord{"2300", "", "S-9", "4.2", "192.168.0.62", m24, "192.168.0.1", ""};
    QTest::newRow("current transducer")
            << "00:0A:35:00:00:10"
            << ExpectedRecord{"3100", "CT-7", "21Y07W0512", "1.1.05", "10.20.0.10", m24,
                              "10.20.0.1", ""};
    QTest::newRow("gpio tester")
            << "00:0A:35:00:00:11"
            << ExpectedRecord{"6100", "GPIO-T", "a1Yb2Wc3d4", "1.0.01", "10.20.0.11", m24,
                              "10.20.0.1", ""};
    QTest::newRow("power supply on the second subnet")
            << "00:0A:35:00:00:12"
            << ExpectedRecord{"1100", "MOD-B", "PS-0012", "2.20", "10.20.0.12", m24,
                              "10.20.0.1", "0"};
    // Just one capital letter and the digit set it apart from docker0, which the scan passes over,
    // so this row breaks if names are matched without regard to case.
    QTest::newRow("beamline behind an interface named Docker1")
            << "00:0A:35:00:00:21"
            << ExpectedRecord{"2100", "DK01", "21Y07W0012", "1.0.00", "172.31.0.10", m24,
                              "172.31.0.1", ""};
}

void tst_Scan::recordsFieldByField()
{
    QFETCH(QString, mac);
    QFETCH(ExpectedRecord, expected);

    const Device_t *device = byMac(mac);
    // The macro returns from the test on failure, so the null pointer is not followed below.
    QVERIFY2(device, qPrintable(mac));
    QCOMPARE(device->code, expected.code);
    QCOMPARE(device->moduleId, expected.moduleId);
    QCOMPARE(device->serialNumber, expected.serialNumber);
    QCOMPARE(device->firmwareVersion, expected.firmwareVersion);
    QCOMPARE(device->ipAddress, expected.ip);
    QCOMPARE(device->subnetMask, expected.mask);
    QCOMPARE(device->gateway, expected.gateway);
    QCOMPARE(device->dhcp, expected.dhcp);
    QVERIFY(device->brand.isEmpty());
    if (mac == QLatin1String("00:0A:35:00:00:09")) {
        // The instrument's own texts, no catalogue, extra keys in code-point order; a number
        // where a text belongs gives an empty field.
        QVERIFY(device->group.isEmpty());
        QVERIFY(device->description.isEmpty());
        const QList<QMap<QString, QString>> extra = {{{"ALPHA", "a"}}, {{"ZETA", "z"}}};
        QCOMPARE(device->extraInfo, extra);
    } else {
        // Catalogue texts are looked up through the expected code, so rewording the catalogue
        // needs no change here, while a wrong code would show up in both fields.
        QCOMPARE(device->group, catalogGroup(expected.code));
        QCOMPARE(device->description, catalogDescription(expected.code));
        QVERIFY(device->extraInfo.isEmpty());
    }
}

void tst_Scan::queriesGoToSelectedInterfacesOnly()
{
    Client client;
    configure(client);
    runScan(client, labInterfaces());
    const QJsonObject stats = LabControl::stats();
    const QJsonObject broadcasts = stats.value("broadcastQueries").toObject();
    const QJsonObject bridgeQueries = stats.value("bridgeQueries").toObject();
    // These three are selected and get one query of each kind.
    for (const char *name : {"lab0", "lab1", "Docker1"}) {
        QCOMPARE(broadcasts.value(name).toInt(), 1);
        QCOMPARE(bridgeQueries.value(name).toInt(), 1);
    }
    // lab2 is deselected by the helper, but docker0 is still selected in the list, so the client
    // itself has to leave it out. An interface without a counter also reads as 0.
    for (const char *name : {"lab2", "docker0"}) {
        QCOMPARE(broadcasts.value(name).toInt(), 0);
        QCOMPARE(bridgeQueries.value(name).toInt(), 0);
    }
    // sendUnicast is left untouched here, so this also shows that unicast queries are off by
    // default.
    QCOMPARE(stats.value("unicastTotal").toInt(), 0);

    // These look at the scan from setup, not the one just run.
    QVERIFY(!byMac("00:0A:35:00:00:20")); // behind docker0
    QVERIFY(!byMac("00:0A:35:00:00:30")); // behind the unselected lab2
    QVERIFY(!byMac("00:0A:35:00:00:06")); // answers unicast only
}

void tst_Scan::bridgesAreEnriched_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("catalogTexts");

    // An empty address tells the test to accept either of two. Firmware and serial are read over a
    // connection to the bridge, and getting them turns code 4100 into 4200.
    QTest::newRow("driver") << "00:20:4A:00:00:01" << "" << "4200" << "2.05" << "VX-0042"
                            << true;
    // When the bridge yields no details the record survives as a plain 4100 with empty firmware,
    // serial and catalogue texts. The refused connection ends the same way.
    QTest::newRow("silent bridge") << "00:20:4A:00:00:02" << "192.168.0.51" << "4100" << ""
                                   << "" << false;
    QTest::newRow("refused connection") << "00:20:4A:00:00:03" << "192.168.0.52" << "4100" << ""
                                        << "" << false;
    // The answer arrives in pieces, so reading has to continue until it is complete; judging the
    // first piece would leave this bridge at 4100.
    QTest::newRow("reply trickles in") << "00:20:4A:00:00:04" << "192.168.0.53" << "4200"
                                       << "3.10" << "VX-0077" << true;
    // Here the catalogue texts are present although the code stays 4100, unlike the rows where
    // nothing came back. The code alone therefore doesn't decide whether they are filled in.
    QTest::newRow("three parts stay a bridge") << "00:20:4A:00:00:05" << "192.168.0.54" << "4100"
                                               << "" << "" << true;
    QTest::newRow("no driver behind") << "00:20:4A:00:00:06" << "10.20.0.50" << "4100" << ""
                                      << "" << false;
    QTest::newRow("lower-case #mver") << "00:20:4A:00:00:07" << "10.20.0.51" << "4100" << ""
                                      << "" << false;
    // The line is accepted without its carriage return, so the parser must not insist on one.
    QTest::newRow("line without CR") << "00:20:4A:00:00:08" << "10.20.0.52" << "4200" << "4.00"
                                     << "VX-0100" << true;
}

void tst_Scan::bridgesAreEnriched()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, code);
    QFETCH(QString, firmware);
    QFETCH(QString, serial);
    QFETCH(bool, catalogTexts);

    const Device_t *device = byMac(mac);
    QVERIFY(device);
    if (ip.isEmpty()) {
        // Two modules with one MAC on two subnets: the first reply wins, one record.
        QVERIFY(device->ipAddress == QLatin1String("192.168.0.50")
                || device->ipAddress == QLatin1String("10.20.0.53"));
    } else {
        QCOMPARE(device->ipAddress, ip);
    }
    QCOMPARE(device->code, code);
    QCOMPARE(device->firmwareVersion, firmware);
    QCOMPARE(device->serialNumber, serial);
    // For bridges the module id repeats the serial number and is therefore empty whenever that is.
    QCOMPARE(device->moduleId, serial);
    // Mask, gateway and dhcp are the same in every row, including bridges at 10.20.0.x, so they
    // don't follow from the bridge's address.
    QCOMPARE(device->subnetMask, QStringLiteral("255.255.255.0"));
    QCOMPARE(device->gateway, QStringLiteral("192.168.0.1"));
    QCOMPARE(device->dhcp, QStringLiteral("NA"));
    // A null QString compares equal to an empty one, so rows without catalogue texts require both
    // fields to be empty.
    QCOMPARE(device->group, catalogTexts ? catalogGroup(code) : QString());
    QCOMPARE(device->description, catalogTexts ? catalogDescription(code) : QString());
    QVERIFY(device->brand.isEmpty());
}

void tst_Scan::badRepliesShrinkTheResult()
{
    // A bridge whose MAC equals an instrument's: the instrument's reply came first and stays.
    const Device_t *instrument = byMac("00:0A:35:00:00:01");
    QVERIFY(instrument);
    QCOMPARE(instrument->code, QStringLiteral("1100"));
    // A dropped reply leaves no record, so its absence is checked through the address the bad
    // sender would have shown.
    for (const Device_t &device : qAsConst(m_broadcastResult)) {
        QVERIFY(device.ipAddress != QLatin1String("192.168.0.60")); // unknown marker
        QVERIFY(device.ipAddress != QLatin1String("192.168.0.61")); // invalid JSON
        QVERIFY(device.ipAddress != QLatin1String("10.20.0.54"));   // 29-byte bridge reply
    }
}

void tst_Scan::defaultUnicastRangeSends254Queries()
{
    Client client;
    configure(client);
    // Unicast comes on top of the broadcast, which is why one instrument can answer twice in this
    // scan.
    client.sendUnicast = true;
    const QList<Device_t> devices = runScan(client, labInterfaces());

    const QJsonObject stats = LabControl::stats();
    QCOMPARE(stats.value("unicastTotal").toInt(), 254);
    const QJsonObject perAddress = stats.value("unicastQueries").toObject();
    QCOMPARE(perAddress.size(), 254);
    for (int last = 1; last <= 254; ++last)
        QCOMPARE(perAddress.value(QStringLiteral("192.168.0.%1").arg(last)).toInt(), 1);

    int answeredTwice = 0, unicastOnly = 0, sharedAddress = 0;
    for (const Device_t &device : devices) {
        // A comparison adds 1 when it holds and 0 otherwise, so these count matching records; a
        // duplicate would give 2 and a lost device 0.
        answeredTwice += device.macAddress == QLatin1String("00:0A:35:00:00:01");
        unicastOnly += device.macAddress == QLatin1String("00:0A:35:00:00:06");
        sharedAddress += device.ipAddress == QLatin1String("192.168.0.70")
                && device.moduleId.startsWith(QLatin1String("UA"));
    }
    // Two instruments behind one address send two different replies: only the first counts.
    QCOMPARE(sharedAddress, 1);
    // Answered both the broadcast and the unicast query: listed once.
    QCOMPARE(answeredTwice, 1);
    // Two datagrams from one address on the unicast socket: one record.
    QCOMPARE(unicastOnly, 1);
}

void tst_Scan::nothingAnswering()
{
    Client client;
    configure(client);
    // A small value keeps the list of expected progress steps short. It must follow configure(),
    // which sets 400.
    client.scanTime = 79;
    QList<interfaces_t> none = labInterfaces();
    for (interfaces_t &entry : none)
        entry.selected = false;
    QList<int> progress;
    const QList<Device_t> devices = runScan(client, none, &progress);
    QVERIFY(devices.isEmpty());
    // The signal carries steps, not a running total: 0 at the start, then a 1 for each count from
    // 0 to 79, which makes 80, and finally 100. That is 82 values in all.
    QList<int> expected{0};
    for (int i = 0; i < 80; ++i)
        expected << 1;
    expected << 100;
    QCOMPARE(progress, expected);
    const QJsonObject broadcasts = LabControl::stats().value("broadcastQueries").toObject();
    // With nothing selected no interface may show a broadcast, and an empty object passes as well.
    for (const QJsonValue &count : broadcasts)
        QCOMPARE(count.toInt(), 0);
}

// Idle, the engine holds no socket: a socket left bound would take every datagram to its port
// (a reply that comes late, another program's) and keep it unread until the next scan. Each
// probe binds without sharing, which fails while any socket holds the address.
void tst_Scan::noSocketStaysBoundAfterTheScan()
{
    Client client;
    configure(client);
    client.sendUnicast = true;
    const QList<interfaces_t> interfaces = labInterfaces();
    // The scan must have found something, or the probes below could succeed merely because no
    // socket was ever in use.
    QVERIFY(!runScan(client, interfaces).isEmpty());

    QList<QPair<QHostAddress, quint16>> addresses{{QHostAddress(QHostAddress::AnyIPv4), 30719}};
    for (const interfaces_t &entry : interfaces) {
        // The scan sends nothing through docker0, so it is left out here too. The match is
        // case-sensitive and keeps Docker1, whose sockets do have to be gone.
        if (entry.selected && !entry.name.startsWith(QLatin1String("docker"))) {
            addresses.append({QHostAddress(entry.ip), 30719});
            addresses.append({QHostAddress(entry.ip), 30718});
        }
    }
    // Each interface adds two addresses to the wildcard one, so more than three means at least two
    // interfaces are probed: 1 + 2 × 2 = 5.
    QVERIFY(addresses.size() > 3);
    for (const auto &address : qAsConst(addresses)) {
        // Declared inside the loop so that it closes before the next bind; a probe still holding
        // the wildcard address would block the later ones on the same port. The client is still
        // alive meanwhile, so its destructor can't be what released the sockets.
        QUdpSocket probe;
        QVERIFY2(probe.bind(address.first, address.second, QAbstractSocket::DontShareAddress),
                 qPrintable(address.first.toString() + QLatin1Char(':')
                            + QString::number(address.second) + QLatin1String(": ")
                            + probe.errorString()));
    }
}

QTEST_GUILESS_MAIN(tst_Scan)
#include "tst_scan.moc"
