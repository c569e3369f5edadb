/*
 * Applies IP-SETUP datagrams to the bridges in the model, announces each move by signal and
 * records the datagram with its outcome.
 */
#include "ipsetupservice.h"

#include "ipsetupdatagram.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "wireconstants.h"

bool IpSetupService::handleDatagram(const InboundDatagram &datagram)
{
    // The prefix alone decides ownership: a datagram of the wrong length is still consumed and
    // recorded as not applied.
    if (!hasIpSetupPrefix(datagram.payload))
        return false;
    IpSetupRequest request;
    bool applied = false;
    if (parseIpSetupDatagram(datagram.payload, &request)) {
        QVector<LabBridge> &bridges = m_model.bridges();
        for (int i = 0; i < bridges.size(); ++i) {
            LabBridge &bridge = bridges[i];
            if (bridge.interfaceIndex != datagram.interfaceIndex ||
                bridge.mac.right(Wire::IpSetupMacTailLength) != request.macTail)
                continue;
            // A unicast reaches just the bridge now at its destination address; a broadcast needs
            // no address match.
            if (!datagram.broadcast && bridge.ip != datagram.destination)
                continue;
            // The model changes before the signal, so slots already see the new address.
            bridge.ip = request.ip;
            applied = true;
            qCDebug(lcLab).noquote() << "bridge" << Ipv4::macToString(bridge.mac) << "now at"
                                     << Ipv4::toString(request.ip);
            emit bridgeMoved(i);
        }
    }
    m_stats.recordIpSetupDatagram(datagram, applied);
    return true;
}
