#pragma once

#include <QByteArray>

// One datagram as it reached the sim namespace, with the lab interface it came in on.
struct InboundDatagram
{
    QByteArray payload;
    quint32 sender = 0;
    quint16 senderPort = 0;
    quint32 destination = 0; // from the IP header
    int ifindex = 0;
    int interfaceIndex = -1; // index into the lab's interfaces, -1 when not a lab link
    bool broadcast = false;  // limited or subnet broadcast
};
