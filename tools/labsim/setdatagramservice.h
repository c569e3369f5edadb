#pragma once

#include "udpservice.h"

// Instruments' address setting: a set datagram on the discovery port gives the instrument with
// that MAC new network settings, and moves its TCP services with it. Nothing is answered; its
// next reply shows them.
class SetDatagramService : public UdpService
{
    Q_OBJECT

public:
    using UdpService::UdpService;

    QString serviceName() const override { return QStringLiteral("set datagrams"); }
    bool handleDatagram(const InboundDatagram &datagram) override;

signals:
    void instrumentMoved(int instrumentIndex);
};
