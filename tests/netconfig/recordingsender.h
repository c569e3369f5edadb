#pragma once

#include "changenetworkconfiguration.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>

// One call of sendDirected (directed) or sendBroadcast, with the interface list it would use.
struct SendCall
{
    bool directed = false;
    QHostAddress destination;
    QByteArray mac;
    quint16 port = 0;
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    quint32 dhcp = 0;
    QList<interfaces_t> interfaces;
};

// Records what would go on the wire instead of sending it, into a list that may outlive it.
class RecordingSender : public changeNetworkConfiguration
{
public:
    explicit RecordingSender(QList<SendCall> *calls)
        : m_calls(calls)
    {}

    void sendDirected(const QHostAddress &destination, const QByteArray &mac, quint16 port,
                      quint32 ip, quint32 mask, quint32 gateway, quint32 dhcp) override
    {
        *m_calls << SendCall{true, destination, mac, port, ip, mask, gateway, dhcp, interfaces};
    }
    void sendBroadcast(const QByteArray &mac, quint16 port, quint32 ip, quint32 mask,
                       quint32 gateway, quint32 dhcp) override
    {
        *m_calls << SendCall{false, QHostAddress(), mac, port, ip, mask, gateway, dhcp,
                             interfaces};
    }

private:
    QList<SendCall> *m_calls;
};
