/*
 * Applies a set datagram to the matching instruments in the shared model, then announces each
 * change by index. Anything carrying the marker is claimed and counted in the statistics, even
 * when it is malformed or no instrument takes it. The model is changed in place, so whatever reads
 * it afterwards sees the new settings.
 */
#include "setdatagramservice.h"

#include "ipv4.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "setdatagram.h"

bool SetDatagramService::handleDatagram(const InboundDatagram &datagram)
{
    if (!hasSetMarker(datagram.payload))
        return false;
    SetRequest request;
    bool applied = false;
    if (parseSetDatagram(datagram.payload, &request)) {
        // A broadcast reaches every instrument of the link, a directed copy only the one
        // holding the address; the MAC decides which of them takes it.
        QVector<LabInstrument> &instruments = m_model.instruments();
        // The loop does not stop at the first match: instruments sharing a MAC on one interface
        // are each updated and announced.
        for (int i = 0; i < instruments.size(); ++i) {
            LabInstrument &instrument = instruments[i];
            if (instrument.interfaceIndex != datagram.interfaceIndex ||
                instrument.mac != request.mac)
                continue;
            // Compares the address held before this datagram, so it must come before the new one
            // is stored.
            if (!datagram.broadcast && instrument.ip != datagram.destination)
                continue;
            // Leaves the instrument as it was; if no other takes the datagram, it is counted as
            // not applied.
            if (instrument.ignoreSet)
                continue;
            instrument.ip = request.ip;
            instrument.mask = request.mask;
            instrument.gateway = request.gateway;
            instrument.commandPort = request.port;
            // Any nonzero value switches DHCP on.
            instrument.dhcp = request.dhcp != 0;
            if (instrument.hasText)
                instrument.text = LabModel::textWithDhcp(instrument.text, instrument.dhcp);
            // An MS2 instrument reports the keys it already reports, with the new values.
            const auto update = [&instrument](const QString &key, const QString &value) {
                // insert() would add a missing key, so the check keeps the set of reported keys
                // unchanged.
                if (instrument.json.contains(key))
                    instrument.json.insert(key, value);
            };
            update(QStringLiteral("IP"), Ipv4::toString(request.ip));
            update(QStringLiteral("NETMASK"), Ipv4::toString(request.mask));
            update(QStringLiteral("GATEWAY"), Ipv4::toString(request.gateway));
            update(QStringLiteral("DHCP"),
                   instrument.dhcp ? QStringLiteral("1") : QStringLiteral("0"));
            applied = true;
            qCDebug(lcLab).noquote() << "instrument" << Ipv4::macToString(request.mac) << "now at"
                                     << Ipv4::toString(request.ip);
            // Emitted after every field is updated, so a directly connected slot finds the new
            // address and port in the model.
            emit instrumentMoved(i);
        }
    }
    // Once per datagram, however many instruments took it.
    m_stats.recordSetDatagram(datagram, applied);
    return true;
}
