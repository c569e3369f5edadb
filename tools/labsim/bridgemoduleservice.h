#pragma once

#include "labservice.h"

class LabModel;
class LabStats;

QT_BEGIN_NAMESPACE
class QTcpServer;
QT_END_NAMESPACE

// One of the two TCP ports of a bridge module's own, bound to the module's address: the text
// setup mode (9999) or the configurable-pin control port (30704).
class BridgeModuleService : public LabService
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
    bool start(QString *error) override;
    // Follows the module to the address an IP-SETUP datagram gave it.
    void rebind();

private:
    bool listen(QString *error);
    void onNewConnection();

    LabModel &m_model;
    LabStats &m_stats;
    int m_bridgeIndex;
    Port m_port;
    QTcpServer *m_server = nullptr;
};
