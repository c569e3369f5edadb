#pragma once

#include "firmwarerecord.h"
#include "inbounddatagram.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QVector>

#include <memory>
#include <vector>

class BridgeModule;
class LabModel;

// What the lab has seen since start or the last reset, for tests to read over the control
// socket.
class LabStats
{
public:
    explicit LabStats(const LabModel &model);
    ~LabStats();

    void countBroadcastQuery(int interfaceIndex);
    void countUnicastQuery(quint32 destination);
    void countBridgeQuery(int interfaceIndex);
    void countOther();
    void recordSetDatagram(const InboundDatagram &datagram, bool applied);
    void recordIpSetupDatagram(const InboundDatagram &datagram, bool applied);
    void countTcpConnection(quint32 bridgeIp);
    void recordTcpCommand(quint32 bridgeIp, const QByteArray &line);
    void countReply(bool sent);
    // The firmware side of one instrument, by its index in the lab.
    FirmwareRecord &firmware(int instrumentIndex);
    const FirmwareRecord &firmware(int instrumentIndex) const;
    // The module of a bridge, by its index in the lab; null for a bridge without one. Its
    // state goes back to the lab file's with every reset, so each test starts afresh.
    BridgeModule *module(int bridgeIndex) const;

    void reset();
    QJsonObject toJson() const;

private:
    QJsonObject datagramRecord(const InboundDatagram &datagram, bool applied) const;
    void append(QJsonArray *list, const QJsonObject &record);

    const LabModel &m_model;
    QVector<int> m_broadcastQueries;
    QVector<int> m_bridgeQueries;
    QHash<quint32, int> m_unicastQueries;
    int m_unicastTotal = 0;
    int m_otherDatagrams = 0;
    QJsonArray m_setDatagrams;
    QJsonArray m_ipSetupDatagrams;
    QHash<quint32, int> m_tcpConnections;
    QJsonArray m_tcpCommands;
    int m_repliesSent = 0;
    int m_sendErrors = 0;
    int m_recordsDropped = 0;
    std::shared_ptr<FirmwareRecord::UploadGauge> m_uploadGauge =
            std::make_shared<FirmwareRecord::UploadGauge>();
    std::vector<std::unique_ptr<FirmwareRecord>> m_firmware;
    std::vector<std::unique_ptr<BridgeModule>> m_modules;
};
