/*
 * Writes the list of network interfaces as JSON, CSV or a table, one entry per interface in the
 * order given. JSON and CSV share the same untranslated names, so scripts see the same fields in
 * either, while the table uses translated headings and words.
 */
#include "interfaceformat.h"

#include "report/textoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString nameKey = QStringLiteral("name");
const QString ipKey = QStringLiteral("ip");
const QString maskKey = QStringLiteral("mask");
const QString selectedKey = QStringLiteral("selected");

} // namespace

QString InterfaceFormat::toJson(const QList<interfaces_t> &interfaces)
{
    QJsonArray array;
    for (const interfaces_t &entry : interfaces) {
        QJsonObject object;
        object.insert(nameKey, entry.name);
        object.insert(ipKey, entry.ip);
        object.insert(maskKey, entry.mask);
        // Inserted as a bool, so JSON carries true or false without quotes.
        object.insert(selectedKey, entry.selected);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString InterfaceFormat::toCsv(const QList<interfaces_t> &interfaces)
{
    QString text = TextOutput::csvRecord({nameKey, ipKey, maskKey, selectedKey});
    for (const interfaces_t &entry : interfaces) {
        // A CSV field is text, so the selection is spelled out with the words JSON uses, not the
        // table's translated yes and no.
        text += TextOutput::csvRecord(
                {entry.name,
                 entry.ip,
                 entry.mask,
                 entry.selected ? QStringLiteral("true") : QStringLiteral("false")});
    }
    return text;
}

QString InterfaceFormat::toTable(const QList<interfaces_t> &interfaces)
{
    // Returns before any headings are built, so an empty list prints this sentence alone.
    if (interfaces.isEmpty())
        return tr("No network interface with an IPv4 address.") + QLatin1Char('\n');
    QList<QStringList> rows;
    for (const interfaces_t &entry : interfaces)
        rows << QStringList{
                entry.name, entry.ip, entry.mask, entry.selected ? tr("yes") : tr("no")};
    return TextOutput::table({tr("Name"), tr("Address"), tr("Mask"), tr("Selected")}, rows);
}
