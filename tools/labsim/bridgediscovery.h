#pragma once

#include "datagramhandler.h"
#include "labservice.h"

class LabModel;
class LabStats;
class UdpPort;

// The bridge modules' discovery: answers the four-byte query on the bridge port with each
// module's reply, from the module's own address.
class BridgeDiscovery : public LabService, public DatagramHandler
{
    Q_OBJECT

public:
    BridgeDiscovery(LabModel &model, LabStats &stats, UdpPort &port, QObject *parent = nullptr);

    QString serviceName() const override { return QStringLiteral("bridge discovery"); }
    bool start(QString *error) override;
    bool handleDatagram(const InboundDatagram &datagram) override;

private:
    LabModel &m_model;
    LabStats &m_stats;
    UdpPort &m_port;
};
