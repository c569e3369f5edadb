#include "bridgemoduleservice.h"

#include "bridgemodule.h"
#include "devicelistener.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "modulewire.h"
#include "pincontrolsession.h"
#include "setupmenusession.h"

#include <QTcpServer>
#include <QTcpSocket>

BridgeModuleService::BridgeModuleService(
        LabModel &model, LabStats &stats, int bridgeIndex, Port port, QObject *parent)
    : LabService(parent)
    , m_model(model)
    , m_stats(stats)
    , m_bridgeIndex(bridgeIndex)
    , m_port(port)
{}

QString BridgeModuleService::serviceName() const
{
    return QStringLiteral("bridge %1 %2")
            .arg(Ipv4::toString(m_model.bridges().at(m_bridgeIndex).ip),
                 m_port == Port::Setup ? QStringLiteral("setup mode")
                                       : QStringLiteral("pin control"));
}

bool BridgeModuleService::start(QString *error)
{
    return listen(error);
}

void BridgeModuleService::rebind()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    QString error;
    if (!listen(&error))
        qCDebug(lcLab).noquote() << error;
}

bool BridgeModuleService::listen(QString *error)
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    // A refusing port has no listener at all, so the kernel answers with a reset.
    if ((m_port == Port::Setup && bridge.module.setup == SetupFault::Refuse) ||
        (m_port == Port::Pins && bridge.module.pins == PinFault::Refuse))
        return true;

    const quint16 port = m_port == Port::Setup ? ModuleWire::SetupPort : ModuleWire::PinPort;
    m_server = listenOnDeviceAddress(bridge.ip, port, 0, this, error);
    if (!m_server)
        return false;
    connect(m_server, &QTcpServer::newConnection, this, &BridgeModuleService::onNewConnection);
    return true;
}

void BridgeModuleService::onNewConnection()
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    BridgeModule *module = m_stats.module(m_bridgeIndex);
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_port == Port::Setup) {
            module->record().countSetupSession();
            new SetupMenuSession(socket, bridge, *module, this);
        } else {
            module->record().countPinConnection();
            new PinControlSession(socket, *module, this);
        }
        qCDebug(lcLab).noquote() << "connection to" << serviceName();
    }
}
