#include "parsehex.h"

#include <QFile>

namespace {

constexpr char recordMark = ':';
constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';

// Record types.
constexpr int dataRecord = 0x00;
constexpr int endOfFileRecord = 0x01;
constexpr int extendedLinearAddressRecord = 0x04;

// Byte count, two address bytes and the type precede the data; the checksum follows it.
constexpr int headerBytes = 4;
constexpr int checksumBytes = 1;
// A line needs more than this many characters after its mark.
constexpr int minCharactersAfterMark = 9;
constexpr int extendedAddressBytes = 2;

constexpr qint64 readChunk = 4096;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

ParseHex::ParseHex(QObject *parent)
    : QObject(parent)
{}

void ParseHex::clear()
{
    dataRecords.clear();
    recordAddresses.clear();
    recordCount = 0;
    upperAddress = 0;
}

int ParseHex::parseFile(const QString &filePath)
{
    clear();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fileFailed;

    // A CR before the LF belongs to the line end; a line may hold one character more than the
    // limit while it is read, that CR.
    QByteArray line;
    line.reserve(maxLineLength + 2);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(readChunk);
        if (chunk.isEmpty())
            return fileFailed;
        for (const char c : chunk) {
            if (c != lineFeed) {
                line.append(c);
                if (line.size() > maxLineLength + 1)
                    return fileFailed;
                continue;
            }
            if (line.endsWith(carriageReturn))
                line.chop(1);
            if (line.size() > maxLineLength || parseLine(line, line.size()) != lineAccepted)
                return fileFailed;
            line.clear();
        }
    }
    if (line.endsWith(carriageReturn))
        line.chop(1);
    return line.size() > maxLineLength ? fileFailed : fileRead;
}

int ParseHex::parseLine(const QByteArray &line, int length)
{
    length = qMin(length, line.size());
    if (length - 1 <= minCharactersAfterMark || line.at(0) != recordMark)
        return lineMalformed;

    // Pairs from position 1 while the pair's first digit lies before the last character: a CR
    // at the end, or a single digit left over, is not read.
    QByteArray bytes;
    bytes.reserve(length / 2);
    for (int p = 1; p < length - 1; p += 2) {
        const int high = hexDigit(line.at(p));
        const int low = hexDigit(line.at(p + 1));
        if (high < 0 || low < 0)
            return lineMalformed;
        bytes.append(char(high * 16 + low));
    }

    unsigned sum = 0;
    for (const char b : bytes)
        sum += quint8(b);
    if (sum % 256 != 0)
        return lineChecksumError;

    const int count = quint8(bytes.at(0));
    // Never past the bytes of the line: a count larger than the data present is malformed.
    if (bytes.size() < headerBytes + count + checksumBytes)
        return lineMalformed;
    const quint32 addressField = quint32(quint8(bytes.at(1))) << 8 | quint8(bytes.at(2));
    const int type = quint8(bytes.at(3));
    const QByteArray data = bytes.mid(headerBytes, count);

    switch (type) {
    case extendedLinearAddressRecord:
        if (addressField != 0 || count != extendedAddressBytes)
            return lineMalformed;
        upperAddress = quint32(quint8(data.at(0))) << 24 | quint32(quint8(data.at(1))) << 16;
        return lineAccepted;
    case endOfFileRecord:
        return lineAccepted;
    case dataRecord:
        dataRecords.append(data);
        recordAddresses.append(qint32(upperAddress + addressField));
        ++recordCount;
        return lineAccepted;
    default:
        return lineMalformed;
    }
}

ParseHex::BlockList ParseHex::mergeBlocks() const
{
    BlockList blocks;
    const int records = qMin(dataRecords.size(), recordAddresses.size());
    if (records == 0)
        return blocks;
    blocks.first.append(recordAddresses.at(0));
    blocks.second.append(dataRecords.at(0));
    // Each record is compared with the one just before it in the file, used or dropped.
    for (int i = 1; i < records; ++i) {
        const qint64 previous = recordAddresses.at(i - 1);
        const qint64 address = recordAddresses.at(i);
        if (address == previous)
            continue;
        if (address != previous + dataRecords.at(i - 1).size() / 2) {
            blocks.first.append(recordAddresses.at(i));
            blocks.second.append(dataRecords.at(i));
        } else {
            blocks.second.last().append(dataRecords.at(i));
        }
    }
    return blocks;
}
