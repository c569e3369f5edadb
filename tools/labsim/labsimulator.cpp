/*
 * Wires one lab together from a private copy of its model. The constructor creates the statistics,
 * the two shared UDP ports and the services, and start() then checks the links, opens the ports,
 * starts the services and last opens the control socket. Services report address changes back by
 * signal, and the handlers here rebind the TCP services that belong to the moved device. Those
 * handlers find the services by the device's index in the model.
 */
#include "labsimulator.h"

#include "bridgecommandservice.h"
#include "bridgediscovery.h"
#include "bridgemodule.h"
#include "bridgemoduleservice.h"
#include "controlserver.h"
#include "discoveryresponder.h"
#include "instrumentfirmwareservice.h"
#include "ipsetupservice.h"
#include "ipv4.h"
#include "labsimlog.h"
#include "setdatagramservice.h"
#include "udpport.h"
#include "wireconstants.h"

#include <QHostAddress>
#include <QNetworkInterface>

// m_stats keeps a reference to the model it is given, so it must get the member copy and not the
// parameter, and m_model must stay declared before it.
LabSimulator::LabSimulator(const LabModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_stats(m_model)
    , m_discoveryPort(new UdpPort(Wire::DiscoveryPort, m_model, m_stats, this))
    , m_bridgePort(new UdpPort(Wire::BridgePort, m_model, m_stats, this))
{
    registerServices();
}

void LabSimulator::registerServices()
{
    // Order matters where services share a port: each datagram goes to the first that takes it.
    m_services << new DiscoveryResponder(m_model, m_stats, *m_discoveryPort, this);
    // A set datagram can change an instrument's address, and its firmware ports must then follow
    // to the new one.
    auto *setService = new SetDatagramService(m_model, m_stats, *m_discoveryPort, this);
    connect(setService,
            &SetDatagramService::instrumentMoved,
            this,
            &LabSimulator::onInstrumentMoved);
    m_services << setService;
    m_services << new BridgeDiscovery(m_model, m_stats, *m_bridgePort, this);
    auto *ipSetup = new IpSetupService(m_model, m_stats, *m_bridgePort, this);
    connect(ipSetup, &IpSetupService::bridgeMoved, this, &LabSimulator::onBridgeMoved);
    m_services << ipSetup;
    // The tunnel is appended for every bridge, before the module check skips any, so a position in
    // m_bridgeServices is also the bridge index that onBridgeMoved() uses.
    for (int i = 0; i < m_model.bridges().size(); ++i) {
        auto *tunnel = new BridgeCommandService(m_model, m_stats, i, this);
        m_bridgeServices << tunnel;
        m_services << tunnel;
        if (!m_model.bridges().at(i).hasModule)
            continue;
        // A module that starts or stops refusing a port: its ports are bound again.
        if (BridgeModule *module = m_stats.module(i))
            connect(module, &BridgeModule::listenersChanged, this, [this, i] { onBridgeMoved(i); });
        // Both services go in under the same key, which the multi-hash keeps side by side, so
        // values(i) later returns the setup and the pin service together.
        for (const auto port :
             {BridgeModuleService::Port::Setup, BridgeModuleService::Port::Pins}) {
            auto *service = new BridgeModuleService(m_model, m_stats, i, port, this);
            m_moduleServices.insert(i, service);
            m_services << service;
        }
    }
    // An instrument without a firmware side gets no entry here, so moving it later finds nothing
    // to rebind.
    for (int i = 0; i < m_model.instruments().size(); ++i) {
        if (!m_model.instruments().at(i).hasFirmware)
            continue;
        for (const auto port :
             {InstrumentFirmwareService::Port::Command, InstrumentFirmwareService::Port::Upload}) {
            auto *service = new InstrumentFirmwareService(m_model, m_stats, i, port, this);
            m_firmwareServices.insert(i, service);
            m_services << service;
        }
    }
}

// The first step that fails ends the start. The control socket comes last, so a client that can
// connect to it finds the lab's services already started.
bool LabSimulator::start(const QString &controlPath, QString *error)
{
    QHash<int, int> interfaceOfIfindex;
    if (!mapInterfaces(&interfaceOfIfindex, error))
        return false;
    if (!m_discoveryPort->open(interfaceOfIfindex, error) ||
        !m_bridgePort->open(interfaceOfIfindex, error))
        return false;
    for (LabService *service : qAsConst(m_services)) {
        if (!service->start(error))
            return false;
    }
    // An empty path means a lab without a control socket, and m_control stays null.
    if (!controlPath.isEmpty()) {
        m_control = new ControlServer(m_model, m_stats, this);
        // Queued, so the quit reaches the outside from the event loop, after the handler that
        // emitted it has returned.
        connect(m_control,
                &ControlServer::quitRequested,
                this,
                &LabSimulator::quitRequested,
                Qt::QueuedConnection);
        if (!m_control->listen(controlPath, error))
            return false;
    }
    qCDebug(lcLab) << "lab up:" << m_model.instruments().size() << "instruments,"
                   << m_model.bridges().size() << "bridges," << m_services.size() << "services";
    return true;
}

// Fills a map from the system's link index to the lab's interface index: if the second lab
// interface has link index 7, the entry is 7 -> 1. The first interface without a matching link
// fails the whole lab.
bool LabSimulator::mapInterfaces(QHash<int, int> *interfaceOfIfindex, QString *error) const
{
    // The sim-side link of each lab interface is the one the lab script made for it: named as
    // its peer end and carrying its simAddress. Outside a lab's sim namespace there is no such
    // link, so the simulator never answers on a real network.
    const QVector<LabInterface> &interfaces = m_model.interfaces();
    for (int i = 0; i < interfaces.size(); ++i) {
        const LabInterface &lab = interfaces.at(i);
        const QNetworkInterface link = QNetworkInterface::interfaceFromName(lab.simName);
        // A name that matches nothing gives an invalid link with no address entries, so the loop
        // is harmless before isValid() is tested.
        bool carriesSimAddress = false;
        for (const QNetworkAddressEntry &entry : link.addressEntries())
            carriesSimAddress = carriesSimAddress || entry.ip() == QHostAddress(lab.simAddress);
        if (!link.isValid() || !carriesSimAddress) {
            *error = QStringLiteral("no link %1 carries %2 for interface %3; run inside the lab's "
                                    "sim namespace (lumetra-lab)")
                             .arg(lab.simName, Ipv4::toString(lab.simAddress), lab.name);
            return false;
        }
        interfaceOfIfindex->insert(link.index(), i);
    }
    return true;
}

// Runs for a new bridge address and also when a module changes which ports it refuses. The tunnel
// is rebound along with the module's ports in both cases; a bridge without a module has only the
// tunnel.
void LabSimulator::onBridgeMoved(int bridgeIndex)
{
    if (bridgeIndex >= 0 && bridgeIndex < m_bridgeServices.size())
        m_bridgeServices.at(bridgeIndex)->rebind();
    const QList<BridgeModuleService *> services = m_moduleServices.values(bridgeIndex);
    for (BridgeModuleService *service : services)
        service->rebind();
}

void LabSimulator::onInstrumentMoved(int instrumentIndex)
{
    const QList<InstrumentFirmwareService *> services = m_firmwareServices.values(instrumentIndex);
    for (InstrumentFirmwareService *service : services)
        service->rebind();
}
