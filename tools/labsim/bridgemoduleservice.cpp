/*
 * Serves either the setup port or the pin port of one bridge, with m_port deciding the fault
 * checks, the port number and the session type. The bridge is looked up by index on each call, so
 * a rebind picks up its current address. Each accepted connection is counted in the module's
 * record and gets its own session, a child of this service.
 */
#include "bridgemoduleservice.h"

#include "bridgemodule.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labstats.h"
#include "modulewire.h"
#include "pincontrolsession.h"
#include "setupmenusession.h"

#include <QTcpSocket>

BridgeModuleService::BridgeModuleService(
        LabModel &model, LabStats &stats, int bridgeIndex, Port port, QObject *parent)
    : DeviceTcpService(parent)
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

std::optional<DeviceTcpService::Listener> BridgeModuleService::listener() const
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    const BridgeModule *module = m_stats.module(m_bridgeIndex);
    // The setup port can refuse from the start by the lab file, or later once the module has
    // stored; the pin port refuses only by the lab file. A null module counts as not refusing.
    if ((m_port == Port::Setup && bridge.module.setup == SetupFault::Refuse) ||
        (m_port == Port::Setup && module && module->setupRefused()) ||
        (m_port == Port::Pins && bridge.module.pins == PinFault::Refuse))
        return std::nullopt;
    // The receive buffer stays at its default of 0, which leaves the system's size in place.
    return Listener{bridge.ip, m_port == Port::Setup ? ModuleWire::SetupPort : ModuleWire::PinPort};
}

void BridgeModuleService::accept(QTcpSocket *socket)
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    BridgeModule *module = m_stats.module(m_bridgeIndex);
    if (m_port == Port::Setup) {
        module->record().countSetupSession();
        new SetupMenuSession(socket, bridge, *module, this);
    } else {
        module->record().countPinConnection();
        new PinControlSession(socket, *module, this);
    }
}
