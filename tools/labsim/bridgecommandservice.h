#pragma once

#include "devicetcpservice.h"

class LabModel;
class LabStats;

// One bridge module's serial tunnel on TCP 10001, bound to the module's own address, with the
// driver (or its absence) behind it as the lab file describes.
class BridgeCommandService : public DeviceTcpService
{
    Q_OBJECT

public:
    BridgeCommandService(LabModel &model,
                         LabStats &stats,
                         int bridgeIndex,
                         QObject *parent = nullptr);

    QString serviceName() const override;

private:
    std::optional<Listener> listener() const override;
    void accept(QTcpSocket *socket) override;

    LabModel &m_model;
    LabStats &m_stats;
    int m_bridgeIndex;
};
