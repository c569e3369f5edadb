// The simulator seen from the host namespace of a lab, as the application sees it. Run only
// through "lumetra-lab run tests/tools/labs/labsim-e2e.json -- tst_labsimnetwork": it sends
// discovery traffic and refuses to do so outside a lab's namespace.

#include "labcontrol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The simulated devices answer from the port they were asked on, and the tests check that source
// port: replies to discovery queries come from 30719, replies to bridge queries from 30718.
const quint16 DiscoveryPort = 30719;
const quint16 BridgePort = 30718;
const quint16 TunnelPort = 10001;
const int ReplyWindowMs = 400;
const int ControlTimeoutMs = 2000;
// The simulator must match these 12 bytes exactly. otherDatagrams() sends one byte fewer and one
// byte more and expects no answer to either.
const QByteArray Query("Quorvix Dev?");
// Built from hex because the bytes contain zeros; a plain string literal would end at the first
// one.
const QByteArray BridgeQuery = QByteArray::fromHex("000100f6");

// Sends one command line over a fresh connection and returns the answer with its closing newline.
// A failed connection gives an empty array and a timeout gives whatever had arrived, so callers
// detect both by comparing the text or looking for the newline.
QByteArray control(const QByteArray &command)
{
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("LUMETRA_LAB_CONTROL"));
    if (!socket.waitForConnected(ControlTimeoutMs))
        return QByteArray();
    socket.write(command + '\n');
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // The clock bounds the wait. The round limit covers the case where the peer has closed the
    // connection: waitForReadyRead() then returns at once, and the loop would otherwise spin until
    // the time is up.
    for (int round = 0;
         round < 1000 && !answer.endsWith('\n') && timer.elapsed() < ControlTimeoutMs;
         ++round) {
        // qMax keeps the timeout positive. If the clock passes the limit after the loop condition
        // was tested, the difference can become -1, which Qt takes as "wait forever".
        if (!socket.bytesAvailable())
            socket.waitForReadyRead(qMax(1, ControlTimeoutMs - int(timer.elapsed())));
        answer += socket.readAll();
    }
    return answer;
}

// The tests compare these counts with absolute numbers such as 1, which works only because init()
// sends "reset" before each row.
QJsonObject stats()
{
    return LabControl::stats();
}

// Gathers what reaches the socket during the whole window. It does not return at the first reply,
// so that duplicates and unexpected senders are seen and an empty list really means silence for
// that long.
QList<QNetworkDatagram> collect(QUdpSocket &socket, int windowMs = ReplyWindowMs)
{
    QList<QNetworkDatagram> datagrams;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 10000 && timer.elapsed() < windowMs; ++round) {
        // Datagrams that are already queued are read without waiting first; delayedReply() calls
        // this with one pending. The lower limit of 1 ms keeps the timeout from turning negative,
        // as in control().
        if (!socket.hasPendingDatagrams())
            socket.waitForReadyRead(qMax(1, windowMs - int(timer.elapsed())));
        while (socket.hasPendingDatagrams())
            datagrams << socket.receiveDatagram(65536);
    }
    return datagrams;
}

// Unbound sockets are dual-stack and report IPv4 senders in their mapped form.
QString ipv4Of(const QHostAddress &address)
{
    return QHostAddress(address.toIPv4Address()).toString();
}

// Gives the distinct sender addresses in text order. Repeated replies collapse here, so a test
// that cares about them must also compare the number of datagrams, as broadcast() does.
QStringList senders(const QList<QNetworkDatagram> &datagrams)
{
    QStringList addresses;
    for (const QNetworkDatagram &datagram : datagrams) {
        const QString address = ipv4Of(datagram.senderAddress());
        if (!addresses.contains(address))
            addresses << address;
    }
    addresses.sort();
    return addresses;
}

QStringList sortedList(const QString &text)
{
    QStringList list = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    list.sort();
    return list;
}

// A socket bound like the application's broadcast sender: the interface address, port 30719.
bool bindTo(QUdpSocket &socket, const QString &address, quint16 port)
{
    // Port 0 lets the system pick a free port. The sharing flags allow the bind while another
    // socket that also shares holds the same address and port.
    return socket.bind(
            QHostAddress(address), port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

// Builds a 36-byte datagram: 12 bytes of marker, the MAC, two fixed bytes, three addresses and
// four bytes whose first is 1 for DHCP. The MAC must be exactly 6 bytes long, or the fields after
// it shift. The addresses stand in the same order as at offset 68 of a discovery reply.
QByteArray buildSetDatagram(const QByteArray &mac, const QString &ip, bool dhcp)
{
    QByteArray datagram("Quorvix Set:");
    datagram += mac;
    datagram += QByteArray::fromHex("2711");
    const auto put = [&datagram](const QString &address) {
        const quint32 value = QHostAddress(address).toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8)
            datagram += char((value >> shift) & 0xFF);
    };
    put(ip);
    put(QStringLiteral("255.255.255.0"));
    put(QStringLiteral("192.168.0.1"));
    datagram += QByteArray::fromHex(dhcp ? "01000000" : "00000000");
    return datagram;
}

// Builds a 20-byte datagram: 12 fixed bytes, two zeros, the last two bytes of the MAC and the new
// address. For 00204a005757 only 57 57 is sent, so bridges on one link must differ in those two
// bytes to be told apart.
QByteArray buildIpSetupDatagram(const QByteArray &mac, const QString &ip)
{
    // The zeros are added by count because a "\0\0" literal would be taken as an empty string.
    QByteArray datagram = QByteArray::fromHex("000000fc49502d5345545550") + QByteArray(2, '\0');
    datagram += mac.right(2);
    const quint32 value = QHostAddress(ip).toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        datagram += char((value >> shift) & 0xFF);
    return datagram;
}

// Asks one address from an unbound socket and returns the first payload. An empty result means no
// reply within the window, which setDatagram() uses to show that a device has left its old
// address.
QByteArray unicastReply(const QString &ip, int windowMs = ReplyWindowMs)
{
    QUdpSocket socket;
    socket.writeDatagram(Query, QHostAddress(ip), DiscoveryPort);
    const QList<QNetworkDatagram> replies = collect(socket, windowMs);
    return replies.isEmpty() ? QByteArray() : replies.first().data();
}

} // namespace

// Tests send real datagrams or open TCP connections, compare what comes back, and then ask the
// simulator through control() or stats() what it saw, so that a query on the wrong link shows up
// too. Rows come from the matching _data function. Row order matters in setDatagram and ipSetup:
// one row moves a device and a later one moves it back, and "reset" between them is expected to
// leave addresses as they are.
class TestLabSimNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void broadcast_data();
    void broadcast();
    void unicast_data();
    void unicast();
    void delayedReply();
    void unicastWalk_data();
    void unicastWalk();
    void otherDatagrams_data();
    void otherDatagrams();
    void bridgeDiscovery_data();
    void bridgeDiscovery();
    void bridgeTunnel_data();
    void bridgeTunnel();
    void setDatagram_data();
    void setDatagram();
    void ipSetup_data();
    void ipSetup();
    void controlProtocol_data();
    void controlProtocol();
    void simulatorOutsideItsNamespace_data();
    void simulatorOutsideItsNamespace();
};

void TestLabSimNetwork::initTestCase()
{
    // A skip in initTestCase() skips the whole test class, so a run without a lab sends nothing
    // and is not reported as a failure.
    if (qEnvironmentVariableIsEmpty("LUMETRA_LAB_CONTROL") ||
        qEnvironmentVariableIsEmpty("LUMETRA_LAB_FILE"))
        QSKIP("needs a lab: lumetra-lab run tests/tools/labs/labsim-e2e.json -- <this test>");

    // Discovery traffic must never reach a real network: every link here must be the lab's.
    QFile file(qEnvironmentVariable("LUMETRA_LAB_FILE"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList labLinks;
    // A file that is not valid JSON gives an empty list here. The checks below then fail, which
    // ends the run before anything is sent.
    const QJsonArray interfaces =
            QJsonDocument::fromJson(file.readAll()).object().value("interfaces").toArray();
    for (const QJsonValue &entry : interfaces)
        labLinks << entry.toObject().value("name").toString();
    for (const QNetworkInterface &link : QNetworkInterface::allInterfaces()) {
        // Loopback exists in a network namespace without being part of the lab's configuration,
        // and traffic on it stays on the machine.
        if (link.type() == QNetworkInterface::Loopback)
            continue;
        QVERIFY2(labLinks.contains(link.name()),
                 qPrintable("not inside a lab namespace: found link " + link.name()));
    }
    // Counts the entries of the lab file, not the links found. The rows below are written for
    // lab0, lab1 and docker0, so a different lab file stops here.
    QCOMPARE(labLinks.size(), 3);
    QCOMPARE(control("reset"), QByteArray("ok\n"));
}

// Qt Test calls this before each data row, not just once for each test function. A failure here
// keeps the row from running against old counters.
void TestLabSimNetwork::init()
{
    QCOMPARE(control("reset"), QByteArray("ok\n"));
}

void TestLabSimNetwork::broadcast_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("hostAddress");
    QTest::addColumn<QString>("expectedSenders");
    QTest::addColumn<int>("expectedDatagrams");

    QTest::newRow("lab0") << "lab0"
                          << "192.168.1.1"
                          << "192.168.0.10,192.168.0.20,192.168.0.30,192.168.0.40,192.168.0.41,"
                             "192.168.0.42,192.168.0.43,192.168.0.44,192.168.0.45,192.168.0.60"
                          << 11;
    QTest::newRow("lab1") << "lab1"
                          << "10.20.1.1"
                          << "10.20.0.20,10.20.0.21,10.20.0.30" << 3;
    QTest::newRow("docker0") << "docker0"
                             << "172.30.1.1"
                             << "172.30.0.10" << 1;
}

void TestLabSimNetwork::broadcast()
{
    QFETCH(QString, link);
    QFETCH(QString, hostAddress);
    QFETCH(QString, expectedSenders);
    QFETCH(int, expectedDatagrams);

    QUdpSocket socket;
    QVERIFY(bindTo(socket, hostAddress, DiscoveryPort));
    QCOMPARE(socket.writeDatagram(Query, QHostAddress::Broadcast, DiscoveryPort),
             qint64(Query.size()));
    const QList<QNetworkDatagram> replies = collect(socket);
    QCOMPARE(senders(replies), sortedList(expectedSenders));
    QCOMPARE(replies.size(), expectedDatagrams);
    for (const QNetworkDatagram &reply : replies)
        QCOMPARE(reply.senderPort(), int(DiscoveryPort));

    const QJsonObject counts = stats();
    const QJsonObject broadcasts = counts.value("broadcastQueries").toObject();
    // The link that was asked must count one query and the others none, which shows that the
    // broadcast did not leak to a second link.
    for (const QString &name : broadcasts.keys())
        QCOMPARE(broadcasts.value(name).toInt(), name == link ? 1 : 0);
    QCOMPARE(counts.value("unicastTotal").toInt(), 0);
    QCOMPARE(counts.value("sendErrors").toInt(), 0);
}

void TestLabSimNetwork::unicast_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("expectedDatagrams");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("power supply marker")
            << "192.168.0.10" << 1 << 296 << 0 << QByteArray("Quorvix Dev:");
    QTest::newRow("power supply code")
            << "192.168.0.10" << 1 << 296 << 60 << QByteArray::fromHex("1100");
    QTest::newRow("power supply mac")
            << "192.168.0.10" << 1 << 296 << 62 << QByteArray::fromHex("000a3501020f");
    QTest::newRow("power supply addresses")
            << "192.168.0.10" << 1 << 296 << 68 << QByteArray::fromHex("c0a8000affffff00c0a80001");
    QTest::newRow("power supply text") << "192.168.0.10" << 1 << 296 << 92
                                       << QByteArray("2.14\r\nPS-00123\r\nMOD-A\r\n\r\n1\r\n");
    QTest::newRow("beamline module id") << "192.168.0.20" << 1 << 296 << 84 << QByteArray("B101");
    QTest::newRow("beamline firmware and serial")
            << "192.168.0.20" << 1 << 296 << 92 << QByteArray::fromHex("31323033014180bc");
    // The explicit size of 5 brings the terminating zero into the comparison, so a longer text
    // that merely starts with "CT-7" fails.
    QTest::newRow("transducer module text")
            << "192.168.0.30" << 1 << 296 << 100 << QByteArray("CT-7\0", 5);
    QTest::newRow("wrong marker") << "192.168.0.40" << 1 << 14 << 0 << QByteArray("Quorvix Dex:");
    // At 64 bytes the code at 60 is still whole, but the MAC at 62 is cut after two bytes.
    QTest::newRow("truncated") << "192.168.0.41" << 1 << 64 << 60 << QByteArray::fromHex("1100");
    QTest::newRow("oversize") << "192.168.0.42" << 1 << 3000 << 2990 << QByteArray(10, '\0');
    QTest::newRow("repeated") << "192.168.0.43" << 2 << 296 << 60 << QByteArray::fromHex("2100");
    // With no reply expected, the length, offset and content columns are not used.
    QTest::newRow("deaf to unicast") << "192.168.0.45" << 0 << 0 << 0 << QByteArray();
    QTest::newRow("deaf to broadcast")
            << "192.168.0.46" << 1 << 296 << 60 << QByteArray::fromHex("2100");
    // The expected text is 79 bytes long, the same as the expected length, so this row compares
    // the complete datagram. The next row does so with 28 bytes.
    QTest::newRow("ms2") << "10.20.0.20" << 1 << 79 << 0
                         << QByteArray(R"(Quorvix MS2:{"CODE":"2100","IP":"10.20.0.20",)"
                                       R"("MAC":"00:11:22:33:44:66","X":"y"})");
    QTest::newRow("ms2 invalid json")
            << "10.20.0.21" << 1 << 28 << 0 << QByteArray(R"(Quorvix MS2:{"CODE": "2100",)");
    QTest::newRow("tools") << "10.20.0.30" << 1 << 296 << 96 << QByteArray::fromHex("22703011");
    QTest::newRow("docker link") << "172.30.0.10" << 1 << 296 << 60 << QByteArray::fromHex("1100");
    QTest::newRow("nobody there") << "192.168.0.99" << 0 << 0 << 0 << QByteArray();
}

void TestLabSimNetwork::unicast()
{
    QFETCH(QString, ip);
    QFETCH(int, expectedDatagrams);
    QFETCH(int, expectedLength);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);

    QUdpSocket socket;
    QCOMPARE(socket.writeDatagram(Query, QHostAddress(ip), DiscoveryPort), qint64(Query.size()));
    const QList<QNetworkDatagram> replies = collect(socket);
    QCOMPARE(replies.size(), expectedDatagrams);
    for (const QNetworkDatagram &reply : replies) {
        QCOMPARE(ipv4Of(reply.senderAddress()), ip);
        QCOMPARE(reply.senderPort(), int(DiscoveryPort));
        QCOMPARE(reply.data().size(), expectedLength);
        QCOMPARE(reply.data().mid(offset, expected.size()), expected);
    }
    const QJsonObject counts = stats();
    QCOMPARE(counts.value("unicastTotal").toInt(), 1);
    QCOMPARE(counts.value("unicastQueries").toObject().value(ip).toInt(), 1);
}

void TestLabSimNetwork::delayedReply()
{
    QUdpSocket socket;
    QElapsedTimer timer;
    // Started before the send, so the measured time cannot come out shorter than the device's own
    // delay.
    timer.start();
    socket.writeDatagram(Query, QHostAddress(QStringLiteral("192.168.0.44")), DiscoveryPort);
    QVERIFY(socket.waitForReadyRead(1000));
    QVERIFY2(timer.elapsed() >= 140, qPrintable(QString::number(timer.elapsed())));
    // The reply that arrived, and no other in a whole window after it.
    QCOMPARE(collect(socket).size(), 1);
}

void TestLabSimNetwork::unicastWalk_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("expectedSenders");

    QTest::newRow("whole range")
            << 1 << 254
            << "192.168.0.10,192.168.0.20,192.168.0.30,192.168.0.40,192.168.0.41,192.168.0.42,"
               "192.168.0.43,192.168.0.44,192.168.0.46,192.168.0.60";
    QTest::newRow("first twenty") << 1 << 20 << "192.168.0.10,192.168.0.20";
}

void TestLabSimNetwork::unicastWalk()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, expectedSenders);

    // One socket sends the queries back to back and the replies are collected afterwards, so the
    // window has to cover the delayed device as well.
    QUdpSocket socket;
    for (int host = first; host <= last; ++host)
        socket.writeDatagram(
                Query, QHostAddress(QStringLiteral("192.168.0.%1").arg(host)), DiscoveryPort);
    QCOMPARE(senders(collect(socket)), sortedList(expectedSenders));

    const QJsonObject counts = stats();
    QCOMPARE(counts.value("unicastTotal").toInt(), last - first + 1);
    const QJsonObject perAddress = counts.value("unicastQueries").toObject();
    // Together with the loop below this shows that no address was missed, asked twice or added:
    // for 1 to 254 there must be 254 entries, each with count 1.
    QCOMPARE(perAddress.size(), last - first + 1);
    for (int host = first; host <= last; ++host)
        QCOMPARE(perAddress.value(QStringLiteral("192.168.0.%1").arg(host)).toInt(), 1);
}

void TestLabSimNetwork::otherDatagrams_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("port");

    QTest::newRow("query without question mark")
            << QByteArray("Quorvix Dev") << "192.168.0.10" << int(DiscoveryPort);
    QTest::newRow("query with a byte more")
            << QByteArray("Quorvix Dev?!") << "192.168.0.10" << int(DiscoveryPort);
    QTest::newRow("a reply sent back")
            << QByteArray("Quorvix Dev:") << "192.168.0.10" << int(DiscoveryPort);
    QTest::newRow("bridge query on the discovery port")
            << BridgeQuery << "192.168.0.10" << int(DiscoveryPort);
    QTest::newRow("junk on the bridge port")
            << QByteArray("junk") << "192.168.1.255" << int(BridgePort);
    QTest::newRow("discovery query on the bridge port")
            << Query << "192.168.1.255" << int(BridgePort);
}

void TestLabSimNetwork::otherDatagrams()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, target);
    QFETCH(int, port);

    QUdpSocket socket;
    QVERIFY(bindTo(socket, QStringLiteral("192.168.1.1"), 0));
    socket.writeDatagram(payload, QHostAddress(target), quint16(port));
    QCOMPARE(collect(socket).size(), 0);
    const QJsonObject counts = stats();
    // The datagram must get no answer and still be counted, which tells "received and ignored"
    // apart from "lost on the way".
    QCOMPARE(counts.value("otherDatagrams").toInt(), 1);
    QCOMPARE(counts.value("unicastTotal").toInt(), 0);
    QCOMPARE(counts.value("bridgeQueries").toObject().value("lab0").toInt(), 0);
}

void TestLabSimNetwork::bridgeDiscovery_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("hostAddress");
    QTest::addColumn<QString>("subnetBroadcast");
    QTest::addColumn<QString>("expectedReplies");

    QTest::newRow("lab0") << "lab0"
                          << "192.168.1.1"
                          << "192.168.1.255"
                          << "192.168.0.50/30/00204a112233,192.168.0.51/30/00204a000051,"
                             "192.168.0.52/30/00204a000052,192.168.0.53/30/00204a000053,"
                             "192.168.0.54/30/00204a000054,192.168.0.55/30/00204a000055,"
                             "192.168.0.56/29/00204a000000,192.168.0.57/30/00204a005757";
    QTest::newRow("lab1") << "lab1"
                          << "10.20.1.1"
                          << "10.20.1.255"
                          << "10.20.0.50/30/00204a112233";
    QTest::newRow("docker0") << "docker0"
                             << "172.30.1.1"
                             << "172.30.1.255"
                             << "172.30.0.50/30/00204a003050";
}

void TestLabSimNetwork::bridgeDiscovery()
{
    QFETCH(QString, link);
    QFETCH(QString, hostAddress);
    QFETCH(QString, subnetBroadcast);
    QFETCH(QString, expectedReplies);

    QUdpSocket socket;
    QVERIFY(bindTo(socket, hostAddress, BridgePort));
    socket.writeDatagram(BridgeQuery, QHostAddress(subnetBroadcast), BridgePort);
    QStringList replies;
    for (const QNetworkDatagram &reply : collect(socket)) {
        QCOMPARE(reply.senderPort(), int(BridgePort));
        // The MAC occupies bytes 24 to 29. Padding keeps the text at 12 hex digits when the reply
        // is too short.
        const QByteArray mac = reply.data().mid(24, 6).leftJustified(6, '\0');
        replies << QStringLiteral("%1/%2/%3")
                           .arg(ipv4Of(reply.senderAddress()))
                           .arg(reply.data().size())
                           .arg(QString::fromLatin1(mac.toHex()));
    }
    replies.sort();
    QCOMPARE(replies, sortedList(expectedReplies));
    QCOMPARE(stats().value("bridgeQueries").toObject().value(link).toInt(), 1);
}

void TestLabSimNetwork::bridgeTunnel_data()
{
    QTest::addColumn<QString>("bridge");
    QTest::addColumn<QByteArray>("sent"); // '|' separates writes
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("minimumChunks");
    QTest::addColumn<bool>("refused");

    QTest::newRow("driver version") << "192.168.0.50" << QByteArray("MVER\r\n")
                                    << QByteArray("#MVER:VARNOX:x:2.05\r") << 1 << false;
    QTest::newRow("driver serial") << "192.168.0.50" << QByteArray("MRG:22\r\n")
                                   << QByteArray("VX-0042\r\n") << 1 << false;
    // One connection carries both commands, and the answers are expected one after the other in
    // the order sent.
    QTest::newRow("driver, both commands")
            << "192.168.0.50" << QByteArray("MVER\r\n|MRG:22\r\n")
            << QByteArray("#MVER:VARNOX:x:2.05\rVX-0042\r\n") << 1 << false;
    QTest::newRow("command split over writes") << "192.168.0.50" << QByteArray("MV|ER\r|\n")
                                               << QByteArray("#MVER:VARNOX:x:2.05\r") << 1 << false;
    QTest::newRow("driver, unknown command")
            << "192.168.0.50" << QByteArray("XYZ\r\n") << QByteArray("?\r") << 1 << false;
    QTest::newRow("no driver") << "192.168.0.53" << QByteArray("MVER\r\n") << QByteArray("?\r") << 1
                               << false;
    QTest::newRow("no carriage return") << "192.168.0.55" << QByteArray("MVER\r\n")
                                        << QByteArray("#MVER:VARNOX:x:2.07") << 1 << false;
    // The 20-byte answer must come in at least 10 separate reads. This is a lower bound, since
    // pieces that arrive close together can be picked up by a single read.
    QTest::newRow("trickle") << "192.168.0.54" << QByteArray("MVER\r\n")
                             << QByteArray("#MVER:VARNOX:x:2.06\r") << 10 << false;
    QTest::newRow("silent") << "192.168.0.51" << QByteArray("MVER\r\n") << QByteArray() << 0
                            << false;
    QTest::newRow("refuse") << "192.168.0.52" << QByteArray("MVER\r\n") << QByteArray() << 0
                            << true;
}

void TestLabSimNetwork::bridgeTunnel()
{
    QFETCH(QString, bridge);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    QFETCH(int, minimumChunks);
    QFETCH(bool, refused);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress(bridge), TunnelPort);
    const bool connected = socket.waitForConnected(1000);
    QCOMPARE(connected, !refused);
    if (refused) {
        QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
        // A refused attempt must not count as a connection, and there is nothing further to
        // exchange with this bridge.
        QCOMPARE(stats().value("tcpConnections").toObject().value(bridge).toInt(), 0);
        return;
    }
    // The pause keeps TCP from joining the parts, so that "MV", "ER\r" and "\n" reach the bridge
    // separately and it has to assemble the command itself.
    for (const QByteArray &part : sent.split('|')) {
        socket.write(part);
        socket.waitForBytesWritten(1000);
        QTest::qWait(30);
    }
    QByteArray received;
    int chunks = 0;
    QElapsedTimer timer;
    timer.start();
    // Read until the expected text is in, or nothing more arrives for a while.
    for (int round = 0;
         round < 1000 && received.size() < expected.size() + 1 && timer.elapsed() < 3000;
         ++round) {
        // Part of the answer may already have been buffered during the pauses after the writes, so
        // a wait is needed only when nothing is there.
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(expected.isEmpty() ? 300 : 500))
            break;
        const QByteArray chunk = socket.readAll();
        if (!chunk.isEmpty()) {
            received += chunk;
            ++chunks;
        }
    }
    QCOMPARE(received, expected);
    QVERIFY2(chunks >= minimumChunks, qPrintable(QString::number(chunks)));
    QCOMPARE(stats().value("tcpConnections").toObject().value(bridge).toInt(), 1);
}

void TestLabSimNetwork::setDatagram_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<bool>("applied");

    const QByteArray mac = QByteArray::fromHex("000a35010901");
    QTest::newRow("move with DHCP on") << mac << "192.168.0.60"
                                       << "192.168.0.160" << true << true;
    QTest::newRow("back with DHCP off") << mac << "192.168.0.160"
                                        << "192.168.0.60" << false << true;
    QTest::newRow("unknown MAC") << QByteArray::fromHex("000a35ffffff") << "192.168.0.60"
                                 << "192.168.0.161" << false << false;
}

void TestLabSimNetwork::setDatagram()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, dhcp);
    QFETCH(bool, applied);

    // As the application sends it: directed from an unbound socket, then by broadcast.
    const QByteArray datagram = buildSetDatagram(mac, to, dhcp);
    QUdpSocket directed;
    directed.writeDatagram(datagram, QHostAddress(from), DiscoveryPort);
    QUdpSocket broadcast;
    QVERIFY(bindTo(broadcast, QStringLiteral("192.168.1.1"), DiscoveryPort));
    broadcast.writeDatagram(datagram, QHostAddress::Broadcast, DiscoveryPort);
    // Gives the simulator time to handle both datagrams before its records are read, since nothing
    // is sent back that the test could wait for.
    QTest::qWait(100);

    const QJsonArray records = stats().value("setDatagrams").toArray();
    QCOMPARE(records.size(), 2);
    for (const QJsonValue &record : records) {
        // Both records must carry the same source. The directed socket is not bound, so this also
        // checks that routing gives it the lab0 address.
        QCOMPARE(record.toObject().value("interface").toString(), QStringLiteral("lab0"));
        QCOMPARE(record.toObject().value("from").toString(), QStringLiteral("192.168.1.1"));
        QCOMPARE(record.toObject().value("hex").toString(), QString::fromLatin1(datagram.toHex()));
        QCOMPARE(record.toObject().value("applied").toBool(), applied);
    }
    // Records are expected in order of arrival, the directed datagram first. Both count as
    // applied, although the second only repeats settings that are already in force.
    QCOMPARE(records.at(0).toObject().value("to").toString(), from);
    QCOMPARE(records.at(1).toObject().value("to").toString(), QStringLiteral("255.255.255.255"));

    const QString answering = applied ? to : from;
    const QByteArray reply = unicastReply(answering);
    // The device must report its new address in its own reply too. Padding to 8 digits restores a
    // leading zero that number() drops, as it would for an address starting with 10.
    QCOMPARE(
            reply.mid(68, 4).toHex(),
            QByteArray::number(QHostAddress(answering).toIPv4Address(), 16).rightJustified(8, '0'));
    if (applied) {
        const QStringList lines = QString::fromLatin1(reply.mid(92)).split(QStringLiteral("\r\n"));
        // A text of "2.14\r\nPS-00123\r\nMOD-A\r\n\r\n1\r\n" splits into "2.14", "PS-00123",
        // "MOD-A", an empty line and "1", so the DHCP flag is at index 4. value() gives an empty
        // string if there are fewer lines, and the comparison then fails.
        QCOMPARE(lines.value(4), dhcp ? QStringLiteral("1") : QStringLiteral("0"));
        QVERIFY(unicastReply(from, 200).isEmpty());
    }
    // The quotes around the address make it match as a whole. The pattern also relies on the
    // answer having no space after the colon.
    QVERIFY(control("lab").contains(QStringLiteral("\"ip\":\"%1\"").arg(answering).toLatin1()));
}

void TestLabSimNetwork::ipSetup_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // The second row needs the first to have moved the bridge to 192.168.0.157.
    QTest::newRow("move") << "192.168.0.57"
                          << "192.168.0.157";
    QTest::newRow("back") << "192.168.0.157"
                          << "192.168.0.57";
}

void TestLabSimNetwork::ipSetup()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    // Sends the change by broadcast, then checks it in four ways: the simulator's record, a tunnel
    // at the new address, no tunnel at the old one, and the answers to a bridge query.
    QUdpSocket socket;
    QVERIFY(bindTo(socket, QStringLiteral("192.168.1.1"), DiscoveryPort));
    socket.writeDatagram(buildIpSetupDatagram(QByteArray::fromHex("00204a005757"), to),
                         QHostAddress::Broadcast,
                         BridgePort);
    QTest::qWait(100);
    const QJsonArray records = stats().value("ipSetupDatagrams").toArray();
    QCOMPARE(records.size(), 1);
    QVERIFY(records.first().toObject().value("applied").toBool());

    QTcpSocket moved;
    moved.connectToHost(QHostAddress(to), TunnelPort);
    QVERIFY(moved.waitForConnected(1000));
    moved.write("MVER\r\n");
    QVERIFY(moved.waitForReadyRead(1000));
    QVERIFY(moved.readAll().startsWith("#MVER"));

    QTcpSocket old;
    old.connectToHost(QHostAddress(from), TunnelPort);
    // Either a refusal or a timeout counts as gone.
    QVERIFY(!old.waitForConnected(1000));

    QUdpSocket query;
    QVERIFY(bindTo(query, QStringLiteral("192.168.1.1"), BridgePort));
    query.writeDatagram(BridgeQuery, QHostAddress(QStringLiteral("192.168.1.255")), BridgePort);
    const QStringList bridges = senders(collect(query));
    QVERIFY(bridges.contains(to));
    QVERIFY(!bridges.contains(from));
}

void TestLabSimNetwork::controlProtocol_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answerStart");

    QTest::newRow("reset") << QByteArray("reset") << QByteArray("ok\n");
    QTest::newRow("stats") << QByteArray("stats") << QByteArray("{\"bridgeQueries\":");
    QTest::newRow("lab") << QByteArray("lab") << QByteArray("{\"bridges\":[");
    QTest::newRow("unknown") << QByteArray("fly") << QByteArray("error");
}

void TestLabSimNetwork::controlProtocol()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answerStart);

    const QByteArray answer = control(command);
    QVERIFY2(answer.startsWith(answerStart), answer.left(80).constData());
    QVERIFY(answer.endsWith('\n'));
    // The answer must be a single line. control() stops reading once the data ends in a newline,
    // so a line break inside an answer could cut it short.
    QCOMPARE(answer.count('\n'), 1);
}

void TestLabSimNetwork::simulatorOutsideItsNamespace_data()
{
    QTest::addColumn<QByteArray>("interfaces");
    QTest::addColumn<QString>("reason");

    // This namespace is the host side of the lab: its links are lab0, lab1 and docker0.
    QTest::newRow("sim address on a host link")
            << QByteArray(R"([{"name":"x0","address":"192.168.1.2/23",)"
                          R"("simAddress":"192.168.1.1/23"}])")
            << "no link s0 carries 192.168.1.1 for interface x0";
    QTest::newRow("sim address nowhere")
            << QByteArray(R"([{"name":"lab0","address":"192.168.1.1/23",)"
                          R"("simAddress":"192.168.1.254/23"}])")
            << "no link s0 carries 192.168.1.254 for interface lab0";
}

void TestLabSimNetwork::simulatorOutsideItsNamespace()
{
    QFETCH(QByteArray, interfaces);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile lab(dir.filePath(QStringLiteral("lab.json")));
    QVERIFY(lab.open(QIODevice::WriteOnly));
    lab.write("{\"interfaces\":" + interfaces + "}");
    // Closing writes out the buffered data, so the simulator reads a complete file.
    lab.close();

    // It must refuse before it binds a port, so it never answers on a network not its own.
    QProcess simulator;
    simulator.start(QStringLiteral(LUMETRA_LABSIM), {lab.fileName()});
    QVERIFY(simulator.waitForStarted(5000));
    const bool ended = simulator.waitForFinished(5000);
    // A simulator that accepted the file would keep running. It is stopped before the check below,
    // because a failing QVERIFY2 leaves the function at once.
    if (!ended) {
        simulator.kill();
        simulator.waitForFinished(1000);
    }
    QVERIFY2(ended, "the simulator ran outside the sim namespace of a lab");
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(simulator.readAllStandardError());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// Starts a QCoreApplication, so the sockets and qWait() have an event loop while no display is
// needed.
QTEST_GUILESS_MAIN(TestLabSimNetwork)
#include "tst_labsimnetwork.moc"
