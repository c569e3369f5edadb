#pragma once

#include "labservice.h"

class LabModel;
class LabStats;

QT_BEGIN_NAMESPACE
class QTcpServer;
QT_END_NAMESPACE

// One of the two TCP ports of an instrument's firmware side, bound to the instrument's own
// address: the ASCII command channel (10001) or the firmware upload port (13192).
class InstrumentFirmwareService : public LabService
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
    bool start(QString *error) override;
    // Follows the instrument to the address a set datagram gave it.
    void rebind();

private:
    bool listen(QString *error);
    void onNewConnection();

    LabModel &m_model;
    LabStats &m_stats;
    int m_instrumentIndex;
    Port m_port;
    QTcpServer *m_server = nullptr;
};
