/*
 * Drives SendFirmware from a firmware file to the bytes on the wire. The helpers work in pairs:
 * hexFile turns blocks into record text for the sender to read, while page and pages build the
 * packets expected for the same blocks. loader gives a FakePeer its behaviour, Watch collects the
 * sender's signals, and packetsOf cuts up what the peer received. A test sets the handler and
 * starts the peer, sets the timing, attaches the Watch and only then calls programFirmware, which
 * has emitted its last message when it returns.
 */
#include "dsp/sendfirmware.h"
#include "dsp/xportprotocol.h"
#include "fakepeer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The flash loader's PC side against a fake loader on the data tunnel of a loopback address of
// its own, and the check of a firmware file before anything is sent.
class tst_SendFirmware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programFirmware_data();
    void programFirmware();
    void failsBeforeTheErase_data();
    void failsBeforeTheErase();
    void connectionLostWhileWriting();
    void checkFirmwareFile_data();
    void checkFirmwareFile();
    void fileWithoutData_data();
    void fileWithoutData();
    void timingIsTheProcessorsPace();
    void eraseAnsweredLateAtTheProcessorsPace_data();
    void eraseAnsweredLateAtTheProcessorsPace();

private:
    // Returns an empty string when the file could not be written in full; the tests check this
    // before they use the path.
    QString writeFile(const QByteArray &content);

    QTemporaryDir m_dir;
    int m_files = 0;
};

namespace {

// A stretch of firmware at a word address; two bytes belong to each address.
struct Block
{
    qint32 address;
    QByteArray bytes;
};
using Blocks = QList<Block>;
using Packets = QList<QByteArray>;

// Pieces of the loader's erase reply, each sent this many milliseconds after the previous one
// (the first after the erase packet came in).
struct Reply
{
    int delayMs;
    QByteArray bytes;
};
using Replies = QList<Reply>;

const QString rangeError =
        QStringLiteral("ERROR: address are outside the programmable address range");
const QString eraseFailed = QStringLiteral("ERROR: Flash Erase failed!");
// The text is fixed: the rows expect "20s" even when shortTiming sets a much shorter quiet time.
const QStringList eraseLog = {QStringLiteral("Send Erase Packet..."),
                              QStringLiteral("Erase Timeout 20s")};
const QString erased = QStringLiteral("Memory erased!");
const QString writing = QStringLiteral("Write memory...");
const QString completed = QStringLiteral("Writing completed!");
const QString noData = QStringLiteral("ERROR: the firmware file holds no data to program!");

// Start 0C 0E, command 0E, length 01, payload 0B, end 0E: six bytes, the number loader waits for
// before it replies.
const QByteArray erasePacket = QByteArray::fromHex("0C0E0E010B0E");
// Command 0B with length 00 and so no payload. One of these ends each page, which is why loader
// counts them to know how many pages have come in.
const QByteArray programPacket = QByteArray::fromHex("0C0E0B000E");

// The values repeat only after 256 bytes, since 7 and 256 have no common factor. Eight data
// packets in a row therefore differ, and one that is lost or out of order shows up in the
// comparison.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + seed) & 0xFF));
    return bytes;
}

QByteArray addressPacket(quint32 address)
{
    // The address goes out with its highest byte first: 0x3E8000 becomes 00 3E 80 00.
    QByteArray payload;
    payload.append(char(address >> 24)).append(char(address >> 16));
    payload.append(char(address >> 8)).append(char(address));
    return QByteArray::fromHex("0C0E0A04") + payload + QByteArray::fromHex("0E");
}

QByteArray dataPacket(const QByteArray &bytes)
{
    // The length is a single byte. With at most 32 data bytes it is no more than 20 hexadecimal.
    return QByteArray::fromHex("0C0E0C") + char(bytes.size()) + bytes + QByteArray::fromHex("0E");
}

// The packets of one page: address, data of at most 32 bytes, program.
Packets page(quint32 address, const QByteArray &bytes)
{
    Packets packets{addressPacket(address)};
    // mid() returns what is left at the end, so 40 bytes give packets of 32 and 8 bytes without
    // padding.
    for (int i = 0; i < bytes.size(); i += 32)
        packets << dataPacket(bytes.mid(i, 32));
    return packets << programPacket;
}

// The pages of a block that fit: 256 words, 512 bytes each.
Packets pages(quint32 address, const QByteArray &bytes, int count)
{
    Packets packets;
    // Ends at count or at the end of the data, whichever comes first. Each page moves 512 bytes on
    // in the data but 256 on in the address, as addresses count words: the page after 0x3E8000 is
    // at 0x3E8100.
    for (int i = 0; i < count && i * 512 < bytes.size(); ++i)
        packets << page(address + quint32(i) * 256, bytes.mid(i * 512, 512));
    return packets;
}

// The stream the loader received, cut into packets (0C 0E, command, length, payload, 0E);
// a stray tail stays as it is.
Packets packetsOf(const QByteArray &stream)
{
    Packets packets;
    int i = 0;
    while (i + 4 <= stream.size()) {
        // Cuts by the length byte, not by looking for 0E, because payload bytes can have that
        // value too. The five other bytes are the start pair, command, length and end: the erase
        // packet has 5 + 1 = 6. quint8 keeps lengths from 80 hexadecimal up from turning negative.
        const int length = 5 + quint8(stream.at(i + 3));
        packets << stream.mid(i, length);
        i += length;
    }
    // Reached with one to three bytes left, too few for a length byte. A packet cut off later is
    // already in the list, shortened by mid().
    if (i < stream.size())
        packets << stream.mid(i);
    return packets;
}

// Builds one line of the file. Only the low 16 bits of field are used; the upper half of an
// address needs a type 4 record of its own.
QByteArray record(int type, quint32 field, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size())).append(char(field >> 8)).append(char(field)).append(char(type));
    bytes += data;
    quint8 sum = 0;
    for (const char b : bytes)
        sum = quint8(sum + quint8(b));
    // The value that brings the sum to 0 modulo 256. For the extended address 003E the sum is 02 +
    // 04 + 3E = 44, so BC follows and the line is :02000004003EBC. A sum of 0 gives 100, which the
    // cast turns back into 0.
    bytes.append(char(quint8(0x100 - sum)));
    return ':' + bytes.toHex().toUpper() + '\n';
}

// Records of 16 bytes (8 words), an extended address record whenever bits 16-31 change.
QByteArray hexFile(const Blocks &blocks)
{
    QByteArray text;
    // No 16-bit value equals -1, so the first record is preceded by an extended address even when
    // that is 0. The signed 64-bit type keeps the comparison with the unsigned word from wrapping.
    qint64 upper = -1;
    for (const Block &block : blocks) {
        for (int offset = 0; offset < block.bytes.size(); offset += 16) {
            // Offsets count bytes and addresses count words, so each record of 16 bytes moves the
            // address on by 8.
            const quint32 word = quint32(block.address) + quint32(offset / 2);
            if (word >> 16 != upper) {
                upper = word >> 16;
                text += record(4, 0, QByteArray().append(char(upper >> 8)).append(char(upper)));
            }
            text += record(0, word & 0xFFFF, block.bytes.mid(offset, 16));
        }
    }
    return text + record(1, 0, QByteArray());
}

// Makes the handler that plays the loader: it sends the erase reply once and, with closeAfterPages
// at 0 or more, closes the connection when that many program packets have arrived. The default of
// -1 keeps the connection open.
FakePeer::Handler loader(const Replies &eraseReply, int closeAfterPages = -1)
{
    // Lives on the heap because the lambda captures by value and is not mutable; copies of the
    // handler share the one flag, so the reply goes out a single time.
    auto replied = std::make_shared<bool>(false);
    return [=](FakePeer::Connection &connection, const QByteArray &chunk) {
        if (chunk.isEmpty())
            return;
        // Goes by the number of bytes received in total, so an erase packet that arrives in
        // several chunks is answered when its sixth byte is there.
        if (!*replied && connection.received.size() >= erasePacket.size()) {
            *replied = true;
            for (const Reply &reply : eraseReply)
                connection.writeAfter(reply.delayMs, reply.bytes);
        }
        if (closeAfterPages >= 0 &&
            packetsOf(connection.received).count(programPacket) >= closeAfterPages)
            connection.close();
    };
}

// Waits short enough for many rows. The delays in programFirmware_data are chosen to fit: a reply
// has to begin within 100 + 250 = 350 ms, so the row with 200 ms succeeds and the one with 900 ms
// fails. Changing these numbers means checking those rows too.
SendFirmware::Timing shortTiming()
{
    SendFirmware::Timing timing;
    timing.connectWaitMs = 2000;
    timing.settlePauseMs = 5;
    timing.writeWaitMs = 5000;
    timing.replyFirstWaitMs = 100;
    timing.eraseQuietMs = 250;
    timing.pagePauseMs = 2;
    timing.maxReplyMs = 3000;
    return timing;
}

// Messages and errors of one run, in the order they came.
struct Watch
{
    // The lambdas keep a pointer to this Watch and have no context object that would disconnect
    // them. The tests declare it after the sender and finish programFirmware while it is still in
    // scope.
    explicit Watch(SendFirmware &loader)
        : progress(&loader, &SendFirmware::signalIncreaseProgressBar)
    {
        QObject::connect(
                &loader, &SendFirmware::signalPrintMessage, [this](const QString &m) { log << m; });
        QObject::connect(&loader, &SendFirmware::signalErrorDetected, [this](const QString &m) {
            // Errors go into the same list as messages, so a test can check where among the
            // messages an error came.
            log << m;
            ++errors;
        });
    }
    QSignalSpy progress;
    QStringList log;
    int errors = 0;
};

const Replies ack = {{0, "ACK\n"}};

} // namespace

// Lets the two list types be test data columns. The macro specialises a Qt template and so has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Blocks)
Q_DECLARE_METATYPE(Replies)

void tst_SendFirmware::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_SendFirmware::writeFile(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("Varnox_Control_DSP_%1.hex").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void tst_SendFirmware::programFirmware_data()
{
    QTest::addColumn<Blocks>("blocks");
    QTest::addColumn<Replies>("eraseReply");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<Packets>("packets"); // after the erase packet
    QTest::addColumn<int>("progressSteps");

    // The three sequences a run can produce here. A range error does not end the run: "Writing
    // completed!" still follows it.
    const QStringList written = eraseLog + QStringList{erased, writing, completed};
    const QStringList failedErase = eraseLog + QStringList{eraseFailed};
    const QStringList oneRangeError =
            eraseLog + QStringList{erased, writing, rangeError, completed};
    const QByteArray onePage = pattern(512, 1);
    const QByteArray small = pattern(40, 2);

    // Three progress steps come with every row, also with those whose erase fails; more are added
    // only while a long block is being written.
    QTest::newRow("512 bytes at 3E8000: address, sixteen 32-byte packets, program")
            << Blocks{{0x3E8000, onePage}} << ack << written << page(0x3E8000, onePage) << 3;
    QTest::newRow("40 bytes: data packets of 32 and 8 bytes")
            << Blocks{{0x3E9000, small}} << ack << written
            << Packets{addressPacket(0x3E9000),
                       dataPacket(small.left(32)),
                       dataPacket(small.mid(32)),
                       programPacket}
            << 3;
    // Pages of 512, 512, 512 and 464 bytes need 16 + 16 + 16 + 15 = 63 data packets.
    const QByteArray big = pattern(2000, 3);
    QTest::newRow("2000 bytes: four pages, 63 data packets, one progress step")
            << Blocks{{0x3E8000, big}} << ack << written << pages(0x3E8000, big, 4) << 3 + 1;
    const QByteArray packets51 = pattern(51 * 32, 4);
    QTest::newRow("51 data packets: no progress step in the block")
            << Blocks{{0x3E8000, packets51}} << ack << written << pages(0x3E8000, packets51, 4)
            << 3;
    // With the row before, this marks the border: 51 data packets in a block give no step of their
    // own, the 52nd does.
    const QByteArray packets52 = pattern(52 * 32, 5);
    QTest::newRow("52 data packets: one progress step in the block")
            << Blocks{{0x3E8000, packets52}} << ack << written << pages(0x3E8000, packets52, 4)
            << 3 + 1;
    // The first 512 bytes fill the page at 0x3F8F00, the last start address allowed. The other 88
    // bytes would need a page at 0x3F9000.
    const QByteArray past = pattern(600, 6);
    QTest::newRow("error: 600 bytes at 3F8F00: the page is written, then the range error")
            << Blocks{{0x3F8F00, past}} << ack << oneRangeError << pages(0x3F8F00, past, 1) << 3;
    QTest::newRow("error: one word above 3F8F00: nothing sent")
            << Blocks{{0x3F8F01, onePage}} << ack << oneRangeError << Packets() << 3;
    // 0x3E7FF8 lies 8 words below the range. The 20 words reach into it, but the start address
    // decides and no part is written.
    QTest::newRow("error: below 3E8000: nothing sent")
            << Blocks{{0x3E7FF8, small}} << ack << oneRangeError << Packets() << 3;
    const QByteArray third = pattern(64, 7);
    QTest::newRow("error: three blocks, the second out of range: first and third written")
            << Blocks{{0x3E8000, small}, {0x100000, onePage}, {0x3F0000, third}} << ack
            << oneRangeError << page(0x3E8000, small) + page(0x3F0000, third) << 3;

    // The second piece follows after 100 ms, inside the quiet time of 250 ms, so both are taken as
    // one reply.
    QTest::newRow("ACK in two segments")
            << Blocks{{0x3E8000, small}} << Replies{{0, "AC"}, {100, "K\n"}} << written
            << page(0x3E8000, small) << 3;
    QTest::newRow("ACK after the first wait, within the quiet time")
            << Blocks{{0x3E8000, small}} << Replies{{200, "ACK\n"}} << written
            << page(0x3E8000, small) << 3;
    // The length of 7 is needed: built from the literal alone, the QByteArray would end at the
    // NUL.
    QTest::newRow("ACK, a NUL and more: text up to the NUL")
            << Blocks{{0x3E8000, small}} << Replies{{0, QByteArray("ACK\n\0zz", 7)}} << written
            << page(0x3E8000, small) << 3;
    QTest::newRow("error: ack in lower case")
            << Blocks{{0x3E8000, small}} << Replies{{0, "ack\n"}} << failedErase << Packets() << 3;
    // The second ACK comes within the quiet time and joins the first; the reply as a whole is then
    // no longer a single ACK.
    QTest::newRow("error: ACK twice")
            << Blocks{{0x3E8000, small}} << Replies{{0, "ACK\n"}, {50, "ACK\n"}} << failedErase
            << Packets() << 3;
    QTest::newRow("error: no erase reply")
            << Blocks{{0x3E8000, small}} << Replies() << failedErase << Packets() << 3;
    QTest::newRow("error: erase reply after the first wait and the quiet time")
            << Blocks{{0x3E8000, small}} << Replies{{900, "ACK\n"}} << failedErase << Packets()
            << 3;
}

void tst_SendFirmware::programFirmware()
{
    QFETCH(Blocks, blocks);
    QFETCH(Replies, eraseReply);
    QFETCH(QStringList, log);
    QFETCH(Packets, packets);
    QFETCH(int, progressSteps);

    const QString path = writeFile(hexFile(blocks));
    QVERIFY(!path.isEmpty());
    FakePeer peer;
    peer.setHandler(XPort::tunnelPort, loader(eraseReply));
    QVERIFY(peer.start({XPort::tunnelPort}));
    SendFirmware sender;
    sender.setTiming(shortTiming());
    Watch watch(sender);

    sender.programFirmware(path, peer.addressText());

    QCOMPARE(watch.log, log);
    QCOMPARE(watch.progress.count(), progressSteps);
    // The peer may see the end of the connection only after programFirmware has returned. Waiting
    // for it makes sure the last packets have arrived before the stream is compared.
    QTRY_COMPARE_WITH_TIMEOUT(peer.closedConnections(XPort::tunnelPort), 1, 5000);
    // The erase packet is expected in every row, including those named "nothing sent", where no
    // page follows it.
    QCOMPARE(packetsOf(peer.received(XPort::tunnelPort)), Packets{erasePacket} + packets);
    // The check before programming finds exactly the range errors the loader reports.
    QCOMPARE(SendFirmware::checkFirmwareFile(path).isEmpty(), !log.contains(rangeError));
}

void tst_SendFirmware::failsBeforeTheErase_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<bool>("loaderListening");
    QTest::addColumn<QString>("error");

    const QByteArray good = hexFile({{0x3E8000, pattern(40, 1)}});
    const QString parsing = QStringLiteral("ERROR: Parsing Failed!");
    QTest::newRow("error: no file") << QByteArray() << true << parsing;
    QTest::newRow("error: checksum") << QByteArray(":0400100001020304E3\n") << true << parsing;
    QTest::newRow("error: no loader on the tunnel")
            << good << false << QStringLiteral("ERROR: Connection Failed!!");
}

void tst_SendFirmware::failsBeforeTheErase()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loaderListening);
    QFETCH(QString, error);

    const QString path =
            content.isEmpty() ? m_dir.filePath(QStringLiteral("missing.hex")) : writeFile(content);
    FakePeer peer;
    peer.setHandler(XPort::tunnelPort, loader(ack));
    QVERIFY(peer.start({XPort::tunnelPort}));
    // The row without a loader takes an address on which nothing listens; the peer still runs, so
    // the connection count below can be read in both cases.
    const QHostAddress address = loaderListening ? peer.address() : unusedLoopbackAddress();
    QVERIFY(!address.isNull());
    SendFirmware sender;
    sender.setTiming(shortTiming());
    Watch watch(sender);

    sender.programFirmware(path, address.toString());

    // The error is the only message: not even "Send Erase Packet..." may come before it.
    QCOMPARE(watch.log, QStringList{error});
    // One step fewer than when the erase itself fails, so the third step belongs to the part after
    // the connection is made.
    QCOMPARE(watch.progress.count(), 2);
    QCOMPARE(peer.connections(XPort::tunnelPort), 0);
}

// A loader that goes away mid-way is a failure, not "Writing completed!".
void tst_SendFirmware::connectionLostWhileWriting()
{
    const QByteArray firmware = pattern(8 * 512, 9);
    const QString path = writeFile(hexFile({{0x3E8000, firmware}}));
    QVERIFY(!path.isEmpty());
    FakePeer peer;
    // Answers the erase and closes once the first of the eight pages is complete.
    peer.setHandler(XPort::tunnelPort, loader(ack, 1));
    QVERIFY(peer.start({XPort::tunnelPort}));
    SendFirmware sender;
    SendFirmware::Timing timing = shortTiming();
    // Longer than the usual 2 ms, so that the sender still has pages to write when the closed
    // connection becomes noticeable.
    timing.pagePauseMs = 20;
    sender.setTiming(timing);
    Watch watch(sender);

    sender.programFirmware(path, peer.addressText());

    QCOMPARE(watch.errors, 1);
    QCOMPARE(watch.log.last(), QStringLiteral("ERROR: Connection lost while writing memory!"));
    QVERIFY(!watch.log.contains(completed));
    const Packets firstPage = page(0x3E8000, firmware.left(512));
    // Skips the erase packet and compares the 18 packets of the first page: address, sixteen data
    // packets, program. How much of the next page still arrived depends on timing and is left
    // open.
    QCOMPARE(packetsOf(peer.received(XPort::tunnelPort)).mid(1, firstPage.size()), firstPage);
}

void tst_SendFirmware::checkFirmwareFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("error");

    const QString parsing = QStringLiteral("ERROR: Parsing Failed!");
    const QByteArray onePage = pattern(512, 1);
    QTest::newRow("one page at 3E8000") << hexFile({{0x3E8000, onePage}}) << QString();
    QTest::newRow("the last page at 3F8F00") << hexFile({{0x3F8F00, onePage}}) << QString();
    // A page may start at any word, not just at multiples of 256: 0x3F8E01 is below the last
    // allowed start 0x3F8F00.
    QTest::newRow("one page from 3F8E01") << hexFile({{0x3F8E01, onePage}}) << QString();
    QTest::newRow("error: only an end-of-file record: no data")
            << QByteArray(":00000001FF\n") << noData;
    // The record stands at address 0, far outside the range, but has no bytes and so needs no
    // page.
    QTest::newRow("an empty record outside the range is not written")
            << ":0000000000\n" + hexFile({{0x3E8000, onePage}}) << QString();
    QTest::newRow("error: 600 bytes at 3F8F00 need a page past the range")
            << hexFile({{0x3F8F00, pattern(600, 3)}}) << rangeError;
    // 1024 bytes are two pages, and 0x3F8E01 + 0x100 = 0x3F8F01 is one word past the last allowed
    // start.
    QTest::newRow("error: 3F8E01 with two pages needs a page at 3F8F01")
            << hexFile({{0x3F8E01, pattern(1024, 4)}}) << rangeError;
    QTest::newRow("error: one word above 3F8F00") << hexFile({{0x3F8F01, onePage}}) << rangeError;
    QTest::newRow("error: one word below 3E8000") << hexFile({{0x3E7FFF, onePage}}) << rangeError;
    QTest::newRow("error: the second of three blocks out of range")
            << hexFile({{0x3E8000, onePage}, {0x100000, onePage}, {0x3F0000, onePage}})
            << rangeError;
    QTest::newRow("error: a malformed line") << QByteArray(":0000000\n") << parsing;
    QTest::newRow("error: no file") << QByteArray() << parsing;
}

void tst_SendFirmware::checkFirmwareFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    const QString path =
            content.isEmpty() ? m_dir.filePath(QStringLiteral("missing.hex")) : writeFile(content);
    // For the row without a file this path is not empty; it names a file that was never written,
    // and the check has to answer with the parsing error.
    QVERIFY(!path.isEmpty());
    QCOMPARE(SendFirmware::checkFirmwareFile(path), error);
}

void tst_SendFirmware::fileWithoutData_data()
{
    QTest::addColumn<QByteArray>("content");

    const QByteArray record = ":02800000AABB19";
    // Here empty content means a real file of 0 bytes, not a missing one as in
    // checkFirmwareFile_data, so the expected error is a different one.
    QTest::newRow("0-byte file") << QByteArray();
    QTest::newRow("an end-of-file record alone") << QByteArray(":00000001FF\n");
    // Without a line feed this is an unterminated last line of fewer than 128 characters, which
    // the reader passes over without an error.
    QTest::newRow("100 NUL bytes") << QByteArray(100, '\0');
    // Contains data, but no line feed: the whole file counts as one unterminated line of 28
    // characters and none of it is read.
    QTest::newRow("CR-only line ends") << record + "\r:00000001FF\r";
    // The reader does add a record for the second line, so counting records is not enough; the
    // refusal has to depend on the bytes they hold.
    QTest::newRow("data records without bytes")
            << QByteArray(":02000004003EBC\n:0080000080\n:00000001FF\n");
}

// A file that reads cleanly but holds nothing to write is refused before the tunnel is opened:
// the erase would leave the processor without firmware.
void tst_SendFirmware::fileWithoutData()
{
    QFETCH(QByteArray, content);

    const QString path = m_dir.filePath(QStringLiteral("Varnox_Control_DSP_%1.hex").arg(++m_files));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    // Closed by hand because the QFile stays in scope until the end of the test, while the checks
    // below open the same path.
    file.close();
    QCOMPARE(SendFirmware::checkFirmwareFile(path), noData);

    FakePeer peer;
    peer.setHandler(XPort::tunnelPort, loader(ack));
    QVERIFY(peer.start({XPort::tunnelPort}));
    SendFirmware sender;
    sender.setTiming(shortTiming());
    Watch watch(sender);

    sender.programFirmware(path, peer.addressText());

    QCOMPARE(watch.log, QStringList{noData});
    QCOMPARE(watch.errors, 1);
    QCOMPARE(watch.progress.count(), 2);
    // No connection means no erase packet, so the old firmware stays in place.
    QCOMPARE(peer.connections(XPort::tunnelPort), 0);
}

// The waits the program uses unless a test shortens them: the processor's own pace. An erase
// that takes seconds is answered only then, and the reply may begin up to 21 s after the erase
// packet.
void tst_SendFirmware::timingIsTheProcessorsPace()
{
    // Left as constructed: these defaults apply wherever setTiming is not called.
    const SendFirmware::Timing timing;
    QCOMPARE(timing.connectWaitMs, 5000);
    QCOMPARE(timing.settlePauseMs, 1000);
    QCOMPARE(timing.writeWaitMs, 30000);
    QCOMPARE(timing.replyFirstWaitMs, 1000);
    QCOMPARE(timing.eraseQuietMs, 20000);
    QCOMPARE(timing.pagePauseMs, 1000);
    // A reply can begin after 1 + 20 s and is complete only after another 20 s of quiet, 41 s
    // together. A smaller limit would cut off a late but valid answer.
    QVERIFY(timing.maxReplyMs > timing.replyFirstWaitMs + 2 * timing.eraseQuietMs);
}

void tst_SendFirmware::eraseAnsweredLateAtTheProcessorsPace_data()
{
    QTest::addColumn<int>("eraseMs"); // at the processor's pace
    QTest::addColumn<bool>("accepted");

    // The first wait and the quiet time together allow 21 s for the reply to begin, so the two
    // rows lie on either side of that.
    QTest::newRow("an erase of 12 s is waited for") << 12000 << true;
    QTest::newRow("error: an erase of 30 s is not") << 30000 << false;
}

// The program's waits, every one of them scaled down by the same factor, against a processor
// whose erase time is scaled alike: the outcome is that of the processor at its real pace. A
// quiet time cut below the erase time of a real processor fails here.
void tst_SendFirmware::eraseAnsweredLateAtTheProcessorsPace()
{
    QFETCH(int, eraseMs);
    QFETCH(bool, accepted);

    // Turns the 21 s into 50 + 1000 = 1050 ms; the replies then come after 600 ms and 1500 ms. A
    // larger factor shortens the test but also the margin for delays on a busy machine.
    constexpr int scale = 20;
    SendFirmware::Timing timing;
    timing.connectWaitMs /= scale;
    timing.settlePauseMs /= scale;
    timing.replyFirstWaitMs /= scale;
    timing.eraseQuietMs /= scale;
    timing.pagePauseMs /= scale;
    timing.maxReplyMs /= scale;

    const QByteArray firmware = pattern(40, 3);
    const QString path = writeFile(hexFile({{0x3E8000, firmware}}));
    QVERIFY(!path.isEmpty());
    FakePeer peer;
    // Divided by the same factor as the waits; otherwise the reply would come too late in both
    // rows.
    peer.setHandler(XPort::tunnelPort, loader({{eraseMs / scale, "ACK\n"}}));
    QVERIFY(peer.start({XPort::tunnelPort}));
    SendFirmware sender;
    sender.setTiming(timing);
    Watch watch(sender);

    sender.programFirmware(path, peer.addressText());

    if (accepted) {
        QCOMPARE(watch.log, eraseLog + QStringList({erased, writing, completed}));
        QTRY_COMPARE_WITH_TIMEOUT(peer.closedConnections(XPort::tunnelPort), 1, 5000);
        QCOMPARE(packetsOf(peer.received(XPort::tunnelPort)),
                 Packets{erasePacket} + page(0x3E8000, firmware));
    } else {
        // The sender has given up by now; the ACK that comes later must not start the writing.
        QCOMPARE(watch.log, eraseLog + QStringList{eraseFailed});
    }
}

// The QCoreApplication made here provides the event handling that Qt's sockets and timers rely on.
QTEST_GUILESS_MAIN(tst_SendFirmware)
#include "tst_sendfirmware.moc"
