#pragma once

#include "datagramhandler.h"
#include "labservice.h"

class LabModel;
class LabStats;
class UdpPort;
struct LabInstrument;

// The instruments' side of discovery: answers "Quorvix Dev?" on the discovery port, by
// broadcast for every instrument of the link, by unicast for the instrument at that address.
class DiscoveryResponder : public LabService, public DatagramHandler
{
    Q_OBJECT

public:
    DiscoveryResponder(LabModel &model, LabStats &stats, UdpPort &port, QObject *parent = nullptr);

    QString serviceName() const override { return QStringLiteral("discovery"); }
    bool start(QString *error) override;
    bool handleDatagram(const InboundDatagram &datagram) override;

    // The datagram the instrument answers with: raw bytes, Dev or MS2 form, at its length.
    static QByteArray replyOf(const LabInstrument &instrument);

private:
    void answer(int instrumentIndex, quint32 to, quint16 toPort);
    void sendReply(int instrumentIndex, quint32 to, quint16 toPort);

    LabModel &m_model;
    LabStats &m_stats;
    UdpPort &m_port;
};
