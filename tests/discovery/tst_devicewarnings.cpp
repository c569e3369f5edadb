/*
 * Checks the warnings and the address suggestion of DeviceWarnings against hand-written device
 * records and interfaces instead of a live network. Small builders make the records; the
 * table-driven slots feed rows of them into forDevices and suggestedAddress, and the remaining
 * ones build their lists in place. Warnings come back as one list of texts per device, in device
 * order, which the tests either reduce to letters or read in full. The shared interface list is
 * constant, so no slot depends on another having run. Selection matters throughout: an unselected
 * interface does not make a device count as reachable.
 */
#include "discovery/devicewarnings.h"

#include <QtTest>

namespace {

// The default /24 mask and empty gateway let a row state just the MAC and IP it is about. The code
// is the same in every record, so differing results within a row can't stem from it.
Device_t device(const QString &mac,
                const QString &ip,
                const QString &mask = "255.255.255.0",
                const QString &gateway = QString())
{
    Device_t record;
    record.code = "1100";
    record.macAddress = mac;
    record.ipAddress = ip;
    record.subnetMask = mask;
    record.gateway = gateway;
    return record;
}

// Selected unless told otherwise, because devices are compared with selected interfaces; rows
// about unselected ones pass false explicitly.
interfaces_t
interface(const QString &name, const QString &ip, const QString &mask, bool selected = true)
{
    interfaces_t entry;
    entry.name = name;
    entry.ip = ip;
    entry.mask = mask;
    entry.selected = selected;
    return entry;
}

const QList<interfaces_t> labInterfaces = {interface("eth0", "10.20.0.1", "255.255.252.0"),
                                           interface("eth1", "172.16.5.1", "255.255.255.0", false)};

// Which of the records carry which kind of warning: 'c' conflict, 'u' unreachable, '-' none.
QString kinds(const QList<QStringList> &warnings)
{
    // Letters keep the order of the texts, so an expected "cu" also demands the conflict before
    // the unreachable text. A blank separates devices, and an empty outer list gives an empty
    // string.
    QString result;
    for (const QStringList &texts : warnings) {
        QString kind;
        // Whatever lacks the conflict prefix counts as 'u', so rewording that prefix in
        // DeviceWarnings would turn the 'c' results into 'u'.
        for (const QString &text : texts)
            kind += text.startsWith("Address conflict") ? 'c' : 'u';
        result += kind.isEmpty() ? QStringLiteral("-") : kind;
        result += ' ';
    }
    return result.trimmed();
}

} // namespace

// Address conflicts and instruments outside the scanned subnets, and the free address offered.
class tst_DeviceWarnings : public QObject
{
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void conflictNamesTheOtherMacs();
    void unreachableTextNamesTheSubnet_data();
    void unreachableTextNamesTheSubnet();
    void suggestion_data();
    void suggestion();
    void suggestionNeverInUse();
};

void tst_DeviceWarnings::flags_data()
{
    QTest::addColumn<QList<Device_t>>("devices");
    QTest::addColumn<QList<interfaces_t>>("interfaces");
    QTest::addColumn<QString>("expected");

    QTest::newRow("distinct addresses on the subnet")
            << QList<Device_t>{device("02:00:00:00:00:01", "10.20.0.10"),
                               device("02:00:00:00:00:02", "10.20.3.254")}
            << labInterfaces << "- -";
    QTest::newRow("same ip two macs") << QList<Device_t>{device("02:00:00:00:00:01", "10.20.0.10"),
                                                         device("02:00:00:00:00:02", "10.20.0.11"),
                                                         device("02:00:00:00:00:03", "10.20.0.10")}
                                      << labInterfaces << "c - c";
    QTest::newRow("same mac twice is no conflict")
            << QList<Device_t>{device("02:00:00:00:00:01", "10.20.0.10"),
                               device("02:00:00:00:00:01", "10.20.0.10")}
            << labInterfaces << "- -";
    // MACs are compared without regard to case: "AB" and "ab" are one device listed twice, not two
    // devices fighting over an address.
    QTest::newRow("same mac in other case is no conflict")
            << QList<Device_t>{device("02:00:00:00:00:AB", "10.20.0.10"),
                               device("02:00:00:00:00:ab", "10.20.0.10")}
            << labInterfaces << "- -";
    // A text that is no address, here "Unknown" or empty, must neither match an equal text as a
    // conflict nor be reported as outside the subnet.
    QTest::newRow("unknown addresses never conflict")
            << QList<Device_t>{device("02:00:00:00:00:01", "Unknown"),
                               device("02:00:00:00:00:02", "Unknown"),
                               device("02:00:00:00:00:03", "")}
            << labInterfaces << "- - -";
    QTest::newRow("factory address outside the subnet")
            << QList<Device_t>{device("02:00:00:00:00:01", "192.168.0.10")} << labInterfaces << "u";
    QTest::newRow("device on an unselected interface's subnet")
            << QList<Device_t>{device("02:00:00:00:00:01", "172.16.5.20")} << labInterfaces << "u";
    // The network and broadcast addresses count as inside here: reachability is a plain range
    // test, whereas the suggestion further down leaves both out.
    QTest::newRow("subnet edge: first and last address inside")
            << QList<Device_t>{device("02:00:00:00:00:01", "10.20.0.0"),
                               device("02:00:00:00:00:02", "10.20.3.255")}
            << labInterfaces << "- -";
    QTest::newRow("subnet edge: just outside on both sides")
            << QList<Device_t>{device("02:00:00:00:00:01", "10.19.255.255"),
                               device("02:00:00:00:00:02", "10.20.4.0")}
            << labInterfaces << "u u";
    // Without a selected interface there is no subnet to be outside of, so even a factory address
    // goes unflagged. The next row gets the same answer from a list that holds just an unselected
    // interface.
    QTest::newRow("no interfaces: nothing to compare with")
            << QList<Device_t>{device("02:00:00:00:00:01", "192.168.0.10")} << QList<interfaces_t>{}
            << "-";
    QTest::newRow("only unselected interfaces: nothing to compare with")
            << QList<Device_t>{device("02:00:00:00:00:01", "192.168.0.10")}
            << QList<interfaces_t>{interface("eth1", "172.16.5.1", "255.255.255.0", false)} << "-";
    QTest::newRow("conflict and unreachable together")
            << QList<Device_t>{device("02:00:00:00:00:01", "192.168.0.10"),
                               device("02:00:00:00:00:02", "192.168.0.10")}
            << labInterfaces << "cu cu";
    QTest::newRow("no devices") << QList<Device_t>{} << labInterfaces << "";
}

void tst_DeviceWarnings::flags()
{
    QFETCH(QList<Device_t>, devices);
    QFETCH(QList<interfaces_t>, interfaces);
    QFETCH(QString, expected);
    const QList<QStringList> warnings = DeviceWarnings::forDevices(devices, interfaces);
    // A device without warnings still has its own empty list, which keeps the result aligned with
    // the device list by index.
    QCOMPARE(warnings.size(), devices.size());
    QCOMPARE(kinds(warnings), expected);
}

void tst_DeviceWarnings::conflictNamesTheOtherMacs()
{
    const QList<Device_t> devices = {device("02:00:00:00:00:01", "10.20.0.10"),
                                     device("02:00:00:00:00:02", "10.20.0.10"),
                                     device("02:00:00:00:00:03", "10.20.0.10"),
                                     device("02:00:00:00:00:03", "10.20.0.10")};
    // Index 0 sees three other records at its address, but MAC ...:03 appears twice among them and
    // is named once.
    QCOMPARE(DeviceWarnings::conflictingMacs(devices, 0),
             QStringList({"02:00:00:00:00:02", "02:00:00:00:00:03"}));
    // Index 2 has the MAC of index 3 as well; a device's own MAC is left out wherever it occurs,
    // so just ...:01 and ...:02 remain.
    QCOMPARE(DeviceWarnings::conflictingMacs(devices, 2),
             QStringList({"02:00:00:00:00:01", "02:00:00:00:00:02"}));
    // Index 4 is one past the end of the four records and yields an empty list.
    QCOMPARE(DeviceWarnings::conflictingMacs(devices, 4), QStringList());
    // The shared address is inside eth0's /22, so the conflict is the single text for this device
    // and first() picks it.
    const QString text = DeviceWarnings::forDevices(devices, labInterfaces).at(1).first();
    QCOMPARE(text,
             QStringLiteral("Address conflict: 10.20.0.10 is also used by "
                            "02:00:00:00:00:01, 02:00:00:00:00:03."));
}

void tst_DeviceWarnings::unreachableTextNamesTheSubnet_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("subnet");
    QTest::newRow("class C mask") << "255.255.255.0"
                                  << "192.168.0.0/24";
    QTest::newRow("wider mask") << "255.255.0.0"
                                << "192.168.0.0/16";
    QTest::newRow("unreadable mask names the address") << "Unknown"
                                                       << "192.168.0.10";
    QTest::newRow("non-contiguous mask names the address") << "255.0.255.0"
                                                           << "192.168.0.10";
}

void tst_DeviceWarnings::unreachableTextNamesTheSubnet()
{
    QFETCH(QString, mask);
    QFETCH(QString, subnet);
    const QList<QStringList> warnings = DeviceWarnings::forDevices(
            {device("02:00:00:00:00:01", "192.168.0.10", mask)}, labInterfaces);
    QCOMPARE(warnings.first().size(), 1);
    const QString text = warnings.first().first();
    QVERIFY2(text.contains(" " + subnet + ","), qPrintable(text));
    QVERIFY2(text.contains("configuration page"), qPrintable(text));
}

void tst_DeviceWarnings::suggestion_data()
{
    QTest::addColumn<QList<Device_t>>("devices");
    QTest::addColumn<QList<interfaces_t>>("interfaces");
    QTest::addColumn<QString>("answeredOn");
    QTest::addColumn<QString>("expected");

    // Its address lies outside the subnets used below, which is what makes it eligible for a
    // suggestion. Rows put the device in question first, because suggestion() asks on behalf of
    // devices.first().
    const Device_t factory = device("02:00:00:00:00:99", "192.168.0.10");
    const QList<interfaces_t> small = {interface("eth0", "10.0.0.1", "255.255.255.248")};

    QTest::newRow("next after the interface's address")
            << QList<Device_t>{factory} << labInterfaces << QString() << "10.20.0.2";
    // From the interface at .1 the search passes .2 and .4, held by devices, and .3, which is
    // merely the gateway of the second one, and stops at 10.20.0.5.
    QTest::newRow("skips addresses and gateways in use")
            << QList<Device_t>{factory,
                               device("02:00:00:00:00:01", "10.20.0.2"),
                               device("02:00:00:00:00:02",
                                      "10.20.0.4",
                                      "255.255.252.0",
                                      "10.20.0.3")}
            << labInterfaces << QString() << "10.20.0.5";
    // A /29 has the hosts .1 to .6. Starting after .4, .5 and .6 are taken, .7 is the broadcast
    // address and .0 the network address, so the search arrives at .1.
    QTest::newRow("wraps round below the interface, never the network address")
            << QList<Device_t>{factory,
                               device("02:00:00:00:00:05", "10.0.0.5"),
                               device("02:00:00:00:00:06", "10.0.0.6")}
            << QList<interfaces_t>{interface("eth0", "10.0.0.4", "255.255.255.248")} << QString()
            << "10.0.0.1";
    QTest::newRow("interface at the top: never the broadcast address")
            << QList<Device_t>{factory}
            << QList<interfaces_t>{interface("eth0", "10.0.0.6", "255.255.255.248")} << QString()
            << "10.0.0.1";
    // The interface itself holds .1 and the devices hold .2 to .6, which uses up the six hosts of
    // the /29.
    QTest::newRow("full subnet: none") << QList<Device_t>{factory,
                                                          device("02:00:00:00:00:02", "10.0.0.2"),
                                                          device("02:00:00:00:00:03", "10.0.0.3"),
                                                          device("02:00:00:00:00:04", "10.0.0.4"),
                                                          device("02:00:00:00:00:05", "10.0.0.5"),
                                                          device("02:00:00:00:00:06", "10.0.0.6")}
                                       << small << QString() << "";
    // A /31 has two addresses and none between network and broadcast, so there is nothing to
    // offer.
    QTest::newRow("point-to-point /31: none")
            << QList<Device_t>{factory}
            << QList<interfaces_t>{interface("eth0", "10.0.0.0", "255.255.255.254")} << QString()
            << "";
    // Both interfaces are selected; the last argument outranks list order and moves the offer from
    // eth0's subnet to eth1's.
    QTest::newRow("the interface it answered on")
            << QList<Device_t>{factory}
            << QList<interfaces_t>{interface("eth0", "10.20.0.1", "255.255.252.0"),
                                   interface("eth1", "172.16.5.1", "255.255.255.0")}
            << "172.16.5.1"
            << "172.16.5.2";
    // This device is already reachable inside the /22 and needs no new address.
    QTest::newRow("device on a selected subnet: none")
            << QList<Device_t>{device("02:00:00:00:00:01", "10.20.0.50")} << labInterfaces
            << QString() << "";
    QTest::newRow("no interfaces: none")
            << QList<Device_t>{factory} << QList<interfaces_t>{} << QString() << "";
}

void tst_DeviceWarnings::suggestion()
{
    QFETCH(QList<Device_t>, devices);
    QFETCH(QList<interfaces_t>, interfaces);
    QFETCH(QString, answeredOn);
    QFETCH(QString, expected);
    QCOMPARE(DeviceWarnings::suggestedAddress(devices.first(), devices, interfaces, answeredOn),
             expected);
}

// Across a crowded /28 the offer is always a free host address of the subnet.
void tst_DeviceWarnings::suggestionNeverInUse()
{
    const QList<interfaces_t> interfaces = {interface("eth0", "10.0.0.7", "255.255.255.240")};
    const Device_t factory = device("02:00:00:00:00:99", "192.168.0.10");
    // The /28 has the 14 hosts .1 to .14, one of them held by the interface. Each round asks again
    // with one more device, from none up to 13.
    for (int taken = 0; taken < 14; ++taken) {
        QList<Device_t> devices{factory};
        QSet<QString> used{"10.0.0.7"};
        for (int i = 0; i < taken; ++i) {
            const QString ip = QStringLiteral("10.0.0.%1").arg(1 + (i * 5) % 14);
            devices << device(QStringLiteral("02:00:00:00:01:%1").arg(i, 2, 10, QChar('0')), ip);
            used.insert(ip);
        }
        // The answering interface is left to the default argument, so the one interface in the
        // list has to be chosen without a hint.
        const QString offered = DeviceWarnings::suggestedAddress(factory, devices, interfaces);
        if (used.size() >= 14) {
            QCOMPARE(offered, QString());
            continue;
        }
        QVERIFY2(!offered.isEmpty(), qPrintable(QString::number(taken)));
        QVERIFY2(!used.contains(offered), qPrintable(offered));
        // Neither end of the subnet is in the used set, so that check alone would let the network
        // or broadcast address through.
        QVERIFY(offered != "10.0.0.0" && offered != "10.0.0.15");
        QVERIFY2(QHostAddress(offered).isInSubnet(QHostAddress("10.0.0.0"), 28),
                 qPrintable(offered));
    }
}

// A guiless main sets up a core application, so the test runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_DeviceWarnings)
#include "tst_devicewarnings.moc"
