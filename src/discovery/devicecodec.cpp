/*
 * Turns the three kinds of discovery reply into Device_t records. A Dev reply is a fixed byte
 * layout: it is copied into a zero-filled buffer and its code is decoded first, because the code's
 * catalogue family decides how the module id, serial number and firmware bytes are read. An MS2
 * reply takes two steps: one of the two text functions strips the marker, then parseMs2Record maps
 * JSON keys to fields. A bridge reply yields just a code, a MAC and the sender's address. No state
 * is kept between calls, and hasMarker has to be tested before a datagram is handed to a parser.
 */
#include "devicecodec.h"

#include "catalog.h"
#include "discoveryprotocol.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstring>

namespace {

// Byte layout of a Dev reply.
constexpr int codeOffset = 60;
constexpr int macOffset = 62;
constexpr int ipOffset = 68;
constexpr int maskOffset = 72;
constexpr int gatewayOffset = 76;
constexpr int beamlineModuleIdOffset = 84;
constexpr int firmwareOffset = 92;
// The four bytes here have several readings: a big-endian number for beamline codes, digit-swapped
// hex for transducers and tools, and plain text inside a power supply's lines.
constexpr int serialOffset = 96;
constexpr int infoTextOffset = 100;
constexpr int infoTextEnd = 296;

// Lines of a power supply's information text.
constexpr int psFirmwareLine = 0;
constexpr int psSerialLine = 1;
constexpr int psModuleIdLine = 2;
constexpr int psDhcpLine = 4;
// Each minimum must exceed the line indexes read with it (2 with 4, and 4 with 6), because
// lineOrUnknown checks nothing else before indexing.
constexpr int psMinimumLines = 4;
constexpr int psMinimumLinesWithDhcp = 6;

const QString unknownText = QStringLiteral("Unknown");
const QString beamlineReference = QStringLiteral("2100");

// The datagram zero-filled to the reply limit, so every offset below is in bounds.
class ReplyBuffer
{
public:
    explicit ReplyBuffer(const QByteArray &datagram)
    {
        m_bytes.fill(0);
        const size_t length = std::min<size_t>(size_t(datagram.size()), m_bytes.size());
        if (length > 0)
            std::memcpy(m_bytes.data(), datagram.constData(), length);
    }

    // The offset is not checked, so callers must stay below datagramLimit; the layout constants
    // end at 296.
    quint8 at(int offset) const { return m_bytes[size_t(offset)]; }
    const char *data(int offset) const
    {
        return reinterpret_cast<const char *>(&m_bytes[size_t(offset)]);
    }

    // Bytes [begin, end) as local 8-bit text, up to the first zero byte.
    QString segment(int begin, int end) const
    {
        const char *start = data(begin);
        // The search is bounded by end, so a field without a terminator is taken at full length
        // and never runs into the next one.
        const void *zero = std::memchr(start, 0, size_t(end - begin));
        const int length = zero ? int(static_cast<const char *>(zero) - start) : end - begin;
        return QString::fromLocal8Bit(start, length);
    }

    // Takes exactly count characters, zero bytes included, unlike segment, which stops at the
    // first zero.
    QString latin1Chars(int offset, int count) const
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text.append(QLatin1Char(char(at(offset + i))));
        return text;
    }

    QString dottedQuad(int offset) const
    {
        return QStringLiteral("%1.%2.%3.%4")
                .arg(at(offset))
                .arg(at(offset + 1))
                .arg(at(offset + 2))
                .arg(at(offset + 3));
    }

    QByteArray bytes(int offset, int count) const { return QByteArray(data(offset), count); }

private:
    std::array<quint8, Discovery::datagramLimit> m_bytes;
};

// Each of the three segments is cut at its own first zero and the rest are still appended, so
// padding inside one field does not end the text: "1.0" plus a zero, followed by "5", reads as
// "1.05".
QString longReplyText(const ReplyBuffer &buffer)
{
    return buffer.segment(firmwareOffset, serialOffset)
            + buffer.segment(serialOffset, infoTextOffset)
            + buffer.segment(infoTextOffset, infoTextEnd);
}

QString shortReplyText(const ReplyBuffer &buffer)
{
    return buffer.segment(infoTextOffset, infoTextEnd);
}

QString lineOrUnknown(const QStringList &lines, int line, int minimumLines)
{
    // The whole minimum must be met even if the wanted line exists: with five lines, the DHCP line
    // at index 4 still reads as Unknown.
    return lines.size() >= minimumLines ? lines.at(line) : unknownText;
}

// Reads the four bytes as one big-endian number and marks up its decimal digits: 00 23 53 22 is
// 2315042 and becomes "23Y15W042". A text of five characters or fewer stays as it is.
QString beamlineSerialNumber(const ReplyBuffer &buffer)
{
    const qint32 value = qint32(quint32(buffer.at(serialOffset)) << 24
                                | quint32(buffer.at(serialOffset + 1)) << 16
                                | quint32(buffer.at(serialOffset + 2)) << 8
                                | quint32(buffer.at(serialOffset + 3)));
    QString text = QString::number(value);
    if (text.size() > 5) {
        text.insert(2, QLatin1Char('Y'));
        // Position 5 already counts the inserted Y, so the W lands after the fourth digit.
        text.insert(5, QLatin1Char('W'));
    }
    return text;
}

std::array<QString, 4> swappedSerialBytes(const ReplyBuffer &buffer)
{
    return {swappedHexByte(buffer.at(serialOffset)),
            swappedHexByte(buffer.at(serialOffset + 1)),
            swappedHexByte(buffer.at(serialOffset + 2)),
            swappedHexByte(buffer.at(serialOffset + 3))};
}

// Joins four swapped bytes: 32 51 10 24 give "23", "15", "01", "42" and so "23Y15W0142".
QString yearWeekSerial(const std::array<QString, 4> &h)
{
    return h[0] + QLatin1Char('Y') + h[1] + QLatin1Char('W') + h[2] + h[3];
}

// Chooses between two layouts by the first swapped byte read as a decimal number: 16 to 70 gives
// the Y/W form, anything else the A/X form. A byte with a hex letter, such as A1 read as "1a", is
// no decimal number and takes the second form.
QString transducerSerialNumber(const ReplyBuffer &buffer)
{
    const std::array<QString, 4> h = swappedSerialBytes(buffer);
    bool isNumber = false;
    int year = h[0].toInt(&isNumber, 10);
    if (!isNumber)
        year = 0;
    if (year >= 16 && year <= 70)
        return yearWeekSerial(h);

    // Bytes 21 43 65 87 give "12345678"; the steps below turn it into "12A34567" and then
    // "12A34X567".
    QString s = h[0] + h[1] + h[2] + h[3];
    if (s.at(2).toUpper() != QLatin1Char('A')) {
        s.insert(2, QLatin1Char('A'));
        // Dropping the last digit makes up for the inserted A, so the text has eight characters on
        // both paths before the X goes in.
        s.remove(8, 1);
    }
    s.insert(5, QLatin1Char('X'));
    return s.toUpper();
}

// For keys that have a field of their own, a value that is not a JSON string leaves the field
// empty; only extra pairs keep numbers and booleans.
QString jsonValueText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Extra pairs are shown to the user as they came; a number or a boolean keeps its JSON spelling.
QString extraValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // A whole number that the reader keeps as a 64-bit integer is written whole: Qt 5's
        // writer would round one beyond 2^53 through a double, Qt 6's does not.
        if (const QVariant number = value.toVariant(); number.userType() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        Q_FALLTHROUGH();
    case QJsonValue::Bool: {
        // QJsonDocument holds an array or an object but no bare value, so the value is wrapped and
        // the two brackets are cut off again: "[1.5]" becomes "1.5".
        const QJsonArray wrapped{value};
        const QByteArray json = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    // Null, arrays and objects become empty text, while parseMs2Record still keeps their key.
    default:
        return QString();
    }
}

// The byte as two lower-case hexadecimal digits.
QString hexPair(quint8 byte)
{
    // The zero padding matters to swappedHexByte, which reads both digits: 0x0A must be "0a", not
    // "a".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// Six bytes as upper-case hexadecimal pairs joined by ':'.
QString formatMacAddress(const QByteArray &bytes)
{
    QStringList groups;
    for (char byte : bytes)
        groups.append(hexPair(quint8(byte)).toUpper());
    return groups.join(QLatin1Char(':'));
}

} // namespace

QString swappedHexByte(quint8 byte)
{
    const QString hex = hexPair(byte);
    return QString(hex.at(1)) + hex.at(0);
}

bool hasMarker(const QByteArray &datagram, const char *marker)
{
    // The size test comes first so that a short datagram is never compared beyond its end; marker
    // must point to at least 12 bytes.
    return datagram.size() >= Discovery::markerLength
            && std::memcmp(datagram.constData(), marker, Discovery::markerLength) == 0;
}

Device_t parseDevRecord(const QByteArray &datagram)
{
    const ReplyBuffer buffer(datagram);
    Device_t device;

    // The two bytes are read as four hex digits, so 0x21 0x00 is the code "2100".
    QString code = (hexPair(buffer.at(codeOffset)) + hexPair(buffer.at(codeOffset + 1))).toUpper();
    // An unknown beamline code falls back to its product line's base code.
    if (code.startsWith(QLatin1Char('2')) && catalogFamily(code).isEmpty())
        code = code.left(2) + QLatin1String("00");
    device.code = code;

    // A quench detector's reply is laid out like a beamline one, so it borrows that family for
    // parsing only; group, description and DHCP still go by its own code.
    const QString parseFamily = isQuenchDetector(code) ? catalogFamily(beamlineReference)
                                                       : catalogFamily(code);
    const bool ps = parseFamily == familyNames.value(0);
    const bool bl = parseFamily == familyNames.value(1);
    const bool ct = parseFamily == familyNames.value(2);
    const bool tools = parseFamily == familyNames.value(3);

    // Splitting always gives at least one entry, even for empty text, so the line count alone
    // tells whether the reply has the expected lines.
    const QStringList lines = longReplyText(buffer).split(QStringLiteral("\r\n"));

    if (ps) {
        device.moduleId = lineOrUnknown(lines, psModuleIdLine, psMinimumLines);
        device.serialNumber = lineOrUnknown(lines, psSerialLine, psMinimumLines);
        device.firmwareVersion = lineOrUnknown(lines, psFirmwareLine, psMinimumLines);
    } else {
        if (bl) {
            device.moduleId = buffer.latin1Chars(beamlineModuleIdOffset, 4);
            device.serialNumber = beamlineSerialNumber(buffer);
        } else if (ct || tools) {
            const QString moduleText = shortReplyText(buffer);
            device.moduleId = moduleText.isEmpty() ? unknownText : moduleText;
            device.serialNumber = ct ? transducerSerialNumber(buffer)
                                     : yearWeekSerial(swappedSerialBytes(buffer));
        } else {
            device.moduleId = unknownText;
            device.serialNumber = unknownText;
        }
        // Four characters are spread over three parts: "0123" becomes "0.1.23".
        const QString fw = buffer.latin1Chars(firmwareOffset, 4);
        device.firmwareVersion = fw.left(1) + QLatin1Char('.') + fw.mid(1, 1) + QLatin1Char('.')
                + fw.mid(2, 2);
    }

    // The lookups use the code after the fallback above, so an unknown "21" code gets the texts of
    // "2100".
    device.group = catalogGroup(code);
    device.description = catalogDescription(code);
    device.macAddress = formatMacAddress(buffer.bytes(macOffset, 6));
    device.ipAddress = buffer.dottedQuad(ipOffset);
    device.subnetMask = buffer.dottedQuad(maskOffset);
    device.gateway = buffer.dottedQuad(gatewayOffset);

    // DHCP follows the code's own family, so a quench detector reads it like a power supply.
    if (catalogFamily(code) == familyNames.value(0))
        device.dhcp = lineOrUnknown(lines, psDhcpLine, psMinimumLinesWithDhcp);

    return device;
}

std::optional<Device_t> parseMs2Record(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    Device_t device;
    const QJsonObject object = document.object();
    // QJsonObject iterates in key order, so the extra pairs end up sorted by key and not in the
    // order of the reply.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // The default must be -1 because 0 is a valid tag; an unknown key would otherwise
        // overwrite the first field.
        const int tag = deviceTags.key(it.key(), -1);
        if (tag >= 0)
            device.setField(tag, jsonValueText(it.value()));
        else
            device.extraInfo.append({{it.key(), extraValueText(it.value())}});
    }
    return device;
}

QString ms2ListenerText(const QByteArray &datagram)
{
    // The order is limit, first zero byte, then marker: remove() deletes the marker wherever it
    // occurs, and a text without one passes unchanged.
    const QByteArray limited = datagram.left(Discovery::datagramLimit);
    const int zero = limited.indexOf('\0');
    QString text = QString::fromUtf8(zero < 0 ? limited : limited.left(zero));
    return text.remove(QLatin1String(Discovery::ms2ReplyMarker));
}

QString ms2UnicastText(const QByteArray &datagram)
{
    // The first 12 bytes are dropped without being looked at and the text is not cut at a zero
    // byte. A datagram of 12 bytes or fewer gives empty text, which parseMs2Record rejects.
    return QString::fromLatin1(
            datagram.left(Discovery::datagramLimit).mid(Discovery::markerLength));
}

std::optional<Device_t> handleBridgeReply(const QByteArray &datagram, const QHostAddress &sender)
{
    // The minimum of 30 is offset 24 plus six bytes, so the MAC below is always complete.
    if (datagram.size() < Discovery::bridgeReplyMinimum)
        return std::nullopt;
    Device_t device;
    device.code = QLatin1String(Discovery::bridgeCode);
    device.macAddress = formatMacAddress(datagram.mid(Discovery::bridgeMacOffset, 6));
    bool isIpv4 = false;
    const quint32 ipv4 = sender.toIPv4Address(&isIpv4);
    device.ipAddress = isIpv4 ? QHostAddress(ipv4).toString() : sender.toString();
    return device;
}
