#pragma once

#include "datagramhandler.h"
#include "labservice.h"

class LabModel;
class LabStats;
class UdpPort;

// Instruments' address setting: a set datagram on the discovery port gives the instrument with
// that MAC new network settings. Nothing is answered; its next reply shows them.
class SetDatagramService : public LabService, public DatagramHandler
{
    Q_OBJECT

public:
    SetDatagramService(LabModel &model, LabStats &stats, UdpPort &port, QObject *parent = nullptr);

    QString serviceName() const override { return QStringLiteral("set datagrams"); }
    bool start(QString *error) override;
    bool handleDatagram(const InboundDatagram &datagram) override;

private:
    LabModel &m_model;
    LabStats &m_stats;
    UdpPort &m_port;
};
