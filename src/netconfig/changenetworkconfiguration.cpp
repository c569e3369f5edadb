/*
 * Turns the texts and numbers of new network settings into datagrams and sends them over UDP
 * without waiting for a reply. sendNewConfiguration is the path of every send: it clears the
 * results of the previous call, reads the MAC, checks the numbers, and then calls sendDirected and
 * sendBroadcast. The broadcast half takes its interface list and IP-SETUP choice from members, so
 * these must be set first. applyRows repeats that path for each table row, and bridgeRows prepares
 * the flags it needs. The sends block the calling thread for short pauses.
 */
#include "changenetworkconfiguration.h"

#include "netconfigprotocol.h"

#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>

namespace {

// A row of the multi-device table: group, serial number, MAC, address, mask, gateway.
constexpr int rowLength = 6;
constexpr int rowMac = 2;
constexpr int rowAddress = 3;
constexpr int rowMask = 4;
constexpr int rowGateway = 5;

constexpr quint32 allOnes = 0xFFFFFFFFu;
constexpr int maxOctetDigits = 3;
constexpr int octetCount = 4;
constexpr int maxOctet = 255;

// Returns -1 for any other character, so callers test the sign before they combine two digits.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

void putBigEndian(QByteArray &bytes, int offset, quint32 value)
{
    bytes[offset] = char((value >> 24) & 0xFF);
    bytes[offset + 1] = char((value >> 16) & 0xFF);
    bytes[offset + 2] = char((value >> 8) & 0xFF);
    bytes[offset + 3] = char(value & 0xFF);
}

bool isZeroOrAllOnes(quint32 value)
{
    return value == 0 || value == allOnes;
}

} // namespace

changeNetworkConfiguration::changeNetworkConfiguration(QObject *parent)
    : QObject(parent)
{}

changeNetworkConfiguration::~changeNetworkConfiguration() = default;

QByteArray changeNetworkConfiguration::buildSetDatagram(const QByteArray &mac,
                                                        quint16 port,
                                                        quint32 ip,
                                                        quint32 mask,
                                                        quint32 gateway,
                                                        quint32 dhcp)
{
    // Too few bytes give an empty result, which the senders take as nothing to send. Bytes beyond
    // the sixth are cut off below.
    if (mac.size() < NetConfig::macLength)
        return QByteArray();
    // Created at full length, so that each field is written at its fixed offset. The replacements
    // swap equal lengths and therefore shift nothing behind them.
    QByteArray datagram(NetConfig::setLength, '\0');
    datagram.replace(
            0, NetConfig::markerLength, QByteArray(NetConfig::setMarker, NetConfig::markerLength));
    datagram.replace(NetConfig::setMacOffset, NetConfig::macLength, mac.left(NetConfig::macLength));
    datagram[NetConfig::setPortOffset] = char((port >> 8) & 0xFF);
    datagram[NetConfig::setPortOffset + 1] = char(port & 0xFF);
    putBigEndian(datagram, NetConfig::setIpOffset, ip);
    putBigEndian(datagram, NetConfig::setMaskOffset, mask);
    putBigEndian(datagram, NetConfig::setGatewayOffset, gateway);
    // The one little-endian field.
    for (int i = 0; i < 4; ++i)
        datagram[NetConfig::setDhcpOffset + i] = char((dhcp >> (8 * i)) & 0xFF);
    return datagram;
}

QByteArray changeNetworkConfiguration::buildIpSetupDatagram(const QByteArray &mac, quint32 ip)
{
    // Only bytes 4 and 5 are used, but a full MAC is still required, because reading them from a
    // shorter array would run past its end.
    if (mac.size() < NetConfig::macLength)
        return QByteArray();
    // The parts are appended in wire order: 14 prefix bytes, 2 of the MAC and 4 of the address
    // make the 20 of the datagram.
    QByteArray datagram = NetConfig::ipSetupPrefix();
    datagram.append(mac.at(NetConfig::ipSetupMacTailFirst));
    datagram.append(mac.at(NetConfig::ipSetupMacTailFirst + 1));
    QByteArray address(4, '\0');
    putBigEndian(address, 0, ip);
    datagram.append(address);
    return datagram;
}

QByteArray changeNetworkConfiguration::parseMacText(const QString &text)
{
    // Six pairs need the 17 characters of the full form; a shorter text would be read past
    // its end.
    if (text.size() < NetConfig::macTextLength)
        return QByteArray();
    QByteArray mac;
    for (int k = 0; k < NetConfig::macLength; ++k) {
        // The last pair, k = 5, lies at positions 15 and 16, the end of the 17 characters. Text
        // after that is not looked at.
        const int position = NetConfig::macTextStride * k;
        const int high = hexDigit(text.at(position));
        const int low = hexDigit(text.at(position + 1));
        if (high < 0 || low < 0)
            return QByteArray();
        mac.append(char(high * 16 + low));
    }
    return mac;
}

std::optional<quint32> changeNetworkConfiguration::parseAddressText(const QString &text)
{
    // Empty parts are kept by the split, so "10..0.1" still has four parts and is refused below
    // for its empty octet.
    const QStringList octets = text.trimmed().split(QLatin1Char('.'));
    if (octets.size() != octetCount)
        return std::nullopt;
    quint32 value = 0;
    for (const QString &octet : octets) {
        // Three digits at most also keep number at 999 or less, so the sum below cannot overflow.
        if (octet.isEmpty() || octet.size() > maxOctetDigits)
            return std::nullopt;
        int number = 0;
        // Compared with the ASCII digits, since QChar::isDigit would also accept the digits of
        // other scripts.
        for (const QChar c : octet) {
            if (c.unicode() < '0' || c.unicode() > '9')
                return std::nullopt;
            number = number * 10 + (c.unicode() - '0');
        }
        if (number > maxOctet)
            return std::nullopt;
        // Each octet pushes the earlier ones up by a byte: 192, 168, 0, 10 gives 0xC0, 0xC0A8,
        // 0xC0A800, 0xC0A8000A.
        value = (value << 8) | quint32(number);
    }
    return value;
}

changeNetworkConfiguration::Check changeNetworkConfiguration::checkValues(
        const QString &macText, quint16 port, quint32 ip, quint32 mask, quint32 gateway)
{
    if (parseMacText(macText).isEmpty())
        return Check::InvalidMac;
    return checkNumbers(port, ip, mask, gateway);
}

changeNetworkConfiguration::Check
changeNetworkConfiguration::checkNumbers(quint16 port, quint32 ip, quint32 mask, quint32 gateway)
{
    // Zero and all ones are the only values refused here; gapped masks and addresses of no host
    // are the matter of AddressRules. The DHCP switch is not passed in, so address, mask and
    // gateway are required even when it is on.
    if (isZeroOrAllOnes(ip))
        return Check::InvalidAddress;
    if (port == 0)
        return Check::InvalidPort;
    if (isZeroOrAllOnes(mask))
        return Check::InvalidMask;
    if (isZeroOrAllOnes(gateway))
        return Check::InvalidGateway;
    return Check::Valid;
}

void changeNetworkConfiguration::sendDirected(const QHostAddress &destination,
                                              const QByteArray &mac,
                                              quint16 port,
                                              quint32 ip,
                                              quint32 mask,
                                              quint32 gateway,
                                              quint32 dhcp)
{
    const QByteArray datagram = buildSetDatagram(mac, port, ip, mask, gateway, dhcp);
    if (datagram.isEmpty())
        return;
    QUdpSocket socket;
    // True means that the system accepted the whole datagram, not that an instrument received it.
    directedSent =
            socket.writeDatagram(datagram, destination, NetConfig::setPort) == datagram.size();
}

void changeNetworkConfiguration::sendBroadcast(const QByteArray &mac,
                                               quint16 port,
                                               quint32 ip,
                                               quint32 mask,
                                               quint32 gateway,
                                               quint32 dhcp)
{
    // Built once, as the same bytes go out from every interface.
    const QByteArray setDatagram = buildSetDatagram(mac, port, ip, mask, gateway, dhcp);
    const QByteArray ipSetupDatagram = buildIpSetupDatagram(mac, ip);
    if (setDatagram.isEmpty() || ipSetupDatagram.isEmpty())
        return;
    for (const interfaces_t &entry : qAsConst(interfaces)) {
        if (!entry.selected)
            continue;
        QUdpSocket socket;
        // Binding to the entry's own address makes it the source of the broadcast. ShareAddress
        // lets the port be used beside other sockets that share it too. An entry that cannot be
        // bound is skipped and the others still get their turn.
        if (!socket.bind(
                    QHostAddress(entry.ip), NetConfig::setPort, QAbstractSocket::ShareAddress)) {
            continue;
        }
        const qint64 written =
                socket.writeDatagram(setDatagram, QHostAddress::Broadcast, NetConfig::setPort);
        if (written == setDatagram.size())
            broadcastFrom << entry;
        // Sent whether or not the set datagram was written, and not recorded in broadcastFrom.
        // With it an interface costs two pauses, 10 ms in all, instead of one.
        if (ipSetup == IpSetup::Send) {
            QThread::msleep(NetConfig::sendPauseMs);
            socket.writeDatagram(ipSetupDatagram, QHostAddress::Broadcast, NetConfig::ipSetupPort);
        }
        socket.close();
        QThread::msleep(NetConfig::sendPauseMs);
    }
}

bool changeNetworkConfiguration::sendNewConfiguration(const QList<interfaces_t> &interfaceList,
                                                      const QString &macText,
                                                      quint16 port,
                                                      quint32 ip,
                                                      quint32 mask,
                                                      quint32 gateway,
                                                      quint32 dhcp,
                                                      const QHostAddress &destination,
                                                      IpSetup withIpSetup)
{
    // Cleared before any check, so that a refused call does not show what an earlier one sent.
    directedSent = false;
    broadcastFrom.clear();
    const QByteArray mac = parseMacText(macText);
    if (mac.isEmpty())
        return false;
    interfaces = interfaceList;
    // The MAC has been read above, so only the numbers are left to check.
    if (checkNumbers(port, ip, mask, gateway) != Check::Valid)
        return false;
    ipSetup = withIpSetup;
    sendDirected(destination, mac, port, ip, mask, gateway, dhcp);
    sendBroadcast(mac, port, ip, mask, gateway, dhcp);
    return true;
}

bool changeNetworkConfiguration::applyRows(const QList<interfaces_t> &interfaceList,
                                           const QList<QStringList> &rows,
                                           QList<int> *rejectedRows,
                                           const QList<bool> &bridgeRows)
{
    if (rows.isEmpty())
        return false;
    bool allSent = true;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        if (row.size() < rowLength) {
            // Rows before i have already been handled. With five rows and a short row 2, the
            // indices 2, 3 and 4 are appended. The list is not cleared first, so indices from an
            // earlier call would stay in it.
            for (int unsent = i; rejectedRows && unsent < rows.size(); ++unsent)
                rejectedRows->append(unsent);
            return false;
        }
        // An unreadable text becomes 0, which checkNumbers refuses, so the row is rejected without
        // a separate test.
        const quint32 ip = parseAddressText(row.at(rowAddress)).value_or(0);
        const quint32 mask = parseAddressText(row.at(rowMask)).value_or(0);
        const quint32 gateway = parseAddressText(row.at(rowGateway)).value_or(0);
        // Every call resets directedSent and broadcastFrom, so after the loop they describe the
        // last row handled. value(i) is false beyond the end of the flags, so an empty or short
        // list means no IP-SETUP for those rows.
        const bool sent = sendNewConfiguration(interfaceList,
                                               row.at(rowMac),
                                               NetConfig::instrumentCommandPort,
                                               ip,
                                               mask,
                                               gateway,
                                               NetConfig::dhcpOff,
                                               QHostAddress(QHostAddress::AnyIPv4),
                                               bridgeRows.value(i) ? IpSetup::Send : IpSetup::Skip);
        if (!sent) {
            allSent = false;
            if (rejectedRows)
                rejectedRows->append(i);
        }
    }
    return allSent;
}

QList<bool> changeNetworkConfiguration::bridgeRows(const QList<QStringList> &rows,
                                                   const QList<Device_t> &devices)
{
    QList<bool> flags;
    flags.reserve(rows.size());
    for (const QStringList &row : rows) {
        // A row too short to have a MAC yields an empty text here and so a false flag, which keeps
        // the flags in step with the row indices.
        const QByteArray mac = parseMacText(row.value(rowMac));
        // The emptiness test comes first because an unreadable MAC on both sides would otherwise
        // compare equal. Comparing bytes instead of texts lets "0a:1b" match "0A-1B" within a MAC.
        const bool bridge =
                !mac.isEmpty() &&
                std::any_of(devices.cbegin(), devices.cend(), [&mac](const Device_t &device) {
                    return isVarnoxDevice(device.code) && parseMacText(device.macAddress) == mac;
                });
        flags << bridge;
    }
    return flags;
}
