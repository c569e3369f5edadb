/*
 * Turns a list of found devices, and a parallel list of warnings matched to them by position, into
 * JSON, CSV or an aligned text table. JSON and CSV take their keys and header from fieldNames()
 * and their values from Device_t::field(), so the two must keep the same order. The table picks
 * its own columns straight from the record. CSV quoting, the escaping of control characters and
 * column alignment are left to TextOutput. No state is kept between calls.
 */
#include "deviceformat.h"

#include "textoutput.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the JSON keys and the CSV header, so both outputs use the same spelling.
const QString extraInfoName = QStringLiteral("extraInfo");
const QString warningsName = QStringLiteral("warnings");
const QString tableWarningMarker = QStringLiteral(" (!)");

// The warnings list may be shorter than the device list: with one entry for three devices, indexes
// 1 and 2 read as no warnings. This is what lets callers leave the argument out.
QStringList warningsAt(const QList<QStringList> &warnings, int index)
{
    return index < warnings.size() ? warnings.at(index) : QStringList();
}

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

QStringList DeviceFormat::csvFieldNames()
{
    return fieldNames() << warningsName;
}

QJsonArray DeviceFormat::toJsonArray(const QList<Device_t> &devices,
                                     const QList<QStringList> &warnings)
{
    const QStringList names = fieldNames();
    QJsonArray array;
    for (int index = 0; index < devices.size(); ++index) {
        const Device_t &device = devices.at(index);
        QJsonObject object;
        // Name and value are paired by position, so the first textFieldCount names must be the
        // text fields. extraInfo comes after them and is added on its own below.
        for (int i = 0; i < Device_t::textFieldCount; ++i)
            object.insert(names.at(i), device.field(i));
        QJsonArray extra;
        // Each map becomes an object of its own, so a key that occurs in two maps is kept twice
        // and the order of the list survives.
        for (const QMap<QString, QString> &pair : device.extraInfo) {
            QJsonObject entry;
            for (auto it = pair.constBegin(); it != pair.constEnd(); ++it)
                entry.insert(it.key(), it.value());
            extra.append(entry);
        }
        // Inserted even when empty, so a reader can rely on the key; the warnings key below is
        // left out instead.
        object.insert(extraInfoName, extra);
        const QStringList texts = warningsAt(warnings, index);
        if (!texts.isEmpty())
            object.insert(warningsName, QJsonArray::fromStringList(texts));
        array.append(object);
    }
    return array;
}

QString DeviceFormat::toJson(const QList<Device_t> &devices, const QList<QStringList> &warnings)
{
    return QString::fromUtf8(
            QJsonDocument(toJsonArray(devices, warnings)).toJson(QJsonDocument::Indented));
}

// Maps {a: 1} and {b: 2} give "a=1;b=2"; a device without pairs gives an empty text.
QString DeviceFormat::extraInfoText(const Device_t &device)
{
    QStringList pairs;
    for (const QMap<QString, QString> &pair : device.extraInfo) {
        for (auto it = pair.constBegin(); it != pair.constEnd(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
    }
    return pairs.join(QLatin1Char(';'));
}

QString DeviceFormat::toCsv(const QList<Device_t> &devices, const QList<QStringList> &warnings)
{
    QString text = TextOutput::csvRecord(csvFieldNames());
    for (int index = 0; index < devices.size(); ++index) {
        const Device_t &device = devices.at(index);
        QStringList fields;
        for (int i = 0; i < Device_t::textFieldCount; ++i)
            fields << device.field(i);
        // These two columns follow the text fields in the order of csvFieldNames(). Both are added
        // even when empty, so the records have as many fields as the header.
        fields << extraInfoText(device);
        // The line feeds between warnings make csvField() quote the text, so several warnings stay
        // inside one record.
        fields << warningsAt(warnings, index).join(QLatin1Char('\n'));
        text += TextOutput::csvRecord(fields);
    }
    return text;
}

QString DeviceFormat::toTable(const QList<Device_t> &devices, const QList<QStringList> &warnings)
{
    if (devices.isEmpty())
        return tr("No instruments found.") + QLatin1Char('\n');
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
    QStringList notes;
    for (int index = 0; index < devices.size(); ++index) {
        const Device_t &device = devices.at(index);
        const QStringList texts = warningsAt(warnings, index);
        for (const QString &warning : texts) {
            // The notes are appended after the table and do not pass through its escaping, so each
            // part is made printable here. The three-argument arg() replaces all places in one
            // pass, so a "%1" inside a device's text is not taken for a placeholder.
            notes << tr("(!) %1 (%2): %3")
                             .arg(TextOutput::printable(device.ipAddress),
                                  TextOutput::printable(device.macAddress),
                                  TextOutput::printable(warning));
        }
        // The marker becomes part of the cell before the table measures it, so the column is wide
        // enough for it. The note above shows the address without it.
        const QString address = texts.isEmpty() ? device.ipAddress
                                                : device.ipAddress + tableWarningMarker;
        // The cells must stay in the order of the headers above, since the table matches them by
        // position only.
        rows << QStringList{device.code,
                            device.group,
                            device.moduleId,
                            device.serialNumber,
                            device.firmwareVersion,
                            device.macAddress,
                            address,
                            device.subnetMask,
                            device.gateway,
                            device.dhcp};
    }
    // Zero was handled at the top, so only one and several are left to tell apart.
    const QString count = devices.size() == 1 ? tr("1 instrument found.")
                                              : tr("%1 instruments found.").arg(devices.size());
    QString text = TextOutput::table(headers, rows) + count + QLatin1Char('\n');
    for (const QString &note : qAsConst(notes))
        text += note + QLatin1Char('\n');
    return text;
}
