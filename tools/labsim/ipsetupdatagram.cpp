/*
 * Recognises IP-SETUP datagrams by prefix and decodes complete ones into a MAC tail and a
 * host-order address.
 */
#include "ipsetupdatagram.h"

#include "ipv4.h"
#include "wireconstants.h"

bool hasIpSetupPrefix(const QByteArray &datagram)
{
    return datagram.startsWith(QByteArray(reinterpret_cast<const char *>(Wire::IpSetupPrefix),
                                          Wire::IpSetupPrefixLength));
}

bool parseIpSetupDatagram(const QByteArray &datagram, IpSetupRequest *request)
{
    // The fixed offsets below are read without further bounds checks, so the exact length comes
    // first.
    if (datagram.size() != Wire::IpSetupLength || !hasIpSetupPrefix(datagram))
        return false;
    request->macTail = datagram.mid(Wire::IpSetupMacTailOffset, Wire::IpSetupMacTailLength);
    request->ip = Ipv4::getBigEndian(datagram, Wire::IpSetupIpOffset);
    return true;
}
