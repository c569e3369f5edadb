#pragma once

#include "udpservice.h"

// The bridge modules' discovery: answers the four-byte query on the bridge port with each
// module's reply, from the module's own address.
class BridgeDiscovery : public UdpService
{
    Q_OBJECT

public:
    using UdpService::UdpService;

    QString serviceName() const override { return QStringLiteral("bridge discovery"); }
    bool handleDatagram(const InboundDatagram &datagram) override;
};
