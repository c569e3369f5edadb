#pragma once

#include "discovery/device.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// A scan's result as lumetra-cli prints it: JSON and CSV for scripts, a table for people.
// JSON and CSV carry every text exactly as the record holds it, in the engine's order. The
// warnings of each record (DeviceWarnings, same index; missing entries are none) follow its fields:
// in JSON a "warnings" list only where there are any, in CSV a last column with the texts one a
// line, in the table a marker on the address and the texts below it.
class DeviceFormat
{
    Q_DECLARE_TR_FUNCTIONS(DeviceFormat)

public:
    // The record's field names, code to dhcp, then extraInfo.
    static QStringList fieldNames();
    // The CSV header: the field names, then "warnings".
    static QStringList csvFieldNames();

    // One object per device, keyed by the field names; extraInfo is a list of one-entry objects.
    static QJsonArray toJsonArray(const QList<Device_t> &devices,
                                  const QList<QStringList> &warnings = {});
    static QString toJson(const QList<Device_t> &devices, const QList<QStringList> &warnings = {});
    // A header row of csvFieldNames(), then one record per device.
    static QString toCsv(const QList<Device_t> &devices, const QList<QStringList> &warnings = {});
    static QString toTable(const QList<Device_t> &devices,
                           const QList<QStringList> &warnings = {});

    // The extra pairs as key=value, joined by ';'.
    static QString extraInfoText(const Device_t &device);
};
