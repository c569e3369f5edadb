#pragma once

#include "labmodel.h"
#include "labstats.h"

#include <QHash>
#include <QObject>
#include <QVector>

class BridgeCommandService;
class BridgeModuleService;
class ControlServer;
class InstrumentFirmwareService;
class LabService;
class UdpPort;

// The whole lab in one process: the shared UDP ports, the services the lab's devices need, and
// the control socket.
class LabSimulator : public QObject
{
    Q_OBJECT

public:
    explicit LabSimulator(const LabModel &model, QObject *parent = nullptr);

    // Binds every socket; false with a one-line reason.
    bool start(const QString &controlPath, QString *error);

signals:
    void quitRequested();

private:
    bool mapInterfaces(QHash<int, int> *interfaceOfIfindex, QString *error) const;
    void registerServices();
    void onBridgeMoved(int bridgeIndex);
    void onInstrumentMoved(int instrumentIndex);

    LabModel m_model;
    LabStats m_stats;
    UdpPort *m_discoveryPort;
    UdpPort *m_bridgePort;
    QVector<LabService *> m_services;
    QVector<BridgeCommandService *> m_bridgeServices;
    // The setup mode and pin control port of each bridge with a module.
    QMultiHash<int, BridgeModuleService *> m_moduleServices;
    // The command channel and upload port of each instrument with a firmware side.
    QMultiHash<int, InstrumentFirmwareService *> m_firmwareServices;
    ControlServer *m_control = nullptr;
};
