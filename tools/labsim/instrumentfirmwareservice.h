#pragma once

#include "devicetcpservice.h"

class LabModel;
class LabStats;

// One of the two TCP ports of an instrument's firmware side, bound to the instrument's own
// address: the ASCII command channel (10001) or the firmware upload port (13192).
class InstrumentFirmwareService : public DeviceTcpService
{
    Q_OBJECT

public:
    enum class Port { Command, Upload };

    InstrumentFirmwareService(LabModel &model,
                              LabStats &stats,
                              int instrumentIndex,
                              Port port,
                              QObject *parent = nullptr);

    QString serviceName() const override;

private:
    std::optional<Listener> listener() const override;
    void accept(QTcpSocket *socket) override;

    LabModel &m_model;
    LabStats &m_stats;
    int m_instrumentIndex;
    Port m_port;
};
