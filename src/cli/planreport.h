#pragma once

#include "discovery/device.h"
#include "netconfig/addressplan.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// The report of set-network --plan: one row per plan row with what the first scan found, what
// was (or would be) sent and what the confirming scan found. JSON and CSV for scripts, a table
// for people.
class PlanReport
{
    Q_DECLARE_TR_FUNCTIONS(PlanReport)

public:
    struct Row
    {
        AddressPlanRow plan;
        QString code;         // of the instrument the first scan found
        QString oldIpAddress; // where the first scan found it
        bool ipSetup = false; // the broadcasts carry the bridge's IP-SETUP
        QString directedTo;   // the directed copy's destination; empty: broadcasts only
        QString outcome;      // planned, sent, not sent, confirmed, unchanged, missing
        Device_t found;       // what the confirming scan found; empty when missing or unscanned
    };

    // line, macAddress, code, oldIpAddress, ipAddress, subnetMask, gateway, dhcp, ipSetup,
    // directedTo, outcome, foundIpAddress, foundSubnetMask, foundGateway, foundDhcp.
    static QStringList fieldNames();
    static QString toJson(const QList<Row> &rows);
    static QString toCsv(const QList<Row> &rows);
    // The table, then one line that counts the outcomes.
    static QString toTable(const QList<Row> &rows);

    // "5 confirmed, 1 unchanged" in the order of the first row with each outcome.
    static QString outcomeCounts(const QList<Row> &rows);

private:
    static QStringList fields(const Row &row);
};
