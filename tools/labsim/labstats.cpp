/*
 * Collects what the lab's services report and turns it into one JSON snapshot. Plain counters and
 * capped lists of records live here directly, while each instrument's firmware record and each
 * bridge's module are owned here and used by others through firmware() and module(). reset()
 * clears all of it in place, and the constructor uses it to set the first state. The model is held
 * by reference, so it must outlive this object, and addresses in a snapshot are the ones current
 * at that moment.
 */
#include "labstats.h"

#include "bridgemodule.h"
#include "ipv4.h"
#include "labmodel.h"

namespace {

// Keeps a runaway client from growing the simulator without bound.
const int MaxRecords = 10000;

} // namespace

// Every firmware record shares the one upload gauge, so open uploads are counted across
// instruments and not per instrument.
LabStats::LabStats(const LabModel &model)
    : m_model(model)
{
    // One record per instrument, made once: sessions hold on to them.
    for (int i = 0; i < m_model.instruments().size(); ++i)
        m_firmware.push_back(std::make_unique<FirmwareRecord>(m_uploadGauge));
    // A bridge without a module still takes a null slot, which keeps positions in m_modules equal
    // to bridge indexes.
    for (const LabBridge &bridge : m_model.bridges())
        m_modules.push_back(bridge.hasModule ? std::make_unique<BridgeModule>(bridge.module)
                                             : nullptr);
    // Sizes the per-interface counters. Until then they are empty, and the range checks in the
    // count methods would drop every query.
    reset();
}

// Defined here because the header only forward-declares BridgeModule, and unique_ptr needs the
// complete type to delete it.
LabStats::~LabStats() = default;

// An index outside the lab's interfaces is ignored.
void LabStats::countBroadcastQuery(int interfaceIndex)
{
    if (interfaceIndex >= 0 && interfaceIndex < m_broadcastQueries.size())
        ++m_broadcastQueries[interfaceIndex];
}

// The first query to an address creates its entry at 0 before the increment, so the total always
// equals the sum of the entries.
void LabStats::countUnicastQuery(quint32 destination)
{
    ++m_unicastQueries[destination];
    ++m_unicastTotal;
}

void LabStats::countBridgeQuery(int interfaceIndex)
{
    if (interfaceIndex >= 0 && interfaceIndex < m_bridgeQueries.size())
        ++m_bridgeQueries[interfaceIndex];
}

void LabStats::countOther()
{
    ++m_otherDatagrams;
}

void LabStats::recordSetDatagram(const InboundDatagram &datagram, bool applied)
{
    append(&m_setDatagrams, datagramRecord(datagram, applied));
}

void LabStats::recordIpSetupDatagram(const InboundDatagram &datagram, bool applied)
{
    append(&m_ipSetupDatagrams, datagramRecord(datagram, applied));
}

// Counted by address and not by bridge index, so a bridge that moves starts a new entry and its
// old count stays under the old address.
void LabStats::countTcpConnection(quint32 bridgeIp)
{
    ++m_tcpConnections[bridgeIp];
}

// Latin-1 maps each byte to one character, so bytes that are not valid text still show up in the
// record.
void LabStats::recordTcpCommand(quint32 bridgeIp, const QByteArray &line)
{
    QJsonObject record;
    record.insert(QStringLiteral("bridge"), Ipv4::toString(bridgeIp));
    record.insert(QStringLiteral("command"), QString::fromLatin1(line));
    append(&m_tcpCommands, record);
}

void LabStats::countReply(bool sent)
{
    if (sent)
        ++m_repliesSent;
    else
        ++m_sendErrors;
}

// The index must be valid: at() throws for one out of range, and a negative one becomes a huge
// size_t and throws too. The reference stays good across reset(), which clears the record without
// replacing it.
FirmwareRecord &LabStats::firmware(int instrumentIndex)
{
    return *m_firmware.at(size_t(instrumentIndex));
}

const FirmwareRecord &LabStats::firmware(int instrumentIndex) const
{
    return *m_firmware.at(size_t(instrumentIndex));
}

// An index out of range also gives null. The module stays owned here, so callers must not delete
// it.
BridgeModule *LabStats::module(int bridgeIndex) const
{
    if (bridgeIndex < 0 || size_t(bridgeIndex) >= m_modules.size())
        return nullptr;
    return m_modules.at(size_t(bridgeIndex)).get();
}

// Firmware records and modules are reset as objects, never recreated, because services hold
// pointers and signal connections to them.
void LabStats::reset()
{
    m_broadcastQueries = QVector<int>(m_model.interfaces().size(), 0);
    m_bridgeQueries = QVector<int>(m_model.interfaces().size(), 0);
    m_unicastQueries.clear();
    m_unicastTotal = 0;
    m_otherDatagrams = 0;
    m_setDatagrams = QJsonArray();
    m_ipSetupDatagrams = QJsonArray();
    m_tcpConnections.clear();
    m_tcpCommands = QJsonArray();
    m_repliesSent = 0;
    m_sendErrors = 0;
    m_recordsDropped = 0;
    // Connections still open stay counted: they are open at once with the next ones.
    m_uploadGauge->atOnce = m_uploadGauge->open;
    m_uploadGauge->made = 0;
    for (const std::unique_ptr<FirmwareRecord> &record : m_firmware)
        record->reset();
    for (const std::unique_ptr<BridgeModule> &module : m_modules) {
        if (module)
            module->powerUp();
    }
}

// Every interface appears, even with a count of 0.
QJsonObject LabStats::toJson() const
{
    QJsonObject broadcast;
    QJsonObject bridge;
    for (int i = 0; i < m_model.interfaces().size(); ++i) {
        broadcast.insert(m_model.interfaceName(i), m_broadcastQueries.value(i));
        bridge.insert(m_model.interfaceName(i), m_bridgeQueries.value(i));
    }
    QJsonObject unicast;
    for (auto it = m_unicastQueries.constBegin(); it != m_unicastQueries.constEnd(); ++it)
        unicast.insert(Ipv4::toString(it.key()), it.value());
    // Current bridge addresses go in first with 0, then real counts overwrite them. A bridge that
    // took 3 connections and then moved shows 3 at its old address and 0 at its new one.
    QJsonObject connections;
    for (const LabBridge &labBridge : m_model.bridges())
        connections.insert(Ipv4::toString(labBridge.ip), 0);
    for (auto it = m_tcpConnections.constBegin(); it != m_tcpConnections.constEnd(); ++it)
        connections.insert(Ipv4::toString(it.key()), it.value());

    QJsonObject stats;
    stats.insert(QStringLiteral("broadcastQueries"), broadcast);
    stats.insert(QStringLiteral("unicastQueries"), unicast);
    stats.insert(QStringLiteral("unicastTotal"), m_unicastTotal);
    stats.insert(QStringLiteral("bridgeQueries"), bridge);
    stats.insert(QStringLiteral("otherDatagrams"), m_otherDatagrams);
    stats.insert(QStringLiteral("setDatagrams"), m_setDatagrams);
    stats.insert(QStringLiteral("ipSetupDatagrams"), m_ipSetupDatagrams);
    stats.insert(QStringLiteral("tcpConnections"), connections);
    stats.insert(QStringLiteral("tcpCommands"), m_tcpCommands);
    stats.insert(QStringLiteral("repliesSent"), m_repliesSent);
    stats.insert(QStringLiteral("sendErrors"), m_sendErrors);
    stats.insert(QStringLiteral("uploadsOpen"), m_uploadGauge->open);
    stats.insert(QStringLiteral("uploadsAtOnce"), m_uploadGauge->atOnce);
    // Summed in a local, so taking a snapshot twice does not count the same drops twice: 2 dropped
    // here and 3 in one firmware record give 5 each time.
    int dropped = m_recordsDropped;
    for (const std::unique_ptr<FirmwareRecord> &record : m_firmware)
        dropped += record->recordsDropped();
    for (const std::unique_ptr<BridgeModule> &module : m_modules) {
        if (module)
            dropped += module->record().recordsDropped();
    }
    stats.insert(QStringLiteral("recordsDropped"), dropped);
    return stats;
}

QJsonObject LabStats::datagramRecord(const InboundDatagram &datagram, bool applied) const
{
    QJsonObject record;
    record.insert(QStringLiteral("interface"), m_model.interfaceName(datagram.interfaceIndex));
    record.insert(QStringLiteral("from"), Ipv4::toString(datagram.sender));
    record.insert(QStringLiteral("fromPort"), int(datagram.senderPort));
    record.insert(QStringLiteral("to"), Ipv4::toString(datagram.destination));
    record.insert(QStringLiteral("hex"), QString::fromLatin1(datagram.payload.toHex()));
    record.insert(QStringLiteral("applied"), applied);
    return record;
}

// The earliest records are kept: with 10000 in a list, the next is only counted as dropped. Each
// list has its own limit, but they share the drop counter.
void LabStats::append(QJsonArray *list, const QJsonObject &record)
{
    if (list->size() >= MaxRecords) {
        ++m_recordsDropped;
        return;
    }
    list->append(record);
}
