/*
 * Summarises the results of an upgrade run as JSON, CSV or a table, one entry per result in the
 * order given. The three share the outcome names and the rounding of the time to tenths of a
 * second. They differ in how they show an upgrade that was not started: null in JSON, an empty
 * field in CSV, a dash in the table. The table also leaves out the log file and adds a count of
 * completed upgrades.
 */
#include "upgradesummary.h"

#include "report/textoutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// Where the table has no value: the code of a manual address, the time of an upgrade that was
// not started.
const QString noValue = QStringLiteral("-");

// Failed, timed out and no result all count as started, so their elapsed time is shown.
bool started(const CliUpgrade::Result &result)
{
    return result.outcome != CliUpgrade::Outcome::NotStarted;
}

// Rounds to tenths by way of whole hundreds of milliseconds: 12350 ms is 123.5, rounded to 124,
// and gives 12.4.
double seconds(qint64 elapsedMs)
{
    return std::round(double(elapsedMs) / 100.0) / 10.0;
}

} // namespace

QStringList UpgradeSummary::fieldNames()
{
    return {QStringLiteral("address"),
            QStringLiteral("code"),
            QStringLiteral("outcome"),
            QStringLiteral("seconds"),
            QStringLiteral("logFile")};
}

// Keeps one decimal even when it is zero: 12000 ms gives "12.0", where JSON holds the plain number
// 12.
QString UpgradeSummary::secondsText(qint64 elapsedMs)
{
    return QString::number(seconds(elapsedMs), 'f', 1);
}

QJsonArray UpgradeSummary::toJsonArray(const QList<CliUpgrade::Result> &results)
{
    const QStringList names = fieldNames();
    QJsonArray array;
    for (const CliUpgrade::Result &result : results) {
        QJsonObject object;
        object.insert(names.at(0), result.target.address);
        object.insert(names.at(1), result.target.code);
        object.insert(names.at(2), CliUpgrade::outcomeName(result.outcome));
        // Null keeps an upgrade that was not started apart from one that ended within 50 ms, whose
        // time rounds to 0. The indexes into names follow the order in fieldNames().
        object.insert(names.at(3),
                      started(result) ? QJsonValue(seconds(result.elapsedMs)) : QJsonValue());
        object.insert(names.at(4), result.logFile);
        array.append(object);
    }
    return array;
}

QString UpgradeSummary::toJson(const QList<CliUpgrade::Result> &results)
{
    return QString::fromUtf8(QJsonDocument(toJsonArray(results)).toJson(QJsonDocument::Indented));
}

QString UpgradeSummary::toCsv(const QList<CliUpgrade::Result> &results)
{
    QString text = TextOutput::csvRecord(fieldNames());
    for (const CliUpgrade::Result &result : results) {
        text += TextOutput::csvRecord({result.target.address,
                                       result.target.code,
                                       CliUpgrade::outcomeName(result.outcome),
                                       started(result) ? secondsText(result.elapsedMs) : QString(),
                                       result.logFile});
    }
    return text;
}

QString UpgradeSummary::toTable(const QList<CliUpgrade::Result> &results)
{
    const QStringList headers = {tr("Address"), tr("Code"), tr("Outcome"), tr("Seconds")};
    QList<QStringList> rows;
    for (const CliUpgrade::Result &result : results) {
        // An empty code, as a manual address may have, becomes a dash here; JSON and CSV keep it
        // empty.
        rows << QStringList{result.target.address,
                            result.target.code.isEmpty() ? noValue : result.target.code,
                            CliUpgrade::outcomeName(result.outcome),
                            started(result) ? secondsText(result.elapsedMs) : noValue};
    }
    const int completed =
            int(std::count_if(results.cbegin(), results.cend(), [](const CliUpgrade::Result &r) {
                return r.outcome == CliUpgrade::Outcome::Completed;
            }));
    // The total picks the wording, not the number completed: one failed upgrade reads "0 of 1
    // upgrade completed."
    const QString count =
            results.size() == 1
                    ? tr("%1 of 1 upgrade completed.").arg(completed)
                    : tr("%1 of %2 upgrades completed.").arg(completed).arg(results.size());
    return TextOutput::table(headers, rows) + count + QLatin1Char('\n');
}
