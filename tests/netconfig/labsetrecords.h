#pragma once

#include "discovery/interfaces.h"
#include "labcontrol.h"
#include "netconfig/changenetworkconfiguration.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

// The lab simulator reads its links in its own time: its counters once it has recorded at least
// the given numbers of set and IP-SETUP datagrams, or, after a bounded wait, as they are then.
inline QJsonObject waitForSetRecords(int setCount, int ipSetupCount)
{
    constexpr int attempts = 50;
    constexpr int pauseMs = 20;
    QJsonObject stats;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        stats = LabControl::stats();
        if (stats.value("setDatagrams").toArray().size() >= setCount
            && stats.value("ipSetupDatagrams").toArray().size() >= ipSetupCount) {
            break;
        }
        QTest::qWait(pauseMs);
    }
    return stats;
}

// A MAC that no instrument or bridge of a lab carries, not even its last two bytes.
inline const QString sentinelMac = QStringLiteral("02:00:00:00:00:99");

// The records of the set and IP-SETUP datagrams that reached the lab before now, also when
// there are none: a valid send with IP-SETUP for nobody, on every selected interface of the
// host, marks the end, and its own records are left out.
inline QJsonObject setRecordsUpToNow()
{
    const QString sentinelSet = QStringLiteral("51756f72766978205365743a020000000099");
    const QString sentinelIpSetup = QStringLiteral("000000fc49502d534554555000000099");
    const QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});
    changeNetworkConfiguration sentinel;
    if (!sentinel.sendNewConfiguration(interfaces, sentinelMac, 10001,
                                       QHostAddress("192.168.0.250").toIPv4Address(),
                                       QHostAddress("255.255.255.0").toIPv4Address(),
                                       QHostAddress("192.168.0.1").toIPv4Address(), 0,
                                       QHostAddress(QHostAddress::AnyIPv4),
                                       changeNetworkConfiguration::IpSetup::Send)) {
        return QJsonObject();
    }
    const int links = sentinel.broadcastFrom.size();
    constexpr int attempts = 50;
    constexpr int pauseMs = 20;
    QJsonObject before;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QJsonObject stats = LabControl::stats();
        int marks = 0;
        before = QJsonObject();
        for (const char *kind : {"setDatagrams", "ipSetupDatagrams"}) {
            QJsonArray records;
            for (const QJsonValue &record : stats.value(kind).toArray()) {
                const QString hex = record.toObject().value("hex").toString();
                if (hex.startsWith(sentinelSet) || hex.startsWith(sentinelIpSetup))
                    ++marks;
                else
                    records.append(record);
            }
            before.insert(kind, records);
        }
        if (marks >= 2 * links)
            break;
        QTest::qWait(pauseMs);
    }
    return before;
}
