#pragma once

#include "upgrade/firmwareupgrade.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

// The driver's upgrade against the simulated bridge modules of a lab, for the tests and the
// benchmark: firmware images as Intel HEX text written here from its record rules (word
// addresses, extended linear address records), the flash of a simulated processor read back
// from the simulator's module record, and the worker's waits shortened for the lab.
namespace DriverLab {

// The processors' programmable range, in words, and the loader's page.
constexpr qint32 firstProgrammableWord = 0x3E8000;
constexpr qint32 lastProgrammableWord = 0x3F8F00;
constexpr int pageBytes = 512;

// Bytes a data record carries here: 16 words, a line of 75 characters.
constexpr int recordBytes = 32;

struct Block
{
    qint32 address = 0; // word address
    QByteArray bytes;   // an even count: two bytes a word, as the file holds them

    bool operator==(const Block &other) const
    {
        return address == other.address && bytes == other.bytes;
    }
};

// Varied bytes, the same for the same seed.
inline QByteArray pattern(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    quint32 state = seed * 2654435761u + 1;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 23);
    }
    return bytes;
}

// ":" count, address field (high byte first), type, data, checksum; all bytes add up to 0.
inline QByteArray record(quint8 type, quint16 field, const QByteArray &data)
{
    QByteArray bytes;
    bytes += char(data.size());
    bytes += char(field >> 8);
    bytes += char(field & 0xFF);
    bytes += char(type);
    bytes += data;
    quint8 sum = 0;
    for (const char byte : qAsConst(bytes))
        sum = quint8(sum + quint8(byte));
    bytes += char(quint8(0x100 - sum));
    return ':' + bytes.toHex().toUpper() + '\n';
}

// The blocks in the given order. A record's address field counts words; no record crosses a
// 64 Ki-word boundary, and a type 04 record announces each new upper address word.
inline QByteArray hexText(const QList<Block> &blocks)
{
    QByteArray text;
    int upper = -1;
    for (const Block &block : blocks) {
        for (int offset = 0; offset < block.bytes.size();) {
            const qint32 word = block.address + offset / 2;
            const int wordsToBoundary = 0x10000 - (word & 0xFFFF);
            const int size =
                    std::min({recordBytes, int(block.bytes.size()) - offset, 2 * wordsToBoundary});
            if (word >> 16 != upper) {
                upper = word >> 16;
                const char upperWord[] = {char(upper >> 8), char(upper & 0xFF)};
                text += record(0x04, 0, QByteArray(upperWord, 2));
            }
            text += record(0x00, quint16(word & 0xFFFF), block.bytes.mid(offset, size));
            offset += size;
        }
    }
    return text + ":00000001FF\n";
}

inline bool writeHexFile(const QString &path, const QList<Block> &blocks)
{
    QFile file(path);
    const QByteArray text = hexText(blocks);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// What the processor's flash holds: one block per run of programmed words, in address order, as
// the simulator's "module <ip>" record gives it.
inline QList<Block> flashBlocks(const QJsonObject &module, int processor)
{
    QList<Block> blocks;
    const QJsonArray written = module.value(QStringLiteral("flash"))
                                       .toObject()
                                       .value(QString::number(processor))
                                       .toObject()
                                       .value(QStringLiteral("blocks"))
                                       .toArray();
    for (const QJsonValue &value : written) {
        const QJsonObject entry = value.toObject();
        blocks.append(
                {qint32(entry.value(QStringLiteral("address")).toDouble()),
                 QByteArray::fromHex(entry.value(QStringLiteral("hex")).toString().toLatin1())});
    }
    return blocks;
}

inline int programmedWords(const QJsonObject &module, int processor)
{
    return module.value(QStringLiteral("flash"))
            .toObject()
            .value(QString::number(processor))
            .toObject()
            .value(QStringLiteral("words"))
            .toInt();
}

// The blocks as a flash would hold them: in address order. The images of these tests have no
// two blocks that touch.
inline QList<Block> inAddressOrder(QList<Block> blocks)
{
    std::sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) {
        return a.address < b.address;
    });
    return blocks;
}

// A readable account of a block list for a failed comparison.
inline QByteArray describe(const QList<Block> &blocks)
{
    QByteArray text;
    for (const Block &block : blocks)
        text += QByteArray::number(block.address, 16) + ':' +
                QByteArray::number(block.bytes.size()) + ' ';
    return text;
}

// The log of a good run from the sequence's first line to its last; the second line names the
// processor.
inline QStringList goodRunLines(const QString &processorLine)
{
    return {QStringLiteral("Update Varnox Firmware:"),
            processorLine,
            QStringLiteral("Set Baudrate to 38400..."),
            QStringLiteral("Done!"),
            QStringLiteral("Set GPIO..."),
            QStringLiteral("Done!"),
            QStringLiteral("Load Bootloader..."),
            QStringLiteral("Done!"),
            QStringLiteral("Program..."),
            QStringLiteral("Send Erase Packet..."),
            QStringLiteral("Erase Timeout 20s"),
            QStringLiteral("Memory erased!"),
            QStringLiteral("Write memory..."),
            QStringLiteral("Writing completed!"),
            QStringLiteral("Done!"),
            QStringLiteral("Set Baudrate to 921600..."),
            QStringLiteral("Done!"),
            QStringLiteral("Lantronix Ready!"),
            QStringLiteral("Reset DSP..."),
            QStringLiteral("Process completed! wait for restart...")};
}

// Short pauses and quiet times, so that a run takes seconds; the waits that end when the peer
// answers keep their length. The quiet times stay well above the simulator's answer time.
inline firmwareUpgrade::Timing labTiming()
{
    firmwareUpgrade::Timing timing;
    timing.bridgeSettleSteps = 2;
    timing.bridgeSettleStepMs = 100;
    timing.bridge.quietWaitMs = 200;
    timing.bridge.keyPauseMs = 5;
    timing.bridge.settlePauseMs = 50;
    timing.pins.pinCommandPauseMs = 5;
    timing.pins.tunnelRetryPauseMs = 200;
    timing.pins.settlePauseMs = 50;
    timing.pins.echoWaitMs = 1000;
    timing.pins.imageReplyWaitMs = 100;
    timing.pins.drainQuietMs = 300;
    timing.loader.settlePauseMs = 50;
    timing.loader.eraseQuietMs = 300;
    timing.loader.pagePauseMs = 20;
    return timing;
}

} // namespace DriverLab
