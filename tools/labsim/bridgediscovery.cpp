/*
 * Answers a datagram that equals the bridge query byte for byte, once for each bridge it addresses
 * on the interface it came in on; other payloads are left to other handlers.
 */
#include "bridgediscovery.h"

#include "bridgereply.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "udpport.h"
#include "wireconstants.h"

bool BridgeDiscovery::handleDatagram(const InboundDatagram &datagram)
{
    const QByteArray query(reinterpret_cast<const char *>(Wire::BridgeQuery),
                           Wire::BridgeQueryLength);
    if (datagram.payload != query)
        return false;
    m_stats.countBridgeQuery(datagram.interfaceIndex);
    for (const LabBridge &bridge : m_model.bridges()) {
        if (bridge.interfaceIndex != datagram.interfaceIndex)
            continue;
        // A broadcast addresses all bridges on the interface, so two of them send two replies; a
        // unicast gets one only from a bridge that has the destination address.
        if (datagram.broadcast || bridge.ip == datagram.destination)
            m_port.send(bridge.ip, datagram.sender, datagram.senderPort, bridgeReply(bridge));
    }
    qCDebug(lcLab) << "bridge query on" << m_model.interfaceName(datagram.interfaceIndex);
    return true;
}
