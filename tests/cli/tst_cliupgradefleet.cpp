/*
 * Starts the command line program as a child process against simulated instruments and checks each
 * run from both ends: what the program printed and returned, and what the simulator counted. The
 * upgrade file is written once and its content stays in memory, so that its size and hash can be
 * compared with what an instrument received. Before each test or data row the settings directory
 * is made anew and the simulator reset, since the checks expect absolute counts. Most tests wait
 * for a whole run through runCli() and then parse its text; the interruption test drives a
 * QProcess itself, because it must act while the program runs.
 */
#include "clirun.h"
#include "labcontrol.h"
#include "upgradeoutput.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

// Written by init() into each test's own settings directory. The range spans every address the
// tests name, and the tests that scan expect exactly one broadcast query on lab0.
const QByteArray scanSettings = "scanTime=200\nsendUnicast=false\nstartIp=192.168.0.1\n"
                                "endIp=192.168.0.254\n";

// The instruments of the lab file with a firmware side.
const QStringList upgradable = {"192.168.0.10",
                                "192.168.0.11",
                                "192.168.0.12",
                                "192.168.0.13",
                                "192.168.0.14",
                                "192.168.0.20",
                                "192.168.0.21"};
// Decides which outcome manyInstruments() expects of a row. interruption() leaves this address out
// of its list, so that there each upgrade that was started can complete.
const QString refusingInstrument = QStringLiteral("192.168.0.12");
// Compared as a whole line, spaces included. As the first line of an instrument's log it also
// marks the position at which that instrument started.
const QString banner = QStringLiteral(" ===  U P D A T E   T H E   D E V I C E  ===");
const QString succeeded = QStringLiteral("FIRMWARE SUCCESSFULLY UPDATED!");
const QString refused = QStringLiteral("CRITICAL: update error: flash checksum mismatch");
// The waits of a run that is stopped from outside; every one ends far earlier.
constexpr int outputWaitMs = 20000;

QString sha256(const QByteArray &bytes)
{
    // toHex() gives lower-case digits, and the result is compared as text with the simulator's
    // string, so the case matters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Keeps the order of the summary's rows, so that one comparison covers both which instruments are
// listed and their order.
QStringList rowAddresses(const UpgradeOutput &output)
{
    QStringList addresses;
    for (const UpgradeOutput::Row &row : output.rows)
        addresses << row.address;
    return addresses;
}

QStringList rowOutcomes(const UpgradeOutput &output)
{
    QStringList outcomes;
    for (const UpgradeOutput::Row &row : output.rows)
        outcomes << row.outcome;
    return outcomes;
}

// Where the last line of each instrument stands in the log, smallest first.
QList<int> lastLines(const UpgradeOutput &output, const QStringList &addresses)
{
    // The result no longer tells which instrument an entry belongs to: entry n is the log position
    // by which n + 1 instruments had written their last line. Last lines at 40, 25 and 60 give 25,
    // 40, 60, so two instruments were through at position 40.
    QList<int> ends;
    for (const QString &address : addresses) {
        // Stays -1 for an instrument without a line in the log, which then sorts before all real
        // positions.
        int last = -1;
        for (int i = 0; i < output.log.size(); ++i) {
            if (output.log.at(i).startsWith(address + ": "))
                last = i;
        }
        ends << last;
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

} // namespace

// lumetra-cli upgrade of many instruments, run as a program inside a lab: the order in which
// the instruments start and how many run at once (from the program's log and from the
// simulator's count of open upload connections), the summary and the exit status, the page's
// rules refused before anything is sent, the instruments a scan code picks, the log files, and
// Ctrl+C.
class tst_CliUpgradeFleet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void manyInstruments_data();
    void manyInstruments();
    void refusedAfterTheScan_data();
    void refusedAfterTheScan();
    void scanCodePicksItsInstruments();
    void logFilesAndJson();
    void interruption_data();
    void interruption();

private:
    // A failed check in here marks the test as failed but returns from this function only, so the
    // callers have it as the last check on their path.
    void verifyUntouched(const QStringList &addresses);

    // Lives as long as the test object, since all tests upgrade from the one file in it; m_config
    // is replaced before each test.
    QTemporaryDir m_files;
    QString m_psFile;
    QByteArray m_psContent;
    QScopedPointer<QTemporaryDir> m_config;
};

void tst_CliUpgradeFleet::initTestCase()
{
    // A skip in initTestCase() skips all tests of the class, so none of them has to ask for the
    // lab again.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(QFile::exists(LUMETRA_CLI_PATH));
    QVERIFY(m_files.isValid());
    // 65547 bytes: four blocks of 16384 and a rest of 11, so the size is not a multiple of the
    // block and a lost tail would show in the byte count.
    m_psContent = QByteArray(4 * 16384 + 11, '\0');
    // i * 7 alone repeats every 256 bytes and would make all blocks of 16384 alike. The slow term
    // i / 313 tells them apart: byte 0 is 0, while byte 16384 is 52, because 16384 * 7 is a
    // multiple of 256 and 16384 / 313 is 52. Blocks that are swapped or sent twice therefore
    // change the hash.
    for (int i = 0; i < m_psContent.size(); ++i)
        m_psContent[i] = char(i * 7 + i / 313);
    m_psFile = m_files.filePath("ps.updt");
    // Closed, and so flushed to disk, when the function returns, before a test starts the program
    // on it.
    QFile file(m_psFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(m_psContent), qint64(m_psContent.size()));
}

void tst_CliUpgradeFleet::init()
{
    // Destroys the previous test's directory object, which removes its directory unless cleanup()
    // has turned that off.
    m_config.reset(new QTemporaryDir);
    QVERIFY(m_config->isValid());
    QVERIFY(writeSettings(m_config->path(), scanSettings));
    // Upload orders are expected to begin at 1 and scans to number 0 or 1, which holds only if
    // nothing is left over from the previous row.
    QVERIFY(LabControl::reset());
}

void tst_CliUpgradeFleet::cleanup()
{
    // Leaves the settings, and any log files below them, on disk after a failure; the next init()
    // then drops only the object.
    if (QTest::currentTestFailed())
        m_config->setAutoRemove(false);
}

void tst_CliUpgradeFleet::verifyUntouched(const QStringList &addresses)
{
    for (const QString &address : addresses) {
        const QJsonObject record = LabControl::firmware(address);
        // Must come before the counts: a missing key reads as 0, so an address the simulator does
        // not know would otherwise pass as untouched.
        QVERIFY2(!record.isEmpty(), qPrintable(address));
        QVERIFY2(record.value("commandConnections").toInt() == 0, qPrintable(address));
        QVERIFY2(record.value("uploadConnections").toInt() == 0, qPrintable(address));
    }
}

void tst_CliUpgradeFleet::manyInstruments_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("scanned"); // else --code 1100
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason"); // on standard error, if any

    const QStringList two = {"192.168.0.10", "192.168.0.11"};
    const QStringList five = {
            "192.168.0.10", "192.168.0.11", "192.168.0.12", "192.168.0.13", "192.168.0.14"};
    const QString third = "lumetra-cli upgrade: 1 of 5 upgrades did not complete: 192.168.0.12 "
                          "(failed); the log says why";
    QTest::newRow("two, one job") << two << 1 << false << 0 << "";
    // More jobs than instruments: the expected peak is then the number of instruments, 2, not 3.
    QTest::newRow("two, three jobs") << two << 3 << false << 0 << "";
    QTest::newRow("two, codes from one scan") << two << 3 << true << 0 << "";
    QTest::newRow("five, one job, the third fails") << five << 1 << false << 1 << third;
    QTest::newRow("five, three jobs, the third fails") << five << 3 << false << 1 << third;
    // Descending addresses show that the order given on the command line counts, and not a sorted
    // one or the order in which a scan finds the instruments.
    QTest::newRow("five in another order, two jobs, the third fails") << QStringList{"192.168.0.14",
                                                                                     "192.168.0.13",
                                                                                     "192.168.0.12",
                                                                                     "192.168.0.11",
                                                                                     "192.168.0.10"}
                                                                      << 2 << true << 1 << third;
}

void tst_CliUpgradeFleet::manyInstruments()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, jobs);
    QFETCH(bool, scanned);
    QFETCH(int, status);
    QFETCH(QString, reason);

    QStringList arguments{"upgrade", "--file", m_psFile, "--jobs", QString::number(jobs)};
    for (const QString &address : addresses)
        arguments << "--ip" << address;
    // Without a code the program has to scan for it; the count of broadcast queries at the end of
    // the test checks that it scans in this case only.
    if (!scanned)
        arguments << "--code"
                  << "1100";
    const CliRun run = runCli(arguments, m_config->path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, status);
    // Standard error is compared whole, so a progress display or a stray warning fails the test as
    // well.
    if (reason.isEmpty())
        QCOMPARE(run.err, QByteArray());
    else
        QCOMPARE(run.errLines(), QStringList{reason});

    const UpgradeOutput output = readUpgradeOutput(run.outText());
    QVERIFY2(output.wellFormed, run.out.constData());
    // One row per instrument in the order given, whatever order they ended in.
    QCOMPARE(rowAddresses(output), addresses);
    int completed = 0;
    for (const UpgradeOutput::Row &row : output.rows) {
        const bool refuses = row.address == refusingInstrument;
        QCOMPARE(row.code, QStringLiteral("1100"));
        QCOMPARE(row.outcome, refuses ? QStringLiteral("failed") : QStringLiteral("completed"));
        // Set below the 800 ms of an installation to leave room for timing, yet high enough to
        // show that the time was measured. It holds for the refusing instrument too.
        QVERIFY2(row.seconds.toDouble() > 0.5, qPrintable(row.seconds));
        completed += refuses ? 0 : 1;
    }
    // With five instruments and one refusal this reads "4 of 5 upgrades completed."
    QCOMPARE(output.closing,
             QStringLiteral("%1 of %2 upgrades completed.").arg(completed).arg(addresses.size()));

    // Each instrument's log whole, from its banner to its own outcome.
    for (const QString &address : addresses) {
        // The lines come back without the address in front, which is why they can be compared with
        // the bare banner.
        const QStringList log = output.logOf(address);
        QVERIFY2(log.size() > 10, qPrintable(address));
        QCOMPARE(log.first(), banner);
        QCOMPARE(log.at(1), "Device IP: " + address);
        QVERIFY2(log.contains(address == refusingInstrument ? refused : succeeded),
                 qPrintable(log.join('\n')));
    }

    // The program's log: an instrument starts only once fewer than jobs are running, in the
    // order given.
    const QList<int> ends = lastLines(output, addresses);
    for (int k = 0; k < addresses.size(); ++k) {
        // The position in the common log, comparable with the positions in ends, and -1 if the
        // instrument never printed its banner.
        const int start = output.indexOf(addresses.at(k), banner);
        QVERIFY(start >= 0);
        // When instrument k starts, k + 1 have been started and at most jobs may be running, so at
        // least k + 1 - jobs must have ended, the last of them at ends.at(k - jobs). With five
        // instruments and three jobs, the fourth (k = 3) must start after the first end,
        // ends.at(0), and the fifth after the second, ends.at(1). It does not matter which
        // instrument ended.
        if (k >= jobs)
            QVERIFY2(start > ends.at(k - jobs), qPrintable(addresses.at(k)));
        // Checked for one job only: instruments that start together may print their banners in any
        // order.
        if (jobs == 1 && k > 0)
            QVERIFY(start > output.indexOf(addresses.at(k - 1), banner));
    }

    // The simulator's side: the whole file on every instrument, the uploads in the order given
    // as far as it is fixed, and never more than jobs of them open at once.
    QList<int> orders;
    for (const QString &address : addresses) {
        const QJsonArray uploads = LabControl::firmware(address).value("uploads").toArray();
        // Exactly one upload, so a repeated attempt counts as an error even if the last one
        // arrived whole.
        QCOMPARE(uploads.size(), 1);
        const QJsonObject upload = uploads.at(0).toObject();
        QCOMPARE(upload.value("bytes").toInt(), m_psContent.size());
        QCOMPARE(upload.value("sha256").toString(), sha256(m_psContent));
        orders << upload.value("order").toInt();
    }
    // One job fixes every position: 1, 2, 3 and so on. With three jobs the first three instruments
    // share the orders 1 to 3 in any sequence, and the later ones are not checked, since their
    // turn depends on which upgrade ends first.
    for (int k = 0; k < addresses.size(); ++k) {
        if (jobs == 1)
            QCOMPARE(orders.at(k), k + 1);
        else if (k < jobs)
            QVERIFY2(orders.at(k) <= jobs, qPrintable(addresses.at(k)));
    }
    // One snapshot is enough for the peak and for the number of scans, neither of which changes
    // once the program has ended. The peak is compared for equality, so a run that leaves
    // permitted jobs idle fails just like one that exceeds them. The count of open uploads can
    // still fall, so it is asked for again until it is 0.
    const QJsonObject stats = LabControl::stats();
    // Every installation lasts 800 ms, the start of the next a few milliseconds.
    QCOMPARE(stats.value("uploadsAtOnce").toInt(), std::min<int>(jobs, addresses.size()));
    // The last connection's end may still be on its way to the simulator.
    QTRY_COMPARE_WITH_TIMEOUT(LabControl::stats().value("uploadsOpen").toInt(), 0, 5000);
    // One scan serves all instruments: five addresses without a code still make a single broadcast
    // query.
    QCOMPARE(stats.value("broadcastQueries").toObject().value("lab0").toInt(), scanned ? 1 : 0);
    // These two have code 1900 and were not named, so no connection may have reached them.
    verifyUntouched({"192.168.0.20", "192.168.0.21"});
}

void tst_CliUpgradeFleet::refusedAfterTheScan_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only the start of the message after the program's prefix, so a row may stop before the part
    // that other rows already cover.
    QTest::addColumn<QString>("reason");

    QTest::newRow("two codes") << QStringList{"--ip", "192.168.0.10", "--ip", "192.168.0.20"}
                               << "the instruments have different codes (1100 at 192.168.0.10, "
                                  "1900 at 192.168.0.20), and one run upgrades instruments of one "
                                  "code only; nothing was sent";
    QTest::newRow("a driver first, then a power supply")
            << QStringList{"--ip", "192.168.0.40", "--ip", "192.168.0.10"}
            << "192.168.0.40 is a Varnox driver (code 4200), which is upgraded alone; nothing was "
               "sent";
    // The driver stands second here, so the rule must look at all addresses and not just the
    // first.
    QTest::newRow("a power supply, then a driver")
            << QStringList{"--ip", "192.168.0.10", "--ip", "192.168.0.41", "--jobs", "2"}
            << "192.168.0.41 is a Varnox driver (code 4200)";
    // The code matches two drivers; the message names the one with the lower address.
    QTest::newRow("two drivers found by their code")
            << QStringList{"--scan-code", "4200"} << "192.168.0.40 is a Varnox driver (code 4200)";
    QTest::newRow("one address of two not found")
            << QStringList{"--ip", "192.168.0.10", "--ip", "192.168.0.99"}
            << "192.168.0.99: not found, the scan found no instrument at this address (8 "
               "elsewhere)";
    QTest::newRow("a code nobody has") << QStringList{"--scan-code", "2100"}
                                       << "no instrument with code 2100 found (the scan found 9 of "
                                          "other codes)";
}

void tst_CliUpgradeFleet::refusedAfterTheScan()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    const CliRun run =
            runCli(QStringList{"upgrade", "--file", m_psFile} + arguments, m_config->path());
    QVERIFY(run.finished);
    // Values read well, refused by the rule: 1.
    QCOMPARE(run.exitCode, 1);
    // Not even an empty summary is printed when the run is refused before the first upgrade.
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.errLines().first().startsWith("lumetra-cli upgrade: " + reason),
             run.err.constData());
    // The scan itself took place, so the refusal rests on what it found.
    QCOMPARE(LabControl::stats().value("broadcastQueries").toObject().value("lab0").toInt(), 1);
    verifyUntouched(upgradable);
}

void tst_CliUpgradeFleet::scanCodePicksItsInstruments()
{
    const CliRun run = runCli({"upgrade", "--file", m_psFile, "--scan-code", "1900", "--jobs", "2"},
                              m_config->path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const UpgradeOutput output = readUpgradeOutput(run.outText());
    QVERIFY2(output.wellFormed, run.out.constData());
    // Nobody gave an order here; the instruments found by the scan are expected by ascending
    // address.
    QCOMPARE(rowAddresses(output), QStringList({"192.168.0.20", "192.168.0.21"}));
    QCOMPARE(rowOutcomes(output), QStringList({"completed", "completed"}));
    QCOMPARE(output.rows.at(0).code, QStringLiteral("1900"));
    QCOMPARE(output.addressesOf(banner).size(), 2);
    for (const QString &address : QStringList{"192.168.0.20", "192.168.0.21"})
        QCOMPARE(LabControl::firmware(address).value("uploads").toArray().size(), 1);
    QCOMPARE(LabControl::stats().value("broadcastQueries").toObject().value("lab0").toInt(), 1);
    // The first five entries are the instruments with code 1100, so this depends on the order of
    // upgradable.
    verifyUntouched(upgradable.mid(0, 5));
}

void tst_CliUpgradeFleet::logFilesAndJson()
{
    // A file of this minute's name is there already, from an earlier run.
    const QString folder = m_config->filePath("logs");
    QVERIFY(QDir().mkpath(folder));
    // Taken before the run, and its counterpart right after it, so that the minute in a file name
    // can be checked although the run may cross into the next minute.
    const QDateTime before = QDateTime::currentDateTime();
    const QString taken = "update_log_192.168.0.21_" + before.toString("yyyy_MM_dd_HH_mm") + ".txt";
    {
        // The inner scope closes the file, so its bytes are on disk before the program looks for a
        // free name.
        QFile file(QDir(folder).filePath(taken));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("an earlier run\n"), qint64(15));
    }

    const CliRun run = runCli({"upgrade",
                               "--file",
                               m_psFile,
                               "--ip",
                               "192.168.0.20",
                               "--ip",
                               "192.168.0.21",
                               "--code",
                               "1900",
                               "--jobs",
                               "2",
                               "--log-dir",
                               folder,
                               "--format",
                               "json"},
                              m_config->path());
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);

    // Standard output: the summary alone, as JSON.
    QJsonParseError error;
    // Parsing all of standard output also shows that nothing else is in it: text before or after
    // the JSON document would be a parse error.
    const QJsonDocument summary = QJsonDocument::fromJson(run.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray rows = summary.array();
    QCOMPARE(rows.size(), 2);

    // Standard error: the log, headed by the addresses.
    const UpgradeOutput log = readUpgradeLog(QString::fromUtf8(run.err));
    QVERIFY2(log.wellFormed, run.err.constData());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        const QString address = i == 0 ? "192.168.0.20" : "192.168.0.21";
        QCOMPARE(row.value("address").toString(), address);
        QCOMPARE(row.value("code").toString(), QStringLiteral("1900"));
        QCOMPARE(row.value("outcome").toString(), QStringLiteral("completed"));
        QVERIFY(row.value("seconds").toDouble() > 0.1);

        // Each instrument's file: its log, without addresses, named by its address and the
        // minute it started; the earlier run's file is left as it was.
        const QString path = row.value("logFile").toString();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        const QString name = QFileInfo(path).fileName();
        QStringList allowed;
        for (const QDateTime &time : {before, after}) {
            const QString plain = "update_log_" + address + "_" + time.toString("yyyy_MM_dd_HH_mm");
            allowed << plain + ".txt" << plain + "-2.txt";
        }
        QVERIFY2(allowed.contains(name), qPrintable(name));
        QVERIFY(name != taken);
        const QStringList lines = QString::fromUtf8(readFile(path)).split('\n');
        // The file ends with a line break, which leaves an empty last element after the split:
        // "a\nb\n" gives "a", "b" and "". It is cut off before the comparison with the log.
        QCOMPARE(lines.last(), QString());
        const QStringList logged = log.logOf(address);
        QVERIFY2(logged.size() > 10, run.err.constData());
        QCOMPARE(lines.mid(0, lines.size() - 1), logged);
        QCOMPARE(logged.first(), banner);
        QCOMPARE(logged.last(), succeeded);
    }
    QCOMPARE(readFile(QDir(folder).filePath(taken)), QByteArray("an earlier run\n"));
    // The earlier run's file and one for each of the two instruments; no temporary or additional
    // file may remain.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
}

void tst_CliUpgradeFleet::interruption_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("twice"); // a second Ctrl+C once the first is taken
    QTest::addColumn<QStringList>("outcomes");

    QTest::newRow("one job: the first ends, the others never start")
            << 1 << false << QStringList{"completed", "not started", "not started", "not started"};
    QTest::newRow("two jobs: both running end, the others never start")
            << 2 << false << QStringList{"completed", "completed", "not started", "not started"};
    // No outcomes are listed because a program ended by the signal prints no summary.
    QTest::newRow("a second Ctrl+C ends the program at once") << 1 << true << QStringList();
}

void tst_CliUpgradeFleet::interruption()
{
    QFETCH(int, jobs);
    QFETCH(bool, twice);
    QFETCH(QStringList, outcomes);

    const QStringList addresses = {"192.168.0.10", "192.168.0.11", "192.168.0.13", "192.168.0.14"};
    QStringList arguments{
            "upgrade", "--file", m_psFile, "--code", "1100", "--jobs", QString::number(jobs)};
    for (const QString &address : addresses)
        arguments << "--ip" << address;

    // Started directly and not through runCli(), because the test needs the process id and the
    // output while the program is still running.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables point to the test's directory, so the program finds the settings written by
    // init() and not those of the user who runs the tests.
    environment.insert("XDG_CONFIG_HOME", m_config->path());
    environment.insert("HOME", m_config->path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(LUMETRA_CLI_PATH), arguments);
    QVERIFY(process.waitForStarted(cliStartMs));

    // Ctrl+C while the first instrument installs, long before its 800 ms are over.
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    const QByteArray installing = "192.168.0.10: Install new firmware:";
    // Ends on the text, on the time limit or when the program is gone; the check after the loop
    // tells the first case from the others. The output is collected because the text may arrive in
    // pieces.
    while (!out.contains(installing) && waited.elapsed() < outputWaitMs &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains(installing), out.constData());
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);

    QByteArray err;
    if (twice) {
        // The second signal must wait until the first is acknowledged: two pending signals of one
        // kind can merge into one. The clock goes on from the first loop, so both waits share
        // outputWaitMs.
        while (!err.contains("interrupted:") && waited.elapsed() < outputWaitMs &&
               process.state() == QProcess::Running) {
            // This waits for standard output, the default read channel, so text on standard error
            // need not end it. The short limit has the loop look again in time to send the second
            // signal while the 800 ms installation is still running.
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
        }
        QVERIFY2(err.contains("interrupted:"), err.constData());
        QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
        QVERIFY(process.waitForFinished(cliFinishMs));
        // Ended by the signal, without a summary; the instrument was left installing.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        out += process.readAllStandardOutput();
        QVERIFY(!out.contains("upgrades completed."));
        QVERIFY(!out.contains("192.168.0.10: " + succeeded.toUtf8()));
        verifyUntouched(addresses.mid(1));
        return;
    }

    QVERIFY(process.waitForFinished(cliFinishMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Upgrades that were never started count as not completed, so the status is 1 even though none
    // failed.
    QCOMPARE(process.exitCode(), 1);
    // Appended, because the waiting loop has already taken the beginning of the log out of the
    // process.
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();

    const UpgradeOutput output = readUpgradeOutput(QString::fromUtf8(out));
    QVERIFY2(output.wellFormed, out.constData());
    QCOMPARE(rowAddresses(output), addresses);
    QCOMPARE(rowOutcomes(output), outcomes);
    // The last instrument is never started in either row that gets here, so it has no duration to
    // show.
    QCOMPARE(output.rows.last().seconds, QStringLiteral("-"));
    const QStringList errLines = QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(errLines.size(), 2);
    QCOMPARE(errLines.at(0),
             QStringLiteral("lumetra-cli upgrade: interrupted: no further upgrade is started; the "
                            "running ones go on to their end (%1 running; Ctrl+C again ends the "
                            "program at once)")
                     .arg(jobs));
    QStringList notStarted;
    for (const QString &address : addresses.mid(jobs))
        notStarted << address + " (not started)";
    QCOMPARE(errLines.at(1),
             QStringLiteral("lumetra-cli upgrade: %1 of 4 upgrades did not complete: %2; the log "
                            "says why")
                     .arg(4 - jobs)
                     .arg(notStarted.join(", ")));
    // The interrupted run must have let the running installations finish: their logs end with
    // success and are not cut off at the signal.
    for (int i = 0; i < jobs; ++i)
        QCOMPARE(output.logOf(addresses.at(i)).last(), succeeded);
    verifyUntouched(addresses.mid(jobs));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_CliUpgradeFleet)
#include "tst_cliupgradefleet.moc"
