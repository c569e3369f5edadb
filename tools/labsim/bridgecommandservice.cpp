#include "bridgecommandservice.h"

#include "bridgesession.h"
#include "devicelistener.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "wireconstants.h"

#include <QTcpServer>
#include <QTcpSocket>

BridgeCommandService::BridgeCommandService(LabModel &model,
                                           LabStats &stats,
                                           int bridgeIndex,
                                           QObject *parent)
    : LabService(parent)
    , m_model(model)
    , m_stats(stats)
    , m_bridgeIndex(bridgeIndex)
{}

QString BridgeCommandService::serviceName() const
{
    return QStringLiteral("bridge %1 tunnel")
            .arg(Ipv4::toString(m_model.bridges().at(m_bridgeIndex).ip));
}

bool BridgeCommandService::start(QString *error)
{
    return listen(error);
}

void BridgeCommandService::rebind()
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

bool BridgeCommandService::listen(QString *error)
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    // A refusing module has no listener at all, so the kernel answers with a reset.
    if (bridge.behaviour == BridgeBehaviour::Refuse)
        return true;

    m_server = listenOnDeviceAddress(bridge.ip, Wire::BridgeTunnelPort, 0, this, error);
    if (!m_server)
        return false;
    connect(m_server, &QTcpServer::newConnection, this, &BridgeCommandService::onNewConnection);
    return true;
}

void BridgeCommandService::onNewConnection()
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_stats.countTcpConnection(bridge.ip);
        new BridgeSession(socket, bridge, m_stats, m_stats.module(m_bridgeIndex), this);
        qCDebug(lcLab).noquote() << "connection to bridge" << Ipv4::toString(bridge.ip);
    }
}
