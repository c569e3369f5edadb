#pragma once

#include "datagramhandler.h"
#include "labservice.h"

class LabModel;
class LabStats;
class UdpPort;

// Bridge modules' address setting: an IP-SETUP datagram on the bridge port moves the module
// whose MAC ends in the datagram's two bytes, and its TCP service with it.
class IpSetupService : public LabService, public DatagramHandler
{
    Q_OBJECT

public:
    IpSetupService(LabModel &model, LabStats &stats, UdpPort &port, QObject *parent = nullptr);

    QString serviceName() const override { return QStringLiteral("IP-SETUP"); }
    bool start(QString *error) override;
    bool handleDatagram(const InboundDatagram &datagram) override;

signals:
    void bridgeMoved(int bridgeIndex);

private:
    LabModel &m_model;
    LabStats &m_stats;
    UdpPort &m_port;
};
