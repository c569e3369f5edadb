#pragma once

#include <QByteArray>

// A decoded "Quorvix Set:" datagram: new network settings for the instrument with that MAC.
struct SetRequest
{
    QByteArray mac;
    quint16 port = 0;
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    quint32 dhcp = 0;
};

bool hasSetMarker(const QByteArray &datagram);
// False unless the datagram is a complete set datagram.
bool parseSetDatagram(const QByteArray &datagram, SetRequest *request);
