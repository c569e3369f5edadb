#pragma once

#include "udpservice.h"

// Bridge modules' address setting: an IP-SETUP datagram on the bridge port moves the module
// whose MAC ends in the datagram's two bytes, and its TCP service with it.
class IpSetupService : public UdpService
{
    Q_OBJECT

public:
    using UdpService::UdpService;

    QString serviceName() const override { return QStringLiteral("IP-SETUP"); }
    bool handleDatagram(const InboundDatagram &datagram) override;

signals:
    void bridgeMoved(int bridgeIndex);
};
