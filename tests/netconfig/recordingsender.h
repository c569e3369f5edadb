#pragma once

#include "netconfig/changenetworkconfiguration.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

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
    changeNetworkConfiguration::IpSetup ipSetup = changeNetworkConfiguration::IpSetup::Skip;
};

// Records what would go on the wire instead of sending it, into a list that may outlive it, and
// reports it as sent: the directed copy, and the broadcast from every selected entry whose name
// is not among unboundNames (as if its address could not be bound).
class RecordingSender : public changeNetworkConfiguration
{
public:
    explicit RecordingSender(QList<SendCall> *calls, const QStringList &unboundNames = {},
                             bool directedFails = false)
        : m_calls(calls)
        , m_unboundNames(unboundNames)
        , m_directedFails(directedFails)
    {}

    void sendDirected(const QHostAddress &destination, const QByteArray &mac, quint16 port,
                      quint32 ip, quint32 mask, quint32 gateway, quint32 dhcp) override
    {
        *m_calls << SendCall{true, destination, mac, port, ip, mask, gateway, dhcp, interfaces,
                             ipSetup};
        directedSent = !m_directedFails;
    }
    void sendBroadcast(const QByteArray &mac, quint16 port, quint32 ip, quint32 mask,
                       quint32 gateway, quint32 dhcp) override
    {
        *m_calls << SendCall{false, QHostAddress(), mac, port, ip, mask, gateway, dhcp,
                             interfaces, ipSetup};
        for (const interfaces_t &entry : qAsConst(interfaces)) {
            if (entry.selected && !m_unboundNames.contains(entry.name))
                broadcastFrom << entry;
        }
    }

private:
    QList<SendCall> *m_calls;
    QStringList m_unboundNames;
    bool m_directedFails;
};
