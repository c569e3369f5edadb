#include "discovery/client.h"
#include "discovery/discoveryprotocol.h"
#include "discovery/interfaces.h"
#include "labcontrol.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A peer on a loopback address of its own, played by the test: it keeps what it receives and
// answers every datagram with its scripted reply, if it has one.
class LoopbackPeer : public QObject
{
public:
    // Binds to a random 127.a.b.c (never .0 or .255, which a unicast range leaves out).
    bool bind(quint16 port)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const quint32 network = QRandomGenerator::global()->bounded(1u, 0xFFFFu);
            const quint32 host = QRandomGenerator::global()->bounded(1u, 255u);
            const QHostAddress address(0x7F000000u | (network << 8) | host);
            // The scan's listener shares the discovery port on every address.
            if (socket.bind(address,
                            port,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
                connect(&socket, &QUdpSocket::readyRead, this, &LoopbackPeer::onReadyRead);
                return true;
            }
        }
        return false;
    }
    QHostAddress address() const { return socket.localAddress(); }
    void send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
    {
        socket.writeDatagram(datagram, to, port);
    }

    QByteArray reply;
    QList<QByteArray> received;

private:
    void onReadyRead()
    {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            received << datagram.data();
            if (!reply.isNull())
                socket.writeDatagram(reply, datagram.senderAddress(), datagram.senderPort());
        }
    }

    QUdpSocket socket;
};

QByteArray ms2Reply(const QByteArray &json)
{
    return QByteArray(Discovery::ms2ReplyMarker) + json;
}

// A bridge's discovery reply: the module's MAC address in bytes 24 to 29.
QByteArray bridgeReply(const QByteArray &mac)
{
    QByteArray reply(Discovery::bridgeReplyMinimum, '\0');
    reply.replace(Discovery::bridgeMacOffset, mac.size(), mac);
    return reply;
}

} // namespace

// How a real scan reads what reaches its sockets, with the senders played by the test on
// loopback addresses inside a lab, so that the order and the bytes of every reply are the test's:
// the two ways of reading an MS2 reply, the bare marker, the first bridge reply of a MAC, and a
// scan asked for inside a scan.
class tst_ScanReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void repliesByTheSocketTheyReach_data();
    void repliesByTheSocketTheyReach();
    void firstBridgeReplyOfAMacWins_data();
    void firstBridgeReplyOfAMacWins();
    void scanInsideAScanDoesNothing();

private:
    // Runs a scan; onFirstStep runs in the event processing of its first wait step.
    QList<Device_t> runScan(Client &client,
                            const QList<interfaces_t> &interfaces,
                            const std::function<void()> &onFirstStep = {});
};

void tst_ScanReplies::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
}

QList<Device_t> tst_ScanReplies::runScan(Client &client,
                                         const QList<interfaces_t> &interfaces,
                                         const std::function<void()> &onFirstStep)
{
    client.scanTime = 160;
    client.waitConnected = 300;
    client.waitWritten = 300;
    client.waitRead = 300;
    int steps = 0;
    const QMetaObject::Connection receiver =
            connect(&client, &Client::signalUpdateProgressBar, this, [&](int value) {
                if (value == 1 && ++steps == 1 && onFirstStep)
                    onFirstStep();
                QCoreApplication::processEvents();
            });
    const QList<Device_t> devices = client.scan(interfaces);
    disconnect(receiver);
    client.clearDevices();
    return devices;
}

void tst_ScanReplies::repliesByTheSocketTheyReach_data()
{
    QTest::addColumn<bool>("unicast");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("serial");

    const QByteArray latin1 = ms2Reply(QByteArray(R"({"CODE":"2300","SN":"S)") + '\xE9' + "\"}");
    const QByteArray marker(Discovery::devReplyMarker);

    // The unicast socket reads an MS2 reply as Latin-1, the listener as UTF-8.
    QTest::newRow("ms2 with a Latin-1 byte, unicast: Latin-1")
            << true << latin1 << "2300" << QStringLiteral("S\u00E9");
    QTest::newRow("ms2 with a Latin-1 byte, listener: UTF-8")
            << false << latin1 << "2300" << QStringLiteral("S\uFFFD");
    // Twelve bytes are a whole marker: a reply whose fields are all zero bytes.
    QTest::newRow("dev marker alone, unicast") << true << marker << "0000"
                                               << "Unknown";
    QTest::newRow("dev marker alone, listener") << false << marker << "0000"
                                                << "Unknown";
}

void tst_ScanReplies::repliesByTheSocketTheyReach()
{
    QFETCH(bool, unicast);
    QFETCH(QByteArray, reply);
    QFETCH(QString, code);
    QFETCH(QString, serial);

    LoopbackPeer instrument;
    QVERIFY(instrument.bind(Discovery::discoveryPort));
    Client client;
    std::function<void()> onFirstStep;
    if (unicast) {
        // A range of one address: the query reaches the peer, which answers the unicast socket.
        instrument.reply = reply;
        client.sendUnicast = true;
        client.startIp = instrument.address();
        client.endIp = instrument.address();
    } else {
        onFirstStep = [&] {
            instrument.send(reply, QHostAddress::LocalHost, Discovery::discoveryPort);
        };
    }
    // No interface: nothing is broadcast.
    const QList<Device_t> devices = runScan(client, {}, onFirstStep);

    QCOMPARE(instrument.received.size(), unicast ? 1 : 0);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first().code, code);
    QCOMPARE(devices.first().serialNumber, serial);
}

void tst_ScanReplies::firstBridgeReplyOfAMacWins_data()
{
    QTest::addColumn<bool>("firstPeerFirst");
    QTest::newRow("first peer's reply arrives first") << true;
    QTest::newRow("second peer's reply arrives first") << false;
}

void tst_ScanReplies::firstBridgeReplyOfAMacWins()
{
    QFETCH(bool, firstPeerFirst);

    const QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});
    QCOMPARE(interfaces.size(), 1);
    const QHostAddress bridgeSocket(interfaces.first().ip);

    // Two modules that give the same MAC address, one after the other on the same socket.
    LoopbackPeer peers[2];
    for (LoopbackPeer &peer : peers)
        QVERIFY(peer.bind(0));
    LoopbackPeer &early = peers[firstPeerFirst ? 0 : 1];
    LoopbackPeer &late = peers[firstPeerFirst ? 1 : 0];
    const QByteArray mac("\x00\x20\x4A\x00\x09\x09", 6);
    Client client;
    const QList<Device_t> devices = runScan(client, interfaces, [&] {
        early.send(bridgeReply(mac), bridgeSocket, Discovery::bridgePort);
        late.send(bridgeReply(mac), bridgeSocket, Discovery::bridgePort);
    });

    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first().macAddress, QStringLiteral("00:20:4A:00:09:09"));
    QCOMPARE(devices.first().code, QStringLiteral("4100"));
    QCOMPARE(devices.first().ipAddress, early.address().toString());
}

void tst_ScanReplies::scanInsideAScanDoesNothing()
{
    LoopbackPeer instrument;
    QVERIFY(instrument.bind(Discovery::discoveryPort));
    instrument.reply = QByteArray(Discovery::devReplyMarker);
    Client client;
    client.sendUnicast = true;
    client.startIp = instrument.address();
    client.endIp = instrument.address();

    QList<Device_t> inner = {Device_t()};
    QTest::ignoreMessage(QtWarningMsg, "Client::scan: a scan is already running");
    const QList<Device_t> outer = runScan(client, {}, [&] { inner = client.scan({}); });

    QVERIFY(inner.isEmpty());
    QCOMPARE(instrument.received.size(), 1);
    QCOMPARE(outer.size(), 1);
    QCOMPARE(outer.first().code, QStringLiteral("0000"));
}

QTEST_GUILESS_MAIN(tst_ScanReplies)
#include "tst_scanreplies.moc"
