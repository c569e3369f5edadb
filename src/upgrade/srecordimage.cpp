/*
 * Validates an S-record image line by line, stopping at the first problem, and works out which
 * flash sectors a data record touches. Each line must first look like a record, then pass its
 * digit, count, length and checksum tests, and only then is its sector range compared with the
 * flash. That range comes from a function that callers can also use on a single line, so it checks
 * the line's form again itself.
 */
#include "srecordimage.h"

#include "upgradeprotocol.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>

namespace {

// Address digits of the data records S1, S2 and S3, from character 4 on.
int dataAddressDigits(char type)
{
    switch (type) {
    case '1':
        return 4;
    case '2':
        return 6;
    case '3':
        return 8;
    default:
        return 0;
    }
}

// Address bytes of every record type; 0 for the reserved S4.
int addressBytes(char type)
{
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '6':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Why a record line is not sound; empty when it is.
QString recordProblem(const QByteArray &line)
{
    const QByteArray digits = line.mid(2);
    // At least one byte must follow the type, since the count is read from the first.
    if (digits.size() < 2 || digits.size() % 2 != 0)
        return QCoreApplication::translate("SRecord", "odd number of hexadecimal digits");
    int sum = 0;
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (int i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits.at(i));
        const int low = hexValue(digits.at(i + 1));
        if (high < 0 || low < 0)
            return QCoreApplication::translate("SRecord", "not a hexadecimal digit");
        const int value = high * 16 + low;
        bytes.append(char(value));
        sum += value;
    }
    // Through quint8, because a plain char may be signed and a count of 0x80 or more would turn
    // negative.
    const int count = quint8(bytes.at(0));
    if (count != bytes.size() - 1)
        return QCoreApplication::translate("SRecord",
                                           "byte count %1 does not match the %2 bytes of the line")
                .arg(count)
                .arg(bytes.size() - 1);
    if (count < addressBytes(line.at(1)) + 1)
        return QCoreApplication::translate("SRecord", "record too short for its address");
    // Count, address, data and checksum bytes add up to 0xFF in the low byte: S104000010EB gives
    // 04 + 00 + 00 + 10 + EB = FF.
    if ((sum & 0xFF) != 0xFF)
        return QCoreApplication::translate("SRecord", "checksum error");
    const QVector<int> sectors = SRecord::sectorsOf(line);
    // The sectors come in ascending order, so the last one decides.
    if (!sectors.isEmpty() && sectors.last() >= Upgrade::flashSectors)
        return QCoreApplication::translate("SRecord",
                                           "data beyond the flash's %1 sectors of 64 KiB")
                .arg(Upgrade::flashSectors);
    return QString();
}

} // namespace

namespace SRecord {

bool isRecordLine(const QByteArray &line)
{
    return line.size() >= 2 && line.at(0) == 'S' && line.at(1) >= '0' && line.at(1) <= '9';
}

std::optional<Problem> checkImage(QIODevice &image)
{
    bool dataRecords = false;
    int number = 0;
    while (!image.atEnd()) {
        const QByteArray line = withoutLineEnd(image.readLine());
        ++number;
        // An empty line is accepted only as the last one; elsewhere it is reported as no S-record.
        if (line.isEmpty() && image.atEnd())
            break;
        if (!isRecordLine(line))
            return Problem{number, QCoreApplication::translate("SRecord", "not an S-record")};
        const QString problem = recordProblem(line);
        if (!problem.isEmpty())
            return Problem{number, problem};
        dataRecords = dataRecords || dataAddressDigits(line.at(1)) > 0;
    }
    // Number 0 stands for the image as a whole; an empty image ends here too.
    if (!dataRecords)
        return Problem{0,
                       QCoreApplication::translate("SRecord",
                                                   "no S1, S2 or S3 record: nothing to program")};
    return std::nullopt;
}

std::optional<quint8> sectorOf(const QByteArray &line)
{
    const QVector<int> sectors = sectorsOf(line);
    if (sectors.isEmpty())
        return std::nullopt;
    return quint8(sectors.first());
}

QVector<int> sectorsOf(const QByteArray &line)
{
    QVector<int> sectors;
    if (!isRecordLine(line))
        return sectors;
    const int digits = dataAddressDigits(line.at(1));
    if (digits == 0 || line.size() < 4 + digits)
        return sectors;
    bool countOk = false;
    bool addressOk = false;
    const int count = line.mid(2, 2).toInt(&countOk, 16);
    const quint64 address = line.mid(4, digits).toULongLong(&addressOk, 16);
    if (!countOk || !addressOk)
        return sectors;
    // The count also covers address and checksum: an S2 record with count 0x14 holds 20 - 3 - 1 =
    // 16 data bytes. The minimum of 1 keeps a record without data at address 0 from wrapping below
    // zero in the last sector's formula.
    const int dataBytes = std::max(count - digits / 2 - 1, 1);
    const quint64 first = address >> Upgrade::sectorShift;
    const quint64 last = (address + quint64(dataBytes) - 1) >> Upgrade::sectorShift;
    // With 64 KiB sectors, 16 bytes from 0x01FFF8 end at 0x020007 and give sectors 1 and 2.
    for (quint64 sector = first; sector <= last; ++sector)
        sectors.append(int(sector));
    return sectors;
}

} // namespace SRecord
