#include "cli/clirunner.h"
#include "netconfig/addressplan.h"
#include "netconfig/changenetworkconfiguration.h"
#include "recordingsender.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

const QList<interfaces_t> hostInterfaces = {{"lab0", "192.168.1.1", "255.255.254.0", true},
                                            {"lab1", "10.20.1.1", "255.255.254.0", true},
                                            {"lab1", "10.21.1.1", "255.255.255.0", true}};

const QStringList setNetwork = {"set-network", "--mac", "00:0A:35:00:00:01", "--ip",
                                "192.168.0.20", "--mask", "255.255.255.0", "--gateway",
                                "192.168.0.1"};

QStringList replaced(QStringList arguments, const QString &option, const QString &value)
{
    arguments[arguments.indexOf(option) + 1] = value;
    return arguments;
}

} // namespace

// lumetra-cli's commands without a network: exit statuses, where texts go, the interface
// selection, and what set-network would send. Scans run in the lab only.
class tst_CliRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void errorStatuses_data();
    void errorStatuses();
    void helpGoesToStandardOutput_data();
    void helpGoesToStandardOutput();
    void interfaceSelection_data();
    void interfaceSelection();
    void setNetworkRefused_data();
    void setNetworkRefused();
    void setNetworkSends_data();
    void setNetworkSends();
    void setNetworkReportsWhatWentOut_data();
    void setNetworkReportsWhatWentOut();

private:
    int run(const QStringList &arguments, const QList<interfaces_t> &interfaces = hostInterfaces);

    QTemporaryDir m_config;
    QString m_out;
    QString m_err;
    QList<SendCall> m_calls;
    int m_sendersMade = 0;
    QStringList m_unboundNames; // interfaces whose broadcast the sender reports as not sent
    bool m_directedFails = false;
    // What the scans of set-network find: m_before, with every instrument sent a datagram at
    // its new settings, unless it ignores them or is absent.
    QList<Device_t> scanned() const;
    QList<Device_t> m_before;
    QStringList m_ignoring;
    QStringList m_absent;
    int m_scans = 0;
    QList<int> m_settles;
};

void tst_CliRunner::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Nothing here may read or write the user's own settings.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QCoreApplication::setOrganizationName("Quorvix");
    QCoreApplication::setApplicationName("Lumetra");
}

void tst_CliRunner::init()
{
    m_out.clear();
    m_err.clear();
    m_calls.clear();
    m_sendersMade = 0;
    m_unboundNames.clear();
    m_directedFails = false;
    m_before.clear();
    m_ignoring.clear();
    m_absent.clear();
    m_scans = 0;
    m_settles.clear();
}

QList<Device_t> tst_CliRunner::scanned() const
{
    QList<Device_t> devices = m_before;
    for (const SendCall &call : m_calls) {
        const QString mac = AddressPlan::macText(call.mac);
        if (m_ignoring.contains(mac))
            continue;
        int index = AddressPlan::findDevice(call.mac, devices);
        if (index < 0) {
            Device_t device;
            device.code = "1100";
            device.macAddress = mac;
            devices << device;
            index = devices.size() - 1;
        }
        devices[index].ipAddress = QHostAddress(call.ip).toString();
        devices[index].subnetMask = QHostAddress(call.mask).toString();
        devices[index].gateway = QHostAddress(call.gateway).toString();
        devices[index].dhcp = call.dhcp ? "1" : "0";
    }
    QList<Device_t> present;
    for (const Device_t &device : devices) {
        if (!m_absent.contains(device.macAddress))
            present << device;
    }
    return present;
}

int tst_CliRunner::run(const QStringList &arguments, const QList<interfaces_t> &interfaces)
{
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    CliRunner runner(out, err);
    runner.setInterfaceSource([interfaces] { return interfaces; });
    runner.setSenderFactory([this] {
        ++m_sendersMade;
        return std::make_unique<RecordingSender>(&m_calls, m_unboundNames, m_directedFails);
    });
    // Nothing here scans a network or waits.
    runner.setScanSource([this](const CliOptions &, const QList<interfaces_t> &) {
        ++m_scans;
        return std::optional<QList<Device_t>>(scanned());
    });
    runner.setSettleWait([this](int ms) { m_settles << ms; });
    return runner.run(QStringList{"lumetra-cli"} + arguments);
}

void tst_CliRunner::errorStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withInterfaces"); // else none: nothing could be scanned or sent
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("reason");

    const QString cli = "lumetra-cli: ";
    const QString scan = "lumetra-cli scan: ";
    const QString interfaces = "lumetra-cli interfaces: ";
    const QString set = "lumetra-cli set-network: ";
    const QString upgrade = "lumetra-cli upgrade: ";
    const QStringList upgradeIp = {"upgrade", "--file", "ps.updt", "--ip", "192.168.0.10"};

    QTest::newRow("no command") << QStringList() << true << 2 << cli << "no command";
    QTest::newRow("unknown command") << QStringList{"rescan"} << true << 2 << cli << "'rescan'";
    QTest::newRow("unknown scan option") << QStringList{"scan", "--all"} << false << 2 << scan
                                         << "'all'";
    QTest::newRow("set-network without a gateway") << QStringList(setNetwork.mid(0, 7)) << true
                                                   << 2 << set << "--gateway is missing";
    QTest::newRow("upgrade without an address")
            << QStringList{"upgrade", "--file", "ps.updt"} << true << 2 << upgrade
            << "--ip, --scan-code or --manual is missing";

    // A value that cannot be read: 2; a readable value that is refused: 1.
    QTest::newRow("mac malformed: 2") << replaced(setNetwork, "--mac", "00:0A:35:00:00:011")
                                      << true << 2 << set << "--mac: '00:0A:35:00:00:011'";
    QTest::newRow("address malformed: 2") << replaced(setNetwork, "--ip", "192.168.1") << true
                                          << 2 << set << "--ip: '192.168.1'";
    QTest::newRow("dhcp neither on nor off: 2") << setNetwork + QStringList{"--dhcp", "yes"}
                                                << true << 2 << set << "'yes'";
    QTest::newRow("address multicast: 1") << replaced(setNetwork, "--ip", "224.0.0.1") << true
                                          << 1 << set << "--ip: 224.0.0.1 is a multicast";
    QTest::newRow("mask with a gap: 1") << replaced(setNetwork, "--mask", "255.255.0.255")
                                        << true << 1 << set
                                        << "--mask: 255.255.0.255 is not a subnet mask";
    QTest::newRow("--to loopback: 1") << setNetwork + QStringList{"--to", "127.0.0.1"} << true
                                      << 1 << set << "--to: 127.0.0.1 is a loopback";
    QTest::newRow("scan time not a number: 2") << QStringList{"scan", "--scan-time", "2s"}
                                               << false << 2 << scan << "'2s'";
    QTest::newRow("scan time out of range: 1") << QStringList{"scan", "--scan-time", "0"}
                                               << false << 1 << scan << "--scan-time: 0 ms";
    QTest::newRow("unicast bound malformed: 2")
            << QStringList{"scan", "--unicast", "10.0.0", "10.0.0.9"} << false << 2 << scan
            << "'10.0.0'";
    QTest::newRow("unicast range reversed: 1")
            << QStringList{"scan", "--unicast", "10.0.0.9", "10.0.0.1"} << false << 1 << scan
            << "lies after the end";
    QTest::newRow("upgrade address malformed: 2")
            << replaced(upgradeIp, "--ip", "instrument") << true << 2 << upgrade
            << "--ip: 'instrument'";
    QTest::newRow("upgrade address multicast: 1") << replaced(upgradeIp, "--ip", "224.0.0.1")
                                                  << true << 1 << upgrade
                                                  << "--ip: 224.0.0.1 is a multicast";
    QTest::newRow("upgrade code malformed: 2") << upgradeIp + QStringList{"--code", "1f80"}
                                               << true << 2 << upgrade << "--code: '1f80'";
    QTest::newRow("upgrade address named twice: 2")
            << upgradeIp + QStringList{"--ip", "192.168.0.10"} << true << 2 << upgrade
            << "--ip: 192.168.0.10 is named more than once";
    QTest::newRow("upgrade driver code with a second address: 2")
            << upgradeIp + QStringList{"--ip", "192.168.0.11", "--code", "4100"} << true << 2
            << upgrade << "upgraded alone";
    QTest::newRow("upgrade jobs out of range: 1") << upgradeIp + QStringList{"--jobs", "0"}
                                                  << true << 1 << upgrade << "--jobs: 0";
    QTest::newRow("upgrade jobs not a number: 2") << upgradeIp + QStringList{"--jobs", "x"}
                                                  << true << 2 << upgrade << "--jobs: 'x'";
    QTest::newRow("upgrade timeout not a number: 2")
            << upgradeIp + QStringList{"--timeout", "2m"} << true << 2 << upgrade << "'2m'";
    QTest::newRow("upgrade timeout out of range: 1")
            << upgradeIp + QStringList{"--timeout", "0"} << true << 1 << upgrade
            << "--timeout: 0 ms";
    QTest::newRow("unknown interface name: 1")
            << QStringList{"interfaces", "--interface", "lab1", "--interface", "lab9"} << true
            << 1 << interfaces << "'lab9' (there are: lab0, lab1)";
    QTest::newRow("interface name with a line break stays on one line")
            << QStringList{"interfaces", "--interface", "lab\n9"} << true << 1 << interfaces
            << "'lab\\x0a9'";
    QTest::newRow("set-network on an unknown interface: 1")
            << setNetwork + QStringList{"--interface", "eth7"} << true << 1 << set << "'eth7'";
    QTest::newRow("scan with nothing to scan: 1") << QStringList{"scan"} << false << 1 << scan
                                                  << "nothing to scan";
}

void tst_CliRunner::errorStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withInterfaces);
    QFETCH(int, status);
    QFETCH(QString, prefix);
    QFETCH(QString, reason);

    // Without interfaces and with unicast off in the settings, a scan has nothing to send on.
    QCOMPARE(run(arguments, withInterfaces ? hostInterfaces : QList<interfaces_t>()), status);
    QVERIFY(m_out.isEmpty());
    QVERIFY2(m_err.startsWith(prefix), qPrintable(m_err));
    QVERIFY2(m_err.contains(reason), qPrintable(m_err));
    QCOMPARE(m_err.count('\n'), 1);
    QVERIFY(m_err.endsWith('\n'));
    QCOMPARE(m_sendersMade, 0);
}

void tst_CliRunner::helpGoesToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");

    QTest::newRow("program") << QStringList{"--help"} << "Usage: lumetra-cli COMMAND";
    QTest::newRow("scan") << QStringList{"scan", "--help"} << "Usage: lumetra-cli scan";
    QTest::newRow("interfaces") << QStringList{"help", "interfaces"}
                                << "Usage: lumetra-cli interfaces";
    QTest::newRow("set-network, other options ignored")
            << QStringList{"set-network", "--ip", "x", "-h"} << "Usage: lumetra-cli set-network";
    QTest::newRow("upgrade") << QStringList{"help", "upgrade"} << "Usage: lumetra-cli upgrade";
}

void tst_CliRunner::helpGoesToStandardOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);

    QCOMPARE(run(arguments), 0);
    QVERIFY2(m_out.startsWith(usage), qPrintable(m_out));
    QVERIFY(m_err.isEmpty());
    QCOMPARE(m_sendersMade, 0);
}

void tst_CliRunner::interfaceSelection_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<bool>>("selected");

    QTest::newRow("default: every interface") << QStringList() << QList<bool>{true, true, true};
    QTest::newRow("one name selects all its addresses")
            << QStringList{"lab1"} << QList<bool>{false, true, true};
    QTest::newRow("two names") << QStringList{"lab1", "lab0"} << QList<bool>{true, true, true};
    QTest::newRow("a name given twice") << QStringList{"lab0", "lab0"}
                                        << QList<bool>{true, false, false};
}

void tst_CliRunner::interfaceSelection()
{
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, selected);

    QStringList arguments{"interfaces", "--format", "json"};
    for (const QString &name : names)
        arguments << "--interface" << name;
    QList<interfaces_t> unselectedStart = hostInterfaces;
    unselectedStart[0].selected = false;
    QCOMPARE(run(arguments, names.isEmpty() ? hostInterfaces : unselectedStart), 0);
    QVERIFY(m_err.isEmpty());
    const QJsonArray array = QJsonDocument::fromJson(m_out.toUtf8()).array();
    QCOMPARE(array.size(), hostInterfaces.size());
    for (int i = 0; i < array.size(); ++i) {
        QCOMPARE(array.at(i).toObject().value("name").toString(), hostInterfaces.at(i).name);
        QCOMPARE(array.at(i).toObject().value("ip").toString(), hostInterfaces.at(i).ip);
        QCOMPARE(array.at(i).toObject().value("selected").toBool(), selected.at(i));
    }
}

void tst_CliRunner::setNetworkRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withInterfaces");
    QTest::addColumn<QString>("reason");

    QTest::newRow("ip 0") << replaced(setNetwork, "--ip", "0.0.0.0") << true
                          << "--ip: the address must not be";
    QTest::newRow("ip all ones") << replaced(setNetwork, "--ip", "255.255.255.255") << true
                                 << "--ip: the address must not be";
    QTest::newRow("mask 0") << replaced(setNetwork, "--mask", "0.0.0.0") << true
                            << "--mask: the subnet mask must not be";
    QTest::newRow("gateway all ones") << replaced(setNetwork, "--gateway", "255.255.255.255")
                                      << true << "--gateway: the gateway must not be";
    QTest::newRow("no interface and no --to") << setNetwork << false << "no --to";
    QTest::newRow("--to 0.0.0.0") << setNetwork + QStringList{"--to", "0.0.0.0"} << true
                                  << "--to: 0.0.0.0 lies in 0.0.0.0/8";
    QTest::newRow("--to the broadcast of an excluded interface's subnet")
            << setNetwork + QStringList{"--interface", "lab0", "--to", "10.20.1.255"} << true
            << "--to: 10.20.1.255 is the broadcast address of the subnet 10.20.0.0/23 of lab1";
    QTest::newRow("--to the broadcast of a selected interface's subnet")
            << setNetwork + QStringList{"--to", "192.168.1.255"} << true
            << "--to: 192.168.1.255 is the broadcast address of the subnet 192.168.0.0/23";
    QTest::newRow("--to the network address of a second address's subnet")
            << setNetwork + QStringList{"--to", "10.21.1.0"} << true
            << "--to: 10.21.1.0 is the network address of the subnet 10.21.1.0/24 of lab1";
}

void tst_CliRunner::setNetworkRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withInterfaces);
    QFETCH(QString, reason);

    QCOMPARE(run(arguments, withInterfaces ? hostInterfaces : QList<interfaces_t>()), 1);
    QVERIFY(m_out.isEmpty());
    QVERIFY2(m_err.startsWith("lumetra-cli set-network: "), qPrintable(m_err));
    QVERIFY2(m_err.contains(reason), qPrintable(m_err));
    QCOMPARE(m_err.count('\n'), 1);
    QVERIFY(m_calls.isEmpty());
}

void tst_CliRunner::setNetworkSends_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withInterfaces");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<quint32>("dhcp");
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("ipSetup");

    QTest::newRow("directed copy to --to, dhcp on")
            << setNetwork + QStringList{"--to", "192.168.0.10", "--dhcp", "on"} << true
            << "192.168.0.10" << 1u << QList<bool>{true, true, true}
            << "by broadcast on lab0, lab1 and directly to 192.168.0.10" << false;
    QTest::newRow("without --to the directed copy goes to 0.0.0.0")
            << setNetwork << true << "0.0.0.0" << 0u << QList<bool>{true, true, true}
            << "by broadcast on lab0, lab1." << false;
    QTest::newRow("dhcp off") << setNetwork + QStringList{"--dhcp", "off"} << true << "0.0.0.0"
                              << 0u << QList<bool>{true, true, true} << "DHCP off" << false;
    QTest::newRow("--interface deselects the others")
            << setNetwork + QStringList{"--interface", "lab1"} << true << "0.0.0.0" << 0u
            << QList<bool>{false, true, true} << "by broadcast on lab1." << false;
    QTest::newRow("mac with dashes in lower case")
            << replaced(setNetwork, "--mac", "00-0a-35-00-00-01") << true << "0.0.0.0" << 0u
            << QList<bool>{true, true, true} << "Sent 00-0a-35-00-00-01" << false;
    QTest::newRow("no interface, but --to") << setNetwork + QStringList{"--to", "10.1.2.3"}
                                            << false << "10.1.2.3" << 0u << QList<bool>()
                                            << "directly to 10.1.2.3." << false;
    QTest::newRow("--bridge: the bridge's IP-SETUP after each broadcast")
            << setNetwork + QStringList{"--bridge"} << true << "0.0.0.0" << 0u
            << QList<bool>{true, true, true}
            << "by broadcast on lab0, lab1 with the bridge's IP-SETUP." << true;
}

void tst_CliRunner::setNetworkSends()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withInterfaces);
    QFETCH(QString, destination);
    QFETCH(quint32, dhcp);
    QFETCH(QList<bool>, selected);
    QFETCH(QString, summary);
    QFETCH(bool, ipSetup);

    QCOMPARE(run(arguments, withInterfaces ? hostInterfaces : QList<interfaces_t>()), 0);
    QVERIFY(m_err.isEmpty());
    QCOMPARE(m_out.count('\n'), 1);
    QVERIFY2(m_out.contains(summary), qPrintable(m_out));

    QCOMPARE(m_sendersMade, 1);
    QCOMPARE(m_calls.size(), 2);
    QVERIFY(m_calls.at(0).directed);
    QCOMPARE(m_calls.at(0).destination, QHostAddress(destination));
    QVERIFY(!m_calls.at(1).directed);
    QList<bool> flags;
    for (const interfaces_t &entry : m_calls.at(1).interfaces)
        flags << entry.selected;
    QCOMPARE(flags, selected);
    for (const SendCall &call : qAsConst(m_calls)) {
        QCOMPARE(call.mac, QByteArray::fromHex("000a35000001"));
        QCOMPARE(int(call.port), 10001);
        QCOMPARE(call.ip, QHostAddress("192.168.0.20").toIPv4Address());
        QCOMPARE(call.mask, QHostAddress("255.255.255.0").toIPv4Address());
        QCOMPARE(call.gateway, QHostAddress("192.168.0.1").toIPv4Address());
        QCOMPARE(call.dhcp, dhcp);
    }
    QCOMPARE(m_calls.at(1).ipSetup, ipSetup ? changeNetworkConfiguration::IpSetup::Send
                                            : changeNetworkConfiguration::IpSetup::Skip);
}

void tst_CliRunner::setNetworkReportsWhatWentOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("unbound");
    QTest::addColumn<bool>("directedFails");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a part of the one result line; empty: no result
    QTest::addColumn<QStringList>("err");

    const QStringList to = setNetwork + QStringList{"--to", "10.1.2.3"};
    const QString why = ": its address could not be bound to UDP port 30719, or the datagram "
                        "was not taken";
    const QString allUnsent = "the broadcast could not be sent from lab0 (192.168.1.1), lab1 "
                              "(10.20.1.1), lab1 (10.21.1.1)" + why;
    const QString set = "lumetra-cli set-network: ";

    QTest::newRow("no interface could be bound and no --to: nothing sent")
            << setNetwork << QStringList{"lab0", "lab1"} << false << 1 << QString()
            << QStringList{set + "nothing was sent: " + allUnsent};
    QTest::newRow("one interface not bound: the other reported, a warning names it")
            << setNetwork << QStringList{"lab0"} << false << 0 << "by broadcast on lab1."
            << QStringList{set + "warning: the broadcast could not be sent from lab0 "
                                 "(192.168.1.1)" + why};
    QTest::newRow("no interface bound, the copy to --to went out")
            << to << QStringList{"lab0", "lab1"} << false << 0 << "DHCP off, directly to 10.1.2.3."
            << QStringList{set + "warning: " + allUnsent};
    QTest::newRow("the copy to --to not sent, the broadcasts went out")
            << to << QStringList() << true << 0 << "by broadcast on lab0, lab1."
            << QStringList{set + "warning: the copy to 10.1.2.3 could not be sent"};
    QTest::newRow("neither went out")
            << to << QStringList{"lab0", "lab1"} << true << 1 << QString()
            << QStringList{set + "nothing was sent: " + allUnsent
                           + "; the copy to 10.1.2.3 could not be sent"};
    QTest::newRow("gateway outside the new subnet: a warning, still sent")
            << replaced(setNetwork, "--gateway", "192.168.1.1") << QStringList() << false << 0
            << "gateway 192.168.1.1"
            << QStringList{set + "warning: the gateway 192.168.1.1 lies outside the new subnet "
                                 "192.168.0.0/24"};
}

void tst_CliRunner::setNetworkReportsWhatWentOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, unbound);
    QFETCH(bool, directedFails);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, err);

    m_unboundNames = unbound;
    m_directedFails = directedFails;
    QCOMPARE(run(arguments), status);
    QCOMPARE(m_sendersMade, 1);
    QCOMPARE(m_calls.size(), 2);
    QCOMPARE(m_err.split('\n', Qt::SkipEmptyParts), err);
    if (out.isEmpty()) {
        QVERIFY(m_out.isEmpty());
    } else {
        QCOMPARE(m_out.count('\n'), 1);
        QVERIFY2(m_out.contains(out), qPrintable(m_out));
        // Only what went out is named.
        for (const QString &name : unbound)
            QVERIFY2(!m_out.contains(name), qPrintable(m_out));
    }
}

QTEST_GUILESS_MAIN(tst_CliRunner)
#include "tst_clirunner.moc"
