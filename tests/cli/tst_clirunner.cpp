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

// A complete, valid command that the tables extend or damage in one place. The order matters: a
// test cuts it after seven elements to lose --gateway and its value.
const QStringList setNetwork = {"set-network", "--mac", "00:0A:35:00:00:01", "--ip",
                                "192.168.0.20", "--mask", "255.255.255.0", "--gateway",
                                "192.168.0.1"};

const QString setNetworkPrefix = QStringLiteral("lumetra-cli set-network: ");

// How the fault of a plan's row begins: the command, then the plan's file.
QString rowFaultPrefix(const QString &path)
{
    return setNetworkPrefix + path + QStringLiteral(": ");
}

// Works on its own copy, so the shared argument list stays as it is. The option must occur in the
// list: indexOf would otherwise give -1 and the value would land on index 0, the command's name.
// Only the first occurrence is changed.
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
    void setNetworkConfirms_data();
    void setNetworkConfirms();
    void planRuns_data();
    void planRuns();
    void planTable();
    void planOptions_data();
    void planOptions();

private:
    // Runs one command line, given without the program's name, and returns the exit status; the
    // texts are left in m_out and m_err.
    int run(const QStringList &arguments, const QList<interfaces_t> &interfaces = hostInterfaces);

    QTemporaryDir m_config;
    QString m_out;
    QString m_err;
    // Shared by all senders of a run, so the calls stay in order and outlive the sender that made
    // them.
    QList<SendCall> m_calls;
    // Counts how often the runner asked for a sender. Zero is stronger than an empty m_calls: the
    // command stopped before it even prepared to send.
    int m_sendersMade = 0;
    QStringList m_unboundNames; // interfaces whose broadcast the sender reports as not sent
    bool m_directedFails = false;
    // What the scans of set-network find: m_before, with every instrument sent a datagram at
    // its new settings, unless it ignores them or is absent.
    QList<Device_t> scanned() const;
    // The instruments as they are before anything is sent. Left empty, the first scan finds
    // nothing.
    QList<Device_t> m_before;
    // MACs whose datagrams scanned() passes over. They are compared as text, so they must be
    // spelled as AddressPlan::macText spells them.
    QStringList m_ignoring;
    QStringList m_absent;
    int m_scans = 0;
    // The waits that the runner asked for, in milliseconds. An empty list means that it did not
    // wait at all.
    QList<int> m_settles;
};

void tst_CliRunner::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Nothing here may read or write the user's own settings.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // Qt builds the paths of an application's settings from these two names, so they are set
    // before any runner is made.
    QCoreApplication::setOrganizationName("Quorvix");
    QCoreApplication::setApplicationName("Lumetra");
}

// Called before every data row as well as every test. The streams append to m_out and m_err, and
// the sender appends to m_calls, so leftovers would spoil the counts of the next row.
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
        // A MAC that m_before lacks gets a new entry. This lets the tests that set no m_before
        // pass the confirming scan: the instrument appears with exactly the settings sent to it.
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
        // A device has its DHCP state as text and a call has it as a number, so it is converted
        // here.
        devices[index].dhcp = call.dhcp ? "1" : "0";
    }
    // Absent instruments are dropped last, so that one stays out of the scan even when a call
    // above has just created or changed it.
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
    // Captures a copy of the list, so the source gives the same interfaces however often the
    // runner asks.
    runner.setInterfaceSource([interfaces] { return interfaces; });
    runner.setSenderFactory([this] {
        ++m_sendersMade;
        // The sender gets a pointer to m_calls, but the names and the flag as they stand at this
        // moment. A test therefore has to set m_unboundNames and m_directedFails before it calls
        // run().
        return std::make_unique<RecordingSender>(&m_calls, m_unboundNames, m_directedFails);
    });
    // Nothing here scans a network or waits.
    runner.setScanSource([this](const CliOptions &, const QList<interfaces_t> &) {
        // The result is worked out when the scan is asked for and not when the source is
        // installed. That is why a plan's first scan sees the old addresses and its second one the
        // new.
        ++m_scans;
        return std::optional<QList<Device_t>>(scanned());
    });
    runner.setSettleWait([this](int ms) { m_settles << ms; });
    // The runner expects the program's name as the first argument, as a command line has it.
    return runner.run(QStringList{"lumetra-cli"} + arguments);
}

// Each row names the status, the start of the message and a part of its reason. The start tells
// how far the program came: faults before a known command begin with the bare program name, later
// ones with the command as well.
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
    // Has no interfaces on purpose: the unknown option must be reported, and not that there is
    // nothing to scan.
    QTest::newRow("unknown scan option") << QStringList{"scan", "--all"} << false << 2 << scan
                                         << "'all'";
    // Seven elements reach up to the value of --mask, so --gateway and its address are missing.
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
    // The zero octet lies between set bits, so the ones are not contiguous. The value reads as an
    // address, hence status 1 and not 2.
    QTest::newRow("mask with a gap: 1") << replaced(setNetwork, "--mask", "255.255.0.255")
                                        << true << 1 << set
                                        << "--mask: 255.255.0.255 is not a subnet mask";
    QTest::newRow("--to loopback: 1") << setNetwork + QStringList{"--to", "127.0.0.1"} << true
                                      << 1 << set << "--to: 127.0.0.1 is a loopback";
    QTest::newRow("scan time not a number: 2") << QStringList{"scan", "--scan-time", "2s"}
                                               << false << 2 << scan << "'2s'";
    // The counterpart of the row above: "2s" is no number and gives 2, while 0 is a number outside
    // the range and gives 1.
    QTest::newRow("scan time out of range: 1") << QStringList{"scan", "--scan-time", "0"}
                                               << false << 1 << scan << "--scan-time: 0 ms";
    QTest::newRow("unicast bound malformed: 2")
            << QStringList{"scan", "--unicast", "10.0.0", "10.0.0.9"} << false << 2 << scan
            << "'10.0.0'";
    // Both bounds can be read; only their order is refused, which makes it status 1.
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
    // Each address is fine by itself, but the repetition counts as a fault of the command line, so
    // the status is 2.
    QTest::newRow("upgrade address named twice: 2")
            << upgradeIp + QStringList{"--ip", "192.168.0.10"} << true << 2 << upgrade
            << "--ip: 192.168.0.10 is named more than once";
    // A second --ip together with the code 4100 is turned down as a combination, with status 2,
    // before any upgrade starts.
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
    // One unknown name spoils the selection even though lab1 exists. The message lists the names
    // there are, with lab1 once despite its two addresses.
    QTest::newRow("unknown interface name: 1")
            << QStringList{"interfaces", "--interface", "lab1", "--interface", "lab9"} << true
            << 1 << interfaces << "'lab9' (there are: lab0, lab1)";
    // The line feed in the name is shown as \x0a. Printed raw, it would split the message, and
    // errorStatuses accepts exactly one line.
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
    // A failing command leaves standard output empty, so a script that reads it never takes an
    // error text for a result.
    QVERIFY(m_out.isEmpty());
    QVERIFY2(m_err.startsWith(prefix), qPrintable(m_err));
    QVERIFY2(m_err.contains(reason), qPrintable(m_err));
    // Exactly one line feed, at the end: one fault, one line.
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
    // The value x would be a malformed address with status 2, but a request for help comes first
    // and ends with status 0.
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
    // The names are given in the reverse of the interfaces' order; the flags still follow the
    // interfaces.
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
    // The first interface starts deselected and the lab1 entries selected. Asking for lab0 must
    // therefore turn both states round, which shows that the names replace the flags and do not
    // merely add to them.
    QList<interfaces_t> unselectedStart = hostInterfaces;
    unselectedStart[0].selected = false;
    QCOMPARE(run(arguments, names.isEmpty() ? hostInterfaces : unselectedStart), 0);
    QVERIFY(m_err.isEmpty());
    const QJsonArray array = QJsonDocument::fromJson(m_out.toUtf8()).array();
    // Every interface is listed, selected or not, so the indexes match hostInterfaces in the loop
    // below.
    QCOMPARE(array.size(), hostInterfaces.size());
    for (int i = 0; i < array.size(); ++i) {
        QCOMPARE(array.at(i).toObject().value("name").toString(), hostInterfaces.at(i).name);
        QCOMPARE(array.at(i).toObject().value("ip").toString(), hostInterfaces.at(i).ip);
        QCOMPARE(array.at(i).toObject().value("selected").toBool(), selected.at(i));
    }
}

// Every case here can be read but is refused, so setNetworkRefused expects status 1 throughout.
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
    // Without an interface there is no broadcast, and without --to no directed copy, so nothing
    // could go out.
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
    // Refused before sending: not even a directed copy was recorded.
    QVERIFY(m_calls.isEmpty());
}

// The selected column has the flags of the broadcast call, one for each interface the runner was
// given. The summary column is only a part of the line printed.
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
    // The summary repeats the MAC as it was typed, while setNetworkSends checks that the bytes
    // sent are the same as for the usual spelling.
    QTest::newRow("mac with dashes in lower case")
            << replaced(setNetwork, "--mac", "00-0a-35-00-00-01") << true << "0.0.0.0" << 0u
            << QList<bool>{true, true, true} << "Sent 00-0a-35-00-00-01" << false;
    // The broadcast call is still made, with an empty interface list, so the list of flags is
    // empty as well.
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

    // These rows leave confirming switched on and set no m_before. Status 0 is reached because
    // scanned() adds the instrument with the settings from the recorded calls.
    QCOMPARE(run(arguments, withInterfaces ? hostInterfaces : QList<interfaces_t>()), 0);
    QVERIFY(m_err.isEmpty());
    QCOMPARE(m_out.count('\n'), 1);
    QVERIFY2(m_out.contains(summary), qPrintable(m_out));

    QCOMPARE(m_sendersMade, 1);
    // One sender makes both calls, and the order is fixed: the directed copy first, then the
    // broadcast.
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
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(int(call.port), 10001);
        QCOMPARE(call.ip, QHostAddress("192.168.0.20").toIPv4Address());
        QCOMPARE(call.mask, QHostAddress("255.255.255.0").toIPv4Address());
        QCOMPARE(call.gateway, QHostAddress("192.168.0.1").toIPv4Address());
        QCOMPARE(call.dhcp, dhcp);
    }
    // Looked at on the broadcast call only, as the IP-SETUP goes along with the broadcasts.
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
    // Failures are listed by interface address, so lab1 appears twice here, while the summary of a
    // success names it once.
    const QString allUnsent = "the broadcast could not be sent from lab0 (192.168.1.1), lab1 "
                              "(10.20.1.1), lab1 (10.21.1.1)" + why;
    const QString set = "lumetra-cli set-network: ";

    QTest::newRow("no interface could be bound and no --to: nothing sent")
            << setNetwork << QStringList{"lab0", "lab1"} << false << 1 << QString()
            << QStringList{set + "nothing was sent: " + allUnsent};
    // A partial success still counts: the status is 0 and the loss becomes a warning on standard
    // error.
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
    // Only when both ways fail is it status 1. The two reasons are then joined into one line.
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
    // Failed attempts are recorded too, so there are two calls even in the rows where nothing went
    // out.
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

// The scans column counts the confirming scan alone: a single set-network without a plan does not
// scan before it sends.
void tst_CliRunner::setNetworkConfirms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("ignoring"); // the instrument that does not take the datagram
    QTest::addColumn<QString>("absent");   // the instrument that no scan finds
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("scans");
    QTest::addColumn<QList<int>>("settles");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString mac = "00:0A:35:00:00:01";
    const QString set = "lumetra-cli set-network: ";
    QTest::newRow("confirmed after the default settle")
            << setNetwork << "" << "" << 0 << 1 << QList<int>{3000}
            << "by broadcast on lab0, lab1. Confirmed: the instrument answers with the new "
               "settings after 3000 ms.\n"
            << "";
    QTest::newRow("--settle 500") << setNetwork + QStringList{"--settle", "500"} << "" << "" << 0
                                  << 1 << QList<int>{500} << "new settings after 500 ms.\n" << "";
    // A settle time of 0 skips the wait altogether, so the list of waits is empty and not {0}, but
    // the scan still takes place.
    QTest::newRow("--settle 0: no wait") << setNetwork + QStringList{"--settle", "0"} << "" << ""
                                         << 0 << 1 << QList<int>() << "new settings after 0 ms.\n" << "";
    // With no scan there is nothing to report as confirmed; the line ends with the advice to scan
    // instead, and the status stays 0.
    QTest::newRow("--no-verify: no scan")
            << setNetwork + QStringList{"--no-verify"} << "" << "" << 0 << 0 << QList<int>()
            << "lab1. Scan to see whether the instrument took them.\n" << "";
    // The old settings go to standard output as part of the result line, and the short reason for
    // status 1 goes to standard error.
    QTest::newRow("the instrument ignores the datagram: unchanged, status 1")
            << setNetwork << mac << "" << 1 << 1 << QList<int>{3000}
            << "Unchanged: after 3000 ms the instrument answers at 192.168.0.10 (mask "
               "255.255.255.0, gateway 192.168.0.1, DHCP 0).\n"
            << set + "the instrument did not take the settings\n";
    QTest::newRow("no instrument with the MAC: missing, status 1")
            << setNetwork << "" << mac << 1 << 1 << QList<int>{3000}
            << "Missing: after 3000 ms no instrument with this MAC answers.\n"
            << set + "the instrument is missing from the confirming scan\n";
}

void tst_CliRunner::setNetworkConfirms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, ignoring);
    QFETCH(QString, absent);
    QFETCH(int, status);
    QFETCH(int, scans);
    QFETCH(QList<int>, settles);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // The instrument as it is before the command, at 192.168.0.10. If it ignores the datagrams,
    // the confirming scan finds exactly these values, and they appear in the "Unchanged" text.
    Device_t before;
    before.code = "1100";
    before.macAddress = "00:0A:35:00:00:01";
    before.ipAddress = "192.168.0.10";
    before.subnetMask = "255.255.255.0";
    before.gateway = "192.168.0.1";
    before.dhcp = "0";
    m_before = {before};
    if (!ignoring.isEmpty())
        m_ignoring << ignoring;
    if (!absent.isEmpty())
        m_absent << absent;
    QCOMPARE(run(arguments), status);
    QCOMPARE(m_calls.size(), 2);
    QCOMPARE(m_scans, scans);
    QCOMPARE(m_settles, settles);
    // The outcome is added to the "Sent" line and does not get a line of its own, so the start and
    // the end of the same line are checked below.
    QCOMPARE(m_out.count('\n'), 1);
    QVERIFY2(m_out.startsWith("Sent 00:0A:35:00:00:01: address 192.168.0.20"), qPrintable(m_out));
    QVERIFY2(m_out.endsWith(out), qPrintable(m_out));
    QCOMPARE(m_err, err);
}

namespace {

// Three instruments of the first scan; the plan names them by MAC.
const QList<Device_t> planScan = [] {
    QList<Device_t> devices;
    const QList<QStringList> fields = {{"1100", "00:0A:35:00:00:01", "192.168.0.10"},
                                       {"2100", "00:0A:35:00:00:02", "192.168.0.11"},
                                       {"4200", "00:20:4A:20:00:50", "192.168.0.12"},
                                       {"3100", "00:0A:35:00:00:04", "192.168.0.13"}};
    for (const QStringList &f : fields) {
        Device_t device;
        device.code = f.at(0);
        device.macAddress = f.at(1);
        device.ipAddress = f.at(2);
        device.subnetMask = "255.255.255.0";
        device.gateway = "192.168.0.1";
        device.dhcp = "0";
        devices << device;
    }
    return devices;
}();

// The dhcp column is last, so the rows below that stop after the gateway leave it out and are
// still accepted.
const QByteArray planHeader = "macAddress,ipAddress,subnetMask,gateway,dhcp\n";
// The second row switches DHCP on and the others switch it off, so a value taken from the wrong
// row would show.
const QByteArray threeRows = planHeader
        + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1,0\n"
          "00:0A:35:00:00:02,192.168.0.22,255.255.255.0,192.168.0.1,1\n"
          "00:20:4A:20:00:50,192.168.0.23,255.255.255.0,192.168.0.1,0\n";

} // namespace

// The scans column tells how far a run came: 0 when the plan itself is at fault, 1 when it was
// held against the first scan and went no further than sending, 2 when a second scan confirmed it.
void tst_CliRunner::planRuns_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("ignoring");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("scans");
    QTest::addColumn<int>("sends"); // rows sent
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("errParts"); // each a part of one error line, in order

    const QString set = "lumetra-cli set-network: ";
    QTest::newRow("every row confirmed") << threeRows << QStringList() << "" << 0 << 2 << 3
                                         << QStringList{"confirmed", "confirmed", "confirmed"}
                                         << QStringList();
    // The ignoring instrument is the middle row, so the row after it must still be sent and
    // confirmed.
    QTest::newRow("one ignores its datagram: unchanged, status 1")
            << threeRows << QStringList() << "00:0A:35:00:00:02" << 1 << 2 << 3
            << QStringList{"confirmed", "unchanged", "confirmed"}
            << QStringList{"1 of 3 rows not confirmed after 3000 ms: 00:0A:35:00:00:02 "
                           "(unchanged)"};
    QTest::newRow("--no-verify: sent, one scan") << threeRows << QStringList{"--no-verify"} << ""
                                                 << 0 << 1 << 3
                                                 << QStringList{"sent", "sent", "sent"}
                                                 << QStringList();
    QTest::newRow("--dry-run: the first scan, nothing sent")
            << threeRows << QStringList{"--dry-run"} << "" << 0 << 1 << 0
            << QStringList{"planned", "planned", "planned"} << QStringList();
    // Both target addresses are in use when the plan starts, but their holders move away in the
    // same plan, so this is no conflict. Compare the case below where the holder has no row.
    QTest::newRow("two instruments swap addresses")
            << planHeader + "00:0A:35:00:00:01,192.168.0.11,255.255.255.0,192.168.0.1\n"
                            "00:0A:35:00:00:02,192.168.0.10,255.255.255.0,192.168.0.1\n"
            << QStringList() << "" << 0 << 2 << 2 << QStringList{"confirmed", "confirmed"}
            << QStringList();
    QTest::newRow("a MAC the scan does not find: refused, nothing sent")
            << planHeader + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1\n"
                            "00:0A:35:00:00:09,192.168.0.22,255.255.255.0,192.168.0.1\n"
            << QStringList() << "" << 1 << 1 << 0 << QStringList()
            << QStringList{"line 3, macAddress: 00:0A:35:00:00:09: no instrument",
                           "the plan does not fit what the scan found (4 instruments); nothing "
                           "was sent"};
    // Run with --dry-run to show that a dry run also holds the plan against the scan and can end
    // with status 1.
    QTest::newRow("an address answered by an instrument the plan leaves: refused")
            << planHeader + "00:0A:35:00:00:01,192.168.0.13,255.255.255.0,192.168.0.1\n"
            << QStringList{"--dry-run"} << "" << 1 << 1 << 0 << QStringList()
            << QStringList{"line 2, ipAddress: 192.168.0.13 is answered by 00:0A:35:00:00:04",
                           "nothing was sent"};
    QTest::newRow("a refused row: status 1, no scan")
            << planHeader + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1\n"
                            "00:0A:35:00:00:02,192.168.0.21,255.255.255.0,192.168.0.1\n"
            << QStringList() << "" << 1 << 0 << 0 << QStringList()
            << QStringList{"line 3, ipAddress: 192.168.0.21 is given to the instrument on line 2",
                           "the plan is refused; nothing was sent"};
    QTest::newRow("an unreadable row: status 2, no scan")
            << planHeader + "00:0A:35:00:00:01,192.168.0.300,255.255.255.0,192.168.0.1\n"
            << QStringList() << "" << 2 << 0 << 0 << QStringList()
            << QStringList{"line 2, ipAddress: '192.168.0.300'",
                           "the plan cannot be read; nothing was sent"};
}

void tst_CliRunner::planRuns()
{
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, options);
    QFETCH(QString, ignoring);
    QFETCH(int, status);
    QFETCH(int, scans);
    QFETCH(int, sends);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, errParts);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("plan.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(plan);
    // Closed before the run so that the buffered bytes are in the file when the runner opens it by
    // its path.
    file.close();

    m_before = planScan;
    if (!ignoring.isEmpty())
        m_ignoring << ignoring;
    QCOMPARE(run(QStringList{"set-network", "--plan", path, "--format", "json"} + options),
             status);
    QCOMPARE(m_scans, scans);
    // The runner asks for a fresh sender for each row, and each sender makes two calls: three rows
    // give three senders and six calls.
    QCOMPARE(m_sendersMade, sends);
    QCOMPARE(m_calls.size(), 2 * sends);

    const QStringList errLines = m_err.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(errLines.size(), errParts.size());
    for (int i = 0; i < errParts.size(); ++i) {
        QVERIFY2(errLines.at(i).startsWith(setNetworkPrefix), qPrintable(m_err));
        QVERIFY2(errLines.at(i).contains(errParts.at(i)), qPrintable(m_err));
        // A row's fault names the file, then the row's line.
        if (errParts.at(i).startsWith("line ")) {
            // Stricter than the check above: the row's fault must follow directly after the file's
            // path, so that the message names file, line and column in that order.
            QVERIFY2(errLines.at(i).startsWith(rowFaultPrefix(path) + errParts.at(i)),
                     qPrintable(m_err));
        }
    }
    // No expected outcomes means that the plan was refused, and then not even an empty JSON array
    // may be printed.
    if (outcomes.isEmpty()) {
        QVERIFY(m_out.isEmpty());
        return;
    }
    const QJsonArray report = QJsonDocument::fromJson(m_out.toUtf8()).array();
    QCOMPARE(report.size(), outcomes.size());
    for (int i = 0; i < outcomes.size(); ++i)
        QCOMPARE(report.at(i).toObject().value("outcome").toString(), outcomes.at(i));
    // A dry run has a report but no calls, so there is nothing to compare below.
    if (sends == 0)
        return;

    // Each row as set-network sends it: directed to its current address and by broadcast, DHCP
    // as planned, the IP-SETUP only for the bridge-fronted device.
    const AddressPlan::Result read = AddressPlan::read(plan);
    for (int i = 0; i < sends; ++i) {
        // Row i of the plan belongs to calls 2 * i and 2 * i + 1 and to entry i of the report.
        // This holds because the rows are sent in plan order and none is left out.
        const AddressPlanRow &planRow = read.rows.at(i);
        const SendCall &directed = m_calls.at(2 * i);
        const SendCall &broadcast = m_calls.at(2 * i + 1);
        // Looked up in planScan, the state before sending, as the directed copy must go to the
        // address that the instrument still has. The lookup always succeeds here: a plan with an
        // unknown MAC ended at one of the returns above.
        const Device_t &device = planScan.at(AddressPlan::findDevice(planRow.mac, planScan));
        QVERIFY(directed.directed);
        QCOMPARE(directed.destination, QHostAddress(device.ipAddress));
        QVERIFY(!broadcast.directed);
        for (const SendCall &call : {directed, broadcast}) {
            QCOMPARE(call.mac, planRow.mac);
            QCOMPARE(call.ip, planRow.ip);
            QCOMPARE(call.mask, planRow.mask);
            QCOMPARE(call.gateway, planRow.gateway);
            QCOMPARE(call.dhcp, planRow.dhcp ? 1u : 0u);
            QCOMPARE(int(call.port), 10001);
        }
        QCOMPARE(broadcast.ipSetup, device.code == "4200"
                                            ? changeNetworkConfiguration::IpSetup::Send
                                            : changeNetworkConfiguration::IpSetup::Skip);
        const QJsonObject entry = report.at(i).toObject();
        QCOMPARE(entry.value("line").toInt(), planRow.line);
        QCOMPARE(entry.value("oldIpAddress").toString(), device.ipAddress);
        QCOMPARE(entry.value("code").toString(), device.code);
        QCOMPARE(entry.value("ipSetup").toString(), device.code == "4200" ? "1" : "0");
    }
}

// The same plan as in the rows above, but in the default table form, where the outcome comes with
// the settings found.
void tst_CliRunner::planTable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath("plan.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(threeRows);
    file.close();
    m_before = planScan;
    m_ignoring << "00:0A:35:00:00:01";
    QCOMPARE(run({"set-network", "--plan", file.fileName(), "--settle", "10"}), 1);
    QCOMPARE(m_settles, QList<int>{10});
    const QStringList lines = m_out.split('\n', Qt::SkipEmptyParts);
    // A heading, three rows and the summary.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines.at(0).startsWith("Line  MAC address"), qPrintable(m_out));
    QVERIFY2(lines.at(1).contains("unchanged  192.168.0.10 (mask 255.255.255.0, gateway "
                                  "192.168.0.1, DHCP 0)"),
             qPrintable(m_out));
    // Read from left to right: DHCP off, IP-SETUP yes, then the outcome with the address found.
    // This is the 4200 row, which needs the IP-SETUP.
    QVERIFY2(lines.at(3).contains("off   yes       confirmed  192.168.0.23"), qPrintable(m_out));
    QCOMPARE(lines.at(4), QStringLiteral("3 rows: 1 unchanged, 2 confirmed."));
}

// Most rows pair options that exclude each other, which is a fault of the command line with status
// 2 even though each option is valid alone. The file plan.csv need not exist for them: the options
// are judged before the plan is opened.
void tst_CliRunner::planOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const QStringList plan = {"set-network", "--plan", "plan.csv"};
    QTest::newRow("--plan with --mac") << plan + QStringList{"--mac", "00:0A:35:00:00:01"} << 2
                                       << "--mac has no use with --plan";
    QTest::newRow("--plan with --bridge") << plan + QStringList{"--bridge"} << 2
                                          << "--bridge has no use with --plan";
    QTest::newRow("--dry-run without --plan") << setNetwork + QStringList{"--dry-run"} << 2
                                              << "--dry-run has no use without --plan";
    QTest::newRow("--format without --plan") << setNetwork + QStringList{"--format", "json"}
                                             << 2 << "--format has no use without --plan";
    QTest::newRow("--format unknown") << plan + QStringList{"--format", "xml"} << 2
                                      << "--format: 'xml'";
    QTest::newRow("--settle not a number") << setNetwork + QStringList{"--settle", "3s"} << 2
                                           << "--settle: '3s'";
    // One past the upper bound of 60000. The number can be read, so this row alone has status 1.
    QTest::newRow("--settle out of range") << plan + QStringList{"--settle", "60001"} << 1
                                           << "--settle: 60001 ms lies outside 0 to 60000 ms";
    QTest::newRow("--settle with --no-verify")
            << setNetwork + QStringList{"--no-verify", "--settle", "10"} << 2
            << "--settle has no use with --no-verify";
    QTest::newRow("--no-verify with --dry-run") << plan + QStringList{"--dry-run", "--no-verify"}
                                                << 2 << "--no-verify has no use with --dry-run";
    QTest::newRow("--plan given twice") << plan + QStringList{"--plan", "other.csv"} << 2
                                        << "--plan is given more than once";
    // No option is at fault here, so the runner goes on to open the file, which this test never
    // creates, and reports that with status 2.
    QTest::newRow("a plan that cannot be read: 2") << plan << 2 << "'plan.csv' cannot be read";
}

void tst_CliRunner::planOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, reason);

    QCOMPARE(run(arguments), status);
    QVERIFY(m_out.isEmpty());
    QVERIFY2(m_err.startsWith("lumetra-cli set-network: "), qPrintable(m_err));
    QVERIFY2(m_err.contains(reason), qPrintable(m_err));
    QCOMPARE(m_sendersMade, 0);
    // Together with the line above: a wrong option stops the command before it scans or prepares a
    // sender.
    QCOMPARE(m_scans, 0);
}

// Supplies a main without a GUI; the .moc include must follow the class, as the generated code
// refers to its full definition.
QTEST_GUILESS_MAIN(tst_CliRunner)
#include "tst_clirunner.moc"
