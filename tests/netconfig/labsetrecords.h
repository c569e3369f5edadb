#pragma once

#include "labcontrol.h"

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
