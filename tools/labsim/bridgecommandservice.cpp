/*
 * Serves the tunnel port of one simulated bridge, found in the model by its index. The base class
 * asks listener() where to listen and passes connections to accept(), which counts each one and
 * starts a session for it.
 */
#include "bridgecommandservice.h"

#include "bridgemodule.h"
#include "bridgesession.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labstats.h"
#include "wireconstants.h"

#include <QTcpSocket>

BridgeCommandService::BridgeCommandService(LabModel &model,
                                           LabStats &stats,
                                           int bridgeIndex,
                                           QObject *parent)
    : DeviceTcpService(parent)
    , m_model(model)
    , m_stats(stats)
    , m_bridgeIndex(bridgeIndex)
{}

QString BridgeCommandService::serviceName() const
{
    return QStringLiteral("bridge %1 tunnel")
            .arg(Ipv4::toString(m_model.bridges().at(m_bridgeIndex).ip));
}

std::optional<DeviceTcpService::Listener> BridgeCommandService::listener() const
{
    // Looked up on each call, so a change in the bridge's behaviour or its module's refusal shows
    // in the next answer.
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    // The module may be null; the configured behaviour then decides alone.
    const BridgeModule *module = m_stats.module(m_bridgeIndex);
    if (bridge.behaviour == BridgeBehaviour::Refuse || (module && module->tunnelRefused()))
        return std::nullopt;
    return Listener{bridge.ip, Wire::BridgeTunnelPort};
}

void BridgeCommandService::accept(QTcpSocket *socket)
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    m_stats.countTcpConnection(bridge.ip);
    // The pointer is not kept here: the session receives the socket and this service as its last
    // argument.
    new BridgeSession(socket, bridge, m_stats, m_stats.module(m_bridgeIndex), this);
}
