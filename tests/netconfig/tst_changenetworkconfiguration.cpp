/*
 * Checks how network settings become datagrams and when they are sent. The static builders and
 * parsers are compared with literal bytes and values. The sending paths run through
 * RecordingSender, which overrides the two virtual senders and appends each call to a list owned
 * by the test. A valid configuration leaves one directed call followed by one broadcast call in
 * that list, and a refused one leaves nothing. The sender object also keeps state between sends
 * (interface list, IP-SETUP choice, report of what went out), so several tests send more than once
 * through one object.
 */
#include "netconfig/changenetworkconfiguration.h"
#include "recordingsender.h"

#include <QHostAddress>
#include <QtTest>

namespace {

quint32 address(const char *text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

// These 12 bytes of text open the set datagram, without a terminating zero. Changing their number
// changes the total of 36 that is checked further down.
QByteArray setMarker()
{
    return QByteArray("Quorvix Set:");
}

// Only eth0 is selected. The unselected eth1 is there to show that the list is handed on whole and
// that choosing among its entries is left to the sender.
const QList<interfaces_t> twoInterfaces = {{"eth0", "192.168.1.1", "255.255.254.0", true},
                                           {"eth1", "10.0.0.1", "255.255.255.0", false}};

} // namespace

// The datagrams byte by byte, the reading of MAC and address texts, the validation and what
// sendNewConfiguration and applyRows hand to the senders. Nothing here touches a network.
class tst_ChangeNetworkConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void buildSetDatagram_data();
    void buildSetDatagram();
    void buildIpSetupDatagram_data();
    void buildIpSetupDatagram();
    void parseMacText_data();
    void parseMacText();
    void parseAddressText_data();
    void parseAddressText();
    void sendNewConfiguration_data();
    void sendNewConfiguration();
    void rejectedMacKeepsThePreviousInterfaces();
    void ipSetupOnlyWhenAsked();
    void reportOfTheLastSend();
    void applyRows_data();
    void applyRows();
    void bridgeRows_data();
    void bridgeRows();
};

// After the marker come 6 bytes of MAC, 2 of port and 4 each of address, mask, gateway and DHCP
// switch: 12 + 6 + 2 + 16 = 36. The blanks in the hex texts only separate these fields, as
// fromHex() skips them.
void tst_ChangeNetworkConfiguration::buildSetDatagram_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("gateway");
    QTest::addColumn<quint32>("dhcp");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray mac = QByteArray::fromHex("001122334455");
    QTest::newRow("example, dhcp off")
            << mac << 10001 << address("192.168.0.100") << address("255.255.255.0")
            << address("192.168.0.1") << 0u
            << setMarker() + QByteArray::fromHex("001122334455 2711 c0a80064 ffffff00 c0a80001"
                                                 "00000000");
    // The switch is the one field written low byte first, so 1 becomes 01 00 00 00.
    QTest::newRow("example, dhcp on")
            << mac << 10001 << address("192.168.0.100") << address("255.255.255.0")
            << address("192.168.0.1") << 1u
            << setMarker() + QByteArray::fromHex("001122334455 2711 c0a80064 ffffff00 c0a80001"
                                                 "01000000");
    // Bytes above 7F and a port above 32767 would show a sign extension or a signed conversion on
    // the way into the datagram.
    QTest::newRow("high bytes and another port")
            << QByteArray::fromHex("fedcba987654") << 0xABCD << address("10.0.0.255")
            << address("255.255.254.0") << address("10.0.1.254") << 0u
            << setMarker() + QByteArray::fromHex("fedcba987654 abcd 0a0000ff fffffe00 0a0001fe"
                                                 "00000000");
    QTest::newRow("dhcp switch is little-endian")
            << mac << 1 << address("1.2.3.4") << address("255.0.0.0") << address("1.0.0.1")
            << 0x01020304u
            << setMarker() + QByteArray::fromHex("001122334455 0001 01020304 ff000000 01000001"
                                                 "04030201");
    // The seventh byte, 66, is dropped. If it were written, the port and everything after it would
    // move by one byte.
    QTest::newRow("seven mac bytes: the first six")
            << QByteArray::fromHex("00112233445566") << 10001 << address("192.168.0.100")
            << address("255.255.255.0") << address("192.168.0.1") << 0u
            << setMarker() + QByteArray::fromHex("001122334455 2711 c0a80064 ffffff00 c0a80001"
                                                 "00000000");
    // With fewer than six bytes there is no target to name, so the result is an empty array and
    // not a padded datagram.
    QTest::newRow("five mac bytes: nothing")
            << QByteArray::fromHex("0011223344") << 10001 << address("192.168.0.100")
            << address("255.255.255.0") << address("192.168.0.1") << 0u << QByteArray();
    QTest::newRow("no mac bytes: nothing") << QByteArray() << 10001 << 1u << 1u << 1u << 0u
                                           << QByteArray();
}

void tst_ChangeNetworkConfiguration::buildSetDatagram()
{
    QFETCH(QByteArray, mac);
    QFETCH(int, port);
    QFETCH(quint32, ip);
    QFETCH(quint32, mask);
    QFETCH(quint32, gateway);
    QFETCH(quint32, dhcp);
    QFETCH(QByteArray, expected);

    const QByteArray datagram = changeNetworkConfiguration::buildSetDatagram(
            mac, quint16(port), ip, mask, gateway, dhcp);
    // Hex text makes a failure readable, and the comparison remains exact because each byte maps
    // to two digits.
    QCOMPARE(datagram.toHex(' '), expected.toHex(' '));
    if (!expected.isEmpty())
        QCOMPARE(datagram.size(), 36);
}

// Four leading bytes, the text IP-SETUP, two zero bytes, the last two MAC bytes and the address
// make 20 bytes. The first four MAC bytes do not appear, so devices with the same tail cannot be
// told apart by this datagram.
void tst_ChangeNetworkConfiguration::buildIpSetupDatagram_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("example") << QByteArray::fromHex("001122334455") << address("192.168.0.100")
                             << QByteArray::fromHex("000000fc 4950 2d53 4554 5550 0000 4455"
                                                    "c0a80064");
    // The tail is 00 ff: its zero byte has to be kept, and the high bytes ff and fa must come out
    // unchanged.
    QTest::newRow("bridge mac, high address")
            << QByteArray::fromHex("00204a1000ff") << address("250.1.2.3")
            << QByteArray::fromHex("000000fc49502d53455455500000 00ff fa010203");
    QTest::newRow("five mac bytes: nothing") << QByteArray::fromHex("0011223344")
                                             << address("192.168.0.100") << QByteArray();
}

void tst_ChangeNetworkConfiguration::buildIpSetupDatagram()
{
    QFETCH(QByteArray, mac);
    QFETCH(quint32, ip);
    QFETCH(QByteArray, expected);

    const QByteArray datagram = changeNetworkConfiguration::buildIpSetupDatagram(mac, ip);
    QCOMPARE(datagram.toHex(' '), expected.toHex(' '));
    if (!expected.isEmpty()) {
        QCOMPARE(datagram.size(), 20);
        QCOMPARE(datagram.mid(4, 8), QByteArray("IP-SETUP"));
    }
}

// Two hex digits are read at positions 0, 3, 6, 9, 12 and 15, so the shortest usable text has 17
// characters. An empty array is the sign of failure.
void tst_ChangeNetworkConfiguration::parseMacText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray bytes = QByteArray::fromHex("00112233445a");
    QTest::newRow("colons") << "00:11:22:33:44:5A" << bytes;
    QTest::newRow("dashes") << "00-11-22-33-44-5A" << bytes;
    QTest::newRow("lower case") << "00:11:22:33:44:5a" << bytes;
    QTest::newRow("separators are not examined") << "00x11 22.33/44_5A" << bytes;
    QTest::newRow("longer text: the first six pairs") << "00:11:22:33:44:5A:66" << bytes;
    QTest::newRow("error: one character short") << "00:11:22:33:44:5" << QByteArray();
    // Twelve digits would be enough for a MAC, but the text is shorter than 17 characters, and the
    // fixed positions would not meet its pairs.
    QTest::newRow("error: pairs without separators") << "00112233445A" << QByteArray();
    QTest::newRow("error: empty") << "" << QByteArray();
    QTest::newRow("error: Unknown") << "Unknown" << QByteArray();
    QTest::newRow("error: non-hex pair") << "00:11:22:33:44:GA" << QByteArray();
    QTest::newRow("error: non-hex second digit") << "00:11:22:3z:44:5A" << QByteArray();
    // Number conversions often accept a leading blank or sign, which would turn " 5" or "+5" into
    // 5. Both characters of a pair must be hex digits themselves.
    QTest::newRow("error: blank inside a pair") << "00:11:22:33:44: 5" << QByteArray();
    QTest::newRow("error: sign inside a pair") << "00:11:22:33:44:+5" << QByteArray();
    // U+0665 is a digit five in Unicode but not in ASCII, so a test for digits in general would
    // let it through.
    QTest::newRow("error: non-ASCII digit")
            << QString("00:11:22:33:44:5") + QChar(0x0665) << QByteArray();
}

void tst_ChangeNetworkConfiguration::parseMacText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    QCOMPARE(changeNetworkConfiguration::parseMacText(text).toHex(':'), expected.toHex(':'));
}

void tst_ChangeNetworkConfiguration::parseAddressText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("dotted quad") << "192.168.0.100" << true << 0xC0A80064u;
    QTest::newRow("blanks around") << " 10.0.0.1\t" << true << 0x0A000001u;
    // Reading and judging are separate: 0 and all ones are well-formed addresses here and are
    // turned down later by checkValues(). This is also why failure needs an empty optional, as 0
    // is a proper result.
    QTest::newRow("zero") << "0.0.0.0" << true << 0u;
    QTest::newRow("all ones") << "255.255.255.255" << true << 0xFFFFFFFFu;
    // Some parsers take a leading zero for octal and would read 010 as 8 and 020 as 16. Here they
    // are 10 and 20, the bytes 0A and 14.
    QTest::newRow("leading zeros read as decimal") << "192.168.010.020" << true << 0xC0A80A14u;
    QTest::newRow("error: empty") << "" << false << 0u;
    QTest::newRow("error: unknown") << "unknown" << false << 0u;
    QTest::newRow("error: three octets") << "192.168.1" << false << 0u;
    QTest::newRow("error: one number") << "3232235521" << false << 0u;
    QTest::newRow("error: five octets") << "1.2.3.4.5" << false << 0u;
    QTest::newRow("error: octet above 255") << "1.2.3.256" << false << 0u;
    // The value 12 would fit, but an octet may have at most three digits, leading zeros included.
    QTest::newRow("error: four digits") << "1.2.3.0012" << false << 0u;
    QTest::newRow("error: hexadecimal") << "0x7f.0.0.1" << false << 0u;
    QTest::newRow("error: empty octet") << "1..2.3" << false << 0u;
    QTest::newRow("error: negative") << "-1.2.3.4" << false << 0u;
    QTest::newRow("error: with prefix") << "10.0.0.1/24" << false << 0u;
    QTest::newRow("error: ipv6") << "::1" << false << 0u;
    QTest::newRow("error: blank inside") << "10.0. 0.1" << false << 0u;
}

void tst_ChangeNetworkConfiguration::parseAddressText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, expected);

    const std::optional<quint32> value = changeNetworkConfiguration::parseAddressText(text);
    QCOMPARE(value.has_value(), valid);
    if (valid)
        QCOMPARE(*value, expected);
}

// Each faulty case spoils one value and leaves the others good, so the expected check names
// exactly that value. The last case spoils all of them.
void tst_ChangeNetworkConfiguration::sendNewConfiguration_data()
{
    QTest::addColumn<QString>("macText");
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("ip");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<quint32>("gateway");
    QTest::addColumn<quint32>("dhcp");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("check");

    const quint32 ip = address("192.168.0.100");
    const quint32 mask = address("255.255.255.0");
    const quint32 gateway = address("192.168.0.1");
    const int valid = int(changeNetworkConfiguration::Check::Valid);
    const int badMac = int(changeNetworkConfiguration::Check::InvalidMac);
    const int badAddress = int(changeNetworkConfiguration::Check::InvalidAddress);
    const int badPort = int(changeNetworkConfiguration::Check::InvalidPort);
    const int badMask = int(changeNetworkConfiguration::Check::InvalidMask);
    const int badGateway = int(changeNetworkConfiguration::Check::InvalidGateway);
    const QString mac = "00:11:22:33:44:55";

    QTest::newRow("valid, dhcp off") << mac << 10001 << ip << mask << gateway << 0u << true
                                     << valid;
    QTest::newRow("valid, dhcp on") << mac << 10001 << ip << mask << gateway << 1u << true
                                    << valid;
    QTest::newRow("valid, mac with dashes") << "00-11-22-33-44-55" << 10001 << ip << mask
                                            << gateway << 0u << true << valid;
    QTest::newRow("error: address 0 (text not an address)")
            << mac << 10001 << 0u << mask << gateway << 0u << false << badAddress;
    QTest::newRow("error: address all ones")
            << mac << 10001 << 0xFFFFFFFFu << mask << gateway << 0u << false << badAddress;
    QTest::newRow("error: port 0") << mac << 0 << ip << mask << gateway << 0u << false
                                   << badPort;
    QTest::newRow("error: mask 0") << mac << 10001 << ip << 0u << gateway << 0u << false
                                   << badMask;
    QTest::newRow("error: mask all ones")
            << mac << 10001 << ip << 0xFFFFFFFFu << gateway << 0u << false << badMask;
    QTest::newRow("error: gateway 0") << mac << 10001 << ip << mask << 0u << 0u << false
                                      << badGateway;
    QTest::newRow("error: gateway all ones")
            << mac << 10001 << ip << mask << 0xFFFFFFFFu << 0u << false << badGateway;
    QTest::newRow("error: non-hex mac") << "00:11:22:33:44:5G" << 10001 << ip << mask
                                        << gateway << 0u << false << badMac;
    QTest::newRow("error: mac Unknown") << "Unknown" << 10001 << ip << mask << gateway << 0u
                                        << false << badMac;
    QTest::newRow("error: short mac") << "00:11:22:33:44" << 10001 << ip << mask << gateway
                                      << 0u << false << badMac;
    // The order of the checks is visible to callers: when several values are wrong, the MAC is the
    // one reported.
    QTest::newRow("error: everything wrong, the mac is named")
            << "" << 0 << 0u << 0u << 0u << 0u << false << badMac;
}

void tst_ChangeNetworkConfiguration::sendNewConfiguration()
{
    QFETCH(QString, macText);
    QFETCH(int, port);
    QFETCH(quint32, ip);
    QFETCH(quint32, mask);
    QFETCH(quint32, gateway);
    QFETCH(quint32, dhcp);
    QFETCH(bool, sent);
    QFETCH(int, check);

    // The same values go through checkValues() and then through the send, so the reason reported
    // and the decision to send cannot drift apart unnoticed.
    QCOMPARE(int(changeNetworkConfiguration::checkValues(macText, quint16(port), ip, mask,
                                                         gateway)),
             check);

    QList<SendCall> calls;
    // The sender keeps a pointer to calls, so the list has to exist as long as the sender is used.
    RecordingSender sender(&calls);
    const QHostAddress destination("192.168.0.7");
    QCOMPARE(sender.sendNewConfiguration(twoInterfaces, macText, quint16(port), ip, mask,
                                         gateway, dhcp, destination),
             sent);
    // After a refusal there are no calls to look at, and the indexing below would run past the end
    // of the list.
    if (!sent) {
        QVERIFY(calls.isEmpty());
        return;
    }

    // The directed copy first, then the broadcasts over the stored list.
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls.at(0).directed);
    QCOMPARE(calls.at(0).destination, destination);
    QVERIFY(!calls.at(1).directed);
    QCOMPARE(calls.at(1).interfaces, twoInterfaces);
    QCOMPARE(sender.interfaces, twoInterfaces);
    for (const SendCall &call : qAsConst(calls)) {
        // The MAC texts with colons and with dashes must both arrive at the senders as these six
        // bytes.
        QCOMPARE(call.mac, QByteArray::fromHex("001122334455"));
        QCOMPARE(int(call.port), port);
        QCOMPARE(call.ip, ip);
        QCOMPARE(call.mask, mask);
        QCOMPARE(call.gateway, gateway);
        QCOMPARE(call.dhcp, dhcp);
        // Unless asked for, no IP-SETUP: it would move any bridge with the same MAC tail.
        QCOMPARE(call.ipSetup, changeNetworkConfiguration::IpSetup::Skip);
    }
}

void tst_ChangeNetworkConfiguration::rejectedMacKeepsThePreviousInterfaces()
{
    QList<SendCall> calls;
    RecordingSender sender(&calls);
    const QList<interfaces_t> first = {{"eth0", "192.168.1.1", "255.255.254.0", true}};
    // The value 1 for address, mask and gateway is enough here: it is neither 0 nor all ones and
    // so passes the checks. This test is about which list is kept.
    QVERIFY(sender.sendNewConfiguration(first, "00:11:22:33:44:55", 10001, 1, 1, 1, 0,
                                        QHostAddress("10.0.0.1")));
    QCOMPARE(sender.interfaces, first);

    // The list is stored once the MAC is read, before the values are checked.
    QVERIFY(!sender.sendNewConfiguration(twoInterfaces, "Unknown", 10001, 1, 1, 1, 0,
                                         QHostAddress("10.0.0.1")));
    QCOMPARE(sender.interfaces, first);
    // The MAC is readable but the address 0 is not acceptable, so nothing is sent and yet the new
    // list replaces the old one.
    QVERIFY(!sender.sendNewConfiguration(twoInterfaces, "00:11:22:33:44:55", 10001, 0, 1, 1, 0,
                                         QHostAddress("10.0.0.1")));
    QCOMPARE(sender.interfaces, twoInterfaces);
    // Both calls come from the first send, its directed copy and its broadcast. The two refused
    // sends added none.
    QCOMPARE(calls.size(), 2);
}

// The choice belongs to one send. Leaving out the argument in the second call sets it back to
// Skip; if Send stayed in force, the next instrument's send would also address a bridge with the
// tail 00:50.
void tst_ChangeNetworkConfiguration::ipSetupOnlyWhenAsked()
{
    using IpSetup = changeNetworkConfiguration::IpSetup;
    QList<SendCall> calls;
    RecordingSender sender(&calls);
    const QHostAddress destination("10.0.0.1");
    QVERIFY(sender.sendNewConfiguration(twoInterfaces, "00:20:4A:00:00:50", 10001, 1, 1, 1, 0,
                                        destination, IpSetup::Send));
    QCOMPARE(sender.ipSetup, IpSetup::Send);
    QVERIFY(sender.sendNewConfiguration(twoInterfaces, "00:0A:35:00:00:50", 10001, 1, 1, 1, 0,
                                        destination));
    QCOMPARE(sender.ipSetup, IpSetup::Skip);
    QCOMPARE(calls.size(), 4);
    // Each send adds a directed call and then a broadcast, so indices 1 and 3 are the broadcasts
    // of the first and second send.
    QCOMPARE(calls.at(1).ipSetup, IpSetup::Send);
    QCOMPARE(calls.at(3).ipSetup, IpSetup::Skip);
}

void tst_ChangeNetworkConfiguration::reportOfTheLastSend()
{
    // eth0 and eth2 are selected and eth1 is not, so a broadcast that reaches all it should leaves
    // from entries 0 and 2.
    const QList<interfaces_t> three = twoInterfaces
            + QList<interfaces_t>{{"eth2", "172.16.0.1", "255.255.0.0", true}};
    QList<SendCall> calls;
    // This sender reports its directed copy as failed and cannot use eth2. The send below still
    // returns true: the return value says that the values were accepted, while directedSent and
    // broadcastFrom say what went out.
    RecordingSender sender(&calls, {"eth2"}, true);
    QVERIFY(sender.sendNewConfiguration(three, "00:11:22:33:44:55", 10001, 1, 1, 1, 0,
                                        QHostAddress("10.0.0.1")));
    QVERIFY(!sender.directedSent);
    QCOMPARE(sender.broadcastFrom, QList<interfaces_t>{three.at(0)});

    RecordingSender all(&calls);
    QVERIFY(all.sendNewConfiguration(three, "00:11:22:33:44:55", 10001, 1, 1, 1, 0,
                                     QHostAddress("10.0.0.1")));
    QVERIFY(all.directedSent);
    // The list starts afresh with the send and holds entries 0 and 2 in list order, without the
    // unselected eth1.
    QCOMPARE(all.broadcastFrom, (QList<interfaces_t>{three.at(0), three.at(2)}));

    // A refused send reports nothing sent, not what the previous one sent.
    QVERIFY(!all.sendNewConfiguration(three, "00:11:22:33:44:55", 10001, 0, 1, 1, 0,
                                      QHostAddress("10.0.0.1")));
    QVERIFY(!all.directedSent);
    QVERIFY(all.broadcastFrom.isEmpty());
}

// A row is a list of texts read by position: 2 is the MAC, 3 the address, 4 the mask and 5 the
// gateway. The rejected numbers are indices into the given rows, counted from 0.
void tst_ChangeNetworkConfiguration::applyRows_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("sentMacs");
    QTest::addColumn<QList<int>>("rejected");
    QTest::addColumn<QList<bool>>("bridges");     // given to applyRows
    QTest::addColumn<QList<bool>>("sentIpSetups"); // per sent row

    const QStringList a = {"Power Supply", "PS-1", "00:0A:35:00:00:01", "192.168.0.10",
                           "255.255.255.0", "192.168.0.1"};
    const QStringList b = {"Beamline", "21Y07W0012", "00:0A:35:00:00:02", "10.20.0.10",
                           "255.255.0.0", "10.20.0.1"};
    // The dashes in the MAC and the blanks around the address are accepted, so this row counts as
    // valid wherever it is used.
    const QStringList c = {"xPort", "", "00-20-4A-00-00-03", " 172.16.0.5 ", "255.255.255.0",
                           "172.16.0.1"};
    QStringList five = b;
    five.removeLast();
    QStringList seven = b;
    seven << "ignored";
    QStringList unknownMac = a;
    unknownMac[2] = "Unknown";
    QStringList emptyAddress = a;
    emptyAddress[3] = "";
    QStringList shortAddress = a;
    shortAddress[3] = "192.168.1";
    QStringList maskAllOnes = b;
    maskAllOnes[4] = "255.255.255.255";
    QStringList gatewayZero = b;
    gatewayZero[5] = "0.0.0.0";

    const QList<bool> none;
    // An empty list is no success: the result is false although no row was rejected. A caller
    // cannot tell from the rejected rows alone whether anything was sent.
    QTest::newRow("no rows") << QList<QStringList>() << false << QStringList() << QList<int>()
                             << none << none;
    QTest::newRow("three valid rows, in order")
            << QList<QStringList>{a, b, c} << true << QStringList{a[2], b[2], c[2]}
            << QList<int>() << none << QList<bool>{false, false, false};
    QTest::newRow("the bridge's row alone gets the IP-SETUP")
            << QList<QStringList>{a, b, c} << true << QStringList{a[2], b[2], c[2]}
            << QList<int>() << QList<bool>{false, false, true}
            << QList<bool>{false, false, true};
    // A flag belongs to the row with the same index. Row 1 has no flag and is treated as false, so
    // a short or empty list is allowed.
    QTest::newRow("flags shorter than the rows: the rest without")
            << QList<QStringList>{c, a} << true << QStringList{c[2], a[2]} << QList<int>()
            << QList<bool>{true} << QList<bool>{true, false};
    QTest::newRow("row of seven texts is sent")
            << QList<QStringList>{seven} << true << QStringList{seven[2]} << QList<int>()
            << none << QList<bool>{false};
    // A row with too few texts ends the run, so rows 1 and 2 are both rejected although row 2 is
    // valid. Row 0 has already been sent by then and stays sent.
    QTest::newRow("row of five texts stops the rest")
            << QList<QStringList>{a, five, c} << false << QStringList{a[2]} << QList<int>{1, 2}
            << QList<bool>{false, false, true} << QList<bool>{false};
    QTest::newRow("invalid last row") << QList<QStringList>{a, b, unknownMac} << false
                                      << QStringList{a[2], b[2]} << QList<int>{2} << none
                                      << QList<bool>{false, false};
    // A row with six texts but a bad value is skipped alone and the next one is still sent. Its
    // flag is skipped with it: row 1 keeps its own false and does not inherit the true of row 0.
    QTest::newRow("invalid earlier row is not hidden by a valid last row")
            << QList<QStringList>{emptyAddress, b} << false << QStringList{b[2]}
            << QList<int>{0} << QList<bool>{true, false} << QList<bool>{false};
    QTest::newRow("shorthand address text is refused")
            << QList<QStringList>{shortAddress, a} << false << QStringList{a[2]}
            << QList<int>{0} << none << QList<bool>{false};
    // Of three rows only the middle one is sent, and its flag is the one at index 1. Counting the
    // flags by rows sent would pick index 0 and lose the IP-SETUP.
    QTest::newRow("mask all ones and gateway zero refused")
            << QList<QStringList>{maskAllOnes, c, gatewayZero} << false << QStringList{c[2]}
            << QList<int>{0, 2} << QList<bool>{false, true, false} << QList<bool>{true};
}

void tst_ChangeNetworkConfiguration::applyRows()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, result);
    QFETCH(QStringList, sentMacs);
    QFETCH(QList<int>, rejected);
    QFETCH(QList<bool>, bridges);
    QFETCH(QList<bool>, sentIpSetups);

    QList<SendCall> calls;
    RecordingSender sender(&calls);
    QList<int> rejectedRows;
    QCOMPARE(sender.applyRows(twoInterfaces, rows, &rejectedRows, bridges), result);
    QCOMPARE(rejectedRows, rejected);

    // Each sent row leaves a directed call at 2 * i and its broadcast at 2 * i + 1; rejected rows
    // leave none.
    QCOMPARE(calls.size(), 2 * sentMacs.size());
    for (int i = 0; i < sentMacs.size(); ++i) {
        const SendCall &directed = calls.at(2 * i);
        const SendCall &broadcast = calls.at(2 * i + 1);
        QVERIFY(directed.directed);
        QVERIFY(!broadcast.directed);
        QCOMPARE(broadcast.ipSetup, sentIpSetups.at(i)
                                            ? changeNetworkConfiguration::IpSetup::Send
                                            : changeNetworkConfiguration::IpSetup::Skip);
        // applyRows() takes no destination from its caller, so the directed copy is handed the
        // general IPv4 address.
        QCOMPARE(directed.destination, QHostAddress(QHostAddress::AnyIPv4));
        QCOMPARE(broadcast.interfaces, twoInterfaces);
        QCOMPARE(directed.mac, changeNetworkConfiguration::parseMacText(sentMacs.at(i)));
        // The position among the sent rows differs from the row index once a row is rejected, so
        // the source row is looked up by its MAC text. The size test protects at(2) from short
        // rows.
        QStringList row;
        for (const QStringList &candidate : qAsConst(rows)) {
            if (candidate.size() > 2 && candidate.at(2) == sentMacs.at(i))
                row = candidate;
        }
        for (const SendCall *call : {&directed, &broadcast}) {
            QCOMPARE(call->mac, directed.mac);
            // Rows carry neither a port nor a DHCP switch, so these two values are the same for
            // each row: port 10001 and DHCP off.
            QCOMPARE(int(call->port), 10001);
            QCOMPARE(call->dhcp, 0u);
            QCOMPARE(call->ip, QHostAddress(row.at(3).trimmed()).toIPv4Address());
            QCOMPARE(call->mask, QHostAddress(row.at(4)).toIPv4Address());
            QCOMPARE(call->gateway, QHostAddress(row.at(5)).toIPv4Address());
        }
    }
}

// The result has one flag per row, in row order, which is the form applyRows() takes as its
// bridges argument.
void tst_ChangeNetworkConfiguration::bridgeRows_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<bool>>("expected");

    const auto row = [](const QString &mac) {
        return QStringList{"Group", "SN", mac, "10.0.0.5", "255.255.255.0", "10.0.0.1"};
    };
    // The second row has the tail 00:50 of the first but belongs to a device with code 1100, so it
    // must stay false. The whole MAC is needed to find the device, and its code then decides.
    QTest::newRow("driver and bridge codes, not the instrument with the same MAC tail")
            << QList<QStringList>{row("00:20:4A:20:00:50"), row("00:0A:35:99:00:50"),
                                  row("00:20:4A:20:00:51")}
            << QList<bool>{true, false, true};
    QTest::newRow("the MAC read, not compared as text")
            << QList<QStringList>{row("00-20-4a-20-00-50")} << QList<bool>{true};
    QTest::newRow("a MAC that no device carries") << QList<QStringList>{row("00:20:4A:20:00:52")}
                                                  << QList<bool>{false};
    // The row and one device of code 4200 both say "Unknown". Equal texts, or two empty results of
    // parsing, must not count as a match, or an unidentified row would be taken for a bridge.
    QTest::newRow("a MAC that cannot be read, like the driver's")
            << QList<QStringList>{row("Unknown")} << QList<bool>{false};
    // Two texts leave no position 2 to read. The row still gets its false, so the flags after it
    // would stay aligned with their rows.
    QTest::newRow("a row too short for a MAC") << QList<QStringList>{{"Group", "SN"}}
                                               << QList<bool>{false};
    QTest::newRow("no rows") << QList<QStringList>() << QList<bool>();
}

void tst_ChangeNetworkConfiguration::bridgeRows()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<bool>, expected);

    const auto device = [](const QString &code, const QString &mac) {
        Device_t record;
        record.code = code;
        record.macAddress = mac;
        return record;
    };
    // The codes 4200 and 4100 count as bridges and 1100 does not. The last entry has a bridge code
    // but no readable MAC, so no row can be matched to it.
    const QList<Device_t> devices = {device("4200", "00:20:4A:20:00:50"),
                                     device("1100", "00:0A:35:99:00:50"),
                                     device("4100", "00:20:4A:20:00:51"),
                                     device("4200", "Unknown")};
    QCOMPARE(changeNetworkConfiguration::bridgeRows(rows, devices), expected);
}

// The tests need no window system, hence the main without a GUI. The generated moc code is
// included last because it refers to the class defined above.
QTEST_GUILESS_MAIN(tst_ChangeNetworkConfiguration)
#include "tst_changenetworkconfiguration.moc"
