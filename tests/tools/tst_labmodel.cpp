// Reading, checking and writing back lab files, and the namespace commands built from them.

#include "labmodel.h"
#include "largelab.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

const QByteArray OneInterface = R"("interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                                R"("instrumentNet":"192.168.0.0/24"}])";

} // namespace

class TestLabModel : public QObject
{
    Q_OBJECT

private slots:
    void rejects_data();
    void rejects();
    void defaults_data();
    void defaults();
    void roundTrip_data();
    void roundTrip();
    void netnsCommands_data();
    void netnsCommands();
    void dhcpLine_data();
    void dhcpLine();
    void largeLab_data();
    void largeLab();
    void committedLargeLab();
};

void TestLabModel::rejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not json") << QByteArray("{") << "not valid JSON";
    QTest::newRow("array") << QByteArray("[]") << "top level must be an object";
    QTest::newRow("no interfaces") << QByteArray("{}") << "at least one interface";
    QTest::newRow("unknown top field") << QByteArray("{" + OneInterface + R"(,"instrumens":[]})")
                                       << "unknown field \"instrumens\"";
    QTest::newRow("bad address")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.1.300/23"}]})")
            << "interfaces[0].address: \"192.168.1.300/23\" is not an address/prefix";
    QTest::newRow("bad name")
            << QByteArray(R"({"interfaces":[{"name":"lab 0","address":"192.168.1.1/23"}]})")
            << "interfaces[0].name";
    QTest::newRow("name too long")
            << QByteArray(R"({"interfaces":[{"name":"abcdefghijklmnop","address":"10.0.0.1/24"}]})")
            << "interfaces[0].name";
    QTest::newRow("host inside instrument net")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.0.1/23",)"
                          R"("instrumentNet":"192.168.0.0/24"}]})")
            << "must lie outside instrumentNet";
    QTest::newRow("instrument net off the subnet")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                          R"("instrumentNet":"10.0.0.0/24"}]})")
            << "must lie inside the subnet";
    QTest::newRow("overlapping subnets")
            << QByteArray(R"({"interfaces":[{"name":"a","address":"192.168.1.1/23"},)"
                          R"({"name":"b","address":"192.168.0.7/24"}]})")
            << "overlaps that of a";
    QTest::newRow("sim address elsewhere")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                          R"("simAddress":"10.1.1.1/23"}]})")
            << "interfaces[0].simAddress";
    QTest::newRow("instrument without ip")
            << QByteArray("{" + OneInterface + R"(,"instruments":[{"code":"1100"}]})")
            << "instruments[0].ip: is missing";
    QTest::newRow("bad code") << QByteArray("{" + OneInterface +
                                            R"(,"instruments":[{"ip":"192.168.0.2","code":"11"}]})")
                              << "instruments[0].code";
    QTest::newRow("bad mac")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","mac":"00:11:22:33:44"}]})")
            << "instruments[0].mac";
    QTest::newRow("serial not four bytes")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","serialHex":"0141"}]})")
            << "instruments[0].serialHex: must be four bytes";
    QTest::newRow("text and firmware chars")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","text":"a","fwChars":"1"}]})")
            << "instruments[0].text";
    QTest::newRow("unknown interface")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","interface":"lab9"}]})")
            << "no interface is named \"lab9\"";
    QTest::newRow("repeat out of range")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","repeat":-1}]})")
            << "instruments[0].repeat";
    QTest::newRow("repeat beyond every integer")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","repeat":1e300}]})")
            << "instruments[0].repeat: must be a whole number from 0 to 100";
    QTest::newRow("length not whole")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","length":64.5}]})")
            << "instruments[0].length: must be a whole number";
    QTest::newRow("unknown reply form")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","reply":"x"}]})")
            << "instruments[0].reply";
    QTest::newRow("typo in instrument field")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","answerBroadcst":false}]})")
            << "unknown field \"answerBroadcst\"";
    QTest::newRow("unknown behaviour")
            << QByteArray("{" + OneInterface +
                          R"(,"bridges":[{"ip":"192.168.0.50","behaviour":"sulk"}]})")
            << "bridges[0].behaviour";
    QTest::newRow("two listeners on one address")
            << QByteArray("{" + OneInterface +
                          R"(,"bridges":[{"ip":"192.168.0.50"},{"ip":"192.168.0.50"}]})")
            << "bridges[1].ip";
}

void TestLabModel::rejects()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);

    LabModel model;
    QString error;
    QVERIFY(!model.loadJson(json, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.contains(QLatin1Char('\n')));
}

void TestLabModel::defaults_data()
{
    QTest::addColumn<QByteArray>("instrument");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    const QByteArray bare = R"({"ip":"192.168.0.7"})";
    QTest::newRow("interface from address") << bare << "interface"
                                            << "lab0";
    QTest::newRow("code") << bare << "code"
                          << "1100";
    QTest::newRow("mac from address") << bare << "mac"
                                      << "02:00:C0:A8:00:07";
    QTest::newRow("mask from instrument net") << bare << "mask"
                                              << "255.255.255.0";
    QTest::newRow("gateway first of net") << bare << "gateway"
                                          << "192.168.0.1";
    QTest::newRow("reply") << bare << "reply"
                           << "dev";
    QTest::newRow("dhcp from text line 4")
            << QByteArray(R"({"ip":"192.168.0.7","text":"1\r\n2\r\n3\r\n\r\n1\r\n"})") << "dhcp"
            << "true";
    QTest::newRow("dhcp without text") << bare << "dhcp"
                                       << "false";
    QTest::newRow("ms2 mac from json")
            << QByteArray(
                       R"({"ip":"192.168.0.7","reply":"ms2","json":{"MAC":"00:11:22:33:44:66"}})")
            << "mac"
            << "00:11:22:33:44:66";
}

void TestLabModel::defaults()
{
    QFETCH(QByteArray, instrument);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    LabModel model;
    QString error;
    QVERIFY2(model.loadJson("{" + OneInterface + ",\"instruments\":[" + instrument + "]}", &error),
             qPrintable(error));
    const QJsonValue value = model.toJson()
                                     .value(QStringLiteral("instruments"))
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(field);
    const QString text =
            value.isBool() ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                           : value.toString();
    QCOMPARE(text, expected);
}

void TestLabModel::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("sample") << QFINDTESTDATA("../../tools/lab/labs/sample.json");
    QTest::newRow("large") << QFINDTESTDATA("../../tools/lab/labs/large.json");
    QTest::newRow("end to end") << QFINDTESTDATA("labs/labsim-e2e.json");
}

void TestLabModel::roundTrip()
{
    QFETCH(QString, path);

    LabModel model;
    QString error;
    QVERIFY2(model.loadFile(path, &error), qPrintable(error));
    const QByteArray written = QJsonDocument(model.toJson()).toJson();
    LabModel again;
    QVERIFY2(again.loadJson(written, &error), qPrintable(error));
    QCOMPARE(QJsonDocument(again.toJson()).toJson(), written);
}

void TestLabModel::netnsCommands_data()
{
    QTest::addColumn<QString>("expected");

    QTest::newRow("host namespace") << "ip netns add lmtesth";
    QTest::newRow("sim namespace") << "ip netns add lmtests";
    QTest::newRow("veth pair")
            << "ip -n lmtesth link add lab0 type veth peer name s0 netns lmtests";
    QTest::newRow("host address") << "ip -n lmtesth addr add 192.168.1.1/23 dev lab0";
    QTest::newRow("sim address") << "ip -n lmtests addr add 192.168.1.254/23 dev s0";
    QTest::newRow("anyip route") << "ip -n lmtests route add local 192.168.0.0/24 dev lo";
    QTest::newRow("second link")
            << "ip -n lmtesth link add lab1 type veth peer name s1 netns lmtests";
    QTest::newRow("loopback up") << "ip -n lmtests link set lo up";
}

void TestLabModel::netnsCommands()
{
    QFETCH(QString, expected);

    LabModel model;
    QString error;
    QVERIFY2(model.loadFile(QFINDTESTDATA("../../tools/lab/labs/sample.json"), &error),
             qPrintable(error));
    const QStringList commands = model.netnsCommands(QStringLiteral("lmtest"));
    QVERIFY2(commands.contains(expected), qPrintable(commands.join(QLatin1Char('\n'))));
    // Every command is plain words: the lab script splits lines without a shell.
    const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=: -]+$"));
    for (const QString &command : commands)
        QVERIFY2(plain.match(command).hasMatch(), qPrintable(command));
}

void TestLabModel::dhcpLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("expected");

    QTest::newRow("switch on") << "2.14\r\nPS\r\nMOD\r\n\r\n0\r\n"
                               << true << "2.14\r\nPS\r\nMOD\r\n\r\n1\r\n";
    QTest::newRow("switch off") << "2.14\r\nPS\r\nMOD\r\n\r\n1\r\n"
                                << false << "2.14\r\nPS\r\nMOD\r\n\r\n0\r\n";
    QTest::newRow("no DHCP line") << "2.14\r\nPS\r\nMOD" << true << "2.14\r\nPS\r\nMOD";
}

void TestLabModel::dhcpLine()
{
    QFETCH(QString, text);
    QFETCH(bool, dhcp);
    QFETCH(QString, expected);

    QCOMPARE(LabModel::textWithDhcp(text, dhcp), expected);
}

void TestLabModel::largeLab_data()
{
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<int>("instruments");
    QTest::addColumn<int>("bridges");

    QTest::newRow("lab0") << "lab0" << 125 << 25;
    QTest::newRow("lab1") << "lab1" << 125 << 25;
}

void TestLabModel::largeLab()
{
    QFETCH(QString, interfaceName);
    QFETCH(int, instruments);
    QFETCH(int, bridges);

    LabModel model;
    QString error;
    QVERIFY2(model.loadJson(largeLabJson(), &error), qPrintable(error));
    int instrumentCount = 0;
    for (const LabInstrument &instrument : model.instruments())
        instrumentCount += model.interfaceName(instrument.interfaceIndex) == interfaceName;
    int bridgeCount = 0;
    for (const LabBridge &bridge : model.bridges())
        bridgeCount += model.interfaceName(bridge.interfaceIndex) == interfaceName;
    QCOMPARE(instrumentCount, instruments);
    QCOMPARE(bridgeCount, bridges);
}

void TestLabModel::committedLargeLab()
{
    QFile committed(QFINDTESTDATA("../../tools/lab/labs/large.json"));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    QCOMPARE(committed.readAll(), largeLabJson());
}

QTEST_GUILESS_MAIN(TestLabModel)
#include "tst_labmodel.moc"
