#include "../upgrade/driverlab.h"
#include "clirun.h"
#include "labcontrol.h"
#include "upgradeoutput.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// A run at the device's own pace: two bridge dialogues, two ten-second waits, the bootloader,
// 20 s of erase silence and a second per page come to more than a minute.
constexpr int driverRunMs = 240000;

const QByteArray scanSettings = "scanTime=200\nsendUnicast=false\nstartIp=192.168.0.1\n"
                                "endIp=192.168.0.254\n";

// Sectors 0 and 1, an S9 end record; checksums included.
const QByteArray flashImage = "S1060000010203F3\r\n"
                              "S307000100000405EE\r\n"
                              "S9030000FC\r\n";

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList texts(const QJsonArray &array)
{
    QStringList list;
    for (const QJsonValue &value : array)
        list << value.toString();
    return list;
}

// Lines of the output in this order, others allowed between them.
bool containsInOrder(const QStringList &output, const QStringList &lines)
{
    int from = 0;
    for (const QString &line : lines) {
        from = output.indexOf(line, from);
        if (from < 0) {
            qWarning("missing or out of order: \"%s\"", qPrintable(line));
            return false;
        }
        ++from;
    }
    return true;
}

} // namespace

// lumetra-cli upgrade run as a program inside a lab, against the simulator's instruments: the
// code found by a scan or given, the procedures' log on standard output, what the instrument
// received, and the settings file left as it was.
class tst_CliUpgradeLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void upgrade_data();
    void upgrade();
    void timeOutEndsTheUpgrade();
    void hostilePeers_data();
    void hostilePeers();
    void driverAtTheDevicePace();

private:
    QTemporaryDir m_files;
    QString m_psFile;
    QString m_flashFile;
    QByteArray m_psContent;
    QScopedPointer<QTemporaryDir> m_config;
};

void tst_CliUpgradeLab::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    QVERIFY(QFile::exists(LUMETRA_CLI_PATH));
    QVERIFY(m_files.isValid());
    m_psContent = QByteArray(6 * 16384 + 7, '\0');
    for (int i = 0; i < m_psContent.size(); ++i)
        m_psContent[i] = char(i * 31 + i / 509);
    m_psFile = m_files.filePath("ps.updt");
    m_flashFile = m_files.filePath("image.flash");
    for (const auto &[path, content] :
         {std::pair(m_psFile, m_psContent), std::pair(m_flashFile, flashImage)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
}

void tst_CliUpgradeLab::init()
{
    m_config.reset(new QTemporaryDir);
    QVERIFY(m_config->isValid());
    QVERIFY(writeSettings(m_config->path(), scanSettings));
    QVERIFY(LabControl::reset());
}

void tst_CliUpgradeLab::cleanup()
{
    if (QTest::currentTestFailed())
        m_config->setAutoRemove(false);
}

void tst_CliUpgradeLab::upgrade_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{ps}" and "{flash}" are the files
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");     // on standard output, in this order
    QTest::addColumn<QString>("reason");        // the line on standard error, if any
    QTest::addColumn<bool>("scanned");
    QTest::addColumn<QString>("instrument");    // whose firmware record is checked
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("uploaded");         // the whole power-supply file arrived

    const QString banner = " ===  U P D A T E   T H E   D E V I C E  ===";
    QTest::newRow("power supply found by the scan")
            << QStringList{"--file", "{ps}", "--ip", "192.168.0.10"} << 0
            << QStringList{banner, "Device IP: 192.168.0.10", "Try to connect...",
                           "Device name: #VER:1100:1.00", "Fiwmware uploaded!",
                           "Installing firmware", "Firmware Updated!",
                           "FIRMWARE SUCCESSFULLY UPDATED!"}
            << "" << true << "192.168.0.10" << QStringList{"VER", "MST", "MREBOOT"} << true;
    QTest::newRow("power supply by code: no scan")
            << QStringList{"--file", "{ps}", "--ip", "192.168.0.10", "--code", "1100"} << 0
            << QStringList{banner, "Try to connect...", "FIRMWARE SUCCESSFULLY UPDATED!"} << ""
            << false << "192.168.0.10" << QStringList{"VER", "MST", "MREBOOT"} << true;
    QTest::newRow("installation refused: the instrument's reason")
            << QStringList{"--file", "{ps}", "--ip", "192.168.0.11", "--code", "1100"} << 1
            << QStringList{"Fiwmware uploaded!", "Update Socket Closed!",
                           "CRITICAL: update error: flash checksum mismatch", "",
                           "ERROR: Unexpected Error"}
            << "the upgrade of 192.168.0.11 failed" << false << "192.168.0.11"
            << QStringList{"VER", "MST"} << true;
    QTest::newRow("manual address: no scan, no version check")
            << QStringList{"--file", "{ps}", "--manual", "192.168.0.12"} << 0
            << QStringList{banner, "Device IP: 192.168.0.12", "FIRMWARE UPDATE...",
                           "FIRMWARE SUCCESSFULLY UPDATED!"}
            << "" << false << "192.168.0.12" << QStringList{"MST", "MREBOOT"} << true;
    QTest::newRow("beamline instrument found by the scan")
            << QStringList{"--file", "{flash}", "--ip", "192.168.0.20"} << 0
            << QStringList{"Try to connect...", "Device name: #VER:2100:1.00",
                           "Erasing Sirelon memory...", "Programming Device memory...",
                           "Remote update succesful!"}
            << "" << true << "192.168.0.20" << QStringList{"VER", "EPCSER:0", "EPCSER:1", "EPCSWR"}
            << false;
    QTest::newRow("instrument without a command channel")
            << QStringList{"--file", "{ps}", "--ip", "192.168.0.13"} << 1
            << QStringList{"Try to connect...", "Device Unconnected! exit..."}
            << "the upgrade of 192.168.0.13 failed" << true << "" << QStringList() << false;
    QTest::newRow("no instrument at the address")
            << QStringList{"--file", "{ps}", "--ip", "192.168.0.99"} << 1 << QStringList()
            << "192.168.0.99: not found" << true << "" << QStringList() << false;
    QTest::newRow("two instruments at one address")
            << QStringList{"--file", "{ps}", "--ip", "192.168.0.30"} << 1 << QStringList()
            << "192.168.0.30: 2 instruments answer at this address" << true << ""
            << QStringList() << false;
}

void tst_CliUpgradeLab::upgrade()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QFETCH(QString, reason);
    QFETCH(bool, scanned);
    QFETCH(QString, instrument);
    QFETCH(QStringList, commands);
    QFETCH(bool, uploaded);

    arguments.replaceInStrings("{ps}", m_psFile).replaceInStrings("{flash}", m_flashFile);
    const QByteArray settings = readFile(settingsFile(m_config->path()));
    const CliRun run = runCli(QStringList{"upgrade"} + arguments, m_config->path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, status);

    // The log of the one instrument, each line headed by its address, then the summary.
    const QString address = arguments.at(
            arguments.indexOf(arguments.contains("--manual") ? "--manual" : "--ip") + 1);
    const UpgradeOutput printed = readUpgradeOutput(run.outText());
    const QStringList output = printed.logOf(address);
    QVERIFY2(containsInOrder(output, lines), run.out.constData());
    if (lines.isEmpty()) {
        QCOMPARE(run.out, QByteArray());
    } else {
        QVERIFY2(printed.wellFormed, run.out.constData());
        QCOMPARE(output.size(), printed.log.size());
        QCOMPARE(printed.rows.size(), 1);
        QCOMPARE(printed.rows.first().outcome, status == 0 ? "completed" : "failed");
    }
    if (arguments.contains("--manual"))
        QVERIFY(!output.contains("Try to connect..."));
    // Not a terminal: no progress.
    if (reason.isEmpty()) {
        QCOMPARE(run.err, QByteArray());
    } else {
        QCOMPARE(run.errLines().size(), 1);
        QVERIFY2(run.errLines().first().startsWith("lumetra-cli upgrade: " + reason),
                 run.err.constData());
    }

    const QJsonObject stats = LabControl::stats();
    QCOMPARE(stats.value("broadcastQueries").toObject().value("lab0").toInt(), scanned ? 1 : 0);
    if (!instrument.isEmpty()) {
        const QJsonObject record = LabControl::firmware(instrument);
        QVERIFY2(!record.isEmpty(), qPrintable(instrument));
        const QStringList received = texts(record.value("commands").toArray());
        QVERIFY2(received.mid(0, commands.size()) == commands, qPrintable(received.join(',')));
        const QJsonArray uploads = record.value("uploads").toArray();
        QCOMPARE(uploads.size(), uploaded ? 1 : 0);
        if (uploaded) {
            QCOMPARE(uploads.at(0).toObject().value("bytes").toInt(), m_psContent.size());
            QCOMPARE(uploads.at(0).toObject().value("sha256").toString(), sha256(m_psContent));
        }
        if (arguments.contains(m_flashFile)) {
            QCOMPARE(record.value("erased").toArray(), (QJsonArray{0, 1}));
            QCOMPARE(record.value("flashSha256").toString(), sha256(flashImage));
        }
    }
    // Read, never written.
    QCOMPARE(readFile(settingsFile(m_config->path())), settings);
}

void tst_CliUpgradeLab::timeOutEndsTheUpgrade()
{
    // The instrument never answers the status query; the option's time-out ends that wait, and
    // the procedure reports the time-out without opening the upload port.
    const QByteArray settings = readFile(settingsFile(m_config->path()));
    const CliRun run = runCli({"upgrade", "--file", m_psFile, "--ip", "192.168.0.14", "--code",
                               "1100", "--timeout", "1500"},
                              m_config->path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    const UpgradeOutput printed = readUpgradeOutput(run.outText());
    const QStringList output = printed.logOf("192.168.0.14");
    QCOMPARE(printed.rows.size(), 1);
    QCOMPARE(printed.rows.first().outcome, "timed out");
    QVERIFY2(containsInOrder(output, {"CRITICAL: update error: Timeout Error!",
                                      "ERROR: Unexpected Error"}),
             run.out.constData());
    QVERIFY2(!output.contains("Fiwmware uploaded!"), run.out.constData());
    QCOMPARE(run.errLines().size(), 1);

    const QJsonObject record = LabControl::firmware("192.168.0.14");
    QCOMPARE(record.value("commands").toArray(), QJsonArray({"VER", "MST"}));
    QCOMPARE(record.value("uploadConnections").toInt(), 0);
    QCOMPARE(record.value("uploads").toArray().size(), 0);
    // The setting stays 120000: the option was for this run only.
    QCOMPARE(readFile(settingsFile(m_config->path())), settings);
    QVERIFY(settings.contains("timeout=120000"));
}

void tst_CliUpgradeLab::hostilePeers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("line"); // the start of a log line
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("flashLines");

    QTest::newRow("a version reply without end")
            << "192.168.0.15" << "1100" << QStringList() << "failed"
            << "CRITICAL: protocol error: the answer to VER is longer than 4096 bytes: "
               "\"#VER:1100:1.00#VER:"
            << QStringList{"VER"} << 0;
    QTest::newRow("installation output without end")
            << "192.168.0.16" << "1100" << QStringList() << "failed"
            << "CRITICAL: protocol error: a line of the installation output is longer than 4096 "
               "bytes: \"$:9$:9"
            << QStringList{"VER", "MST"} << 0;
    QTest::newRow("the final answer cut in two")
            << "192.168.0.17" << "1100" << QStringList() << "completed"
            << "FIRMWARE SUCCESSFULLY UPDATED!" << QStringList{"VER", "MST", "MREBOOT"} << 0;
    QTest::newRow("a beamline version trickling past the time-out")
            << "192.168.0.21" << "2100" << QStringList{"--timeout", "2000"} << "timed out"
            << "No response from device" << QStringList{"VER"} << 0;
    // Nothing is written after the refused line, and "E" is never sent.
    QTest::newRow("a beamline line refused")
            << "192.168.0.22" << "2100" << QStringList() << "failed"
            << "ERROR: the device refused line 2: \"#NAK\""
            << QStringList{"VER", "EPCSER:0", "EPCSER:1", "EPCSWR"} << 2;
}

// Instruments of the simulator that send without end, cut an answer in two, trickle or refuse
// an image line: each run ends by itself with its outcome, the program's memory stays small, and
// nothing is written past what the instrument refused.
void tst_CliUpgradeLab::hostilePeers()
{
    QFETCH(QString, address);
    QFETCH(QString, code);
    QFETCH(QStringList, options);
    QFETCH(QString, outcome);
    QFETCH(QString, line);
    QFETCH(QStringList, commands);
    QFETCH(int, flashLines);

    const QString file = code == QLatin1String("2100") ? m_flashFile : m_psFile;
    QElapsedTimer clock;
    clock.start();
    const CliRun run =
            runCli(QStringList{"upgrade", "--file", file, "--ip", address, "--code", code} +
                           options,
                   m_config->path());
    QVERIFY(run.finished);
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.exitCode, outcome == QLatin1String("completed") ? 0 : 1);
    const UpgradeOutput printed = readUpgradeOutput(run.outText());
    QVERIFY2(printed.wellFormed, run.out.left(4000).constData());
    QCOMPARE(printed.rows.size(), 1);
    QCOMPARE(printed.rows.first().outcome, outcome);
    const QStringList output = printed.logOf(address);
    QVERIFY2(std::any_of(output.cbegin(),
                         output.cend(),
                         [&line](const QString &logged) { return logged.startsWith(line); }),
             run.out.left(4000).constData());
    // A log of a few lines, none of them long.
    QVERIFY2(run.out.size() < 16 * 1024, qPrintable(QString::number(run.out.size())));

    const QJsonObject record = LabControl::firmware(address);
    QCOMPARE(texts(record.value("commands").toArray()), commands);
    QCOMPARE(record.value("flashLines").toInt(), flashLines);
    // Erased only when the image's writing was to follow.
    QCOMPARE(record.value("erased").toArray().isEmpty(), flashLines == 0);
    // The largest program this test has run, this one included, stayed small.
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    QVERIFY2(usage.ru_maxrss < 100 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
}

// The driver's Control DSP through the program as a user runs it, with every pause of the
// sequence at its full length: the log, the flash holding the file word for word, the bridge
// back at 921600 baud with both processors running.
void tst_CliUpgradeLab::driverAtTheDevicePace()
{
    const QString bridge = QStringLiteral("192.168.0.40");
    const QList<DriverLab::Block> blocks = {{0x3E8000, DriverLab::pattern(800, 21)},
                                            {0x3F8F00, DriverLab::pattern(64, 22)}};
    const QString path = m_files.filePath(QStringLiteral("Varnox_Control_DSP_x.hex"));
    QVERIFY(DriverLab::writeHexFile(path, blocks));

    QElapsedTimer elapsed;
    elapsed.start();
    const CliRun run = runCli({"upgrade", "--code", "4100", "--file", path, "--ip", bridge},
                              m_config->path(),
                              driverRunMs);
    qInfo("the driver's upgrade took %lld ms", static_cast<long long>(elapsed.elapsed()));
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const UpgradeOutput printed = readUpgradeOutput(run.outText());
    QVERIFY2(printed.wellFormed, run.out.constData());
    const QStringList output = printed.logOf(bridge);
    QCOMPARE(output.size(), printed.log.size());
    const int start = output.indexOf("Update Varnox Firmware:");
    QVERIFY2(start >= 0, run.out.constData());
    QCOMPARE(output.mid(start), DriverLab::goodRunLines("The 'Control DSP' will be programmed..."));
    QVERIFY(output.mid(0, start).contains("Device IP: " + bridge));

    const QJsonObject module = LabControl::module(bridge);
    QVERIFY(DriverLab::flashBlocks(module, 2) == blocks);
    QCOMPARE(DriverLab::programmedWords(module, 1), 0);
    QCOMPARE(module.value("erases").toArray(), QJsonArray{2});
    QCOMPARE(module.value("baud").toInt(), 921600);
    QCOMPARE(module.value("setupStores").toInt(), 2);
    QCOMPARE(module.value("pinMode").toString(), QStringLiteral("normal"));
    QCOMPARE(module.value("processors").toObject(),
             QJsonObject({{"1", "running"}, {"2", "running"}}));
    // Given the code, the program does not scan.
    QCOMPARE(LabControl::stats().value("broadcastQueries").toObject().value("lab0").toInt(), 0);
}

QTEST_GUILESS_MAIN(tst_CliUpgradeLab)
#include "tst_cliupgradelab.moc"
