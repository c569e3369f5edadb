/*
 * Turns a list of found instruments into text for output, as JSON, CSV or a table. JSON and CSV
 * both take their keys and column headings from one list of field names and read each device by
 * index, so the order of that list is what ties a name to its value. The extra pairs come last in
 * both: nested objects in JSON, one joined text in CSV. The table picks its own columns and
 * headings and ends with a count. Nothing is kept between calls.
 */
#include "deviceformat.h"

#include "textoutput.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the name list and the JSON objects, so the key and the CSV heading stay the same text.
const QString extraInfoName = QStringLiteral("extraInfo");

} // namespace

QStringList DeviceFormat::fieldNames()
{
    // In the order of Device_t's fields and of its field() index.
    return {QStringLiteral("code"),
            QStringLiteral("moduleId"),
            QStringLiteral("group"),
            QStringLiteral("description"),
            QStringLiteral("brand"),
            QStringLiteral("serialNumber"),
            QStringLiteral("firmwareVersion"),
            QStringLiteral("macAddress"),
            QStringLiteral("ipAddress"),
            QStringLiteral("subnetMask"),
            QStringLiteral("gateway"),
            QStringLiteral("dhcp"),
            extraInfoName};
}

QJsonArray DeviceFormat::toJsonArray(const QList<Device_t> &devices)
{
    const QStringList names = fieldNames();
    QJsonArray array;
    for (const Device_t &device : devices) {
        QJsonObject object;
        // The same index picks the name and the value, so fieldNames() has to follow the order of
        // field(). A name moved there alone would label another field's text.
        for (int i = 0; i < Device_t::textFieldCount; ++i)
            object.insert(names.at(i), device.field(i));
        QJsonArray extra;
        // Each map becomes an object of its own instead of being merged, so the list keeps its
        // order and a key that occurs in two maps is not overwritten.
        for (const QMap<QString, QString> &pair : device.extraInfo) {
            QJsonObject entry;
            for (auto it = pair.constBegin(); it != pair.constEnd(); ++it)
                entry.insert(it.key(), it.value());
            extra.append(entry);
        }
        object.insert(extraInfoName, extra);
        array.append(object);
    }
    return array;
}

QString DeviceFormat::toJson(const QList<Device_t> &devices)
{
    return QString::fromUtf8(QJsonDocument(toJsonArray(devices)).toJson(QJsonDocument::Indented));
}

QString DeviceFormat::extraInfoText(const Device_t &device)
{
    QStringList pairs;
    for (const QMap<QString, QString> &pair : device.extraInfo) {
        // Two maps {a: 1} and {b: 2} give "a=1;b=2". Within one map the pairs come in key order,
        // as QMap iterates; without any pairs the text is empty.
        for (auto it = pair.constBegin(); it != pair.constEnd(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
    }
    return pairs.join(QLatin1Char(';'));
}

QString DeviceFormat::toCsv(const QList<Device_t> &devices)
{
    QString text = TextOutput::csvRecord(fieldNames());
    for (const Device_t &device : devices) {
        QStringList fields;
        for (int i = 0; i < Device_t::textFieldCount; ++i)
            fields << device.field(i);
        // Goes last because extraInfo is the last heading in fieldNames().
        fields << extraInfoText(device);
        text += TextOutput::csvRecord(fields);
    }
    return text;
}

QString DeviceFormat::toTable(const QList<Device_t> &devices)
{
    // Only the table replaces an empty list with a sentence; JSON then gives an empty array and
    // CSV the header row alone.
    if (devices.isEmpty())
        return tr("No instruments found.") + QLatin1Char('\n');
    // These headings and the row below must stay in step by hand. The order differs from
    // fieldNames(), with group before module ID, and description, brand and the extra pairs are
    // left out.
    const QStringList headers = {tr("Code"),
                                 tr("Group"),
                                 tr("Module ID"),
                                 tr("Serial"),
                                 tr("Firmware"),
                                 tr("MAC address"),
                                 tr("IP address"),
                                 tr("Subnet mask"),
                                 tr("Gateway"),
                                 tr("DHCP")};
    QList<QStringList> rows;
    for (const Device_t &device : devices) {
        rows << QStringList{device.code,
                            device.group,
                            device.moduleId,
                            device.serialNumber,
                            device.firmwareVersion,
                            device.macAddress,
                            device.ipAddress,
                            device.subnetMask,
                            device.gateway,
                            device.dhcp};
    }
    const QString count = devices.size() == 1 ? tr("1 instrument found.")
                                              : tr("%1 instruments found.").arg(devices.size());
    return TextOutput::table(headers, rows) + count + QLatin1Char('\n');
}
