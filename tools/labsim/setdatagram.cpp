/*
 * Splits recognition from decoding: hasSetMarker() tells whether a datagram is of this kind at
 * all, and parseSetDatagram() also demands the exact length before it reads any field.
 */
#include "setdatagram.h"

#include "ipv4.h"
#include "wireconstants.h"

bool hasSetMarker(const QByteArray &datagram)
{
    return datagram.startsWith(QByteArray(Wire::SetMarker, Wire::MarkerLength));
}

bool parseSetDatagram(const QByteArray &datagram, SetRequest *request)
{
    // The exact size keeps the fixed offsets below within the datagram; on false, *request is left
    // untouched.
    if (datagram.size() != Wire::SetLength || !hasSetMarker(datagram))
        return false;
    request->mac = datagram.mid(Wire::SetMacOffset, Wire::MacLength);
    // High byte first: 27 11 gives 10001.
    request->port = quint16((quint8(datagram.at(Wire::SetPortOffset)) << 8) |
                            quint8(datagram.at(Wire::SetPortOffset + 1)));
    request->ip = Ipv4::getBigEndian(datagram, Wire::SetIpOffset);
    request->mask = Ipv4::getBigEndian(datagram, Wire::SetMaskOffset);
    request->gateway = Ipv4::getBigEndian(datagram, Wire::SetGatewayOffset);
    // The DHCP switch is the one little-endian field.
    quint32 dhcp = 0;
    for (int i = 3; i >= 0; --i)
        dhcp = (dhcp << 8) | quint8(datagram.at(Wire::SetDhcpOffset + i));
    request->dhcp = dhcp;
    return true;
}
