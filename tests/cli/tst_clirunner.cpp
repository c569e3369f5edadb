#include "changenetworkconfiguration.h"
#include "clirunner.h"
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

    void usageErrors_data();
    void usageErrors();
    void helpGoesToStandardOutput_data();
    void helpGoesToStandardOutput();
    void interfaceSelection_data();
    void interfaceSelection();
    void setNetworkRefused_data();
    void setNetworkRefused();
    void setNetworkSends_data();
    void setNetworkSends();

private:
    int run(const QStringList &arguments, const QList<interfaces_t> &interfaces = hostInterfaces);

    QTemporaryDir m_config;
    QString m_out;
    QString m_err;
    QList<SendCall> m_calls;
    int m_sendersMade = 0;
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
}

int tst_CliRunner::run(const QStringList &arguments, const QList<interfaces_t> &interfaces)
{
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    CliRunner runner(out, err);
    runner.setInterfaceSource([interfaces] { return interfaces; });
    runner.setSenderFactory([this] {
        ++m_sendersMade;
        return std::make_unique<RecordingSender>(&m_calls);
    });
    return runner.run(QStringList{"lumetra-cli"} + arguments);
}

void tst_CliRunner::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no command") << QStringList() << "lumetra-cli: " << "no command";
    QTest::newRow("unknown command") << QStringList{"rescan"} << "lumetra-cli: " << "'rescan'";
    QTest::newRow("unknown scan option") << QStringList{"scan", "--all"} << "lumetra-cli scan: "
                                         << "'all'";
    QTest::newRow("unknown interface name")
            << QStringList{"interfaces", "--interface", "lab1", "--interface", "lab9"}
            << "lumetra-cli interfaces: " << "'lab9' (there are: lab0, lab1)";
    QTest::newRow("interface name with a line break stays on one line")
            << QStringList{"interfaces", "--interface", "lab\n9"} << "lumetra-cli interfaces: "
            << "'lab\\x0a9'";
    QTest::newRow("set-network without a gateway") << QStringList(setNetwork.mid(0, 7))
                                                   << "lumetra-cli set-network: "
                                                   << "--gateway is missing";
    QTest::newRow("set-network on an unknown interface")
            << setNetwork + QStringList{"--interface", "eth7"} << "lumetra-cli set-network: "
            << "'eth7'";
    QTest::newRow("set-network with dhcp yes") << setNetwork + QStringList{"--dhcp", "yes"}
                                               << "lumetra-cli set-network: " << "'yes'";
    QTest::newRow("upgrade without an address")
            << QStringList{"upgrade", "--file", "ps.updt"} << "lumetra-cli upgrade: "
            << "--ip or --manual is missing";
}

void tst_CliRunner::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, prefix);
    QFETCH(QString, reason);

    QCOMPARE(run(arguments), 2);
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

    QTest::newRow("mac with a digit too many")
            << replaced(setNetwork, "--mac", "00:0A:35:00:00:011") << true << "--mac";
    QTest::newRow("mac with a digit too few")
            << replaced(setNetwork, "--mac", "00:0A:35:00:00:1") << true << "--mac";
    QTest::newRow("mac without separators")
            << replaced(setNetwork, "--mac", "000A35000001") << true << "--mac";
    QTest::newRow("mac Unknown") << replaced(setNetwork, "--mac", "Unknown") << true
                                 << "'Unknown'";
    QTest::newRow("mac with a non-hex pair")
            << replaced(setNetwork, "--mac", "00:0A:35:00:00:0G") << true << "--mac";
    QTest::newRow("ip shorthand") << replaced(setNetwork, "--ip", "192.168.1") << true
                                  << "--ip: '192.168.1' is not an IPv4 address";
    QTest::newRow("ip 0") << replaced(setNetwork, "--ip", "0.0.0.0") << true
                          << "--ip: the address must not be";
    QTest::newRow("ip all ones") << replaced(setNetwork, "--ip", "255.255.255.255") << true
                                 << "--ip: the address must not be";
    QTest::newRow("mask 0") << replaced(setNetwork, "--mask", "0.0.0.0") << true
                            << "--mask: the subnet mask must not be";
    QTest::newRow("mask all ones") << replaced(setNetwork, "--mask", "255.255.255.255") << true
                                   << "--mask: the subnet mask must not be";
    QTest::newRow("mask not an address") << replaced(setNetwork, "--mask", "/24") << true
                                         << "--mask: '/24'";
    QTest::newRow("gateway 0") << replaced(setNetwork, "--gateway", "0.0.0.0") << true
                               << "--gateway: the gateway must not be";
    QTest::newRow("gateway all ones") << replaced(setNetwork, "--gateway", "255.255.255.255")
                                      << true << "--gateway: the gateway must not be";
    QTest::newRow("gateway not an address") << replaced(setNetwork, "--gateway", "router")
                                            << true << "'router'";
    QTest::newRow("no interface and no --to") << setNetwork << false << "no --to";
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

    QTest::newRow("directed copy to --to, dhcp on")
            << setNetwork + QStringList{"--to", "192.168.0.10", "--dhcp", "on"} << true
            << "192.168.0.10" << 1u << QList<bool>{true, true, true}
            << "by broadcast on lab0, lab1 and directly to 192.168.0.10";
    QTest::newRow("without --to the directed copy goes to 0.0.0.0")
            << setNetwork << true << "0.0.0.0" << 0u << QList<bool>{true, true, true}
            << "by broadcast on lab0, lab1.";
    QTest::newRow("dhcp off") << setNetwork + QStringList{"--dhcp", "off"} << true << "0.0.0.0"
                              << 0u << QList<bool>{true, true, true} << "DHCP off";
    QTest::newRow("--interface deselects the others")
            << setNetwork + QStringList{"--interface", "lab1"} << true << "0.0.0.0" << 0u
            << QList<bool>{false, true, true} << "by broadcast on lab1.";
    QTest::newRow("mac with dashes in lower case")
            << replaced(setNetwork, "--mac", "00-0a-35-00-00-01") << true << "0.0.0.0" << 0u
            << QList<bool>{true, true, true} << "Sent 00-0a-35-00-00-01";
    QTest::newRow("no interface, but --to") << setNetwork + QStringList{"--to", "10.1.2.3"}
                                            << false << "10.1.2.3" << 0u << QList<bool>()
                                            << "directly to 10.1.2.3.";
}

void tst_CliRunner::setNetworkSends()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withInterfaces);
    QFETCH(QString, destination);
    QFETCH(quint32, dhcp);
    QFETCH(QList<bool>, selected);
    QFETCH(QString, summary);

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
}

QTEST_GUILESS_MAIN(tst_CliRunner)
#include "tst_clirunner.moc"
