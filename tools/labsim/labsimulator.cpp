#include "labsimulator.h"

#include "bridgecommandservice.h"
#include "bridgediscovery.h"
#include "controlserver.h"
#include "discoveryresponder.h"
#include "ipsetupservice.h"
#include "ipv4.h"
#include "labsimlog.h"
#include "setdatagramservice.h"
#include "udpport.h"
#include "wireconstants.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <net/if.h>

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
    m_services << new SetDatagramService(m_model, m_stats, *m_discoveryPort, this);
    m_services << new BridgeDiscovery(m_model, m_stats, *m_bridgePort, this);
    auto *ipSetup = new IpSetupService(m_model, m_stats, *m_bridgePort, this);
    connect(ipSetup, &IpSetupService::bridgeMoved, this, &LabSimulator::onBridgeMoved);
    m_services << ipSetup;
    for (int i = 0; i < m_model.bridges().size(); ++i) {
        auto *tunnel = new BridgeCommandService(m_model, m_stats, i, this);
        m_bridgeServices << tunnel;
        m_services << tunnel;
    }
}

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
    if (!controlPath.isEmpty()) {
        m_control = new ControlServer(m_model, m_stats, this);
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

bool LabSimulator::mapInterfaces(QHash<int, int> *interfaceOfIfindex, QString *error) const
{
    // The sim-side link of each lab interface is the one carrying its simAddress; failing that,
    // the one with its sim-side name.
    const QList<QNetworkInterface> links = QNetworkInterface::allInterfaces();
    const QVector<LabInterface> &interfaces = m_model.interfaces();
    for (int i = 0; i < interfaces.size(); ++i) {
        const QHostAddress simAddress(interfaces.at(i).simAddress);
        int ifindex = 0;
        for (const QNetworkInterface &link : links) {
            for (const QNetworkAddressEntry &entry : link.addressEntries()) {
                if (entry.ip() == simAddress)
                    ifindex = link.index();
            }
        }
        if (ifindex == 0)
            ifindex = int(if_nametoindex(interfaces.at(i).simName.toLocal8Bit().constData()));
        if (ifindex == 0) {
            *error = QStringLiteral("no link carries %1 for interface %2; run inside the lab's "
                                    "sim namespace (lumetra-lab)")
                             .arg(Ipv4::toString(interfaces.at(i).simAddress),
                                  interfaces.at(i).name);
            return false;
        }
        interfaceOfIfindex->insert(ifindex, i);
    }
    return true;
}

void LabSimulator::onBridgeMoved(int bridgeIndex)
{
    if (bridgeIndex >= 0 && bridgeIndex < m_bridgeServices.size())
        m_bridgeServices.at(bridgeIndex)->rebind();
}
