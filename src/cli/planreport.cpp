/*
 * Reports the rows of an address plan as JSON, CSV or a table. JSON and CSV both draw on one
 * function that flattens a row into texts, matched by position to the list of field names. The
 * table builds its own cells, with translated words for the flags and the scan's answer folded
 * into a single column, and closes with the row count and a tally of outcomes. All of it works
 * from the rows passed in and keeps no state.
 */
#include "planreport.h"

#include "report/textoutput.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString addressText(quint32 address)
{
    return QHostAddress(address).toString();
}

// The untranslated form for JSON and CSV; the table writes on/off and yes/no instead.
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QStringList PlanReport::fieldNames()
{
    return {QStringLiteral("line"),
            QStringLiteral("macAddress"),
            QStringLiteral("code"),
            QStringLiteral("oldIpAddress"),
            QStringLiteral("ipAddress"),
            QStringLiteral("subnetMask"),
            QStringLiteral("gateway"),
            QStringLiteral("dhcp"),
            QStringLiteral("ipSetup"),
            QStringLiteral("directedTo"),
            QStringLiteral("outcome"),
            QStringLiteral("foundIpAddress"),
            QStringLiteral("foundSubnetMask"),
            QStringLiteral("foundGateway"),
            QStringLiteral("foundDhcp")};
}

// The order must match fieldNames() entry by entry, since toJson pairs the two lists by index and
// toCsv puts these values under those headings. A new field needs its place in both.
QStringList PlanReport::fields(const Row &row)
{
    return {QString::number(row.plan.line),
            row.plan.macAddress,
            row.code,
            row.oldIpAddress,
            addressText(row.plan.ip),
            addressText(row.plan.mask),
            addressText(row.plan.gateway),
            flag(row.plan.dhcp),
            flag(row.ipSetup),
            row.directedTo,
            row.outcome,
            row.found.ipAddress,
            row.found.subnetMask,
            row.found.gateway,
            row.found.dhcp};
}

QString PlanReport::toJson(const QList<Row> &rows)
{
    const QStringList names = fieldNames();
    QJsonArray array;
    for (const Row &row : rows) {
        const QStringList texts = fields(row);
        QJsonObject object;
        for (int i = 0; i < names.size(); ++i) {
            // The line, first in fieldNames(), goes in as a number. The rest stay texts, so the
            // two flags appear in JSON as "1" or "0", not as booleans.
            if (i == 0)
                object.insert(names.at(i), row.plan.line);
            else
                object.insert(names.at(i), texts.at(i));
        }
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString PlanReport::toCsv(const QList<Row> &rows)
{
    QString text = TextOutput::csvRecord(fieldNames());
    for (const Row &row : rows)
        text += TextOutput::csvRecord(fields(row));
    return text;
}

QString PlanReport::outcomeCounts(const QList<Row> &rows)
{
    QStringList order;
    QList<int> counts;
    for (const Row &row : rows) {
        // order and counts run in parallel: the position of an outcome in one is the position of
        // its count in the other. Outcomes confirmed, unchanged, confirmed give the counts 2 and
        // 1, and so "2 confirmed, 1 unchanged". A list keeps the order of first appearance, which
        // a map sorted by key would lose.
        const int at = order.indexOf(row.outcome);
        if (at < 0) {
            order << row.outcome;
            counts << 1;
        } else {
            ++counts[at];
        }
    }
    QStringList parts;
    for (int i = 0; i < order.size(); ++i)
        parts << QStringLiteral("%1 %2").arg(counts.at(i)).arg(order.at(i));
    return parts.join(QStringLiteral(", "));
}

QString PlanReport::toTable(const QList<Row> &rows)
{
    const QStringList headers = {tr("Line"),
                                 tr("MAC address"),
                                 tr("Code"),
                                 tr("Old address"),
                                 tr("New address"),
                                 tr("Mask"),
                                 tr("Gateway"),
                                 tr("DHCP"),
                                 tr("IP-SETUP"),
                                 tr("Outcome"),
                                 tr("Answers at")};
    QList<QStringList> cells;
    for (const Row &row : rows) {
        QString answers = row.found.ipAddress;
        // The found settings are spelled out only where an instrument was found and its outcome is
        // something other than confirmed, so the reader can compare them with the planned columns.
        // Otherwise the cell holds the bare address, which is empty when nothing was found.
        if (!row.found.macAddress.isEmpty() && row.outcome != QLatin1String("confirmed")) {
            // One arg() call with all four texts fills the places in a single pass, so a "%2"
            // inside a found text would not be taken for a place.
            answers = tr("%1 (mask %2, gateway %3, DHCP %4)")
                              .arg(row.found.ipAddress,
                                   row.found.subnetMask,
                                   row.found.gateway,
                                   row.found.dhcp);
        }
        // The outcome is shown untranslated, as in JSON and CSV; directedTo has no column here.
        cells << QStringList{QString::number(row.plan.line),
                             row.plan.macAddress,
                             row.code,
                             row.oldIpAddress,
                             addressText(row.plan.ip),
                             addressText(row.plan.mask),
                             addressText(row.plan.gateway),
                             row.plan.dhcp ? tr("on") : tr("off"),
                             row.ipSetup ? tr("yes") : tr("no"),
                             row.outcome,
                             answers};
    }
    return TextOutput::table(headers, cells) +
           tr("%1 rows: %2.").arg(rows.size()).arg(outcomeCounts(rows)) + QLatin1Char('\n');
}
