// Byte layout of what the simulated devices send and how they read what they are sent.

#include "bridgereply.h"
#include "discoveryresponder.h"
#include "ipsetupdatagram.h"
#include "labmodel.h"
#include "setdatagram.h"

#include <QtTest>

namespace {

const char LabHead[] = R"({"interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                       R"("instrumentNet":"192.168.0.0/24"}],)";

// Takes a bare member such as "instruments":[...], without outer braces. It must not be empty,
// since the head ends in a comma.
LabModel labOf(const QByteArray &instrumentsAndBridges)
{
    LabModel model;
    QString error;
    // A failed load only warns here. The callers notice it when they compare the number of devices
    // with 1.
    if (!model.loadJson(QByteArray(LabHead) + instrumentsAndBridges + "}", &error))
        qWarning("%s", qPrintable(error));
    return model;
}

} // namespace

// Qt Test runs each slot once per row of its _data() partner. The first two tests build a
// one-device model from JSON and check the bytes sent for it; the last two feed raw datagrams to
// the parsers and check the fields that come out.
class TestLabSimCodecs : public QObject
{
    Q_OBJECT

private slots:
    void instrumentReply_data();
    void instrumentReply();
    void bridgeReplyBytes_data();
    void bridgeReplyBytes();
    void setDatagram_data();
    void setDatagram();
    void ipSetupDatagram_data();
    void ipSetupDatagram();
};

void TestLabSimCodecs::instrumentReply_data()
{
    QTest::addColumn<QByteArray>("instrument");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expectedHex");
    QTest::addColumn<int>("expectedLength");

    // In the raw string \r\n stays a JSON escape, so the line breaks appear only once the JSON is
    // parsed.
    const QByteArray ps = R"({"ip":"192.168.0.10","code":"1100","mac":"00:0A:35:01:02:0F",)"
                          R"("mask":"255.255.255.0","gateway":"192.168.0.1",)"
                          R"("text":"2.14\r\nPS-00123\r\nMOD-A\r\n\r\n1\r\n"})";
    QTest::newRow("dev marker") << ps << 0 << QByteArray("51756f72766978204465763a") << 296;
    QTest::newRow("code 1100") << ps << 60 << QByteArray("1100") << 296;
    QTest::newRow("mac") << ps << 62 << QByteArray("000a3501020f") << 296;
    // Three 4-byte fields in a row, high byte first: address at 68, mask at 72, gateway at 76.
    QTest::newRow("ip mask gateway") << ps << 68 << QByteArray("c0a8000affffff00c0a80001") << 296;
    QTest::newRow("text from 92") << ps << 92 << QByteArray("2.14\r\nPS-00123").toHex() << 296;
    // The text is 28 bytes long and fills 92 to 119, so offset 121 lies in the zero padding behind
    // it.
    QTest::newRow("text ends in zeros") << ps << 92 + 29 << QByteArray("0000") << 296;
    // The code is read as hex digits, not sent as characters: "1F80" becomes the two bytes 1f 80.
    QTest::newRow("code 1F80") << QByteArray(R"({"ip":"192.168.0.10","code":"1F80"})") << 60
                               << QByteArray("1f80") << 296;
    QTest::newRow("code lower case") << QByteArray(R"({"ip":"192.168.0.10","code":"21a7"})") << 60
                                     << QByteArray("21a7") << 296;

    // The first two fields are sent as ASCII characters, while serialHex is turned into raw bytes.
    const QByteArray beamline = R"({"ip":"192.168.0.20","code":"2100","moduleIdChars":"B101",)"
                                R"("fwChars":"1203","serialHex":"014180BC"})";
    QTest::newRow("module id 84") << beamline << 84 << QByteArray("B101").toHex() << 296;
    QTest::newRow("firmware 92") << beamline << 92 << QByteArray("31323033") << 296;
    QTest::newRow("serial 96") << beamline << 96 << QByteArray("014180bc") << 296;
    QTest::newRow("default mask") << beamline << 72 << QByteArray("ffffff00") << 296;
    QTest::newRow("default mac") << beamline << 62 << QByteArray("0200c0a80014") << 296;

    QTest::newRow("module text 100")
            << QByteArray(R"({"ip":"192.168.0.30","code":"3100","moduleText":"CT-7"})") << 100
            << QByteArray("43542d3700") << 296;
    // The text starts at 92 and 92 + 204 = 296, so byte 295 is the last one it may fill. The 300
    // characters must not lengthen the reply.
    QTest::newRow("text capped at 204 bytes")
            << QByteArray(R"({"ip":"192.168.0.10","text":")") + QByteArray(300, 'a') + "\"}" << 295
            << QByteArray("61") << 296;
    // The reply is cut at 64 bytes, yet the default code at 60 still fits in front of the cut.
    QTest::newRow("short length") << QByteArray(R"({"ip":"192.168.0.10","length":64})") << 60
                                  << QByteArray("1100") << 64;
    QTest::newRow("oversize length") << QByteArray(R"({"ip":"192.168.0.10","length":3000})") << 2990
                                     << QByteArray("0000") << 3000;
    // rawHex replaces the whole layout: the reply is these 3 bytes, without padding to 296.
    QTest::newRow("raw") << QByteArray(R"({"ip":"192.168.0.10","rawHex":"51 75 6f"})") << 0
                         << QByteArray("51756f") << 3;
    // The keys go out sorted, CODE before X, although the input has them the other way round. The
    // 12-byte marker and 23 bytes of JSON make 35.
    QTest::newRow("ms2 json")
            << QByteArray(R"({"ip":"192.168.0.40","reply":"ms2","json":{"X":"y","CODE":"2100"}})")
            << 0 << QByteArray(R"(Quorvix MS2:{"CODE":"2100","X":"y"})").toHex() << 35;
    // jsonText is sent as it stands even when it is not valid JSON: 12 + 3 = 15 bytes.
    QTest::newRow("ms2 text verbatim")
            << QByteArray(R"({"ip":"192.168.0.40","reply":"ms2","jsonText":"{no"})") << 12
            << QByteArray("{no").toHex() << 15;
}

void TestLabSimCodecs::instrumentReply()
{
    QFETCH(QByteArray, instrument);
    QFETCH(int, offset);
    QFETCH(QByteArray, expectedHex);
    QFETCH(int, expectedLength);

    const LabModel model = labOf("\"instruments\":[" + instrument + "]");
    // Also guards first() below, which needs a non-empty list.
    QCOMPARE(model.instruments().size(), 1);
    const QByteArray reply = DiscoveryResponder::replyOf(model.instruments().first());
    QCOMPARE(reply.size(), expectedLength);
    const QByteArray expected = QByteArray::fromHex(expectedHex);
    // mid() returns fewer bytes when the reply ends early, so a field cut off by the end fails the
    // comparison.
    QCOMPARE(reply.mid(offset, expected.size()).toHex(), expected.toHex());
}

void TestLabSimCodecs::bridgeReplyBytes_data()
{
    QTest::addColumn<QByteArray>("bridge");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<QByteArray>("expectedMacHex");

    QTest::newRow("default length")
            << QByteArray(R"({"ip":"192.168.0.50","mac":"00:20:4A:11:22:33"})") << 30
            << QByteArray("00204a112233");
    // The MAC fills bytes 24 to 29, so a 29-byte reply loses its last byte, 33.
    QTest::newRow("too short by one")
            << QByteArray(R"({"ip":"192.168.0.50","mac":"00:20:4A:11:22:33","replyLength":29})")
            << 29 << QByteArray("00204a1122");
    QTest::newRow("longer")
            << QByteArray(R"({"ip":"192.168.0.50","mac":"00:20:4A:11:22:33","replyLength":64})")
            << 64 << QByteArray("00204a112233");
}

void TestLabSimCodecs::bridgeReplyBytes()
{
    QFETCH(QByteArray, bridge);
    QFETCH(int, expectedLength);
    QFETCH(QByteArray, expectedMacHex);

    const LabModel model = labOf("\"bridges\":[" + bridge + "]");
    QCOMPARE(model.bridges().size(), 1);
    const QByteArray reply = bridgeReply(model.bridges().first());
    QCOMPARE(reply.size(), expectedLength);
    QCOMPARE(reply.mid(24, 6).toHex(), expectedMacHex);
}

void TestLabSimCodecs::setDatagram_data()
{
    QTest::addColumn<QByteArray>("datagramHex");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<quint32>("dhcp");

    // Behind the 12-byte marker come MAC (6), port (2), address, mask, gateway and DHCP flag (4
    // each), 36 bytes in all.
    const QByteArray marker = QByteArray("Quorvix Set:").toHex();
    QTest::newRow("dhcp off") << marker + "0011223344552711c0a80064ffffff00c0a8000100000000" << true
                              << 0xC0A80064u << 0u;
    // The flag is the one field sent low byte first: 01 00 00 00 reads as 1, while c0a80064 reads
    // as 0xC0A80064.
    QTest::newRow("dhcp on") << marker + "0011223344552711c0a80064ffffff00c0a8000101000000" << true
                             << 0xC0A80064u << 1u;
    QTest::newRow("one byte short")
            << marker + "0011223344552711c0a80064ffffff00c0a80001010000" << false << 0u << 0u;
    QTest::newRow("wrong marker") << QByteArray("Quorvix Sat:").toHex() +
                                             "0011223344552711c0a80064ffffff00c0a8000100000000"
                                  << false << 0u << 0u;
}

void TestLabSimCodecs::setDatagram()
{
    QFETCH(QByteArray, datagramHex);
    QFETCH(bool, valid);
    QFETCH(quint32, ip);
    QFETCH(quint32, dhcp);

    SetRequest request;
    QCOMPARE(parseSetDatagram(QByteArray::fromHex(datagramHex), &request), valid);
    // Only the verdict counts for a rejected datagram; the fields of the request are not looked
    // at.
    if (!valid)
        return;
    QCOMPARE(request.mac.toHex(), QByteArray("001122334455"));
    // The port bytes 27 11 are 0x2711, high byte first.
    QCOMPARE(request.port, quint16(10001));
    QCOMPARE(request.ip, ip);
    QCOMPARE(request.mask, 0xFFFFFF00u);
    QCOMPARE(request.gateway, 0xC0A80001u);
    QCOMPARE(request.dhcp, dhcp);
}

void TestLabSimCodecs::ipSetupDatagram_data()
{
    QTest::addColumn<QByteArray>("datagramHex");
    QTest::addColumn<bool>("valid");

    // The last six bytes are what the parser extracts: the MAC tail 44 55 and the address c0 a8 00
    // 64. The short row lacks the final address byte, and the other one differs in a single prefix
    // byte.
    QTest::newRow("complete") << QByteArray("000000fc49502d534554555000004455c0a80064") << true;
    QTest::newRow("short") << QByteArray("000000fc49502d534554555000004455c0a800") << false;
    QTest::newRow("other prefix") << QByteArray("000000fd49502d534554555000004455c0a80064")
                                  << false;
}

void TestLabSimCodecs::ipSetupDatagram()
{
    QFETCH(QByteArray, datagramHex);
    QFETCH(bool, valid);

    IpSetupRequest request;
    QCOMPARE(parseIpSetupDatagram(QByteArray::fromHex(datagramHex), &request), valid);
    if (!valid)
        return;
    QCOMPARE(request.macTail.toHex(), QByteArray("4455"));
    QCOMPARE(request.ip, 0xC0A80064u);
}

QTEST_GUILESS_MAIN(TestLabSimCodecs)
#include "tst_labsimcodecs.moc"
