#pragma once

#include "device.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// A scan's result as lumetra-cli prints it: JSON and CSV for scripts, a table for people.
// JSON and CSV carry every text exactly as the record holds it, in the engine's order.
class DeviceFormat
{
    Q_DECLARE_TR_FUNCTIONS(DeviceFormat)

public:
    // The record's field names, code to dhcp, then extraInfo.
    static QStringList fieldNames();

    // One object per device, keyed by the field names; extraInfo is a list of one-entry objects.
    static QJsonArray toJsonArray(const QList<Device_t> &devices);
    static QString toJson(const QList<Device_t> &devices);
    // A header row of the field names, then one record per device.
    static QString toCsv(const QList<Device_t> &devices);
    static QString toTable(const QList<Device_t> &devices);

    // The extra pairs as key=value, joined by ';'.
    static QString extraInfoText(const Device_t &device);
};
