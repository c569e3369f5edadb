#include "clirunner.h"
#include "fakeinstrument.h"
#include "upgraderun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <utility>

Q_DECLARE_METATYPE(FakeInstrument::Script)

namespace {

const QByteArray psVersion = "#VER:PS:2.14\r\n";

FakeInstrument::Script powerSupply(const QList<QByteArray> &installOutput = {"$:50\n#ACK\n"})
{
    FakeInstrument::Script script;
    script.replies = {{"VER", psVersion}, {"MST", "#MST:0\r\n"}, {"MREBOOT", "#AK\r\n"}};
    script.installOutput = installOutput;
    return script;
}

// A flash image of one S1 record in sector 0 and an S9 end record, checksums included.
const QByteArray flashImage = "S1060000010203F3\r\nS9030000FC\r\n";

// The power-supply procedure's log from the file's opening to the instrument's final answer.
QStringList powerSupplyUpload()
{
    return {"", "FIRMWARE UPDATE...", "Selected Firmware File:", "{file}", "",
            "Firmware File Opening...", "Firmware Opened!", "",
            "Create socket to update firmware...", "Socket Connection to {ip}", "Socket Opened!",
            "", "Firmware upload in progress...", "Fiwmware uploaded!", "",
            "Install new firmware:", "Update Socket Closed!"};
}

QStringList banner()
{
    return {" ===  U P D A T E   T H E   D E V I C E  ===", "Device IP: {ip}",
            "Firmware : {file}"};
}

QStringList versionCheck()
{
    return {"Try to connect...", "Device Connected!", "Check version...",
            "Socket closed, continue...", "Device name: #VER:PS:2.14", ""};
}

const QStringList rebooted = {"Firmware Updated!", "", "FIRMWARE SUCCESSFULLY UPDATED!"};

// Lines of the output in this order, others allowed between them.
bool containsInOrder(const QStringList &output, const QStringList &lines)
{
    int from = 0;
    for (const QString &line : lines) {
        from = output.indexOf(line, from);
        if (from < 0)
            return false;
        ++from;
    }
    return true;
}

QList<int> shownPercentages(const QString &err)
{
    static const QRegularExpression pattern(QStringLiteral("Upgrading\\.\\.\\. (\\d+)%"));
    QList<int> percentages;
    QRegularExpressionMatchIterator it = pattern.globalMatch(err);
    while (it.hasNext()) {
        const int value = it.next().captured(1).toInt();
        // A log line takes the progress line's place and the same value is drawn again.
        if (percentages.isEmpty() || percentages.last() != value)
            percentages << value;
    }
    return percentages;
}

} // namespace

// lumetra-cli upgrade against fake instruments on a loopback address of their own: the worker's
// log on standard output in order, the exit status by its outcome, the time-out by option or
// setting, and nothing sent where the command refuses. No test here scans: the interface list
// given to the runner is empty and unicast is off.
class tst_CliUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void upgrade_data();
    void upgrade();
    void progressOnTheErrorStream();
    void timeOut_data();
    void timeOut();
    void scanFindsNothing_data();
    void scanFindsNothing();
    void fileRefused_data();
    void fileRefused();

private:
    int run(const QStringList &arguments, bool progress = false,
            const firmwareUpgrade::Timing &timing = quickTiming());
    bool writeSettings(int updateTimeoutMs);
    QString expand(const QString &line, const QString &ip, const QString &file) const;

    QTemporaryDir m_dir;
    QString m_psFile;
    QString m_flashFile;
    QByteArray m_psContent;
    QString m_out;
    QString m_err;
    int m_interfaceCalls = 0;
};

void tst_CliUpgrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Nothing here may read or write the user's own settings.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
    QCoreApplication::setOrganizationName("Quorvix");
    QCoreApplication::setApplicationName("Lumetra");

    m_psContent = QByteArray(3 * 16384 + 100, '\0');
    for (int i = 0; i < m_psContent.size(); ++i)
        m_psContent[i] = char(i * 13 + i / 251);
    m_psFile = m_dir.filePath("ps 2.15.updt");
    m_flashFile = m_dir.filePath("image.flash");
    for (const auto &[path, content] :
         {std::pair(m_psFile, m_psContent), std::pair(m_flashFile, flashImage)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
}

void tst_CliUpgrade::init()
{
    m_out.clear();
    m_err.clear();
    m_interfaceCalls = 0;
    QVERIFY(writeSettings(120000));
}

// A complete settings file, so that reading it adds no default.
bool tst_CliUpgrade::writeSettings(int updateTimeoutMs)
{
    const QString folder = m_dir.filePath("config/Quorvix/Lumetra");
    QDir().mkpath(folder);
    QFile file(folder + "/lumetraConfig.ini");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = "[scan]\nscanTime=200\nsendUnicast=false\nstartIp=192.168.0.1\n"
                            "endIp=192.168.0.254\n\n[update]\ntimeout="
            + QByteArray::number(updateTimeoutMs) + "\nmanualIp=false\nfwDefaultDir="
            + m_dir.path().toUtf8()
            + "\n\n[tcp]\nnThreads=10\nwaitWritten=500\nwaitRead=500\nwaitConnected=500\n";
    return file.write(text) == text.size();
}

int tst_CliUpgrade::run(const QStringList &arguments, bool progress,
                        const firmwareUpgrade::Timing &timing)
{
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    CliRunner runner(out, err);
    runner.setInterfaceSource([this] {
        ++m_interfaceCalls;
        return QList<interfaces_t>();
    });
    runner.setProgressShown(progress);
    runner.setUpgradeTiming(timing);
    return runner.run(QStringList{"lumetra-cli", "upgrade"} + arguments);
}

QString tst_CliUpgrade::expand(const QString &line, const QString &ip, const QString &file) const
{
    return QString(line).replace("{ip}", ip).replace("{file}", file);
}

void tst_CliUpgrade::upgrade_data()
{
    QTest::addColumn<FakeInstrument::Script>("script");
    QTest::addColumn<QStringList>("arguments"); // "{ip}" is the instrument's address
    QTest::addColumn<bool>("flash");            // the flash image, else the power-supply file
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("whole");            // the output is these lines and no others
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("uploaded");

    QTest::newRow("power supply by code: version check, upload, restart")
            << powerSupply() << QStringList{"--ip", "{ip}", "--code", "1100"} << false << 0
            << true << banner() + versionCheck() + powerSupplyUpload() + rebooted
            << QStringList{"VER", "MST", "MREBOOT"} << true;
    QTest::newRow("recovery-mode code: no version check")
            << powerSupply() << QStringList{"--ip", "{ip}", "--code", "1F80"} << false << 0
            << true << banner() + powerSupplyUpload() + rebooted
            << QStringList{"MST", "MREBOOT"} << true;
    QTest::newRow("manual address: no version check")
            << powerSupply() << QStringList{"--manual", "{ip}"} << false << 0 << true
            << banner() + powerSupplyUpload() + rebooted << QStringList{"MST", "MREBOOT"}
            << true;
    QTest::newRow("the instrument refuses the file: its reason in the log")
            << powerSupply({"#NAK:flash checksum mismatch\n"})
            << QStringList{"--ip", "{ip}", "--code", "1100"} << false << 1 << true
            << banner() + versionCheck() + powerSupplyUpload()
                       + QStringList{"CRITICAL: update error: flash checksum mismatch", "", "",
                                     "ERROR: Unexpected Error"}
            << QStringList{"VER", "MST"} << true;

    FakeInstrument::Script nobody;
    nobody.listenCommand = false;
    nobody.listenUpload = false;
    QTest::newRow("nothing listens") << nobody << QStringList{"--ip", "{ip}", "--code", "1100"}
                                     << false << 1 << true
                                     << banner()
                                                + QStringList{"Try to connect...",
                                                              "Device Unconnected! exit..."}
                                     << QStringList() << false;
    QTest::newRow("manual address, nothing listens")
            << nobody << QStringList{"--manual", "{ip}"} << false << 1 << false
            << banner()
                       + QStringList{"", "FIRMWARE UPDATE...", "Firmware Opened!",
                                     "Please check that your device is connected and try "
                                     "again..."}
            << QStringList() << false;
    QTest::newRow("current-transducer code refused after the connection")
            << powerSupply() << QStringList{"--ip", "{ip}", "--code", "3100"} << false << 1
            << true
            << banner()
                       + QStringList{"Try to connect...", "Device Connected!", "Check version...",
                                     "ERROR: Current Transdurers are not supported!"}
            << QStringList() << false;

    FakeInstrument::Script beamline;
    beamline.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    QTest::newRow("beamline code: the flash procedure")
            << beamline << QStringList{"--ip", "{ip}", "--code", "2100"} << true << 0 << false
            << banner()
                       + QStringList{"Try to connect...", "Device name: #VER:SIRELON:1.2",
                                     "Device connected, continue...", "Reading file...", "Done!",
                                     "", "Erasing Sirelon memory...", "Erased!", "",
                                     "Programming Device memory...",
                                     "Device succesfuly updated!", "", "Wait restart...",
                                     "Remote update succesful!",
                                     "Lumetra has finished to update the device with success."}
            << QStringList{"VER", "EPCSER:0", "EPCSWR"} << false;
}

void tst_CliUpgrade::upgrade()
{
    QFETCH(FakeInstrument::Script, script);
    QFETCH(QStringList, arguments);
    QFETCH(bool, flash);
    QFETCH(int, status);
    QFETCH(bool, whole);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, commands);
    QFETCH(bool, uploaded);

    FakeInstrument instrument(script);
    QVERIFY(!instrument.address().isEmpty());
    const QString ip = instrument.address();
    const QString file = flash ? m_flashFile : m_psFile;
    QStringList expanded;
    for (const QString &argument : arguments)
        expanded << expand(argument, ip, file);
    QStringList expected;
    for (const QString &line : lines)
        expected << expand(line, ip, file);

    QCOMPARE(run(QStringList{"--file", file} + expanded), status);

    // Every message a line of its own, as it came.
    QVERIFY(m_out.endsWith('\n'));
    const QStringList output = m_out.left(m_out.size() - 1).split('\n');
    if (whole)
        QCOMPARE(output, expected);
    else
        QVERIFY2(containsInOrder(output, expected), qPrintable(m_out));
    QVERIFY(!m_out.contains('\r'));

    if (status == 0)
        QCOMPARE(m_err, QString());
    else
        QCOMPARE(m_err,
                 "lumetra-cli upgrade: the upgrade of " + ip + " failed; the log says why\n");
    QCOMPARE(instrument.commands(), commands);
    QCOMPARE(instrument.uploaded() == m_psContent, uploaded);
    if (flash)
        QCOMPARE(instrument.flash(), flashImage);
    // With --code or --manual nothing is scanned.
    QCOMPARE(m_interfaceCalls, 0);
}

void tst_CliUpgrade::progressOnTheErrorStream()
{
    FakeInstrument instrument(powerSupply());
    // The installation output arrives within the first wait, so the bar does not climb while
    // waiting for it.
    firmwareUpgrade::Timing timing = quickTiming();
    timing.installationWaitMs = 4000;
    QCOMPARE(run({"--file", m_psFile, "--ip", instrument.address(), "--code", "1100"}, true,
                 timing),
             0);

    // The window's bar: 0 set, 1 added, 2 added, then 100 set.
    QCOMPARE(shownPercentages(m_err), (QList<int>{0, 1, 3, 100}));
    QVERIFY2(m_err.endsWith("Upgrading... 100%\n"), qPrintable(m_err));
    QCOMPARE(m_err.count('\n'), 1);
    // The log stays on standard output, whole.
    QVERIFY(!m_out.contains("Upgrading"));
    QVERIFY(m_out.endsWith("\nFIRMWARE SUCCESSFULLY UPDATED!\n"));
    QCOMPARE(m_out.count('\n'),
             (banner() + versionCheck() + powerSupplyUpload() + rebooted).size());
}

void tst_CliUpgrade::timeOut_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QStringList>("option");
    QTest::addColumn<int>("status");

    // The instrument never answers the status query: its wait ends at the time-out, or after
    // about 4 s when the time-out is longer, and the upgrade goes on.
    QTest::newRow("--timeout shorter than the setting ends the upgrade")
            << 120000 << QStringList{"--timeout", "1000"} << 1;
    QTest::newRow("the setting is the default") << 1000 << QStringList() << 1;
    QTest::newRow("--timeout longer than the setting")
            << 1000 << QStringList{"--timeout", "60000"} << 0;
}

void tst_CliUpgrade::timeOut()
{
    QFETCH(int, setting);
    QFETCH(QStringList, option);
    QFETCH(int, status);

    QVERIFY(writeSettings(setting));
    const QString settingsPath = m_dir.filePath("config/Quorvix/Lumetra/lumetraConfig.ini");
    QFile before(settingsPath);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray settings = before.readAll();
    before.close();

    FakeInstrument::Script script = powerSupply({"#ACK\n"});
    script.replies.remove("MST");
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    timing.commandReplyWaitMs = 1000;
    timing.commandReplyWaits = 4;

    QCOMPARE(run(QStringList{"--file", m_psFile, "--ip", instrument.address(), "--code", "1100"}
                         + option,
                 false, timing),
             status);
    const QStringList output = m_out.split('\n');
    QCOMPARE(output.contains("CRITICAL: update error: Timeout Error!"), status == 1);
    QCOMPARE(output.contains("FIRMWARE SUCCESSFULLY UPDATED!"), status == 0);

    // Read, never written: the option holds for this run only.
    QFile after(settingsPath);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), settings);
}

void tst_CliUpgrade::scanFindsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no interface and unicast off: not found")
            << QStringList() << 1 << "{ip}: not found, nothing was scanned";
    QTest::newRow("unknown interface") << QStringList{"--interface", "lab0"} << 1
                                       << "--interface: no interface is named 'lab0'";
}

void tst_CliUpgrade::scanFindsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, reason);

    FakeInstrument instrument(powerSupply());
    QCOMPARE(run(QStringList{"--file", m_psFile, "--ip", instrument.address()} + arguments),
             status);
    QCOMPARE(m_interfaceCalls, 1);
    QCOMPARE(m_out, QString());
    QVERIFY2(m_err.startsWith("lumetra-cli upgrade: "
                              + expand(reason, instrument.address(), QString())),
             qPrintable(m_err));
    QCOMPARE(m_err.count('\n'), 1);
    QCOMPARE(instrument.commandConnections(), 0);
    QCOMPARE(instrument.uploadConnections(), 0);
}

void tst_CliUpgrade::fileRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("missing file") << "missing.updt" << QStringList{"--code", "1100"};
    QTest::newRow("missing file, before any scan") << "missing.updt" << QStringList();
    QTest::newRow("a folder") << "." << QStringList{"--code", "1100"};
}

void tst_CliUpgrade::fileRefused()
{
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);

    FakeInstrument instrument(powerSupply());
    const QString path = m_dir.filePath(file);
    QCOMPARE(run(QStringList{"--file", path, "--ip", instrument.address()} + arguments), 1);
    QCOMPARE(m_out, QString());
    QCOMPARE(m_err, "lumetra-cli upgrade: --file: '" + path + "' is not a file\n");
    QCOMPARE(m_interfaceCalls, 0);
    QCOMPARE(instrument.commandConnections(), 0);
    QCOMPARE(instrument.uploadConnections(), 0);
}

QTEST_GUILESS_MAIN(tst_CliUpgrade)
#include "tst_cliupgrade.moc"
