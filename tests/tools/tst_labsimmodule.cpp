// The simulated bridge module of the driver and the two processors behind it, spoken to over
// plain sockets as the driver's firmware upgrade would: the setup mode on TCP 9999, the pin
// control port on TCP 30704, and the processors' boot ROM and loader on the tunnel, TCP 10001.
// Run only through "lumetra-lab run tests/tools/labs/labsim-module.json -- tst_labsimmodule".

#include "labcontrol.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

namespace {

const quint16 SetupPort = 9999;
const quint16 PinPort = 30704;
const quint16 TunnelPort = 10001;
const quint16 BridgePort = 30718;
const int ConnectMs = 1000;
// How long an awaited answer may take, and how long a silence is watched.
const int ReplyMs = 3000;
const int SilenceMs = 200;
const int MaxRounds = 10000;

const QByteArray SetupPrompt("Press Enter for Setup Mode");
const QByteArray MenuPrompt("Your choice ? ");
const QByteArray Enter("\r\n");
const QByteArray EraseAck("ACK\n");

bool connectTo(QTcpSocket &socket, const QString &ip, quint16 port)
{
    socket.connectToHost(QHostAddress(ip), port);
    return socket.waitForConnected(ConnectMs);
}

// Everything until the text has come (and what came with it), the peer closed, or ReplyMs.
QByteArray readUntil(QTcpSocket &socket, const QByteArray &text)
{
    QByteArray bytes = socket.readAll();
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < MaxRounds && !bytes.contains(text); ++round) {
        const int left = ReplyMs - int(timer.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            break;
        bytes += socket.readAll();
    }
    return bytes + socket.readAll();
}

// Everything that comes within ms.
QByteArray readFor(QTcpSocket &socket, int ms)
{
    QByteArray bytes = socket.readAll();
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < MaxRounds; ++round) {
        const int left = ms - int(timer.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            break;
        bytes += socket.readAll();
    }
    return bytes + socket.readAll();
}

QByteArray readBytes(QTcpSocket &socket, int count)
{
    QByteArray bytes = socket.readAll();
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < MaxRounds && bytes.size() < count; ++round) {
        const int left = ReplyMs - int(timer.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left))
            break;
        bytes += socket.readAll();
    }
    return bytes;
}

void send(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    socket.waitForBytesWritten(ConnectMs);
}

bool closedWithin(QTcpSocket &socket, int ms)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return true;
    socket.waitForDisconnected(ms);
    return socket.state() != QAbstractSocket::ConnectedState;
}

// Pin commands: command byte, mask and value, least significant byte first.
QByteArray littleEndian(quint32 value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((value >> shift) & 0xFF);
    return bytes;
}

QByteArray pinCommand(quint8 command, quint32 value)
{
    return char(command) + littleEndian(7) + littleEndian(value);
}

// The four commands of a mode change: outputs, active high, reset, the mode's states.
QList<QByteArray> modeChange(quint32 states)
{
    return {pinCommand(0x19, 7),
            pinCommand(0x1A, 0),
            pinCommand(0x1B, 0),
            pinCommand(0x1B, states)};
}

QByteArray setPins(const QString &ip, const QList<QByteArray> &commands)
{
    QTcpSocket socket;
    if (!connectTo(socket, ip, PinPort))
        return QByteArray();
    QByteArray replies;
    for (const QByteArray &command : commands) {
        send(socket, command);
        replies += readBytes(socket, 5);
    }
    socket.disconnectFromHost();
    return replies;
}

// The setup dialogue as a person at a terminal would have it; the menu choice at the end.
// Returns every channel question asked after the baud rate.
QStringList runSetupDialogue(const QString &ip,
                             const QByteArray &baudAnswer,
                             const QByteArray &choice,
                             QByteArray *transcript = nullptr)
{
    QTcpSocket socket;
    QStringList questions;
    if (!connectTo(socket, ip, SetupPort))
        return questions;
    QByteArray all = readUntil(socket, SetupPrompt);
    send(socket, Enter);
    all += readUntil(socket, MenuPrompt);
    send(socket, "1" + Enter);
    all += readUntil(socket, ") ? ");
    send(socket, baudAnswer + Enter);
    for (int i = 0; i < 40; ++i) {
        const QByteArray text = readUntil(socket, "? ");
        all += text;
        if (text.contains(MenuPrompt) || text.isEmpty())
            break;
        questions << QString::fromLatin1(text.trimmed());
        send(socket, Enter);
    }
    send(socket, choice + Enter);
    all += readFor(socket, SilenceMs);
    if (transcript)
        *transcript = all;
    closedWithin(socket, ReplyMs);
    return questions;
}

// The 8-bit boot stream, from its byte rules: 16-bit words low byte first, 32-bit values high
// word first; key, eight reserved words, entry point, blocks, a zero size.
QByteArray word(quint16 value)
{
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

QByteArray longValue(quint32 value)
{
    return word(quint16(value >> 16)) + word(quint16(value & 0xFFFF));
}

QByteArray bootStreamOf(int blockWords, quint16 key = 0x08AA)
{
    QByteArray stream = word(key);
    for (int i = 0; i < 8; ++i)
        stream += word(0);
    stream += longValue(0x8000) + word(quint16(blockWords)) + longValue(0x8000);
    for (int i = 0; i < blockWords; ++i)
        stream += word(quint16(i));
    return stream + word(0);
}

QByteArray shippedBootloader()
{
    QFile file(QStringLiteral(LUMETRA_BOOTLOADER));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loader packets: 0C 0E command length payload 0E.
QByteArray packet(quint8 command, const QByteArray &payload)
{
    return QByteArray::fromHex("0c0e") + char(command) + char(payload.size()) + payload + '\x0e';
}

const QByteArray ErasePacket = packet(0x0E, QByteArray(1, '\x0b'));

// A block as the flash loader writes it: per page of 256 words its address (most significant
// byte first), data packets of at most 32 bytes, and the program packet.
QByteArray blockPackets(quint32 address, const QByteArray &bytes)
{
    QByteArray packets;
    for (int offset = 0; offset < bytes.size(); offset += 512) {
        const quint32 page = address + quint32(offset / 2);
        QByteArray payload;
        for (int shift = 24; shift >= 0; shift -= 8)
            payload += char((page >> shift) & 0xFF);
        packets += packet(0x0A, payload);
        const QByteArray data = bytes.mid(offset, 512);
        for (int i = 0; i < data.size(); i += 32)
            packets += packet(0x0C, data.mid(i, 32));
        packets += packet(0x0B, QByteArray());
    }
    return packets;
}

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) & 0xFF);
    return bytes;
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list << entry.toString();
    return list;
}

// A processor of the module in boot mode, its boot ROM answered; true when it echoed as
// expected.
bool autobaud(QTcpSocket &tunnel, const QString &ip, quint32 states, bool echoes = true)
{
    setPins(ip, modeChange(states));
    if (!connectTo(tunnel, ip, TunnelPort))
        return false;
    send(tunnel, "a");
    return echoes ? readBytes(tunnel, 1) == "a" : readFor(tunnel, SilenceMs).isEmpty();
}

QByteArray ipSetupDatagram(const QByteArray &macTail, const QString &ip)
{
    QByteArray datagram = QByteArray::fromHex("000000fc") + "IP-SETUP" + QByteArray(2, '\0');
    datagram += macTail;
    const quint32 address = QHostAddress(ip).toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        datagram += char((address >> shift) & 0xFF);
    return datagram;
}

QByteArray controlRequest(const QByteArray &command)
{
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("LUMETRA_LAB_CONTROL"));
    if (!socket.waitForConnected(ConnectMs))
        return QByteArray();
    socket.write(command + '\n');
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < MaxRounds && !answer.endsWith('\n') && timer.elapsed() < ReplyMs;
         ++round) {
        if (!socket.bytesAvailable())
            socket.waitForReadyRead(qMax(1, ReplyMs - int(timer.elapsed())));
        answer += socket.readAll();
    }
    return answer;
}

} // namespace

class TestLabSimModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void setupDialogue_data();
    void setupDialogue();
    void baudAskedAgain();
    void bannerInTwoBursts();
    void noPrompt();
    void pins_data();
    void pins();
    void refused_data();
    void refused();
    void driverInNormalMode();
    void autobaudEcho_data();
    void autobaudEcho();
    void bootAndProgram();
    void bootStreamFaults_data();
    void bootStreamFaults();
    void eraseFaults_data();
    void eraseFaults();
    void movedModule_data();
    void movedModule();
    void controlAnswer_data();
    void controlAnswer();
    void resetRestoresTheLab();
};

void TestLabSimModule::initTestCase()
{
    if (!LabControl::available())
        QSKIP("needs a lab: lumetra-lab run tests/tools/labs/labsim-module.json -- <this test>");

    // The IP-SETUP test sends a broadcast: every link here must be the lab's.
    QStringList labLinks;
    for (const QJsonValue &entry : LabControl::labFile().value("interfaces").toArray())
        labLinks << entry.toObject().value("name").toString();
    QCOMPARE(labLinks, QStringList{QStringLiteral("lab0")});
    for (const QNetworkInterface &link : QNetworkInterface::allInterfaces()) {
        if (link.type() != QNetworkInterface::Loopback)
            QVERIFY2(labLinks.contains(link.name()),
                     qPrintable("not inside a lab namespace: found link " + link.name()));
    }
    QCOMPARE(shippedBootloader().size(), 30836);
}

void TestLabSimModule::init()
{
    QVERIFY(LabControl::reset());
}

void TestLabSimModule::setupDialogue_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("baudAnswer");
    QTest::addColumn<QByteArray>("choice");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("closingText");

    QTest::newRow("to 38400, every channel question, stored")
            << "192.168.0.40" << QByteArray("38400") << QByteArray("9") << 12 << 38400
            << QByteArray("Parameters stored ...");
    QTest::newRow("back to 921600 after two questions")
            << "192.168.0.45" << QByteArray("921600") << QByteArray("9") << 2 << 921600
            << QByteArray("Parameters stored ...");
    QTest::newRow("Enter keeps the rate") << "192.168.0.40" << QByteArray() << QByteArray("9") << 12
                                          << 921600 << QByteArray("Parameters stored ...");
    QTest::newRow("exit without save") << "192.168.0.40" << QByteArray("38400") << QByteArray("8")
                                       << 12 << 921600 << QByteArray("Exit without save");
}

void TestLabSimModule::setupDialogue()
{
    QFETCH(QString, ip);
    QFETCH(QByteArray, baudAnswer);
    QFETCH(QByteArray, choice);
    QFETCH(int, questions);
    QFETCH(int, baud);
    QFETCH(QByteArray, closingText);

    const int before = LabControl::module(ip).value("baud").toInt();
    QByteArray transcript;
    const QStringList asked = runSetupDialogue(ip, baudAnswer, choice, &transcript);
    QCOMPARE(asked.size(), questions);
    QCOMPARE(asked.first(), QStringLiteral("I/F Mode (4C) ?"));
    const QByteArray mac = "MAC address 00204A0000" + ip.section(QLatin1Char('.'), 3).toLatin1();
    QVERIFY2(transcript.contains(mac), transcript.constData());
    QVERIFY(transcript.contains("IP addr " + ip.toLatin1() + ","));
    QVERIFY(transcript.contains("Baudrate " + QByteArray::number(before) + ","));
    QVERIFY(transcript.contains("Baudrate (" + QByteArray::number(before) + ") ? "));
    QVERIFY(transcript.endsWith(closingText + "\r\n"));
    QCOMPARE(transcript.count(MenuPrompt), 2);

    const QJsonObject module = LabControl::module(ip);
    QCOMPARE(module.value("baud").toInt(), baud);
    QCOMPARE(module.value("setupSessions").toInt(), 1);
    QCOMPARE(module.value("setupStores").toInt(), choice == "9" ? 1 : 0);
    QStringList lines = {QString(), QStringLiteral("1"), QString::fromLatin1(baudAnswer)};
    for (int i = 0; i < questions; ++i)
        lines << QString();
    lines << QString::fromLatin1(choice);
    QCOMPARE(strings(module.value("setupLines")), lines);
}

void TestLabSimModule::baudAskedAgain()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, QStringLiteral("192.168.0.40"), SetupPort));
    QVERIFY(readUntil(socket, SetupPrompt).contains(SetupPrompt));
    // Two Enters in one write, as after a banner read twice: the second one shows the menu
    // again.
    send(socket, Enter + Enter);
    QByteArray menus = readUntil(socket, MenuPrompt);
    menus += readFor(socket, SilenceMs);
    QCOMPARE(menus.count(MenuPrompt), 2);
    QCOMPARE(menus.count("*** Channel 1"), 1);
    send(socket, "1\r\n");
    QVERIFY(readUntil(socket, ") ? ").endsWith("Baudrate (921600) ? "));
    for (const QByteArray &wrong : {QByteArray("38401"), QByteArray("fast")}) {
        send(socket, wrong + Enter);
        QVERIFY(readUntil(socket, ") ? ").endsWith("\r\nBaudrate (921600) ? "));
    }
    // CR alone ends a line too, and an LF after it in a later write belongs to it.
    send(socket, "9600\r");
    QVERIFY(readUntil(socket, "? ").endsWith("I/F Mode (4C) ? "));
    send(socket, "\n");
    QVERIFY(readFor(socket, SilenceMs).isEmpty());
    send(socket, "\n");
    QVERIFY(readUntil(socket, "? ").endsWith("Flow (00) ? "));
    socket.abort();
    // Nothing stored without choice 9.
    QCOMPARE(LabControl::module(QStringLiteral("192.168.0.40")).value("baud").toInt(), 921600);
}

void TestLabSimModule::bannerInTwoBursts()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, QStringLiteral("192.168.0.41"), SetupPort));
    QVERIFY(socket.waitForReadyRead(ReplyMs));
    const QByteArray first = socket.readAll();
    QVERIFY(first.contains("MAC address 00204A000041"));
    QVERIFY(!first.contains(SetupPrompt));
    // An Enter before the prompt is not taken.
    send(socket, Enter);
    // 1500 ms between the bursts: a reader that waits one quiet second stops in between.
    QVERIFY(!socket.waitForReadyRead(1000));
    const QByteArray second = readUntil(socket, SetupPrompt);
    QVERIFY(second.contains(SetupPrompt));
    QVERIFY(readFor(socket, SilenceMs).isEmpty());
    send(socket, Enter);
    QVERIFY(readUntil(socket, MenuPrompt).endsWith(MenuPrompt));
}

void TestLabSimModule::noPrompt()
{
    const QString ip = QStringLiteral("192.168.0.42");
    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, SetupPort));
    const QByteArray banner = readFor(socket, SilenceMs);
    QVERIFY(banner.contains("MAC address 00204A000042"));
    QVERIFY(!banner.contains(SetupPrompt));
    for (int i = 0; i < 2; ++i) {
        send(socket, Enter);
        QVERIFY(readFor(socket, SilenceMs).isEmpty());
    }
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(strings(LabControl::module(ip).value("setupLines")), QStringList({"", ""}));
}

void TestLabSimModule::pins_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("writes");  // hex, '|' between writes
    QTest::addColumn<QByteArray>("replies"); // hex of everything answered
    QTest::addColumn<QString>("mode");

    const auto writes = [](const QList<QByteArray> &commands) {
        QByteArrayList hex;
        for (const QByteArray &command : commands)
            hex << command.toHex();
        return hex.join('|');
    };
    const QByteArray replies = "1907000000"
                               "1a00000000"
                               "1b00000000";
    QTest::newRow("mode 0: normal")
            << "192.168.0.40" << writes(modeChange(7)) << replies + "1b07000000"
            << "normal";
    QTest::newRow("mode 1: Communication DSP")
            << "192.168.0.40" << writes(modeChange(5)) << replies + "1b05000000"
            << "bootCommunication";
    QTest::newRow("mode 2: Control DSP")
            << "192.168.0.40" << writes(modeChange(6)) << replies + "1b06000000"
            << "bootControl";
    QTest::newRow("a command split over two writes")
            << "192.168.0.40" << QByteArray("1907|00000007000000") << QByteArray("1907000000")
            << "reset";
    QTest::newRow("two commands in one write") << "192.168.0.40"
                                               << QByteArray("190700000007000000"
                                                             "1b0700000000000000")
                                               << QByteArray("19070000001b00000000") << "reset";
    QTest::newRow("wrong replies, the pins set all the same")
            << "192.168.0.42" << writes(modeChange(5))
            << QByteArray("19000000001a070000001b070000001b02000000") << "bootCommunication";
    QTest::newRow("no replies, the pins set all the same")
            << "192.168.0.47" << writes(modeChange(6)) << QByteArray() << "bootControl";
}

void TestLabSimModule::pins()
{
    QFETCH(QString, ip);
    QFETCH(QByteArray, writes);
    QFETCH(QByteArray, replies);
    QFETCH(QString, mode);

    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, PinPort));
    QStringList sent;
    QByteArray command;
    for (const QByteArray &write : writes.split('|')) {
        send(socket, QByteArray::fromHex(write));
        command += QByteArray::fromHex(write);
        for (; command.size() >= 9; command.remove(0, 9))
            sent << QString::fromLatin1(command.left(9).toHex());
        QTest::qWait(30);
    }
    const QByteArray expected = QByteArray::fromHex(replies);
    QByteArray received = readBytes(socket, expected.size());
    received += readFor(socket, SilenceMs);
    QCOMPARE(received.toHex(), expected.toHex());

    const QJsonObject module = LabControl::module(ip);
    QCOMPARE(strings(module.value("pinCommands")), sent);
    QCOMPARE(module.value("pinConnections").toInt(), 1);
    QCOMPARE(module.value("pinMode").toString(), mode);
}

void TestLabSimModule::refused_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("hasModule");

    QTest::newRow("setup mode refused") << "192.168.0.43" << int(SetupPort) << true;
    QTest::newRow("pin control refused") << "192.168.0.43" << int(PinPort) << true;
    QTest::newRow("tunnel refused") << "192.168.0.43" << int(TunnelPort) << true;
    QTest::newRow("no module: no setup mode") << "192.168.0.48" << int(SetupPort) << false;
    QTest::newRow("no module: no pin control") << "192.168.0.48" << int(PinPort) << false;
}

void TestLabSimModule::refused()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, hasModule);

    QTcpSocket socket;
    QVERIFY(!connectTo(socket, ip, quint16(port)));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
    const QJsonObject module = LabControl::module(ip);
    QCOMPARE(!module.isEmpty(), hasModule);
    QCOMPARE(module.value("setupSessions").toInt(), 0);
    QCOMPARE(module.value("pinConnections").toInt(), 0);
}

void TestLabSimModule::driverInNormalMode()
{
    const QString ip = QStringLiteral("192.168.0.40");
    QTcpSocket tunnel;
    QVERIFY(connectTo(tunnel, ip, TunnelPort));
    send(tunnel, "MVER\r\n");
    QCOMPARE(readUntil(tunnel, "\r"), QByteArray("#MVER:VARNOX:0:1.00\r"));
    // Communication DSP in boot mode at 921600: nobody on the line understands.
    setPins(ip, modeChange(5));
    send(tunnel, "MVER\r\na");
    QVERIFY(readFor(tunnel, SilenceMs).isEmpty());
    QCOMPARE(LabControl::module(ip).value("unheardBytes").toInt(), 7);
    // Back to normal: the driver again, on the same connection.
    setPins(ip, modeChange(7));
    send(tunnel, "MRG:22\r\n");
    QCOMPARE(readUntil(tunnel, "\n"), QByteArray("VX-0001\r\n"));
}

void TestLabSimModule::autobaudEcho_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("storeBaud"); // empty: the lab file's rate
    QTest::addColumn<QList<QByteArray>>("pinCommands");
    QTest::addColumn<QByteArray>("echo");

    QTest::newRow("Communication DSP at 38400")
            << "192.168.0.41" << QByteArray() << modeChange(5) << QByteArray("a");
    QTest::newRow("Control DSP at 38400")
            << "192.168.0.41" << QByteArray() << modeChange(6) << QByteArray("a");
    QTest::newRow("boot mode at 921600")
            << "192.168.0.40" << QByteArray() << modeChange(5) << QByteArray();
    QTest::newRow("boot mode once 38400 is stored")
            << "192.168.0.40" << QByteArray("38400") << modeChange(5) << QByteArray("a");
    QTest::newRow("boot mode at 38400, then 921600 stored")
            << "192.168.0.45" << QByteArray("921600") << modeChange(5) << QByteArray();
    QTest::newRow("normal mode: the driver takes no lone a")
            << "192.168.0.41" << QByteArray() << modeChange(7) << QByteArray();
    QTest::newRow("held in reset")
            << "192.168.0.41" << QByteArray() << modeChange(5).mid(0, 3) << QByteArray();
    QTest::newRow("boot pin low without a reset")
            << "192.168.0.41" << QByteArray()
            << QList<QByteArray>{pinCommand(0x1B, 7), pinCommand(0x19, 7), pinCommand(0x1B, 5)}
            << QByteArray();
    QTest::newRow("a processor that does not echo")
            << "192.168.0.44" << QByteArray() << modeChange(5) << QByteArray();
}

void TestLabSimModule::autobaudEcho()
{
    QFETCH(QString, ip);
    QFETCH(QByteArray, storeBaud);
    QFETCH(QList<QByteArray>, pinCommands);
    QFETCH(QByteArray, echo);

    // The order of the driver update: the rate first, then the pins.
    if (!storeBaud.isEmpty()) {
        runSetupDialogue(ip, storeBaud, "9");
        QCOMPARE(LabControl::module(ip).value("baud").toInt(), storeBaud.toInt());
    }
    QCOMPARE(setPins(ip, pinCommands).size(), pinCommands.size() * 5);
    QTcpSocket tunnel;
    QVERIFY(connectTo(tunnel, ip, TunnelPort));
    send(tunnel, "a");
    QCOMPARE(readFor(tunnel, SilenceMs), echo);
}

void TestLabSimModule::bootAndProgram()
{
    const QString ip = QStringLiteral("192.168.0.41");
    const QByteArray image = shippedBootloader();
    {
        QTcpSocket tunnel;
        QVERIFY(autobaud(tunnel, ip, 6));
        send(tunnel, image);
        QVERIFY(readFor(tunnel, SilenceMs).isEmpty());
        tunnel.disconnectFromHost();
    }
    QJsonObject module = LabControl::module(ip);
    QCOMPARE(module.value("pinMode").toString(), QStringLiteral("bootControl"));
    QCOMPARE(module.value("processors").toObject().value("2").toString(), QStringLiteral("loader"));
    const QJsonArray streams = module.value("bootStreams").toArray();
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.first().toObject().value("processor").toInt(), 2);
    QCOMPARE(streams.first().toObject().value("bytes").toInt(), image.size());
    QCOMPARE(streams.first().toObject().value("sha256").toString(), sha256Hex(image));
    QCOMPARE(streams.first().toObject().value("state").toString(), QStringLiteral("complete"));

    // The loader on a new connection: the erase takes 400 ms.
    QTcpSocket tunnel;
    QVERIFY(connectTo(tunnel, ip, TunnelPort));
    send(tunnel, ErasePacket);
    QVERIFY(!tunnel.waitForReadyRead(150));
    QCOMPARE(readUntil(tunnel, EraseAck), EraseAck);
    QVERIFY(readFor(tunnel, SilenceMs).isEmpty());

    // Three blocks as a HEX file would give them: one over two pages and a half, one page, and
    // one of 40 bytes at the last page of the range.
    const QList<QPair<quint32, QByteArray>> blocks = {
            {0x3E8000, pattern(1200, 1)}, {0x3F0000, pattern(512, 2)}, {0x3F8F00, pattern(40, 3)}};
    for (const auto &block : blocks)
        send(tunnel, blockPackets(block.first, block.second));
    QVERIFY(readFor(tunnel, SilenceMs).isEmpty());

    module = LabControl::module(ip);
    QCOMPARE(module.value("erases").toArray(), QJsonArray{2});
    QVERIFY(module.value("loaderFaults").toArray().isEmpty());
    const QJsonObject flash = module.value("flash").toObject().value("2").toObject();
    const QJsonArray written = flash.value("blocks").toArray();
    QCOMPARE(written.size(), blocks.size());
    QByteArray all;
    for (int i = 0; i < blocks.size(); ++i) {
        const QJsonObject block = written.at(i).toObject();
        QCOMPARE(quint32(block.value("address").toDouble()), blocks.at(i).first);
        QCOMPARE(block.value("hex").toString().toLatin1(), blocks.at(i).second.toHex());
        all += blocks.at(i).second;
    }
    QCOMPARE(flash.value("words").toInt(), all.size() / 2);
    QCOMPARE(flash.value("sha256").toString(), sha256Hex(all));
    QCOMPARE(module.value("flash").toObject().value("1").toObject().value("words").toInt(), 0);

    // A reset ends the loader, the flash stays programmed.
    setPins(ip, modeChange(7));
    module = LabControl::module(ip);
    QCOMPARE(module.value("pinMode").toString(), QStringLiteral("normal"));
    QCOMPARE(module.value("flash").toObject().value("2").toObject().value("words").toInt(),
             all.size() / 2);
}

void TestLabSimModule::bootStreamFaults_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("error");

    const QByteArray stream = bootStreamOf(64);
    QTest::newRow("connection closed in the middle") << stream.left(stream.size() / 2) << "short"
                                                     << "in a block's data";
    QTest::newRow("last word missing") << stream.left(stream.size() - 2) << "short"
                                       << "in a block size";
    QTest::newRow("16-bit key") << bootStreamOf(64, 0x10AA) << "malformed"
                                << "key 0x10AA";
}

void TestLabSimModule::bootStreamFaults()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, state);
    QFETCH(QString, error);

    const QString ip = QStringLiteral("192.168.0.41");
    {
        QTcpSocket tunnel;
        QVERIFY(autobaud(tunnel, ip, 5));
        send(tunnel, stream);
        QTest::qWait(100);
        tunnel.disconnectFromHost();
        QVERIFY(closedWithin(tunnel, ReplyMs));
    }
    QTest::qWait(100);
    const QJsonObject module = LabControl::module(ip);
    const QJsonObject record = module.value("bootStreams").toArray().first().toObject();
    QCOMPARE(record.value("state").toString(), state);
    QVERIFY2(record.value("error").toString().contains(error),
             qPrintable(record.value("error").toString()));
    QCOMPARE(module.value("processors").toObject().value("1").toString(), QStringLiteral("halted"));
    // Nothing after it reaches a loader: an erase is not answered.
    QTcpSocket tunnel;
    QVERIFY(connectTo(tunnel, ip, TunnelPort));
    send(tunnel, ErasePacket);
    QVERIFY(readFor(tunnel, 600).isEmpty());
    QVERIFY(LabControl::module(ip).value("erases").toArray().isEmpty());
}

void TestLabSimModule::eraseFaults_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("watchMs");

    QTest::newRow("acknowledged without an echo") << "192.168.0.44" << EraseAck << ReplyMs;
    QTest::newRow("failed, in lower case") << "192.168.0.45" << QByteArray("ack\n") << ReplyMs;
    QTest::newRow("never answered: beyond the default erase time")
            << "192.168.0.46" << QByteArray() << 1000;
}

void TestLabSimModule::eraseFaults()
{
    QFETCH(QString, ip);
    QFETCH(QByteArray, reply);
    QFETCH(int, watchMs);

    QTcpSocket tunnel;
    QVERIFY(autobaud(tunnel, ip, 5, ip != QLatin1String("192.168.0.44")));
    send(tunnel, bootStreamOf(8));
    send(tunnel, blockPackets(0x3E8000, pattern(64, 5)));
    send(tunnel, ErasePacket);
    const QByteArray received =
            reply.isEmpty() ? readFor(tunnel, watchMs) : readUntil(tunnel, reply);
    QCOMPARE(received, reply);
    QVERIFY(readFor(tunnel, SilenceMs).isEmpty());

    const QJsonObject module = LabControl::module(ip);
    QCOMPARE(module.value("erases").toArray(), QJsonArray{1});
    // Only an acknowledged erase clears the flash.
    const int words = module.value("flash").toObject().value("1").toObject().value("words").toInt();
    QCOMPARE(words, reply == EraseAck ? 0 : 32);
}

void TestLabSimModule::movedModule_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("move") << "192.168.0.49"
                          << "192.168.0.149";
    QTest::newRow("back") << "192.168.0.149"
                          << "192.168.0.49";
}

void TestLabSimModule::movedModule()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QStringLiteral("192.168.1.1")),
                        BridgePort,
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    sender.writeDatagram(
            ipSetupDatagram(QByteArray::fromHex("4949"), to), QHostAddress::Broadcast, BridgePort);
    QTest::qWait(100);

    QCOMPARE(setPins(to, modeChange(5)).toHex(),
             QByteArray("19070000001a000000001b000000001b05000000"));
    QTcpSocket setup;
    QVERIFY(connectTo(setup, to, SetupPort));
    QVERIFY(readUntil(setup, SetupPrompt).contains(SetupPrompt));
    for (const quint16 port : {SetupPort, PinPort}) {
        QTcpSocket old;
        QVERIFY(!connectTo(old, from, port));
    }
    QCOMPARE(LabControl::module(to).value("pinMode").toString(),
             QStringLiteral("bootCommunication"));
    QVERIFY(LabControl::module(from).isEmpty());
}

void TestLabSimModule::controlAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // empty: the keys are checked

    QTest::newRow("bridge with a module") << QByteArray("module 192.168.0.40") << QByteArray();
    QTest::newRow("bridge without one")
            << QByteArray("module 192.168.0.48") << QByteArray("error unknown module\n");
    QTest::newRow("nobody there") << QByteArray("module 192.168.0.99")
                                  << QByteArray("error unknown module\n");
    QTest::newRow("not an address")
            << QByteArray("module 192.168") << QByteArray("error unknown module\n");
}

void TestLabSimModule::controlAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);

    const QByteArray received = controlRequest(request);
    if (!answer.isEmpty()) {
        QCOMPARE(received, answer);
        return;
    }
    QVERIFY(received.endsWith('\n'));
    QCOMPARE(received.count('\n'), 1);
    const QJsonObject module = QJsonDocument::fromJson(received).object();
    QStringList keys = module.keys();
    keys.sort();
    QCOMPARE(keys,
             QStringList({"baud",
                          "bootStreams",
                          "erases",
                          "flash",
                          "loaderFaults",
                          "pinActiveLevels",
                          "pinCommands",
                          "pinConnections",
                          "pinDirections",
                          "pinLevels",
                          "pinMode",
                          "pinStates",
                          "processors",
                          "setupLines",
                          "setupSessions",
                          "setupStores",
                          "unheardBytes"}));
    QStringList flashKeys = module.value("flash").toObject().value("1").toObject().keys();
    flashKeys.sort();
    QCOMPARE(flashKeys, QStringList({"blocks", "sha256", "words"}));
    QCOMPARE(module.value("processors").toObject(),
             QJsonObject({{"1", "running"}, {"2", "running"}}));
}

void TestLabSimModule::resetRestoresTheLab()
{
    const QString ip = QStringLiteral("192.168.0.40");
    runSetupDialogue(ip, "38400", "9");
    QTcpSocket tunnel;
    QVERIFY(autobaud(tunnel, ip, 5));
    send(tunnel, bootStreamOf(4) + blockPackets(0x3E8000, pattern(16, 1)));
    QTest::qWait(100);
    QCOMPARE(LabControl::module(ip)
                     .value("flash")
                     .toObject()
                     .value("1")
                     .toObject()
                     .value("words")
                     .toInt(),
             8);

    QVERIFY(LabControl::reset());
    const QJsonObject module = LabControl::module(ip);
    QCOMPARE(module.value("baud").toInt(), 921600);
    QCOMPARE(module.value("pinMode").toString(), QStringLiteral("normal"));
    QCOMPARE(module.value("setupSessions").toInt(), 0);
    QVERIFY(module.value("pinCommands").toArray().isEmpty());
    QVERIFY(module.value("bootStreams").toArray().isEmpty());
    QCOMPARE(module.value("flash").toObject().value("1").toObject().value("words").toInt(), 0);
    // The open tunnel now reaches the driver.
    send(tunnel, "MVER\r\n");
    QCOMPARE(readUntil(tunnel, "\r"), QByteArray("#MVER:VARNOX:0:1.00\r"));
}

QTEST_GUILESS_MAIN(TestLabSimModule)
#include "tst_labsimmodule.moc"
