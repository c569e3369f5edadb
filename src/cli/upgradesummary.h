#pragma once

#include "cliupgrade.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// The end of an upgrade run as lumetra-cli prints it: one row per instrument, in the order of
// the run (address, code, outcome, seconds), as a table for people or JSON and CSV for scripts.
class UpgradeSummary
{
    Q_DECLARE_TR_FUNCTIONS(UpgradeSummary)

public:
    // address, code, outcome, seconds, logFile.
    static QStringList fieldNames();

    // One object per instrument keyed by the field names; seconds is null for an instrument
    // that was not started, the code and the log file are empty where there is none.
    static QJsonArray toJsonArray(const QList<CliUpgrade::Result> &results);
    static QString toJson(const QList<CliUpgrade::Result> &results);
    static QString toCsv(const QList<CliUpgrade::Result> &results);
    // With a closing line that counts the completed upgrades.
    static QString toTable(const QList<CliUpgrade::Result> &results);

    // The seconds with one decimal, as the table shows them.
    static QString secondsText(qint64 elapsedMs);
};
