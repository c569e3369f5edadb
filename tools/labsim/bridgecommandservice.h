#pragma once

#include "labservice.h"

class LabModel;
class LabStats;

QT_BEGIN_NAMESPACE
class QTcpServer;
QT_END_NAMESPACE

// One bridge module's serial tunnel on TCP 10001, bound to the module's own address, with the
// driver (or its absence) behind it as the lab file describes.
class BridgeCommandService : public LabService
{
    Q_OBJECT

public:
    BridgeCommandService(LabModel &model,
                         LabStats &stats,
                         int bridgeIndex,
                         QObject *parent = nullptr);

    QString serviceName() const override;
    bool start(QString *error) override;
    // Follows the module to the address it was given.
    void rebind();

private:
    bool listen(QString *error);
    void onNewConnection();

    LabModel &m_model;
    LabStats &m_stats;
    int m_bridgeIndex;
    QTcpServer *m_server = nullptr;
};
