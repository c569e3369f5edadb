#pragma once

#include "inbounddatagram.h"

#include <QHash>
#include <QObject>
#include <QVector>

class LabModel;
class LabStats;
class UdpService;

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

// One UDP port of the sim namespace bound to every address, shared by the services that listen
// on it. It learns each datagram's link and destination (IP_PKTINFO), which Qt's sockets do not
// tell, and sends replies from whichever instrument address a service names.
class UdpPort : public QObject
{
    Q_OBJECT

public:
    UdpPort(quint16 port, const LabModel &model, LabStats &stats, QObject *parent = nullptr);
    ~UdpPort() override;

    // interfaceOfIfindex maps the sim-side links to lab interfaces.
    bool open(const QHash<int, int> &interfaceOfIfindex, QString *error);
    // Services are offered each datagram in the order in which they were added.
    void addService(UdpService *service);
    bool send(quint32 from, quint32 to, quint16 toPort, const QByteArray &payload);
    quint16 port() const { return m_port; }

private:
    void onActivated();
    bool receive(InboundDatagram *datagram);

    quint16 m_port;
    const LabModel &m_model;
    LabStats &m_stats;
    QHash<int, int> m_interfaceOfIfindex;
    QVector<UdpService *> m_services;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
