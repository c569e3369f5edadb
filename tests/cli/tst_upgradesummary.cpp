/*
 * Checks the table, JSON and CSV forms of an upgrade summary against one shared list of five
 * results, and the rounding to tenths of a second on its own. Table and CSV are compared as whole
 * text, which fixes column widths, line ends and row order; JSON is parsed first and compared by
 * value. A missing code or time is a dash in the table and an empty field in CSV, while JSON has
 * an empty string for the code and null for the time.
 */
#include "cli/upgradesummary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

CliUpgrade::Result result(const QString &address,
                          const QString &code,
                          CliUpgrade::Outcome outcome,
                          qint64 elapsedMs,
                          const QString &logFile = QString())
{
    CliUpgrade::Result entry;
    entry.target.address = address;
    entry.target.code = code;
    // The flag follows from the code, so passing an empty code is how a manual target is made
    // here.
    entry.target.manual = code.isEmpty();
    entry.outcome = outcome;
    entry.elapsedMs = elapsedMs;
    entry.logFile = logFile;
    return entry;
}

// One of every outcome, a manual address among them.
QList<CliUpgrade::Result> everyOutcome()
{
    using O = CliUpgrade::Outcome;
    // The times exercise the rounding: 61249 ms becomes 61.2, 950 ms becomes 1.0 and 40 ms becomes
    // 0.0. The comma in the log path has to be quoted in CSV.
    return {result("192.168.0.10", "1100", O::Completed, 61249, "/logs/a, b.txt"),
            result("192.168.0.11", "1100", O::Failed, 950),
            result("192.168.0.12", "1100", O::TimedOut, 120000),
            result("192.168.0.13", "", O::NoOutcome, 40),
            result("192.168.0.14", "1100", O::NotStarted, 0)};
}

} // namespace

// The summary of an upgrade run: one row per instrument in the run's order, every outcome
// named, seconds to a tenth, and nothing made up where a value does not exist.
class tst_UpgradeSummary : public QObject
{
    Q_OBJECT

private slots:
    void table();
    void json();
    void csv();
    void secondsText_data();
    void secondsText();
};

void tst_UpgradeSummary::table()
{
    QCOMPARE(UpgradeSummary::toTable(everyOutcome()),
             QStringLiteral("Address       Code  Outcome      Seconds\n"
                            "192.168.0.10  1100  completed    61.2\n"
                            "192.168.0.11  1100  failed       1.0\n"
                            "192.168.0.12  1100  timed out    120.0\n"
                            "192.168.0.13  -     no result    0.0\n"
                            "192.168.0.14  1100  not started  -\n"
                            "1 of 5 upgrades completed.\n"));
    QCOMPARE(UpgradeSummary::toTable(everyOutcome().mid(0, 1)).split('\n').at(2),
             QStringLiteral("1 of 1 upgrade completed."));
}

void tst_UpgradeSummary::json()
{
    const QJsonDocument document =
            QJsonDocument::fromJson(UpgradeSummary::toJson(everyOutcome()).toUtf8());
    QVERIFY(document.isArray());
    const QJsonArray rows = document.array();
    QCOMPARE(rows.size(), 5);
    // The whole object is compared, so an extra key fails too, and the number must be the rounded
    // 61.2 rather than 61.249.
    QCOMPARE(rows.at(0).toObject(),
             QJsonObject({{"address", "192.168.0.10"},
                          {"code", "1100"},
                          {"outcome", "completed"},
                          {"seconds", 61.2},
                          {"logFile", "/logs/a, b.txt"}}));
    QCOMPARE(rows.at(2).toObject().value("outcome").toString(), QStringLiteral("timed out"));
    QCOMPARE(rows.at(3).toObject().value("code").toString(), QString());
    QCOMPARE(rows.at(3).toObject().value("outcome").toString(), QStringLiteral("no result"));
    // Not started: no time at all rather than zero.
    QVERIFY(rows.at(4).toObject().value("seconds").isNull());
    QCOMPARE(rows.at(4).toObject().value("outcome").toString(), QStringLiteral("not started"));
    for (const QJsonValue &row : rows)
        QCOMPARE(row.toObject().keys().size(), UpgradeSummary::fieldNames().size());
}

void tst_UpgradeSummary::csv()
{
    // Rows without a log file still end in a comma, which keeps five fields in each record.
    QCOMPARE(UpgradeSummary::toCsv(everyOutcome()),
             QStringLiteral("address,code,outcome,seconds,logFile\r\n"
                            "192.168.0.10,1100,completed,61.2,\"/logs/a, b.txt\"\r\n"
                            "192.168.0.11,1100,failed,1.0,\r\n"
                            "192.168.0.12,1100,timed out,120.0,\r\n"
                            "192.168.0.13,,no result,0.0,\r\n"
                            "192.168.0.14,1100,not started,,\r\n"));
}

void tst_UpgradeSummary::secondsText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    // Zero is a time like any other here. The missing time of an instrument that was not started,
    // whose elapsedMs is also 0, therefore has to come from its outcome.
    QTest::newRow("zero") << qint64(0) << "0.0";
    QTest::newRow("rounded down") << qint64(2049) << "2.0";
    // 2050 ms is 20.5 tenths, and the half goes up to 21. The double nearest to 2.05 lies just
    // below it, so rounding a floating-point quotient could give 2.0 instead.
    QTest::newRow("rounded up") << qint64(2050) << "2.1";
    QTest::newRow("the longest time-out") << qint64(999000) << "999.0";
}

void tst_UpgradeSummary::secondsText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);

    QCOMPARE(UpgradeSummary::secondsText(ms), text);
}

QTEST_GUILESS_MAIN(tst_UpgradeSummary)
#include "tst_upgradesummary.moc"
