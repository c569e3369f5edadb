#pragma once

#include "devicetcpservice.h"

class LabModel;
class LabStats;

// One of the two TCP ports of a bridge module's own, bound to the module's address: the text
// setup mode (9999) or the configurable-pin control port (30704).
class BridgeModuleService : public DeviceTcpService
{
    Q_OBJECT

public:
    enum class Port { Setup, Pins };

    BridgeModuleService(LabModel &model,
                        LabStats &stats,
                        int bridgeIndex,
                        Port port,
                        QObject *parent = nullptr);

    QString serviceName() const override;

private:
    std::optional<Listener> listener() const override;
    void accept(QTcpSocket *socket) override;

    LabModel &m_model;
    LabStats &m_stats;
    int m_bridgeIndex;
    Port m_port;
};
