/*
 * Checks how a list of host address entries and the previous interface list combine into the new
 * one. Table rows pass made-up entries to buildInterfaceList and compare the complete result, so
 * order, text form and selection flag all count. One further slot feeds in the real entries of the
 * machine and checks rules that hold on whatever host runs it.
 */
#include "discovery/interfaces.h"

#include <QtTest>

// The interface list built from the host's address entries.
class tst_Interfaces : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void hostListHasNoLoopbackOrIpv6();
};

using Entries = QList<HostAddressEntry>;
using List = QList<interfaces_t>;
// Qt Test keeps column values by meta-type, so both list types must be declared before
// build_data() names them in addColumn.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(List)

void tst_Interfaces::build_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<List>("previous");
    QTest::addColumn<List>("expected");

    const HostAddressEntry eth{"eth0", QHostAddress("192.168.0.5"), QHostAddress("255.255.255.0")};
    const HostAddressEntry eth2{"eth0", QHostAddress("10.0.0.5"), QHostAddress("255.0.0.0")};
    const HostAddressEntry lo{"lo", QHostAddress("127.0.0.1"), QHostAddress("255.0.0.0")};
    // It shares the name eth0 with an IPv4 entry, so the first row shows that entries are dropped
    // one by one, not by adapter.
    const HostAddressEntry six{"eth0", QHostAddress("fe80::1"), QHostAddress("ffff:ffff::")};
    const HostAddressEntry wifi{"wlan0", QHostAddress("172.16.1.2"),
                                QHostAddress("255.255.0.0")};
    const HostAddressEntry v6only{"tun0", QHostAddress("2001:db8::2"), QHostAddress("ffff::")};
    const HostAddressEntry zero{"br0", QHostAddress("0.0.0.0"), QHostAddress("0.0.0.0")};
    const HostAddressEntry lo2{"lo", QHostAddress("127.0.0.2"), QHostAddress("255.0.0.0")};

    QTest::newRow("one adapter and loopback")
            << Entries{lo, eth, six} << List()
            << List{{"eth0", "192.168.0.5", "255.255.255.0", true}};
    QTest::newRow("selection kept by name")
            << Entries{eth, wifi} << List{{"eth0", "1.1.1.1", "255.0.0.0", false}}
            << List{{"eth0", "192.168.0.5", "255.255.255.0", false},
                    {"wlan0", "172.16.1.2", "255.255.0.0", true}};
    // Flags are looked up by name, so both eth0 entries take false from the first match, even
    // though the second address used to be selected.
    QTest::newRow("two addresses take the first previous flag")
            << Entries{eth, eth2}
            << List{{"eth0", "192.168.0.5", "255.255.255.0", false},
                    {"eth0", "10.0.0.5", "255.0.0.0", true}}
            << List{{"eth0", "192.168.0.5", "255.255.255.0", false},
                    {"eth0", "10.0.0.5", "255.0.0.0", false}};
    QTest::newRow("ipv6 only and 0.0.0.0 left out") << Entries{v6only, zero, wifi} << List()
                                                    << List{{"wlan0", "172.16.1.2",
                                                             "255.255.0.0", true}};
    QTest::newRow("only 127.0.0.1 is left out of loopback")
            << Entries{lo, lo2} << List() << List{{"lo", "127.0.0.2", "255.0.0.0", true}};
    // wlan0 is absent from the result. With that result as the next previous list, its deselection
    // is gone.
    QTest::newRow("a vanished adapter is forgotten and comes back selected")
            << Entries{eth} << List{{"wlan0", "172.16.1.2", "255.255.0.0", false}}
            << List{{"eth0", "192.168.0.5", "255.255.255.0", true}};
}

void tst_Interfaces::build()
{
    QFETCH(Entries, entries);
    QFETCH(List, previous);
    QFETCH(List, expected);
    QCOMPARE(buildInterfaceList(entries, previous), expected);
}

void tst_Interfaces::hostListHasNoLoopbackOrIpv6()
{
    const List list = buildInterfaceList(hostAddressEntries(), List());
    // The host's addresses are unknown here, so an empty list passes too. No previous list is
    // given, hence each entry must be selected.
    for (const interfaces_t &entry : list) {
        QVERIFY(entry.ip != QLatin1String("127.0.0.1"));
        QVERIFY(entry.ip != QLatin1String("0.0.0.0"));
        QCOMPARE(QHostAddress(entry.ip).protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(entry.selected);
    }
}

QTEST_GUILESS_MAIN(tst_Interfaces)
#include "tst_interfaces.moc"
