// The simulated bridge module's pins and the driver's processors behind it, without a network:
// the boot stream and loader packet readers, the flash image, and the module's state as pin
// commands and serial bytes reach it.

#include "bootstreamreader.h"
#include "bridgemodule.h"
#include "flashimage.h"
#include "loaderpacketreader.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The 8-bit boot stream, from its byte rules: 16-bit words low byte first, 32-bit values high
// word first.
QByteArray word(quint16 value)
{
    // 0x08AA becomes AA 08.
    return QByteArray(1, char(value & 0xFF)) + char(value >> 8);
}

// The halves are swapped but not the whole value: 0x3F8000 becomes 3F 00 00 80, neither plain
// little-endian nor big-endian.
QByteArray longValue(quint32 value)
{
    return word(quint16(value >> 16)) + word(quint16(value & 0xFFFF));
}

struct StreamBlock
{
    quint32 address;
    // Counted in 16-bit words and written as one word, so it must fit 16 bits. It must not be 0,
    // because a block size of 0 ends the stream.
    int words;
};

// Builds key, eight zero words, entry point, the blocks and a zero end word. Without blocks that
// is 2 + 16 + 4 + 2 = 24 bytes; each block adds 6 bytes and two per word, so one block of 4 words
// gives 38.
QByteArray bootStreamOf(quint32 entry, const QVector<StreamBlock> &blocks, quint16 key = 0x08AA)
{
    QByteArray stream = word(key);
    for (int i = 0; i < 8; ++i)
        stream += word(0);
    stream += longValue(entry);
    for (const StreamBlock &block : blocks) {
        stream += word(quint16(block.words));
        stream += longValue(block.address);
        for (int i = 0; i < block.words; ++i)
            stream += word(quint16(0x1000 + i));
    }
    return stream + word(0);
}

// Frames a payload as 0c 0e, command, length, payload, 0e. The length is a single byte, so a
// payload may have at most 255 bytes. No byte of it is escaped; a reader has to go by the length.
QByteArray packet(quint8 command, const QByteArray &payload)
{
    return QByteArray::fromHex("0c0e") + char(command) + char(payload.size()) + payload + '\x0e';
}

// The payload byte 0b belongs to the command: the loader ignores an erase with another one, as
// loaderFaults() checks.
const QByteArray Erase = packet(0x0E, QByteArray(1, '\x0b'));
const QByteArray Program = packet(0x0B, QByteArray());

// The address goes high byte first, unlike the boot stream's: 0x3E8000 becomes 00 3e 80 00.
QByteArray addressPacket(quint32 address)
{
    QByteArray payload;
    for (int shift = 24; shift >= 0; shift -= 8)
        payload += char((address >> shift) & 0xFF);
    return packet(0x0A, payload);
}

// A page as the flash loader sends it: its address, data packets of at most 32 bytes, program.
QByteArray page(quint32 address, const QByteArray &bytes)
{
    QByteArray packets = addressPacket(address);
    // 40 bytes become a packet of 32 and one of 8. An empty page would have no data packet at all.
    for (int i = 0; i < bytes.size(); i += 32)
        packets += packet(0x0C, bytes.mid(i, 32));
    return packets + Program;
}

// The step of 7 is odd, so values repeat only after 256 bytes, and another seed shifts the
// sequence. Lost, moved or exchanged data therefore shows up in a comparison.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// On the line the mask comes before the value, the reverse of the parameters here. Both are 4
// bytes, low byte first, so 0x1B with value 5 is 1b 07000000 05000000.
QByteArray pinCommand(quint8 command, quint32 value, quint32 mask = 7)
{
    QByteArray bytes(1, char(command));
    for (const quint32 field : {mask, value}) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((field >> shift) & 0xFF);
    }
    return bytes;
}

// The four commands of a mode change: outputs, active high, reset, the mode's states.
void setMode(BridgeModule &module, quint32 states)
{
    // The results are ignored here; pins() checks them. The order matters: the third command pulls
    // the reset pin low, and the fourth releases it with the boot pins already at their new
    // levels, which is when the processors take their mode. States 7 gives normal mode, 5 and 6
    // put processor 1 or 2 in boot mode, 4 both; 0 stays in reset.
    quint32 result = 0;
    module.applyPinCommand(0x19, 7, 7, &result);
    module.applyPinCommand(0x1A, 7, 0, &result);
    module.applyPinCommand(0x1B, 7, 0, &result);
    module.applyPinCommand(0x1B, 7, states, &result);
}

LabModule moduleConfig(int baud = 38400)
{
    LabModule config;
    config.baud = baud;
    // A short erase keeps the tests quick, but it still needs the event loop before it can finish.
    config.eraseMs = 100;
    return config;
}

// Keys are processor numbers as strings, "1" for Communication and "2" for Control. A missing key
// gives an empty object, whose word count reads as 0.
QJsonObject flashOf(const BridgeModule &module, int processor)
{
    return module.toJson()
            .value(QStringLiteral("flash"))
            .toObject()
            .value(QString::number(processor))
            .toObject();
}

// Joins the emissions since the spy was created, so a test does not depend on how the module
// divides its output.
QByteArray received(const QSignalSpy &spy)
{
    QByteArray bytes;
    for (const QList<QVariant> &arguments : spy)
        bytes += arguments.at(0).toByteArray();
    return bytes;
}

} // namespace

// The tests climb from the parts to the whole: first the boot stream reader, the packet reader and
// the flash image alone, then the pins, then a module driven as in use. There setMode() chooses
// who listens, fromTunnel() brings autobaud character, boot stream and loader packets in that
// order, toTunnel carries the answers and toJson() shows the state. The second argument of
// fromTunnel() identifies the connection; most tests pass the test object itself.
class TestLabSimDsp : public QObject
{
    Q_OBJECT

private slots:
    void bootStream_data();
    void bootStream();
    void loaderPackets_data();
    void loaderPackets();
    void flashImage_data();
    void flashImage();
    void pins_data();
    void pins();
    void tunnelListener_data();
    void tunnelListener();
    void autobaud_data();
    void autobaud();
    void bootStreamOnTheLine_data();
    void bootStreamOnTheLine();
    void erase_data();
    void erase();
    void programming();
    void loaderFaults_data();
    void loaderFaults();
    void resetEndsTheLoader();
    void powerUp();
};

void TestLabSimDsp::bootStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("chunk"); // bytes per take, 0: all at once
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("blockCount");
    QTest::addColumn<double>("entryPoint");
    QTest::addColumn<QString>("error");

    const QByteArray one = bootStreamOf(0x8000, {{0x8000, 4}});
    // Three blocks of 3, 1 and 2 words: 24 + 12 + 8 + 10 = 54 bytes.
    const QByteArray three = bootStreamOf(0x3F8000, {{0x8000, 3}, {0x9000, 1}, {0x3F8000, 2}});
    QTest::newRow("one block") << one << 0 << false << "complete" << one.size() << 1 << 32768.0
                               << "";
    QTest::newRow("three blocks, byte by byte")
            << three << 1 << false << "complete" << three.size() << 3 << double(0x3F8000) << "";
    QTest::newRow("no block at all")
            << bootStreamOf(0x8000, {}) << 0 << false << "complete" << 24 << 0 << 32768.0 << "";
    // The reader must leave the erase packet untouched and report only its own bytes as used,
    // since the module hands the remainder to the loader.
    QTest::newRow("what follows the end is not the stream's")
            << one + Erase << 0 << false << "complete" << one.size() << 1 << 32768.0 << "";
    // Reading stops at the key, so 2 of the 24 bytes are taken.
    QTest::newRow("16-bit key") << bootStreamOf(0x8000, {}, 0x10AA) << 0 << false << "malformed"
                                << 2 << 0 << 0.0 << "key 0x10AA is not the 8-bit key 0x08AA";
    // 08 AA read low byte first is 0xAA08. The first chunk of 3 gives up only its 2 key bytes, and
    // the later chunks must add nothing.
    QTest::newRow("key bytes swapped") << QByteArray::fromHex("08aa") + one.mid(2) << 3 << false
                                       << "malformed" << 2 << 0 << 0.0 << "key 0xAA08";
    // 2 + 16 + 2 = 20 bytes: only the first word of the entry point has arrived, so it is still
    // reported as 0.
    QTest::newRow("short in the entry point")
            << one.left(20) << 7 << true << "short" << 20 << 0 << 0.0 << "in the entry point";
    // Without its last 4 bytes the stream lacks the end word and the block's last data word. An
    // unfinished block is not counted.
    QTest::newRow("short in a block's data")
            << one.left(one.size() - 4) << 0 << true << "short" << one.size() - 4 << 0 << 32768.0
            << "in a block's data";
    // Only the end word is missing. The block counts as complete, and the reader is waiting for
    // the next block size.
    QTest::newRow("short before the end word")
            << one.left(one.size() - 2) << 0 << true << "short" << one.size() - 2 << 1 << 32768.0
            << "in a block size";
    // Running out of bytes is no error in itself; the stream becomes short only when markShort()
    // is called.
    QTest::newRow("not yet at its end")
            << one.left(10) << 0 << false << "reading" << 10 << 0 << 0.0 << "";

    // The image the program sends, read as any boot stream.
    QFile shipped(QStringLiteral(LUMETRA_BOOTLOADER));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray image = shipped.readAll();
    // Taken in chunks of 4096 bytes, and used up to its very last byte.
    QTest::newRow("the shipped bootloader image")
            << image << 4096 << false << "complete" << image.size() << 1 << 32768.0 << "";
}

void TestLabSimDsp::bootStream()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, chunk);
    QFETCH(bool, cutShort);
    QFETCH(QString, state);
    QFETCH(int, taken);
    QFETCH(int, blockCount);
    QFETCH(double, entryPoint);
    QFETCH(QString, error);

    // The processor number plays no part in the reading; it comes back in the record below.
    BootStreamReader reader(2);
    int used = 0;
    const int step = chunk > 0 ? chunk : stream.size();
    // take() keeps its state between calls, and the sum of what it used must match the reader's
    // own count.
    for (int offset = 0; offset < stream.size(); offset += step)
        used += reader.take(stream.mid(offset, step));
    if (cutShort)
        reader.markShort();
    QCOMPARE(BootStreamReader::stateName(reader.state()), state);
    QCOMPARE(used, taken);
    QCOMPARE(int(reader.bytes()), taken);
    QCOMPARE(reader.blockCount(), blockCount);
    QCOMPARE(double(reader.entryPoint()), entryPoint);
    QVERIFY2(reader.error().contains(error), qPrintable(reader.error()));
    // Any text contains the empty string, so the check above proves nothing for rows without an
    // error. This one requires the message to be empty there.
    QCOMPARE(reader.error().isEmpty(), error.isEmpty());

    const QJsonObject record = reader.toJson();
    QCOMPARE(record.value("processor").toInt(), 2);
    QCOMPARE(record.value("bytes").toInt(), taken);
    // The digest covers the bytes taken, not what followed the end or a wrong key.
    QCOMPARE(record.value("sha256").toString(),
             QString::fromLatin1(
                     QCryptographicHash::hash(stream.left(taken), QCryptographicHash::Sha256)
                             .toHex()));
}

void TestLabSimDsp::loaderPackets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("chunk");           // 0: all at once
    QTest::addColumn<QStringList>("packets"); // command:payload in hex
    QTest::addColumn<QStringList>("faults");

    QTest::newRow("erase") << Erase << 0 << QStringList{"0e:0b"} << QStringList();
    QTest::newRow("address") << addressPacket(0x3E8000) << 0 << QStringList{"0a:003e8000"}
                             << QStringList();
    QTest::newRow("program, no payload") << Program << 0 << QStringList{"0b:"} << QStringList();
    // Inside a payload the length decides. A reader that searched for 0c 0e or 0e there would
    // break the packet apart.
    QTest::newRow("data holding the start and end marks, byte by byte")
            << packet(0x0C, QByteArray::fromHex("0c0e0e0c")) << 1 << QStringList{"0c:0c0e0e0c"}
            << QStringList();
    // The 40 data bytes arrive as packets of 32 and 8, between the address and the program
    // command.
    QTest::newRow("a page in one write")
            << page(0x3E8100, pattern(40, 1)) << 0
            << QStringList{"0a:003e8100",
                           "0c:" + QString::fromLatin1(pattern(40, 1).left(32).toHex()),
                           "0c:" + QString::fromLatin1(pattern(40, 1).mid(32).toHex()),
                           "0b:"}
            << QStringList();
    // The bytes are ff 0c 0c 0e 0b 00 0e. The first 0c is not followed by 0e and is skipped with
    // the ff, but the second one must still be tried as a start mark.
    QTest::newRow("bytes before a packet")
            << QByteArray::fromHex("ff0c0c") + Program.mid(1) << 0 << QStringList{"0b:"}
            << QStringList{"2 bytes outside a packet skipped"};
    // Where the end mark should stand there is ff. The packet is dropped and the ff is then looked
    // at again as a possible start, hence the second fault. In chunks of 2 the next start mark is
    // also split between two calls.
    QTest::newRow("no end mark: dropped, the next one read")
            << QByteArray::fromHex("0c0e0b00ff") + Erase << 2 << QStringList{"0e:0b"}
            << QStringList{"packet 0x0b of 0 bytes without its end mark dropped",
                           "1 byte outside a packet skipped"};
}

void TestLabSimDsp::loaderPackets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, chunk);
    QFETCH(QStringList, packets);
    QFETCH(QStringList, faults);

    // One reader serves all chunks, since it has to remember a packet begun in an earlier one.
    // Packets and faults are appended to the two lists.
    LoaderPacketReader reader;
    QVector<LoaderPacketReader::Packet> read;
    QStringList found;
    const int step = chunk > 0 ? chunk : bytes.size();
    for (int offset = 0; offset < bytes.size(); offset += step)
        reader.take(bytes.mid(offset, step), &read, &found);
    QStringList texts;
    // A packet without payload gives just "0b:", so its colon stays in the expected text.
    for (const LoaderPacketReader::Packet &p : read)
        texts << QString::fromLatin1(QByteArray(1, char(p.command)).toHex() + ':' +
                                     p.payload.toHex());
    QCOMPARE(texts, packets);
    QCOMPARE(found, faults);
}

void TestLabSimDsp::flashImage_data()
{
    // Operations: "erase", or "address:hex" to program; the blocks as "address:hex".
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<int>("words");

    QTest::newRow("one page") << QStringList{"3e8000:0102a0b0"} << QStringList{"3e8000:0102a0b0"}
                              << 2;
    // Addresses count 16-bit words: the 4 bytes at 3e8000 fill 3e8000 and 3e8001, so 3e8002
    // follows directly. The block comes out in address order although the pages were written in
    // reverse.
    QTest::newRow("adjacent pages make one block") << QStringList{"3e8002:0506", "3e8000:01020304"}
                                                   << QStringList{"3e8000:0102030405 06"} << 3;
    QTest::newRow("a gap makes two blocks") << QStringList{"3e8000:0102", "3e8010:0304"}
                                            << QStringList{"3e8000:0102", "3e8010:0304"} << 2;
    // Programming can only clear bits: f0 AND 3c is 30.
    QTest::newRow("written twice without an erase: the AND of both")
            << QStringList{"3e8000:f0f0", "3e8000:3c3c"} << QStringList{"3e8000:3030"} << 1;
    QTest::newRow("an erase in between: the second only")
            << QStringList{"3e8000:f0f0", "erase", "3e8000:3c3c"} << QStringList{"3e8000:3c3c"}
            << 1;
    QTest::newRow("erased: empty") << QStringList{"3e8000:0102", "erase"} << QStringList() << 0;
    // Words are stored high byte first, so the lone 03 is the high byte and the missing low byte
    // reads as erased flash, ff.
    QTest::newRow("odd byte: FF below it")
            << QStringList{"3e8000:010203"} << QStringList{"3e8000:010203ff"} << 2;
    // The flash runs from 0x3E8000 to 0x3F8FFF. The first page loses its first word and the second
    // its last, each cut word by word and not rejected whole.
    QTest::newRow("words outside the flash left out")
            << QStringList{"3e7fff:aaaabbbb", "3f8fff:ccccdddd"}
            << QStringList{"3e8000:bbbb", "3f8fff:cccc"} << 2;
}

void TestLabSimDsp::flashImage()
{
    QFETCH(QStringList, operations);
    QFETCH(QStringList, blocks);
    QFETCH(int, words);

    FlashImage flash;
    for (const QString &operation : operations) {
        if (operation == QLatin1String("erase")) {
            flash.erase();
            continue;
        }
        const QStringList parts = operation.split(QLatin1Char(':'));
        flash.program(parts.at(0).toUInt(nullptr, 16), QByteArray::fromHex(parts.at(1).toLatin1()));
    }
    const QJsonObject image = flash.toJson();
    QStringList found;
    QByteArray all;
    for (const QJsonValue &block : image.value("blocks").toArray()) {
        const QJsonObject object = block.toObject();
        // JSON numbers are doubles, so the address is read as one before it is printed in hex.
        found << QString::number(quint32(object.value("address").toDouble()), 16) + ':' +
                         object.value("hex").toString();
        // The digest is taken over the data of the blocks in order, without addresses or gaps.
        all += QByteArray::fromHex(object.value("hex").toString().toLatin1());
    }
    // The space in one expected block only sets off the second page for the reader, so it is
    // removed before the comparison.
    for (QString &block : blocks)
        block.remove(QLatin1Char(' '));
    QCOMPARE(found, blocks);
    QCOMPARE(image.value("words").toInt(), words);
    QCOMPARE(flash.words(), words);
    QCOMPARE(
            image.value("sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Sha256).toHex()));
    // An address outside the flash reads like an erased word.
    QCOMPARE(flash.word(0x3E7000), quint16(0xFFFF));
}

void TestLabSimDsp::pins_data()
{
    // Pin commands (hex, 9 bytes each), their resulting values, and the module after them.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("results"); // -1: a command the module does not know
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QString>("communication");
    QTest::addColumn<QString>("control");

    const auto hex = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); };
    // The common start of a mode change. It leaves all three pins low, so the row "held in reset"
    // uses it alone, and the other rows add a fourth command that lets go of reset.
    const QStringList change = {
            hex(pinCommand(0x19, 7)), hex(pinCommand(0x1A, 0)), hex(pinCommand(0x1B, 0))};
    QTest::newRow("power-up: inputs floating high")
            << QStringList() << QList<int>() << "normal" << 7 << "running"
            << "running";
    QTest::newRow("mode 0: normal") << change + QStringList{hex(pinCommand(0x1B, 7))}
                                    << QList<int>{7, 0, 0, 7} << "normal" << 7 << "running"
                                    << "running";
    // 5 is binary 101: reset (bit 2) high and the Communication DSP's boot pin (bit 1) low.
    QTest::newRow("mode 1: Communication DSP in boot mode")
            << change + QStringList{hex(pinCommand(0x1B, 5))} << QList<int>{7, 0, 0, 5}
            << "bootCommunication" << 5 << "bootRom"
            << "running";
    // 6 is binary 110: here bit 0 is low, the boot pin of the Control DSP.
    QTest::newRow("mode 2: Control DSP in boot mode")
            << change + QStringList{hex(pinCommand(0x1B, 6))} << QList<int>{7, 0, 0, 6}
            << "bootControl" << 6 << "running"
            << "bootRom";
    QTest::newRow("both boot pins low") << change + QStringList{hex(pinCommand(0x1B, 4))}
                                        << QList<int>{7, 0, 0, 4} << "bootBoth" << 4 << "bootRom"
                                        << "bootRom";
    QTest::newRow("held in reset") << change << QList<int>{7, 0, 0} << "reset" << 0 << "reset"
                                   << "reset";
    // Setting the states to 7 before the pins become outputs keeps reset high throughout. The boot
    // pin then falls to give level 5, but without a reset the mode is not taken anew.
    QTest::newRow("boot pin low without a reset: still running")
            << QStringList{hex(pinCommand(0x1B, 7)),
                           hex(pinCommand(0x19, 7)),
                           hex(pinCommand(0x1B, 5))}
            << QList<int>{7, 7, 5} << "normal" << 5 << "running"
            << "running";
    // With inverted pins, states 7 gives levels 0, which is reset, and states 2 gives levels 5.
    // The results show the states as commanded, not the levels on the pins.
    QTest::newRow("active low inverts the states")
            << QStringList{hex(pinCommand(0x19, 7)),
                           hex(pinCommand(0x1A, 7)),
                           hex(pinCommand(0x1B, 7)),
                           hex(pinCommand(0x1B, 2))}
            << QList<int>{7, 7, 7, 2} << "bootCommunication" << 5 << "bootRom"
            << "running";
    // Mask 4 clears only the reset bit, so 7 becomes 3. The last command covers eight bits, yet
    // only the three pins count: 0xFD becomes 5.
    QTest::newRow("the mask keeps the other pins")
            << QStringList{hex(pinCommand(0x19, 7)),
                           hex(pinCommand(0x1B, 7)),
                           hex(pinCommand(0x1B, 0, 4)),
                           hex(pinCommand(0x1B, 0xFD, 0xFF))}
            << QList<int>{7, 7, 3, 5} << "bootCommunication" << 5 << "bootRom"
            << "running";
    // The refused command leaves the stored states at 0. Turning the pins into outputs then drives
    // all of them low, which holds both processors in reset.
    QTest::newRow("unknown command changes nothing")
            << QStringList{hex(pinCommand(0x13, 0)), hex(pinCommand(0x19, 7))} << QList<int>{-1, 7}
            << "reset" << 0 << "reset"
            << "reset";
}

void TestLabSimDsp::pins()
{
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, results);
    QFETCH(QString, mode);
    QFETCH(int, levels);
    QFETCH(QString, communication);
    QFETCH(QString, control);

    BridgeModule module(moduleConfig());
    QList<int> found;
    for (const QString &text : commands) {
        const QByteArray command = QByteArray::fromHex(text.toLatin1());
        // Undoes pinCommand(): four bytes, low byte first, with the mask at offset 1 and the value
        // at offset 5. The command must have all 9 bytes.
        const auto field = [&command](int offset) {
            quint32 value = 0;
            for (int i = 3; i >= 0; --i)
                value = (value << 8) | quint8(command.at(offset + i));
            return value;
        };
        quint32 result = 0;
        // applyPinCommand() returns false for a command it does not know; that is recorded as -1,
        // which none of the expected results uses.
        found << (module.applyPinCommand(quint8(command.at(0)), field(1), field(5), &result)
                          ? int(result)
                          : -1);
    }
    QCOMPARE(found, results);
    QCOMPARE(module.pinMode(), mode);
    QCOMPARE(int(module.pinLevels()), levels);
    const QJsonObject processors = module.toJson().value("processors").toObject();
    QCOMPARE(processors.value("1").toString(), communication);
    QCOMPARE(processors.value("2").toString(), control);
}

void TestLabSimDsp::tunnelListener_data()
{
    // This is the module's own line rate, set in its configuration; fromTunnel() passes no rate
    // with the bytes.
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("states"); // -1: no pin command
    QTest::addColumn<int>("listener");

    const int driver = int(BridgeModule::Listener::Driver);
    const int processor = int(BridgeModule::Listener::Processor);
    const int nobody = int(BridgeModule::Listener::Nobody);
    QTest::newRow("power-up: the driver") << 921600 << -1 << driver;
    QTest::newRow("normal mode at 38400: the driver") << 38400 << 7 << driver;
    QTest::newRow("held in reset") << 38400 << 0 << nobody;
    // A processor in boot mode hears the line at 38400 only. The next two rows differ from this in
    // the rate and end with nobody listening.
    QTest::newRow("boot mode at 38400: the processor") << 38400 << 5 << processor;
    QTest::newRow("boot mode at 921600: nobody hears") << 921600 << 5 << nobody;
    QTest::newRow("boot mode at 9600: nobody hears") << 9600 << 6 << nobody;
    QTest::newRow("both in boot mode: they talk over each other") << 38400 << 4 << nobody;
}

void TestLabSimDsp::tunnelListener()
{
    QFETCH(int, baud);
    QFETCH(int, states);
    QFETCH(int, listener);

    BridgeModule module(moduleConfig(baud));
    // For -1 the pins keep their power-up state, which gives normal mode.
    if (states >= 0)
        setMode(module, quint32(states));
    QCOMPARE(int(module.listener()), listener);
    if (listener == int(BridgeModule::Listener::Driver))
        return;
    // The tunnel hands the module only what the driver does not take.
    QSignalSpy output(&module, &BridgeModule::toTunnel);
    // "a" is an autobaud character: a listening boot ROM echoes it, otherwise it is counted as one
    // unheard byte.
    module.fromTunnel("a", this);
    const bool heard = listener == int(BridgeModule::Listener::Processor);
    QCOMPARE(received(output), heard ? QByteArray("a") : QByteArray());
    QCOMPARE(module.toJson().value("unheardBytes").toInt(), heard ? 0 : 1);
}

void TestLabSimDsp::autobaud_data()
{
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("state");

    QTest::newRow("lower case echoed") << true << QByteArray("a") << QByteArray("a") << "booting";
    QTest::newRow("upper case echoed as sent")
            << true << QByteArray("A") << QByteArray("A") << "booting";
    // The three bytes in front draw no echo and do not spoil the wait; only the "a" comes back.
    QTest::newRow("noise before it ignored")
            << true << QByteArray("\r\nxa") << QByteArray("a") << "booting";
    // The boot ROM keeps waiting for an "a" or "A", neither of which occurs here.
    QTest::newRow("no autobaud character")
            << true << QByteArray("MVER\r\n") << QByteArray() << "bootRom";
    // Switching off the echo silences the answer only; the processor goes on to expect its boot
    // stream all the same.
    QTest::newRow("a processor that does not echo")
            << false << QByteArray("a") << QByteArray() << "booting";
}

void TestLabSimDsp::autobaud()
{
    QFETCH(bool, echo);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(QString, state);

    LabModule config = moduleConfig();
    config.echo = echo;
    BridgeModule module(config);
    // Mode 5 puts processor 1 in boot mode, which is why its state is read below.
    setMode(module, 5);
    QSignalSpy output(&module, &BridgeModule::toTunnel);
    module.fromTunnel(sent, this);
    QCOMPARE(received(output), answer);
    QCOMPARE(module.toJson().value("processors").toObject().value("1").toString(), state);
}

void TestLabSimDsp::bootStreamOnTheLine_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("closed"); // the connection goes away after the bytes
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("processor");

    // 24 + 6 + 200 = 230 bytes, so the first 100 end in the middle of the block's data.
    const QByteArray stream = bootStreamOf(0x8000, {{0x8000, 100}});
    QTest::newRow("complete: the loader runs") << stream << false << "complete"
                                               << "loader";
    QTest::newRow("complete, then the connection closes") << stream << true << "complete"
                                                          << "loader";
    // Read low byte first this is the key 0x09AA. The two bytes are enough to halt the processor,
    // without waiting for a close.
    QTest::newRow("malformed: halted") << QByteArray::fromHex("aa09") << false << "malformed"
                                       << "halted";
    QTest::newRow("cut short by the connection") << stream.left(100) << true << "short"
                                                 << "halted";
    QTest::newRow("still coming") << stream.left(100) << false << "reading"
                                  << "booting";
}

void TestLabSimDsp::bootStreamOnTheLine()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, closed);
    QFETCH(QString, state);
    QFETCH(QString, processor);

    BridgeModule module(moduleConfig());
    setMode(module, 6);
    // Only the addresses of the two integers matter: they stand for two different connections.
    int connection = 0;
    // The autobaud character comes first because the boot ROM would ignore a stream sent before
    // it. It does not count towards the stream's bytes.
    module.fromTunnel("a", &connection);
    module.fromTunnel(stream, &connection);
    // Another connection closing is none of the stream's business.
    int other = 0;
    module.tunnelClosed(&other);
    if (closed)
        module.tunnelClosed(&connection);

    const QJsonObject json = module.toJson();
    QCOMPARE(json.value("processors").toObject().value("2").toString(), processor);
    const QJsonArray streams = json.value("bootStreams").toArray();
    // The record exists from the start of the stream, so the row that is still being read has one
    // as well.
    QCOMPARE(streams.size(), 1);
    const QJsonObject record = streams.first().toObject();
    QCOMPARE(record.value("processor").toInt(), 2);
    QCOMPARE(record.value("state").toString(), state);
    QCOMPARE(record.value("bytes").toInt(), stream.size());
}

void TestLabSimDsp::erase_data()
{
    QTest::addColumn<int>("answer"); // EraseAnswer
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("erased");

    // Only an acknowledged erase clears the flash. A failed one answers NAK and leaves the words
    // in place.
    QTest::newRow("acknowledged") << int(EraseAnswer::Ack) << QByteArray("ACK\n") << true;
    QTest::newRow("failed") << int(EraseAnswer::Fail) << QByteArray("NAK\n") << false;
    QTest::newRow("never answered") << int(EraseAnswer::Silent) << QByteArray() << false;
}

void TestLabSimDsp::erase()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, reply);
    QFETCH(bool, erased);

    LabModule config = moduleConfig();
    config.erase = EraseAnswer(answer);
    config.eraseMs = 150;
    BridgeModule module(config);
    setMode(module, 5);
    // A stream without blocks is enough to get the loader running.
    module.fromTunnel("a" + bootStreamOf(0x8000, {}), this);
    module.fromTunnel(page(0x3E8000, pattern(8, 3)), this);
    // 8 bytes make 4 words. They must be in the flash beforehand, or the rows could not tell an
    // erase from none.
    QCOMPARE(flashOf(module, 1).value("words").toInt(), 4);

    QSignalSpy output(&module, &BridgeModule::toTunnel);
    // A page sent right behind the erase waits until the erase is over.
    module.fromTunnel(Erase + page(0x3E8100, QByteArray::fromHex("00ff00ff")), this);
    // The list holds the number of the processor that erased, here 1, and gets it as soon as the
    // command arrives.
    QCOMPARE(module.toJson().value("erases").toArray(), QJsonArray{1});
    QVERIFY(output.isEmpty());
    // Neither the erase nor the waiting page may touch the flash before the time is up.
    QCOMPARE(flashOf(module, 1).value("words").toInt(), 4);
    if (reply.isEmpty()) {
        // 400 ms is well past the 150 ms of the erase, so silence here means that no answer is
        // coming. The processor then hangs and the waiting page is not programmed either.
        QVERIFY(!output.wait(400));
        QCOMPARE(module.toJson().value("processors").toObject().value("1").toString(),
                 QStringLiteral("hung"));
        QCOMPARE(flashOf(module, 1).value("words").toInt(), 4);
        return;
    }
    QCOMPARE(module.toJson().value("processors").toObject().value("1").toString(),
             QStringLiteral("erasing"));
    // Runs the event loop until the answer is there; the erase cannot finish without it.
    QTRY_COMPARE_WITH_TIMEOUT(received(output), reply, 5000);
    const QJsonArray blocks = flashOf(module, 1).value("blocks").toArray();
    // After an ACK only the new page remains. After a NAK the old one at 0x3E8000 stays beside it
    // as a block of its own, so the page behind the erase is programmed in both cases. Blocks are
    // sorted by address, which puts the new page last.
    QCOMPARE(blocks.size(), erased ? 1 : 2);
    QCOMPARE(blocks.last().toObject().value("hex").toString(), QStringLiteral("00ff00ff"));
}

void TestLabSimDsp::programming()
{
    BridgeModule module(moduleConfig());
    setMode(module, 6);
    module.fromTunnel("a", this);
    // The stream and the loader's first packets in one write.
    const QByteArray first = pattern(512, 1);
    const QByteArray second = pattern(40, 2);
    // Written at 0x3F8F00, a full page ends exactly on the last word of the flash, 0x3F8FFF.
    const QByteArray far = pattern(512, 3);
    QByteArray bytes = bootStreamOf(0x8000, {{0x8000, 2}}) + Erase;
    module.fromTunnel(bytes, this);
    // Created after the echo of the "a" has gone out, yet in time for the ACK, which comes only
    // once the event loop runs.
    QSignalSpy output(&module, &BridgeModule::toTunnel);
    QVERIFY(output.wait(5000));
    QCOMPARE(received(output), QByteArray("ACK\n"));
    // Split anywhere, as a tunnel delivers it.
    bytes = page(0x3E8000, first) + page(0x3E8100, second) + page(0x3F8F00, far);
    // A full data packet is also 37 bytes long, but the 9-byte address packet in front shifts it.
    // The first piece therefore holds the address and 28 bytes of the first data packet, and cuts
    // fall inside packets.
    for (int offset = 0; offset < bytes.size(); offset += 37)
        module.fromTunnel(bytes.mid(offset, 37), this);

    const QJsonObject flash = flashOf(module, 2);
    const QJsonArray blocks = flash.value("blocks").toArray();
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks.at(0).toObject().value("address").toInt(), 0x3E8000);
    QCOMPARE(blocks.at(0).toObject().value("hex").toString(),
             QString::fromLatin1((first + second).toHex()));
    QCOMPARE(blocks.at(1).toObject().value("address").toInt(), 0x3F8F00);
    QCOMPARE(blocks.at(1).toObject().value("hex").toString(), QString::fromLatin1(far.toHex()));
    // 532 words: no page lost words, and the two blocks hold nothing more.
    QCOMPARE(flash.value("words").toInt(), (512 + 40 + 512) / 2);
    // Each processor has its own flash; the one left running must not receive the pages.
    QCOMPARE(flashOf(module, 1).value("words").toInt(), 0);
    QVERIFY(module.toJson().value("loaderFaults").toArray().isEmpty());
}

void TestLabSimDsp::loaderFaults_data()
{
    QTest::addColumn<QByteArray>("packets");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("words");

    // The data alone is accepted; the fault arises when it is to be programmed without a
    // destination.
    QTest::newRow("program without an address") << packet(0x0C, pattern(8, 1)) + Program
                                                << "processor 1: program without an address" << 0;
    QTest::newRow("a page outside the flash")
            << page(0x3E7F00, pattern(8, 1)) << "4 of 4 words outside the flash" << 0;
    // 0x3F8FFE and 0x3F8FFF are still inside, so two words are programmed and two are reported.
    QTest::newRow("a page running past its end")
            << page(0x3F8FFE, pattern(8, 1)) << "2 of 4 words outside the flash" << 2;
    // 544 bytes arrive as 17 packets of 32. The last one exceeds the page, but the first 512 bytes
    // are still programmed: 256 words.
    QTest::newRow("more than a page of data")
            << page(0x3E8000, pattern(544, 1)) << "page of more than 512 bytes" << 256;
    QTest::newRow("an erase of another parameter")
            << packet(0x0E, QByteArray(1, '\x0c')) << "erase with payload 0c ignored" << 0;
    // One byte over the limit of 32; the packet is framed correctly and is refused by the loader,
    // not by the packet reader.
    QTest::newRow("data packet of 33 bytes")
            << packet(0x0C, pattern(33, 1)) << "data packet of 33 bytes ignored" << 0;
    QTest::newRow("unknown command") << packet(0x42, QByteArray()) << "unknown command 0x42" << 0;
}

void TestLabSimDsp::loaderFaults()
{
    QFETCH(QByteArray, packets);
    QFETCH(QString, fault);
    QFETCH(int, words);

    BridgeModule module(moduleConfig());
    setMode(module, 5);
    module.fromTunnel("a" + bootStreamOf(0x8000, {}) + packets, this);
    const QJsonArray faults = module.toJson().value("loaderFaults").toArray();
    // Exactly one fault per row: a page partly or wholly outside the flash is reported once, not
    // word by word.
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().toString().contains(fault), qPrintable(faults.first().toString()));
    QCOMPARE(flashOf(module, 1).value("words").toInt(), words);
    // Holds for the erase with the wrong parameter too: it is ignored and not recorded.
    QVERIFY(module.toJson().value("erases").toArray().isEmpty());
}

void TestLabSimDsp::resetEndsTheLoader()
{
    BridgeModule module(moduleConfig());
    setMode(module, 5);
    module.fromTunnel("a" + bootStreamOf(0x8000, {}) + page(0x3E8000, pattern(16, 1)), this);
    // Comes after the echo of the first "a", so that the last check sees only what is sent from
    // the erase onwards.
    QSignalSpy output(&module, &BridgeModule::toTunnel);
    module.fromTunnel(Erase, this);
    // A reset in the middle of the erase: no answer ever comes, the flash keeps its words.
    setMode(module, 7);
    // Three times the erase time of 100 ms, long enough for an answer that was not cancelled to
    // show up.
    QVERIFY(!output.wait(300));
    QCOMPARE(module.pinMode(), QStringLiteral("normal"));
    QCOMPARE(flashOf(module, 1).value("words").toInt(), 8);
    QCOMPARE(module.listener(), BridgeModule::Listener::Driver);
    // Back in boot mode the boot ROM waits for its autobaud again.
    setMode(module, 5);
    module.fromTunnel("a", this);
    // The spy was never cleared, so this also confirms that the erase sent nothing after the
    // reset.
    QCOMPARE(received(output), QByteArray("a"));
}

void TestLabSimDsp::powerUp()
{
    BridgeModule module(moduleConfig(9600));
    // At the configured 9600 a processor in boot mode would not hear the line, and the setup below
    // would have no effect.
    module.storeBaud(38400);
    setMode(module, 5);
    // Leaves as much behind as possible: a finished stream, 8 programmed words and an erase still
    // running.
    module.fromTunnel("a" + bootStreamOf(0x8000, {}) + page(0x3E8000, pattern(16, 1)) + Erase,
                      this);
    module.powerUp();
    const QJsonObject json = module.toJson();
    // The stored 38400 is gone and the configured rate is back.
    QCOMPARE(json.value("baud").toInt(), 9600);
    QCOMPARE(json.value("pinMode").toString(), QStringLiteral("normal"));
    // The states are 0 but the mode is normal, because after power-up the pins are inputs and
    // float high.
    QCOMPARE(json.value("pinStates").toInt(), 0);
    QVERIFY(json.value("bootStreams").toArray().isEmpty());
    QVERIFY(json.value("erases").toArray().isEmpty());
    QVERIFY(json.value("pinCommands").toArray().isEmpty());
    // The flash is emptied as well, unlike after a reset through the pins, which keeps it.
    QCOMPARE(flashOf(module, 1).value("words").toInt(), 0);
    QSignalSpy output(&module, &BridgeModule::toTunnel);
    // The erase that was under way would have answered after 100 ms; power-up must cancel it.
    QVERIFY(!output.wait(250));
}

// Supplies an application object without a GUI, whose event loop the waits on the spies and the
// timed erase need.
QTEST_GUILESS_MAIN(TestLabSimDsp)
#include "tst_labsimdsp.moc"
