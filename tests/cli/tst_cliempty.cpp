/*
 * Runs lumetra-cli in a lab network without instruments and looks at both sides of a run: what the
 * command returned (exit status, output, error text) and what the lab counted as sent. The lab is
 * reset first, runCli then starts the command with one temporary configuration folder shared by
 * the tests, and the scan and set-network tests afterwards read LabControl::stats or
 * setRecordsUpToNow. Most counts are compared exactly, so they depend on that reset.
 */
#include "clirun.h"
#include "csvreader.h"
#include "labcontrol.h"
#include "labsetrecords.h"
#include "report/deviceformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// lumetra-cli in a lab where nothing answers: empty results are still valid output, and a set
// datagram that nobody takes is still sent.
class tst_CliEmpty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void scanFindsNothing_data();
    void scanFindsNothing();
    void interfacesListTheLink();
    void setNetworkForNobody();
    void setNetworkForNobodyIsMissing();

private:
    QTemporaryDir m_config;
};

void tst_CliEmpty::initTestCase()
{
    // A skip raised in initTestCase skips the whole class, so no test function runs outside the
    // lab.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(m_config.isValid());
}

void tst_CliEmpty::init()
{
    // Qt Test calls init before each test function and again before each data row, so the json,
    // csv and table scans do not add up in the counters.
    QVERIFY(LabControl::reset());
}

void tst_CliEmpty::scanFindsNothing_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
    QTest::newRow("table") << "table";
}

void tst_CliEmpty::scanFindsNothing()
{
    QFETCH(QString, format);

    const CliRun run = runCli({"scan", "--format", format, "--scan-time", "100"},
                              m_config.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    if (format == "json") {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isArray());
        QVERIFY(document.array().isEmpty());
    } else if (format == "csv") {
        bool ok = false;
        const QList<QStringList> records = readCsv(run.outText(), &ok);
        QVERIFY(ok);
        // With no instruments the CSV still holds its header, so one record is expected, the field
        // names, and not an empty list.
        QCOMPARE(records, QList<QStringList>{DeviceFormat::csvFieldNames()});
    } else {
        QCOMPARE(run.outText(), QStringLiteral("No instruments found.\n"));
    }
    // The scan did run.
    const QJsonObject stats = LabControl::stats();
    // Exactly one query of each kind since the reset: a repeated query would fail here as well as
    // a scan that sent nothing.
    QCOMPARE(stats.value("broadcastQueries").toObject().value("lab0").toInt(), 1);
    QCOMPARE(stats.value("bridgeQueries").toObject().value("lab0").toInt(), 1);
}

void tst_CliEmpty::interfacesListTheLink()
{
    const CliRun run = runCli({"interfaces", "--format", "json"}, m_config.path());
    QCOMPARE(run.exitCode, 0);
    const QJsonArray array = QJsonDocument::fromJson(run.out).array();
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.at(0).toObject().value("name").toString(), QStringLiteral("lab0"));
    QCOMPARE(array.at(0).toObject().value("ip").toString(), QStringLiteral("192.168.1.1"));
    QCOMPARE(array.at(0).toObject().value("selected").toBool(), true);
}

void tst_CliEmpty::setNetworkForNobody()
{
    const CliRun run = runCli({"set-network", "--mac", "00:0A:35:30:00:01", "--ip",
                               "192.168.0.77", "--mask", "255.255.255.0", "--gateway",
                               "192.168.0.1", "--to", "192.168.0.7", "--no-verify"},
                              m_config.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());

    const QJsonObject stats = setRecordsUpToNow();
    // The directed copy and one broadcast, without IP-SETUP; no instrument took them.
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);
    // The order matters: the copy directed to the --to address comes first, the broadcast second.
    QCOMPARE(sets.at(0).toObject().value("to").toString(), QStringLiteral("192.168.0.7"));
    QCOMPARE(sets.at(1).toObject().value("to").toString(), QStringLiteral("255.255.255.255"));
    for (const QJsonValue &set : sets)
        QCOMPARE(set.toObject().value("applied").toBool(), false);
}

// The confirming scan finds nobody with the MAC: sent, but status 1.
void tst_CliEmpty::setNetworkForNobodyIsMissing()
{
    // Without --to there is no directed copy, so one datagram is expected below instead of two.
    // The confirming scan is on because --no-verify is absent, and --settle 0 is what the output
    // reports as "after 0 ms".
    const CliRun run = runCli({"set-network", "--mac", "00:0A:35:30:00:01", "--ip",
                               "192.168.0.77", "--mask", "255.255.255.0", "--gateway",
                               "192.168.0.1", "--settle", "0"},
                              m_config.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.outText().count('\n'), 1);
    QVERIFY2(run.outText().contains("by broadcast on lab0. Missing: after 0 ms no instrument with "
                                    "this MAC answers."),
             run.out.constData());
    QCOMPARE(run.errLines(),
             QStringList{"lumetra-cli set-network: the instrument is missing from the confirming "
                         "scan"});
    QCOMPARE(setRecordsUpToNow().value("setDatagrams").toArray().size(), 1);
    // The confirming scan went out.
    QVERIFY(LabControl::stats().value("broadcastQueries").toObject().value("lab0").toInt() >= 1);
}

// No GUI is needed, so the main function creates a QCoreApplication. The moc output is included
// below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_CliEmpty)
#include "tst_cliempty.moc"
