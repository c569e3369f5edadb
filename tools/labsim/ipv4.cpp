/*
 * Converts between texts, host-order numbers and raw bytes for IPv4 addresses, prefixes and MACs.
 * The parsers write their outputs only on success, so a caller's value survives a bad text.
 */
#include "ipv4.h"

#include <QRegularExpression>
#include <QStringList>

namespace Ipv4 {

bool parseAddress(const QString &text, quint32 *address)
{
    static const QRegularExpression pattern(
            QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    quint32 value = 0;
    for (int i = 1; i <= 4; ++i) {
        const int octet = match.captured(i).toInt();
        // Three digits can still spell 256 to 999, which the pattern lets through.
        if (octet > 255)
            return false;
        value = (value << 8) | quint32(octet);
    }
    *address = value;
    return true;
}

bool parseCidr(const QString &text, quint32 *address, int *prefixLength)
{
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    bool ok = false;
    const QString prefixText = text.mid(slash + 1);
    const int prefix = prefixText.toInt(&ok);
    // The digit test refuses a signed prefix such as "+24", which toInt would accept.
    if (!ok || prefixText.isEmpty() || !prefixText.at(0).isDigit() || prefix < 1 || prefix > 32)
        return false;
    if (!parseAddress(text.left(slash), address))
        return false;
    *prefixLength = prefix;
    return true;
}

bool parseMac(const QString &text, QByteArray *mac)
{
    static const QRegularExpression pattern(
            QStringLiteral("^([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]"
                           "([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})[:-]([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    QByteArray bytes;
    for (int i = 1; i <= 6; ++i)
        bytes.append(char(match.captured(i).toUInt(nullptr, 16)));
    *mac = bytes;
    return true;
}

QString toString(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
            .arg(address >> 24)
            .arg((address >> 16) & 0xFF)
            .arg((address >> 8) & 0xFF)
            .arg(address & 0xFF);
}

QString cidrToString(quint32 address, int prefixLength)
{
    return toString(address) + QLatin1Char('/') + QString::number(prefixLength);
}

QString macToString(const QByteArray &mac)
{
    QStringList parts;
    // Without the quint8 cast a byte from 0x80 up could be sign-extended and print as a negative
    // number.
    for (const char byte : mac)
        parts << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

quint32 prefixMask(int prefixLength)
{
    // Both ends are handled apart because shifting a 32-bit value by 32 is undefined.
    if (prefixLength <= 0)
        return 0;
    if (prefixLength >= 32)
        return 0xFFFFFFFFu;
    // For /23 the shift gives 512, minus one is 0x1FF, and inverted it is 0xFFFFFE00.
    return ~((quint32(1) << (32 - prefixLength)) - 1);
}

bool contains(quint32 network, int prefixLength, quint32 address)
{
    const quint32 mask = prefixMask(prefixLength);
    return (network & mask) == (address & mask);
}

// The array must already hold four bytes from the offset on.
void putBigEndian(QByteArray *bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        (*bytes)[offset + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

quint32 getBigEndian(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    // The cast keeps a high byte from setting the bits above it through sign extension.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

} // namespace Ipv4
