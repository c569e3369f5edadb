// The firmware side of the simulated instruments, spoken to as the upgrade worker would: the
// ASCII command channel on TCP 10001 and the upload port on TCP 13192. Run only through
// "lumetra-lab run tests/tools/labs/labsim-firmware.json -- tst_labsimfirmware".

#include "labcontrol.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The three ports serve different roles: commands and uploads go over TCP, while DiscoveryPort is
// UDP and is used only by the address change in movedInstrument().
const quint16 CommandPort = 10001;
const quint16 UploadPort = 13192;
const quint16 DiscoveryPort = 30719;
const int ConnectMs = 1000;
// How long a reply may take to come, and how long nothing more may come after it.
const int ReplyMs = 3000;
// This is also the whole wait when no reply is expected. An empty expected answer therefore shows
// silence for 100 ms, not for ReplyMs.
const int QuietMs = 100;
// After an upload that gets no answer: longer than any lab instrument's idle time and
// installation together.
const int UnansweredUploadMs = 700;
// Tests pass the size of this text, 20 + 5 + 5 + 6 + 5 = 41 bytes, to readReply() as well as
// comparing the content, so a change to the text changes how long they read.
const QByteArray DefaultInstallOutput("Installing firmware\n$:20\n$:60\n$:100\n#ACK\n");
// Caps the number of passes through the read loops, as a second limit beside their timers.
const int MaxRounds = 10000;

// What one connection delivered. The joined chunks equal bytes, and both are kept because some
// tests check the content and others how it was spread over time.
struct Received
{
    QByteArray bytes;
    // One entry per non-empty read, in order of arrival. TCP may join or split what the peer
    // wrote, so an entry is not necessarily one write of the instrument.
    QList<QByteArray> chunks;
    // Sampled once when reading ends, so a peer that closes later than the quiet period still
    // counts as open.
    bool closed = false;
};

// Reads until `expected` bytes are in and then nothing more has come for quietMs, the peer
// closes, or ReplyMs pass without them.
Received readReply(QTcpSocket &socket, int expected, int quietMs = QuietMs)
{
    Received received;
    QElapsedTimer timer;
    timer.start();
    // Once enough bytes are in, each further chunk starts a new quiet period, and ReplyMs no
    // longer applies. The round limit is what stops a peer that never stops sending.
    for (int round = 0; round < MaxRounds; ++round) {
        const QByteArray chunk = socket.readAll();
        if (!chunk.isEmpty()) {
            received.bytes += chunk;
            received.chunks << chunk;
        }
        // With 16 bytes expected and 3 in after 200 ms, the wait is 3000 - 200 = 2800 ms. Once all
        // 16 are in, it drops to quietMs, which catches surplus output. With 0 expected, the quiet
        // wait applies from the start.
        const int wait =
                received.bytes.size() >= expected ? quietMs : ReplyMs - int(timer.elapsed());
        if (wait <= 0 || !socket.waitForReadyRead(wait))
            break;
    }
    // The wait also fails when the peer closes, and bytes that came with the close can still be in
    // the socket's buffer. Without this last read they would be lost from the result.
    const QByteArray rest = socket.readAll();
    if (!rest.isEmpty()) {
        received.bytes += rest;
        received.chunks << rest;
    }
    received.closed = socket.state() != QAbstractSocket::ConnectedState;
    return received;
}

// False covers both a refusal and a timeout. A caller that must tell them apart has to look at
// socket.error(), as refused() does.
bool connectTo(QTcpSocket &socket, const QString &ip, quint16 port)
{
    socket.connectToHost(QHostAddress(ip), port);
    return socket.waitForConnected(ConnectMs);
}

void writeParts(QTcpSocket &socket, const QByteArray &sent)
{
    // '|' separates the writes, each its own segment.
    const QList<QByteArray> parts = sent.split('|');
    // The pause keeps neighbouring parts from being joined into one segment, and each part is
    // handed to the system before the next pause begins. Text without '|' is one part and goes out
    // without delay. A literal '|' cannot be sent this way.
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            QTest::qWait(30);
        socket.write(parts.at(i));
        socket.waitForBytesWritten(ConnectMs);
    }
}

// Sends one line to the lab's control socket and returns the raw answer with its newline. This
// bypasses LabControl so that the exact bytes can be checked. The result is empty if the
// connection fails, and may be incomplete if time runs out before the newline.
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
        // Waiting reports only new data, so bytes already buffered must be read without a wait.
        // The lower bound of 1 matters because the clock can pass ReplyMs after the loop test, and
        // a timeout of -1 would mean waiting without limit.
        if (!socket.bytesAvailable())
            socket.waitForReadyRead(qMax(1, ReplyMs - int(timer.elapsed())));
        answer += socket.readAll();
    }
    return answer;
}

// A missing key or a value that is not an array gives an empty list, and an entry that is not a
// string becomes an empty string. Comparing with an empty list therefore does not prove that the
// key exists.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list << entry.toString();
    return list;
}

// The same size and seed give the same bytes on each call, so a failing upload can be repeated
// exactly. Different seeds give files whose hashes can be told apart.
QByteArray fileOf(int size, quint32 seed)
{
    QByteArray data(size, '\0');
    QRandomGenerator generator(seed);
    for (int i = 0; i < size; ++i)
        data[i] = char(generator.bounded(256));
    return data;
}

// The digits are lower case, and the comparisons with the lab's records are case sensitive.
QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// With a six-byte mac the datagram has 12 + 6 + 2 + 12 + 4 = 36 bytes. The length of mac is not
// checked here, and a different one would shift all the fields after it.
QByteArray buildSetDatagram(const QByteArray &mac, const QString &ip)
{
    QByteArray datagram("Quorvix Set:");
    datagram += mac;
    // These two bytes, high byte first, are 0x2711 or 10001, the same number as CommandPort.
    datagram += QByteArray::fromHex("2711");
    for (const QString &address :
         {ip, QStringLiteral("255.255.255.0"), QStringLiteral("192.168.0.1")}) {
        const quint32 value = QHostAddress(address).toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8)
            datagram += char((value >> shift) & 0xFF);
    }
    datagram += QByteArray(4, '\0');
    return datagram;
}

} // namespace

// Each test talks to an instrument over real sockets and then asks LabControl what the instrument
// recorded, so both the answer and its side effects are checked. Qt Test runs the slots in the
// order declared, calls init() before each data row, and takes the rows from the slot with the
// _data suffix. The IP addresses select instruments whose behaviour is set by the lab file, so the
// expectations here and that file must change together.
class TestLabSimFirmware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void commands_data();
    void commands();
    void splitReply_data();
    void splitReply();
    void replyDelay();
    void refused_data();
    void refused();
    void flashProgramming();
    void silentAfterLines();
    void upload_data();
    void upload();
    void uploadsPerConnection();
    void throttledUpload();
    void movedInstrument_data();
    void movedInstrument();
    void controlAnswer_data();
    void controlAnswer();
    void resetClearsRecords();
};

// A skip or a failure here keeps all the test functions from running, so nothing is sent unless
// the surroundings have been checked.
void TestLabSimFirmware::initTestCase()
{
    if (!LabControl::available())
        QSKIP("needs a lab: lumetra-lab run tests/tools/labs/labsim-firmware.json -- <this test>");

    // The set test sends a broadcast: every link here must be the lab's.
    QStringList labLinks;
    for (const QJsonValue &entry : LabControl::labFile().value("interfaces").toArray())
        labLinks << entry.toObject().value("name").toString();
    // The comparison is exact: a lab file with a second interface fails too, even if lab0 is among
    // them.
    QCOMPARE(labLinks, QStringList{QStringLiteral("lab0")});
    // Compares the links this process really sees with those the lab file names. On an ordinary
    // host a network card would fail this check before the broadcast could reach a real network.
    for (const QNetworkInterface &link : QNetworkInterface::allInterfaces()) {
        if (link.type() != QNetworkInterface::Loopback)
            QVERIFY2(labLinks.contains(link.name()),
                     qPrintable("not inside a lab namespace: found link " + link.name()));
    }
}

// The tests compare exact counts, such as one command connection, so records left from an earlier
// row would make them fail. If the reset fails, the row itself is not run.
void TestLabSimFirmware::init()
{
    QVERIFY(LabControl::reset());
}

// In "sent", '|' marks a break between writes. "commands" lists what the instrument must have
// recorded, without line ends, and it includes commands that were refused or got no answer.
void TestLabSimFirmware::commands_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("closes");

    const QString defaults = QStringLiteral("192.168.0.10");
    const QString custom = QStringLiteral("192.168.0.11");
    const QString unreadable = QStringLiteral("192.168.0.17");
    const QString refusing = QStringLiteral("192.168.0.16");
    QTest::newRow("version, default")
            << defaults << QByteArray("VER\r\n") << QByteArray("#VER:1100:1.00\r\n")
            << QStringList{"VER"} << false;
    QTest::newRow("module version, default")
            << defaults << QByteArray("MVER\r\n") << QByteArray("#MVER:VARNOX:0:1.00\r\n")
            << QStringList{"MVER"} << false;
    QTest::newRow("status, default") << defaults << QByteArray("MST\r\n")
                                     << QByteArray("#MST:0\r\n") << QStringList{"MST"} << false;
    QTest::newRow("dc link, default") << defaults << QByteArray("MRP\r\n")
                                      << QByteArray("#MRP:0\r\n") << QStringList{"MRP"} << false;
    QTest::newRow("dc limit, default")
            << defaults << QByteArray("MRG:83\r\n") << QByteArray("#MRG:83:50\r\n")
            << QStringList{"MRG:83"} << false;
    QTest::newRow("reboot acknowledged")
            << defaults << QByteArray("MREBOOT\r\n") << QByteArray("#AK\r\n")
            << QStringList{"MREBOOT"} << false;
    QTest::newRow("unknown command") << defaults << QByteArray("MRG:22\r\n") << QByteArray("?\r\n")
                                     << QStringList{"MRG:22"} << false;
    // E succeeds only after EPCSWR has started write mode, as flashProgramming() shows. Here it is
    // treated like an unknown command, yet still recorded.
    QTest::newRow("flash end outside write mode")
            << defaults << QByteArray("E\r\n") << QByteArray("?\r\n") << QStringList{"E"} << false;
    // A successful flash answer ends in CR alone, unlike the other replies. The command's own line
    // end does not decide this: VER sent with CR alone, further down, is answered with CR LF.
    QTest::newRow("erase, CR alone") << defaults << QByteArray("EPCSER:3\r") << QByteArray("#AK\r")
                                     << QStringList{"EPCSER:3"} << false;
    // The error answer keeps CR LF although the success answer to the same command has only CR.
    QTest::newRow("erase without a number")
            << defaults << QByteArray("EPCSER:x\r") << QByteArray("?\r\n")
            << QStringList{"EPCSER:x"} << false;
    QTest::newRow("several commands in one write")
            << defaults << QByteArray("VER\r\nMST\r\n")
            << QByteArray("#VER:1100:1.00\r\n#MST:0\r\n") << QStringList{"VER", "MST"} << false;
    // Four writes arrive: "V", "ER\\r", "\\nMS" and "T\\r\\n". The CR completes VER at once, and
    // the LF that opens the next write must neither count as an empty command nor become part of
    // MST.
    QTest::newRow("commands split anywhere, CR LF too")
            << defaults << QByteArray("V|ER\r|\nMS|T\r\n")
            << QByteArray("#VER:1100:1.00\r\n#MST:0\r\n") << QStringList{"VER", "MST"} << false;
    QTest::newRow("CR alone ends a command")
            << defaults << QByteArray("MST\rVER\r") << QByteArray("#MST:0\r\n#VER:1100:1.00\r\n")
            << QStringList{"MST", "VER"} << false;
    QTest::newRow("version of its own")
            << custom << QByteArray("VER\r\n") << QByteArray("#VER:PS-1400:2.01\r\n")
            << QStringList{"VER"} << false;
    QTest::newRow("module version of its own")
            << custom << QByteArray("MVER\r\n") << QByteArray("#MVER:PS:1:2.01\r\n")
            << QStringList{"MVER"} << false;
    QTest::newRow("output on") << custom << QByteArray("MST\r\n") << QByteArray("#MST:3\r\n")
                               << QStringList{"MST"} << false;
    // The reported link value 35.5 exceeds the reported limit 30, and both must come back as they
    // are, without being clamped.
    QTest::newRow("dc link above its limit")
            << custom << QByteArray("MRP\r\nMRG:83\r\n")
            << QByteArray("#MRP:35.5\r\n#MRG:83:30\r\n") << QStringList{"MRP", "MRG:83"} << false;
    QTest::newRow("reboot refused") << custom << QByteArray("MREBOOT\r\n") << QByteArray("#NAK\r\n")
                                    << QStringList{"MREBOOT"} << false;
    QTest::newRow("raw status") << unreadable << QByteArray("MST\r\n") << QByteArray("#MST:zz\r\n")
                                << QStringList{"MST"} << false;
    QTest::newRow("raw dc link") << unreadable << QByteArray("MRP\r\n") << QByteArray("#MRP\r\n")
                                 << QStringList{"MRP"} << false;
    // Silence concerns the answer only: the command must still appear in the record.
    QTest::newRow("raw dc limit, empty") << unreadable << QByteArray("MRG:83\r\n") << QByteArray()
                                         << QStringList{"MRG:83"} << false;
    QTest::newRow("reboot unanswered") << unreadable << QByteArray("MREBOOT\r\n") << QByteArray()
                                       << QStringList{"MREBOOT"} << false;
    QTest::newRow("version refused")
            << refusing << QByteArray("VER\r\n") << QByteArray("#NAK:refused\r\n")
            << QStringList{"VER"} << false;
    QTest::newRow("module version refused")
            << refusing << QByteArray("MVER\r\n") << QByteArray("#NAK:refused\r\n")
            << QStringList{"MVER"} << false;
    QTest::newRow("status despite refusing versions")
            << refusing << QByteArray("MST\r\n") << QByteArray("#MST:0\r\n") << QStringList{"MST"}
            << false;
    QTest::newRow("silent") << "192.168.0.14" << QByteArray("VER\r\nMST\r\n") << QByteArray()
                            << QStringList{"VER", "MST"} << false;
    // MST is in the same write as VER but must not be recorded, because the instrument closes
    // after handling the first command.
    QTest::newRow("closes after the first command")
            << "192.168.0.15" << QByteArray("VER\r\nMST\r\n") << QByteArray() << QStringList{"VER"}
            << true;
}

void TestLabSimFirmware::commands()
{
    QFETCH(QString, ip);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, commands);
    QFETCH(bool, closes);

    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, CommandPort));
    writeParts(socket, sent);
    // The size of the expected text only decides how long to read. Surplus bytes within the quiet
    // period are kept and make the comparison fail.
    const Received received = readReply(socket, expected.size());
    QCOMPARE(received.bytes, expected);
    QCOMPARE(received.closed, closes);

    const QJsonObject record = LabControl::firmware(ip);
    QCOMPARE(strings(record.value("commands")), commands);
    QCOMPARE(record.value("commandConnections").toInt(), 1);
    // Counts the requests received, not those accepted: the row answered with #NAK and the
    // unanswered one must each give 1.
    QCOMPARE(record.value("reboots").toInt(), commands.count(QStringLiteral("MREBOOT")));
}

void TestLabSimFirmware::splitReply_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("version") << QByteArray("VER\r\n") << QByteArray("#VER:1100:1.00\r\n");
    QTest::newRow("status") << QByteArray("MST\r\n") << QByteArray("#MST:0\r\n");
    // The answer has four bytes, so the second piece is the CR alone.
    QTest::newRow("flash answer") << QByteArray("EPCSER:1\r") << QByteArray("#AK\r");
}

// Checks that a reply comes in two pieces with a real gap, which a client must be able to join.
// The 16-byte version reply has to arrive as 3 and then 13 bytes.
void TestLabSimFirmware::splitReply()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);

    QTcpSocket socket;
    QVERIFY(connectTo(socket, QStringLiteral("192.168.0.12"), CommandPort));
    socket.write(command);
    // The second piece follows 200 ms after the first three bytes.
    QVERIFY(socket.waitForReadyRead(ReplyMs));
    QCOMPARE(socket.readAll(), expected.left(3));
    // Asking for the remaining size lets the wait run up to ReplyMs. With 0 it would give up after
    // 100 ms, before the second piece is due.
    const Received rest = readReply(socket, expected.size() - 3);
    QCOMPARE(rest.bytes, expected.mid(3));
}

void TestLabSimFirmware::replyDelay()
{
    QTcpSocket socket;
    QVERIFY(connectTo(socket, QStringLiteral("192.168.0.23"), CommandPort));
    socket.write("VER\r\n");
    // 300 ms of delay: nothing in the first 50, the whole reply later.
    QVERIFY(!socket.waitForReadyRead(50));
    // 16 is the length of the version reply including CR LF. About 250 ms of the delay remain
    // here, which the ReplyMs limit covers.
    const Received received = readReply(socket, 16);
    QCOMPARE(received.bytes, QByteArray("#VER:1100:1.00\r\n"));
}

void TestLabSimFirmware::refused_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("hasRecord");

    QTest::newRow("command channel refused") << "192.168.0.13" << int(CommandPort) << true;
    QTest::newRow("upload port refused") << "192.168.0.13" << int(UploadPort) << true;
    QTest::newRow("no firmware side, command channel")
            << "192.168.0.30" << int(CommandPort) << false;
    QTest::newRow("no firmware side, upload port") << "192.168.0.30" << int(UploadPort) << false;
}

void TestLabSimFirmware::refused()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, hasRecord);

    QTcpSocket socket;
    QVERIFY(!connectTo(socket, ip, quint16(port)));
    // A silent host would also fail to connect, but with a timeout. The lab must actively refuse.
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
    const QJsonObject record = LabControl::firmware(ip);
    QCOMPARE(!record.isEmpty(), hasRecord);
    QCOMPARE(record.value("commandConnections").toInt(), 0);
    QCOMPARE(record.value("uploadConnections").toInt(), 0);
}

// Runs a whole programming session on one connection: erase, enter write mode, send the lines, end
// with E and ask for the version. Each answer must be in before the next write, as the lines are
// acknowledged one by one.
void TestLabSimFirmware::flashProgramming()
{
    const QString ip = QStringLiteral("192.168.0.20");
    // Each write and the answer it gets; '|' splits a write in two.
    const QList<QPair<QByteArray, QByteArray>> steps = {
            {"EPCSER:0\r", "#AK\r"},
            {"EPCSER:2\r", "#AK\r"},
            {"EPCSER:0\r", "#AK\r"},
            {"EPCSWR\r", "#AK\r"},
            {"S00600004844521B\r\n", "#AK\r"},
            {"S1130000285F245F2212226A000424290008237C2A\n", "#AK\r"},
            {"S2140100000102030405060708090A0B0C0D0E0F10D5\r", "#AK\r"},
            {"S30D00020000112233|44556677889A\r", "#AK\r"},
            // The LF of the line before, then the end record.
            {"\nS70500000000FA\r\n", "#AK\r"},
            {"E\r\n", "#AK\r"},
            {"VER\r\n", "#VER:2100:1.00\r\n"},
    };
    // The lines as they must be stored, each with the line end it was sent with. The fourth is
    // answered at its CR, but the LF arriving with the next write still belongs to it. The third
    // is followed directly by an S and so keeps its CR alone.
    const QList<QByteArray> image = {"S00600004844521B\r\n",
                                     "S1130000285F245F2212226A000424290008237C2A\n",
                                     "S2140100000102030405060708090A0B0C0D0E0F10D5\r",
                                     "S30D0002000011223344556677889A\r\n",
                                     "S70500000000FA\r\n"};

    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, CommandPort));
    for (const auto &step : steps) {
        writeParts(socket, step.first);
        const Received received = readReply(socket, step.second.size());
        // The message shows both sides percent-encoded, so that CR and LF, which are what often
        // differs here, are visible.
        QVERIFY2(received.bytes == step.second,
                 qPrintable(QString::fromLatin1(step.first.toPercentEncoding() + " -> " +
                                                received.bytes.toPercentEncoding())));
    }

    const QJsonObject record = LabControl::firmware(ip);
    // Lines sent in write mode are kept apart from the commands, while EPCSWR and E, which enclose
    // them, are listed as commands.
    QCOMPARE(strings(record.value("commands")),
             QStringList({"EPCSER:0", "EPCSER:2", "EPCSER:0", "EPCSWR", "E", "VER"}));
    // Repeated erases are kept in order and not merged.
    QCOMPARE(record.value("erased").toArray(), QJsonArray({0, 2, 0}));
    QStringList expectedLines;
    QByteArray all;
    for (const QByteArray &line : image) {
        expectedLines << QString::fromLatin1(line);
        all += line;
    }
    QCOMPARE(strings(record.value("flash")), expectedLines);
    QCOMPARE(record.value("flashLines").toInt(), image.size());
    // The five lines have 18 + 43 + 45 + 32 + 16 = 154 bytes, line ends included. The hash below
    // covers the same bytes.
    QCOMPARE(record.value("flashBytes").toInt(), all.size());
    QCOMPARE(record.value("flashSha256").toString(), sha256Hex(all));
    // Ending write mode counts as a restart, which is separate from the reboots requested with
    // MREBOOT.
    QCOMPARE(record.value("restarts").toInt(), 1);
    QCOMPARE(record.value("reboots").toInt(), 0);
}

// A missing answer must not mean a lost line: the third line is stored although it is not
// acknowledged, and the unanswered E still ends write mode, since VER works afterwards. This
// instrument acknowledges with #OK and CR LF, where the one in flashProgramming() uses #AK and CR.
void TestLabSimFirmware::silentAfterLines()
{
    const QString ip = QStringLiteral("192.168.0.21");
    // Two lines answered, then nothing until write mode ends.
    const QList<QPair<QByteArray, QByteArray>> steps = {
            {"EPCSWR\r", "#OK\r\n"},
            {"S1130000285F245F2212226A000424290008237C2A\r\n", "#OK\r\n"},
            {"S113001000000000000000000000000000000000DC\r\n", "#OK\r\n"},
            {"S113002000000000000000000000000000000000CC\r\n", ""},
            {"E\r\n", ""},
            {"VER\r\n", "#VER:2100:1.00\r\n"},
    };
    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, CommandPort));
    for (const auto &step : steps) {
        writeParts(socket, step.first);
        const Received received = readReply(socket, step.second.size());
        QVERIFY2(received.bytes == step.second, step.first.constData());
    }
    const QJsonObject record = LabControl::firmware(ip);
    QCOMPARE(record.value("flashLines").toInt(), 3);
    // value(2) gives an empty string when there are fewer lines, so the test fails on the
    // comparison and does not run past the end of the list.
    QCOMPARE(strings(record.value("flash")).value(2),
             QStringLiteral("S113002000000000000000000000000000000000CC\r\n"));
    QCOMPARE(record.value("restarts").toInt(), 1);
    QCOMPARE(strings(record.value("commands")), QStringList({"EPCSWR", "E", "VER"}));
}

void TestLabSimFirmware::upload_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");
    // A lower bound only, because the network may split the output into more reads than this.
    QTest::addColumn<int>("minimumChunks");
    QTest::addColumn<QByteArray>("lastChunk"); // empty: not checked
    QTest::addColumn<bool>("closes");

    // Over 300 ms in five writes: the output cannot all come in one read.
    QTest::newRow("defaults, the file ends when the sender goes quiet")
            << "192.168.0.10" << 100000 << DefaultInstallOutput << 3 << QByteArray() << false;
    // No byte is sent: opening the connection and staying quiet is enough to start an
    // installation.
    QTest::newRow("empty file") << "192.168.0.10" << 0 << DefaultInstallOutput << 3 << QByteArray()
                                << false;
    QTest::newRow("refused with a reason")
            << "192.168.0.11" << 5000
            << QByteArray("Checking image\nWriting flash\n$:10\n$:50\n#NAK:bad checksum\n") << 1
            << QByteArray() << false;
    // The last four lines must arrive in a single read, which exercises a client that meets
    // several progress lines and the final answer at once.
    QTest::newRow("burst after the expected bytes")
            << "192.168.0.22" << 40000 << DefaultInstallOutput << 2
            << QByteArray("$:20\n$:60\n$:100\n#ACK\n") << false;
    QTest::newRow("silent") << "192.168.0.14" << 3000 << QByteArray() << 0 << QByteArray() << false;
    // The output stops after 100 percent without #ACK or #NAK, so a client has only the close to
    // tell it that no verdict will come.
    QTest::newRow("closes instead of the final answer")
            << "192.168.0.15" << 3000 << QByteArray("Installing firmware\n$:20\n$:60\n$:100\n") << 1
            << QByteArray() << true;
}

void TestLabSimFirmware::upload()
{
    QFETCH(QString, ip);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    QFETCH(int, minimumChunks);
    QFETCH(QByteArray, lastChunk);
    QFETCH(bool, closes);

    // Every byte value, line ends and NULs included, as in a real update file.
    const QByteArray file = fileOf(size, quint32(size) + 7);
    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, UploadPort));
    // 100000 bytes go out as six pieces of 16384 and one of 1696. An empty file skips the loop and
    // writes nothing.
    for (int offset = 0; offset < file.size(); offset += 16384) {
        socket.write(file.mid(offset, 16384));
        socket.waitForBytesWritten(ConnectMs);
    }
    // The record below is complete only when the instrument has taken the upload as finished. With
    // no answer to wait for, the usual 100 ms could end before that.
    const Received received =
            readReply(socket, expected.size(), expected.isEmpty() ? UnansweredUploadMs : QuietMs);
    QCOMPARE(received.bytes, expected);
    QCOMPARE(received.closed, closes);
    QVERIFY2(received.chunks.size() >= minimumChunks,
             qPrintable(QString::number(received.chunks.size())));
    if (!lastChunk.isEmpty())
        QCOMPARE(received.chunks.last(), lastChunk);

    const QJsonObject record = LabControl::firmware(ip);
    QCOMPARE(record.value("uploadConnections").toInt(), 1);
    const QJsonArray uploads = record.value("uploads").toArray();
    // Must come before first(), so that a missing or doubled upload is reported as such.
    QCOMPARE(uploads.size(), 1);
    const QJsonObject upload = uploads.first().toObject();
    QCOMPARE(upload.value("bytes").toInt(), size);
    QCOMPARE(upload.value("sha256").toString(), sha256Hex(file));
    // The record keeps the first 64 bytes as 128 hex digits. A shorter file gives fewer, and an
    // empty one an empty string.
    QCOMPARE(upload.value("head").toString(), QString::fromLatin1(file.left(64).toHex()));
}

// Each connection carries one file. Reading the full answer before the next connection opens makes
// the order of the records certain, so they can be compared by index.
void TestLabSimFirmware::uploadsPerConnection()
{
    const QString ip = QStringLiteral("192.168.0.22");
    // Equal sizes but different seeds, so only the hashes can reveal records that were swapped or
    // mixed.
    const QList<QByteArray> files = {fileOf(40000, 1), fileOf(40000, 2)};
    for (const QByteArray &file : files) {
        QTcpSocket socket;
        QVERIFY(connectTo(socket, ip, UploadPort));
        socket.write(file);
        QCOMPARE(readReply(socket, DefaultInstallOutput.size()).bytes, DefaultInstallOutput);
    }
    const QJsonObject record = LabControl::firmware(ip);
    QCOMPARE(record.value("uploadConnections").toInt(), 2);
    const QJsonArray uploads = record.value("uploads").toArray();
    QCOMPARE(uploads.size(), 2);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(uploads.at(i).toObject().value("sha256").toString(), sha256Hex(files.at(i)));
}

void TestLabSimFirmware::throttledUpload()
{
    // 32 KiB/s: after half a second a small part of the megabyte can be in, never all of it.
    const QString ip = QStringLiteral("192.168.0.24");
    const QByteArray file = fileOf(1024 * 1024, 3);
    QTcpSocket socket;
    QVERIFY(connectTo(socket, ip, UploadPort));
    socket.write(file);
    // Waiting this way keeps the event loop running, which the socket needs to go on sending its
    // buffered data.
    QTest::qWait(500);
    // Reads the record while the upload is still under way. If there is no entry yet, the chain of
    // defaults ends in 0 and the next check fails.
    const qint64 taken = qint64(LabControl::firmware(ip)
                                        .value("uploads")
                                        .toArray()
                                        .first()
                                        .toObject()
                                        .value("bytes")
                                        .toDouble());
    // Half a second at 32 KiB/s is about 16 KiB. The bound of 256 KiB stands for 8 seconds at that
    // rate, which leaves room for a slow machine and for buffering.
    QVERIFY2(taken > 0 && taken < 256 * 1024, qPrintable(QString::number(taken)));
    // No installation output may come while the file is still arriving.
    QVERIFY(!socket.waitForReadyRead(100));
    // Drops the unsent rest of the megabyte, which would take about 32 seconds in all at this
    // rate.
    socket.abort();
}

void TestLabSimFirmware::movedInstrument_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("move") << "192.168.0.25"
                          << "192.168.0.125";
    QTest::newRow("back") << "192.168.0.125"
                          << "192.168.0.25";
}

void TestLabSimFirmware::movedInstrument()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    QUdpSocket sender;
    // The sender's address is outside the 192.168.0 network of the instruments, so the change has
    // to work by broadcast. The sharing flags allow other sockets on the same port.
    QVERIFY(sender.bind(QHostAddress(QStringLiteral("192.168.1.1")),
                        DiscoveryPort,
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    // The hardware address in the datagram selects the instrument, and the same one is used in
    // both directions because only the IP address changes.
    sender.writeDatagram(buildSetDatagram(QByteArray::fromHex("000a35010925"), to),
                         QHostAddress::Broadcast,
                         DiscoveryPort);
    QTest::qWait(100);
    // Confirms that the lab applied the change before any connection is tried, so a rejected
    // datagram is not mistaken for a port that failed to move.
    QVERIFY(LabControl::stats()
                    .value("setDatagrams")
                    .toArray()
                    .first()
                    .toObject()
                    .value("applied")
                    .toBool());

    QTcpSocket moved;
    QVERIFY(connectTo(moved, to, CommandPort));
    moved.write("VER\r\n");
    QCOMPARE(readReply(moved, 16).bytes, QByteArray("#VER:1100:1.00\r\n"));
    // The upload port moved too: an empty file there is installed.
    QTcpSocket upload;
    QVERIFY(connectTo(upload, to, UploadPort));
    QCOMPARE(readReply(upload, DefaultInstallOutput.size()).bytes, DefaultInstallOutput);
    // The old address must accept nothing on either port. A timeout also satisfies this, so each
    // attempt can take up to ConnectMs.
    for (const quint16 port : {CommandPort, UploadPort}) {
        QTcpSocket old;
        QVERIFY(!connectTo(old, from, port));
    }
    const QJsonObject record = LabControl::firmware(to);
    QCOMPARE(strings(record.value("commands")), QStringList{"VER"});
    QCOMPARE(record.value("uploadConnections").toInt(), 1);
    // The record follows the instrument: it is found under the new address only.
    QVERIFY(LabControl::firmware(from).isEmpty());
}

// An instrument without a firmware side, an unused address and malformed text must all get the
// same error line.
void TestLabSimFirmware::controlAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // empty: the record's keys are checked

    QTest::newRow("instrument with a firmware side")
            << QByteArray("firmware 192.168.0.10") << QByteArray();
    QTest::newRow("instrument without one")
            << QByteArray("firmware 192.168.0.30") << QByteArray("error unknown instrument\n");
    QTest::newRow("nobody there") << QByteArray("firmware 192.168.0.99")
                                  << QByteArray("error unknown instrument\n");
    QTest::newRow("not an address")
            << QByteArray("firmware 192.168.0") << QByteArray("error unknown instrument\n");
}

void TestLabSimFirmware::controlAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);

    const QByteArray received = controlRequest(request);
    if (!answer.isEmpty()) {
        QCOMPARE(received, answer);
        return;
    }
    QVERIFY(received.endsWith('\n'));
    // The answer must be a single line, since a client such as controlRequest() stops reading at
    // the newline.
    QCOMPARE(received.count('\n'), 1);
    QStringList keys = QJsonDocument::fromJson(received).object().keys();
    keys.sort();
    // The key set is compared exactly, so adding a field to the record requires a change here as
    // well.
    QCOMPARE(keys,
             QStringList({"commandConnections",
                          "commands",
                          "erased",
                          "flash",
                          "flashBytes",
                          "flashLines",
                          "flashSha256",
                          "reboots",
                          "restarts",
                          "uploadConnections",
                          "uploads"}));
}

void TestLabSimFirmware::resetClearsRecords()
{
    const QString ip = QStringLiteral("192.168.0.20");
    {
        // The inner block closes both connections before the records are read and reset.
        QTcpSocket socket;
        QVERIFY(connectTo(socket, ip, CommandPort));
        // All requests go in one write. The answers are four times "#AK\\r" and, for MREBOOT,
        // "#AK\\r\\n", which makes 4 * 4 + 5 = 21 bytes.
        socket.write("EPCSER:1\rEPCSWR\rS00600004844521B\r\nE\r\nMREBOOT\r\n");
        QCOMPARE(readReply(socket, 21).bytes, QByteArray("#AK\r#AK\r#AK\r#AK\r#AK\r\n"));
        QTcpSocket upload;
        QVERIFY(connectTo(upload, ip, UploadPort));
        QCOMPARE(readReply(upload, DefaultInstallOutput.size()).bytes, DefaultInstallOutput);
    }
    const QJsonObject before = LabControl::firmware(ip);
    // Shows that there was something to clear. Otherwise the zeros after the reset would prove
    // nothing.
    QCOMPARE(before.value("flashLines").toInt(), 1);
    QCOMPARE(before.value("reboots").toInt(), 1);
    QCOMPARE(before.value("uploadConnections").toInt(), 1);

    QVERIFY(LabControl::reset());
    const QJsonObject after = LabControl::firmware(ip);
    QVERIFY(after.value("commands").toArray().isEmpty());
    QVERIFY(after.value("uploads").toArray().isEmpty());
    QVERIFY(after.value("erased").toArray().isEmpty());
    QVERIFY(after.value("flash").toArray().isEmpty());
    QCOMPARE(after.value("commandConnections").toInt(), 0);
    QCOMPARE(after.value("uploadConnections").toInt(), 0);
    QCOMPARE(after.value("flashLines").toInt(), 0);
    QCOMPARE(after.value("flashBytes").toInt(), 0);
    // With no lines stored, the hash is that of empty input, not an empty string. This also shows
    // that the record still exists, because an empty object would pass the checks for empty lists
    // and zero counts.
    QCOMPARE(after.value("flashSha256").toString(), sha256Hex(QByteArray()));
    QCOMPARE(after.value("restarts").toInt(), 0);
    QCOMPARE(after.value("reboots").toInt(), 0);
}

// Runs with a core application only, so no display is needed, while sockets and timed waits still
// have an event loop.
QTEST_GUILESS_MAIN(TestLabSimFirmware)
#include "tst_labsimfirmware.moc"
