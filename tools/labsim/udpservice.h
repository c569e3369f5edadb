#pragma once

#include "inbounddatagram.h"
#include "labservice.h"

class LabModel;
class LabStats;
class UdpPort;

// A service on one of the lab's shared UDP ports: the port offers it each datagram that no
// service before it took.
class UdpService : public LabService
{
    Q_OBJECT

public:
    UdpService(LabModel &model, LabStats &stats, UdpPort &port, QObject *parent = nullptr);

    // Joins the services of the port.
    bool start(QString *error) override;
    // Returns true when the datagram belonged to this service.
    virtual bool handleDatagram(const InboundDatagram &datagram) = 0;

protected:
    LabModel &m_model;
    LabStats &m_stats;
    UdpPort &m_port;
};
