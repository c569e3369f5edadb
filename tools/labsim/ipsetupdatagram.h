#pragma once

#include <QByteArray>

// A decoded IP-SETUP datagram: a new address for the bridge module whose MAC ends in macTail.
struct IpSetupRequest
{
    QByteArray macTail; // MAC bytes 4 and 5
    quint32 ip = 0;
};

bool hasIpSetupPrefix(const QByteArray &datagram);
// False unless the datagram is a complete IP-SETUP datagram.
bool parseIpSetupDatagram(const QByteArray &datagram, IpSetupRequest *request);
