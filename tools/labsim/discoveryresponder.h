#pragma once

#include "udpservice.h"

struct LabInstrument;

// The instruments' side of discovery: answers "Quorvix Dev?" on the discovery port, by
// broadcast for every instrument of the link, by unicast for the instrument at that address.
class DiscoveryResponder : public UdpService
{
    Q_OBJECT

public:
    using UdpService::UdpService;

    QString serviceName() const override { return QStringLiteral("discovery"); }
    bool handleDatagram(const InboundDatagram &datagram) override;

    // The datagram the instrument answers with: raw bytes, Dev or MS2 form, at its length.
    static QByteArray replyOf(const LabInstrument &instrument);

private:
    void answer(int instrumentIndex, quint32 to, quint16 toPort);
    void sendReply(int instrumentIndex, quint32 to, quint16 toPort);
};
