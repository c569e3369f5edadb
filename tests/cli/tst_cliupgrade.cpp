/*
 * Runs the upgrade command in-process against fake instruments and judges it by what a user or
 * script would see: exit status, standard output, error stream and log files. A test builds its
 * fakes, passes their addresses through run or runInterruptible, and compares the captured text
 * with log fragments assembled by the helpers at the top. The fakes then report what reached them,
 * so a refusal is checked from both ends. The temporary folder, the settings file and the two
 * capture strings are shared by the tests, and init resets the strings and the settings between
 * them.
 */
#include "cli/clirunner.h"
#include "cli/interruptnotifier.h"
#include "fakeinstrument.h"
#include "upgradeoutput.h"
#include "upgraderun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

// Lets QTest::addColumn and QFETCH carry a script through a data table. The macro has to stand at
// global scope, ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(FakeInstrument::Script)

namespace {

// The same text, without its line end, appears in versionCheck as the device name, so the two have
// to change together.
const QByteArray psVersion = "#VER:PS:2.14\r\n";

// The base script for a healthy power supply, which tests bend to their case: a "#NAK:" line as
// installOutput makes it refuse the file, and removing the "MST" reply leaves that query
// unanswered.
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
    // "{ip}" and "{file}" are filled in by expand once the fake has its address. The texts are
    // compared letter for letter with the log, so the spelling here must be that of the log. Empty
    // strings stand for blank log lines and count in the comparison.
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

// Expected only where the code asks for a version check. Runs with code 1F80 or with --manual go
// from the banner straight to powerSupplyUpload.
QStringList versionCheck()
{
    return {"Try to connect...", "Device Connected!", "Check version...",
            "Socket closed, continue...", "Device name: #VER:PS:2.14", ""};
}

// The tail of a successful power-supply log. A refused installation ends with its error lines in
// this place.
const QStringList rebooted = {"Firmware Updated!", "", "FIRMWARE SUCCESSFULLY UPDATED!"};

// Lines of the output in this order, others allowed between them.
bool containsInOrder(const QStringList &output, const QStringList &lines)
{
    // The search resumes one past the last match, so a line listed twice needs two occurrences.
    // Looking for two blank lines in "a", "", "b", "" finds index 1, moves on to 2, and finds
    // index 3.
    int from = 0;
    for (const QString &line : lines) {
        from = output.indexOf(line, from);
        if (from < 0)
            return false;
        ++from;
    }
    // Reached when no line was missing, so an empty list of expected lines counts as contained.
    return true;
}

// Reduces the text of the error stream to the sequence of values the bar went through. Only
// neighbouring repeats are merged: 0, 0, 1, 3, 3 becomes 0, 1, 3, while a bar that fell back from
// 3 to 1 would still show as 3, 1 and fail the comparison.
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
    // Qt Test calls this before each data row as well as before each plain test, so rows of one
    // table do not see each other's output or settings.
    void init();

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
    // Renaming one without the other would leave the test without its table.
    void upgrade_data();
    void upgrade();
    void progressOnTheErrorStream();
    void timeOut_data();
    void timeOut();
    void scanFindsNothing_data();
    void scanFindsNothing();
    void fileRefused_data();
    void fileRefused();
    void fileOfAnotherKindRefused_data();
    void fileOfAnotherKindRefused();
    void beamlineFailureAfterTheTimeOut();
    void severalInstruments_data();
    void severalInstruments();
    void refusedBeforeAnythingStarts_data();
    void refusedBeforeAnythingStarts();
    void eachInstrumentHasItsOwnTimeOut();
    void logFiles();
    void summaryForScripts_data();
    void summaryForScripts();
    void progressOfSeveral();
    void interruptionStopsStarting();

private:
    int run(const QStringList &arguments, bool progress = false,
            const firmwareUpgrade::Timing &timing = quickTiming());
    int runInterruptible(const QStringList &arguments, InterruptNotifier *notifier);
    bool writeSettings(int updateTimeoutMs);
    QString expand(const QString &line, const QString &ip, const QString &file) const;

    // Holds the settings, the firmware files and the log folders, and is removed with the test
    // object. Its content outlives a single test, so tests that create files use subfolders of
    // their own.
    QTemporaryDir m_dir;
    QString m_psFile;
    QString m_flashFile;
    // Kept in memory so that the bytes an instrument received can be compared with what the file
    // held.
    QByteArray m_psContent;
    QString m_out;
    QString m_err;
    // How often the runner asked for the network interfaces. Zero is the evidence that a run never
    // began a scan.
    int m_interfaceCalls = 0;
};

void tst_CliUpgrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Nothing here may read or write the user's own settings.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
    // The organization and application names form the path below the configuration folder where
    // the settings are looked up. They have to agree with the folder that writeSettings creates,
    // or the runs would not see the values written there.
    QCoreApplication::setOrganizationName("Quorvix");
    QCoreApplication::setApplicationName("Lumetra");

    // A content in which a lost, repeated or swapped stretch shows. The product i * 13 alone
    // repeats every 256 bytes, so pieces 16384 bytes apart would be equal; i / 251 grows by 65 or
    // 66 over that distance and makes them differ.
    m_psContent = QByteArray(3 * 16384 + 100, '\0');
    for (int i = 0; i < m_psContent.size(); ++i)
        m_psContent[i] = char(i * 13 + i / 251);
    // The name holds a space, so the path has to survive the arguments and the log in one piece.
    // The ending matters too, because a power supply takes an .updt file.
    m_psFile = m_dir.filePath("ps 2.15.updt");
    m_flashFile = m_dir.filePath("image.flash");
    for (const auto &[path, content] :
         {std::pair(m_psFile, m_psContent), std::pair(m_flashFile, flashImage)}) {
        // Declared inside the loop so that the file is flushed and closed at the end of each pass,
        // before a test reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
}

void tst_CliUpgrade::init()
{
    // The runs write into these strings by appending, so text left from an earlier run would be
    // taken for output of the next.
    m_out.clear();
    m_err.clear();
    m_interfaceCalls = 0;
    // Restores a time-out far longer than these runs take, since timeOut leaves 1000 ms in the
    // file.
    QVERIFY(writeSettings(120000));
}

// A complete settings file, so that reading it adds no default.
bool tst_CliUpgrade::writeSettings(int updateTimeoutMs)
{
    const QString folder = m_dir.filePath("config/Quorvix/Lumetra");
    QDir().mkpath(folder);
    QFile file(folder + "/lumetraConfig.ini");
    // Truncating matters because the file is rewritten before every row: a shorter text over a
    // longer one would otherwise keep the old tail.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // With sendUnicast=false and an empty interface list a scan has nowhere to look, which
    // scanFindsNothing relies on. The time-out is the one value that differs between calls, and it
    // is in milliseconds.
    const QByteArray text = "[scan]\nscanTime=200\nsendUnicast=false\nstartIp=192.168.0.1\n"
                            "endIp=192.168.0.254\n\n[update]\ntimeout="
            + QByteArray::number(updateTimeoutMs) + "\nmanualIp=false\nfwDefaultDir="
            + m_dir.path().toUtf8()
            + "\n\n[tcp]\nnThreads=10\nwaitWritten=500\nwaitRead=500\nwaitConnected=500\n";
    // A short write counts as failure, which the callers turn into a failed test. The file closes
    // on return, so a run started afterwards reads the complete text.
    return file.write(text) == text.size();
}

int tst_CliUpgrade::run(const QStringList &arguments, bool progress,
                        const firmwareUpgrade::Timing &timing)
{
    // The streams are declared before the runner, so they are destroyed after it and stay valid
    // for as long as it refers to them. Both write into members, which the test reads once the
    // call has returned.
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    CliRunner runner(out, err);
    // Replaces the machine's real interfaces, so that the result does not depend on the network of
    // the computer running the tests.
    runner.setInterfaceSource([this] {
        ++m_interfaceCalls;
        return QList<interfaces_t>();
    });
    runner.setProgressShown(progress);
    runner.setUpgradeTiming(timing);
    // The program name and the subcommand come first, as on a real command line; callers pass only
    // what follows them.
    return runner.run(QStringList{"lumetra-cli", "upgrade"} + arguments);
}

QString tst_CliUpgrade::expand(const QString &line, const QString &ip, const QString &file) const
{
    // Works on a copy, because replace changes the string it is called on and the tables' lines
    // are reused for several instruments. The address goes in first, so a path is inserted as it
    // is and not searched for "{ip}".
    return QString(line).replace("{ip}", ip).replace("{file}", file);
}

void tst_CliUpgrade::upgrade_data()
{
    // The values in each row below are streamed in the order of these columns, and the types must
    // match exactly: a status has to be an int and a flag a bool.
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
    // With --manual the address is the option's own value and no code is given, so the summary
    // shows "-" in the code column.
    QTest::newRow("manual address: no version check")
            << powerSupply() << QStringList{"--manual", "{ip}"} << false << 0 << true
            << banner() + powerSupplyUpload() + rebooted << QStringList{"MST", "MREBOOT"}
            << true;
    // The refusal comes after the transfer, so the upload is still expected to be complete, while
    // MREBOOT is missing from the commands: an instrument that rejected the file is not restarted.
    QTest::newRow("the instrument refuses the file: its reason in the log")
            << powerSupply({"#NAK:flash checksum mismatch\n"})
            << QStringList{"--ip", "{ip}", "--code", "1100"} << false << 1 << true
            << banner() + versionCheck() + powerSupplyUpload()
                       + QStringList{"CRITICAL: update error: flash checksum mismatch", "", "",
                                     "ERROR: Unexpected Error"}
            << QStringList{"VER", "MST"} << true;

    // Neither port is open. With a code the run stops at the version check; with a manual address
    // there is no such check, so it gets as far as opening the file before the missing connection
    // shows.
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
    // The refusal follows from the code and not from an answer: the connection is made, yet the
    // list of commands received is empty.
    QTest::newRow("current-transducer code refused after the connection")
            << powerSupply() << QStringList{"--ip", "{ip}", "--code", "3100"} << false << 1
            << true
            << banner()
                       + QStringList{"Try to connect...", "Device Connected!", "Check version...",
                                     "ERROR: Current Transdurers are not supported!"}
            << QStringList() << false;

    FakeInstrument::Script beamline;
    beamline.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    // The image travels over the command connection line by line, so the upload flag is false here
    // and the received image is compared separately. The listed lines are a selection, hence false
    // for the exact comparison.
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

    // The address is known only once the fake exists, which is why the tables carry placeholders
    // and the expansion happens here.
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

    // Every message a line of its own, as it came, headed by the instrument's address; then the
    // summary.
    const UpgradeOutput printed = readUpgradeOutput(m_out);
    QVERIFY2(printed.wellFormed, qPrintable(m_out));
    const QStringList output = printed.logOf(ip);
    // Equal sizes mean that no log line was headed by another address. Without this check a stray
    // line would drop out of logOf unnoticed.
    QCOMPARE(output.size(), printed.log.size());
    const int codeAt = arguments.indexOf("--code");
    QCOMPARE(printed.rows.size(), 1);
    QCOMPARE(printed.rows.first().address, ip);
    // Searched in the unexpanded arguments, where the value after --code is the same as in the
    // expanded ones.
    QCOMPARE(printed.rows.first().code, codeAt >= 0 ? arguments.at(codeAt + 1) : "-");
    QCOMPARE(printed.rows.first().outcome, status == 0 ? "completed" : "failed");
    QCOMPARE(printed.closing,
             status == 0 ? "1 of 1 upgrade completed." : "0 of 1 upgrade completed.");
    // An exact comparison also catches extra and repeated lines; the looser one is for rows that
    // list just the telling lines of a longer log.
    if (whole)
        QCOMPARE(output, expected);
    else
        QVERIFY2(containsInOrder(output, expected), qPrintable(m_out));
    // The instruments end their replies with "\r\n", and the carriage return must not reach the
    // terminal, where it would move the cursor back to the start of the line.
    QVERIFY(!m_out.contains('\r'));

    if (status == 0)
        QCOMPARE(m_err, QString());
    else
        QCOMPARE(m_err,
                 "lumetra-cli upgrade: the upgrade of " + ip + " failed; the log says why\n");
    QCOMPARE(instrument.commands(), commands);
    // Checks both directions: where no upload is expected, the test fails if the complete file
    // arrived after all.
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
    // Longer than the fake needs for its answer. With a short wait the bar would take extra steps,
    // and the exact list of percentages below would depend on the speed of the machine.
    timing.installationWaitMs = 4000;
    QCOMPARE(run({"--file", m_psFile, "--ip", instrument.address(), "--code", "1100"}, true,
                 timing),
             0);

    // The window's bar: 0 set, 1 added, 2 added, then 100 set.
    QCOMPARE(shownPercentages(m_err), (QList<int>{0, 1, 3, 100}));
    QVERIFY2(m_err.endsWith("Upgrading... 100%\n"), qPrintable(m_err));
    // The bar is redrawn in place, so the single line break is the one that closes it at the end.
    QCOMPARE(m_err.count('\n'), 1);
    // The log stays on standard output, whole.
    QVERIFY(!m_out.contains("Upgrading"));
    const UpgradeOutput printed = readUpgradeOutput(m_out);
    QVERIFY2(printed.wellFormed, qPrintable(m_out));
    const QStringList log = printed.logOf(instrument.address());
    QCOMPARE(log.size(), printed.log.size());
    QCOMPARE(log.last(), "FIRMWARE SUCCESSFULLY UPDATED!");
    // The fragments add up to 3 + 6 + 17 + 3 = 29 lines. Showing the bar must neither swallow a
    // log line nor add one.
    QCOMPARE(log.size(), (banner() + versionCheck() + powerSupplyUpload() + rebooted).size());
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
    // The setting alone would end this run as it does in the row before, so success proves that
    // the option takes precedence.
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
    // The bytes are read before the run and compared afterwards, so even a rewrite with the same
    // values in another order would be noticed.
    QFile before(settingsPath);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray settings = before.readAll();
    before.close();

    FakeInstrument::Script script = powerSupply({"#ACK\n"});
    // Without this entry the status query gets no answer, which makes the run long enough for a
    // time-out to strike.
    script.replies.remove("MST");
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Four waits of 1000 ms give about 4 s. A time-out of 1000 ms falls inside that span and ends
    // the upgrade, while 60000 ms lies well beyond it and the run carries on to success.
    timing.commandReplyWaitMs = 1000;
    timing.commandReplyWaits = 4;

    QCOMPARE(run(QStringList{"--file", m_psFile, "--ip", instrument.address(), "--code", "1100"}
                         + option,
                 false, timing),
             status);
    const QStringList output = readUpgradeOutput(m_out).logOf(instrument.address());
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

    // No --code is given in these rows, so the instrument's kind would have to come from a scan.
    // The interface list is therefore requested once even though it turns out empty.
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
    // Only the beginning is compared, so the message may go on after the reason; the count of line
    // breaks below still holds it to one line.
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
    // Without --code a scan would be needed, but the file is checked first, so the interface list
    // must not even be requested.
    QTest::newRow("missing file, before any scan") << "missing.updt" << QStringList();
    // A path that exists is not enough: the folder itself is refused with the same words as a
    // missing file.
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

namespace {

// Instruments on loopback addresses of their own, the one at refusing (if any) refusing the
// installation; their addresses as arguments of --ip.
struct Fleet
{
    // Held by pointer, so a fake stays at its place in memory while the vector grows.
    std::vector<std::unique_ptr<FakeInstrument>> instruments;
    QStringList addresses;

    // The default of -1 matches no index, so nobody refuses. The refusing instrument gets the
    // refusal script in place of the one passed in; the others share the latter.
    Fleet(int count, int refusing = -1, const FakeInstrument::Script &script = powerSupply())
    {
        for (int i = 0; i < count; ++i) {
            instruments.push_back(std::make_unique<FakeInstrument>(
                    i == refusing ? powerSupply({"#NAK:flash checksum mismatch\n"}) : script));
            addresses << instruments.back()->address();
        }
    }
    // Keeps the order of addresses, so row i of a summary belongs to instrument i of the fleet.
    QStringList arguments() const
    {
        QStringList list;
        for (const QString &address : addresses)
            list << "--ip" << address;
        return list;
    }
    // Looks at connections and not at commands, so an instrument that was merely contacted and
    // sent nothing already counts as touched.
    bool untouched() const
    {
        for (const std::unique_ptr<FakeInstrument> &instrument : instruments) {
            if (instrument->commandConnections() > 0 || instrument->uploadConnections() > 0)
                return false;
        }
        return true;
    }
};

QStringList outcomesOf(const UpgradeOutput &output)
{
    QStringList outcomes;
    for (const UpgradeOutput::Row &row : output.rows)
        outcomes << row.outcome;
    return outcomes;
}

} // namespace

void tst_CliUpgrade::fileOfAnotherKindRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("kind");

    QTest::newRow("a driver's HEX file for a power supply")
            << "Varnox_Communication_DSP_2.05.hex" << QStringList{"--code", "1100"} << ".updt";
    QTest::newRow("a flash image for the manual address")
            << "image.flash" << QStringList{"--manual"} << ".updt";
    QTest::newRow("an update file for a beamline instrument")
            << "ps.updt" << QStringList{"--code", "2100"} << ".flash";
    // The ending depends on the device code: among these rows 1100 and the manual address take
    // .updt, 2100 takes .flash and 4200 takes .hex.
    QTest::newRow("an update file for a driver")
            << "Varnox_Control_DSP.updt" << QStringList{"--code", "4200"} << ".hex";
}

// Refused before any instrument is touched, with the kind the procedure takes.
void tst_CliUpgrade::fileOfAnotherKindRefused()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, kind);

    // A separate folder, because one row writes its own "image.flash" and would otherwise
    // overwrite the image that the beamline tests send. mkpath also succeeds when the folder
    // already exists, as it does from the second row on.
    QVERIFY(QDir(m_dir.path()).mkpath("other kinds"));
    const QString path = m_dir.filePath("other kinds/" + name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The same 13 bytes go into every file, so the rows differ in the name and the target and not
    // in the content.
    QCOMPARE(file.write("some firmware"), qint64(13));
    file.close();
    FakeInstrument instrument(powerSupply());
    QStringList target = arguments;
    // --manual takes the address as its value, so the address has to follow it directly; with
    // --code it is given through --ip.
    if (target.first() == QLatin1String("--manual"))
        target << instrument.address();
    else
        target = QStringList{"--ip", instrument.address()} + arguments;
    QCOMPARE(run(QStringList{"--file", path} + target), 1);
    QCOMPARE(m_out, QString());
    QCOMPARE(m_err,
             "lumetra-cli upgrade: CRITICAL: the firmware file is not a " + kind +
                     " file, which this device takes: " + path +
                     ". Nothing was sent to the device.\n");
    QCOMPARE(instrument.commandConnections(), 0);
    QCOMPARE(instrument.uploadConnections(), 0);
}

void tst_CliUpgrade::beamlineFailureAfterTheTimeOut()
{
    // The beamline procedure does not watch the timer: it fails for its own reason (the first
    // line is never answered) after the time-out has passed, and that is a failure, not a
    // time-out.
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    script.silentAfterLines = 0;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Longer than the 300 ms time-out given below, so that the time-out has passed by the time the
    // missing reply is noticed.
    timing.beamlineReplyWaitMs = 500;
    QCOMPARE(run({"--file", m_flashFile, "--ip", instrument.address(), "--code", "2100",
                  "--timeout", "300"},
                 false,
                 timing),
             1);
    const UpgradeOutput output = readUpgradeOutput(m_out);
    QVERIFY2(output.wellFormed, qPrintable(m_out));
    QCOMPARE(outcomesOf(output), QStringList{"failed"});
    QCOMPARE(output.logOf(instrument.address()).last(),
             QStringLiteral("ERROR: No response from the device!"));
    QCOMPARE(m_err,
             "lumetra-cli upgrade: the upgrade of " + instrument.address() +
                     " failed; the log says why\n");
}

// The counterpart of run for a test that sends an interrupt: it hands the notifier to the runner
// and shows no progress. The notifier stays with the caller, which must keep it alive until the
// call returns.
int tst_CliUpgrade::runInterruptible(const QStringList &arguments, InterruptNotifier *notifier)
{
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    CliRunner runner(out, err);
    runner.setInterfaceSource([this] {
        ++m_interfaceCalls;
        return QList<interfaces_t>();
    });
    runner.setUpgradeTiming(quickTiming());
    runner.setInterruptNotifier(notifier);
    return runner.run(QStringList{"lumetra-cli", "upgrade"} + arguments);
}

void tst_CliUpgrade::severalInstruments_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("refusing"); // the instrument that refuses the file, -1 for none

    QTest::newRow("two, one job") << 2 << 1 << -1;
    // More jobs than instruments is allowed; the surplus has nothing to do.
    QTest::newRow("two, three jobs") << 2 << 3 << -1;
    QTest::newRow("five, one job, the third refuses") << 5 << 1 << 2;
    QTest::newRow("five, three jobs, the third refuses") << 5 << 3 << 2;
}

void tst_CliUpgrade::severalInstruments()
{
    QFETCH(int, count);
    QFETCH(int, jobs);
    QFETCH(int, refusing);

    const Fleet fleet(count, refusing);
    const int status =
            run(QStringList{"--file", m_psFile, "--code", "1100", "--jobs", QString::number(jobs)} +
                fleet.arguments());
    // One failure is enough for status 1, although the other instruments are upgraded to their
    // end.
    QCOMPARE(status, refusing < 0 ? 0 : 1);

    const UpgradeOutput output = readUpgradeOutput(m_out);
    QVERIFY2(output.wellFormed, qPrintable(m_out));
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        // The summary follows the order of the --ip options even with three jobs, where the
        // upgrades may finish in another order.
        QCOMPARE(output.rows.at(i).address, fleet.addresses.at(i));
        QCOMPARE(output.rows.at(i).code, QStringLiteral("1100"));
        expected << (i == refusing ? "failed" : "completed");

        // The whole log of each, whatever came between its lines.
        const QString ip = fleet.addresses.at(i);
        QStringList lines = banner() + versionCheck() + powerSupplyUpload();
        lines += i == refusing ? QStringList{"CRITICAL: update error: flash checksum mismatch",
                                             "",
                                             "",
                                             "ERROR: Unexpected Error"}
                               : rebooted;
        for (QString &line : lines)
            line = expand(line, ip, m_psFile);
        QCOMPARE(output.logOf(ip), lines);
        // Holds for the refusing instrument as well, since it answers after receiving the complete
        // file. With several jobs it also shows that the parallel transfers do not mix.
        QCOMPARE(fleet.instruments.at(size_t(i))->uploaded(), m_psContent);
    }
    QCOMPARE(outcomesOf(output), expected);
    int logLines = 0;
    for (const QString &address : fleet.addresses)
        logLines += output.logOf(address).size();
    // The logs of the known addresses must add up to the whole log, so no line may belong to an
    // address outside the fleet.
    QCOMPARE(logLines, output.log.size());

    if (refusing < 0)
        QCOMPARE(m_err, QString());
    else
        QCOMPARE(m_err,
                 QStringLiteral("lumetra-cli upgrade: 1 of %1 upgrades did not complete: %2 "
                                "(failed); the log says why\n")
                         .arg(count)
                         .arg(fleet.addresses.at(refusing)));
    QCOMPARE(m_interfaceCalls, 0);
}

// In these rows options that do not fit together end with status 2, and a single value that cannot
// be used ends with status 1.
void tst_CliUpgrade::refusedBeforeAnythingStarts_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{0}", "{1}": the instruments' addresses
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("an address named twice")
            << QStringList{"--ip", "{0}", "--ip", "{1}", "--ip", "{0}", "--code", "1100"} << 2
            << "--ip: {0} is named more than once";
    QTest::newRow("a driver with another instrument")
            << QStringList{"--ip", "{0}", "--ip", "{1}", "--code", "4100"} << 2
            << "--code 4100 is a Varnox driver's, which is upgraded alone: give one --ip";
    // 51 is the first value above the upper limit, so an off-by-one in the range check would show
    // here.
    QTest::newRow("jobs out of range")
            << QStringList{"--ip", "{0}", "--jobs", "51"} << 1 << "--jobs: 51 lies outside 1 to 50";
    // The firmware file serves as the path that exists but is no folder.
    QTest::newRow("a log folder that is a file")
            << QStringList{"--ip", "{0}", "--ip", "{1}", "--code", "1100", "--log-dir", "{file}"}
            << 1 << "--log-dir: '{file}' is not a folder and cannot be made one";
}

void tst_CliUpgrade::refusedBeforeAnythingStarts()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const Fleet fleet(2);
    // Takes its text by value, so the replacements work on a copy. The same function fills the
    // arguments and the expected reason, which keeps the two in step.
    const auto expandAll = [&](QString text) {
        return text.replace("{0}", fleet.addresses.at(0))
                .replace("{1}", fleet.addresses.at(1))
                .replace("{file}", m_psFile);
    };
    for (QString &argument : arguments)
        argument = expandAll(argument);
    QCOMPARE(run(QStringList{"--file", m_psFile} + arguments), status);
    QCOMPARE(m_out, QString());
    QCOMPARE(m_err, "lumetra-cli upgrade: " + expandAll(reason) + "\n");
    QVERIFY(fleet.untouched());
    QCOMPARE(m_interfaceCalls, 0);
}

void tst_CliUpgrade::eachInstrumentHasItsOwnTimeOut()
{
    // The first never answers the status query and ends at its time-out; the second, started
    // after it, has a time-out of its own from its own start and completes.
    FakeInstrument::Script silent = powerSupply({"#ACK\n"});
    silent.replies.remove("MST");
    FakeInstrument first(silent);
    FakeInstrument second(powerSupply());
    firmwareUpgrade::Timing timing = quickTiming();
    // About 4 s of waiting for a reply against a time-out of 1000 ms, so the first instrument is
    // stopped by its time-out before the waits run out.
    timing.commandReplyWaitMs = 1000;
    timing.commandReplyWaits = 4;

    QCOMPARE(run({"--file",
                  m_psFile,
                  "--ip",
                  first.address(),
                  "--ip",
                  second.address(),
                  "--code",
                  "1100",
                  "--timeout",
                  "1000"},
                 false,
                 timing),
             1);
    const UpgradeOutput output = readUpgradeOutput(m_out);
    QVERIFY2(output.wellFormed, qPrintable(m_out));
    // With one time-out for the whole run, the first instrument would have used it up and the
    // second could not complete.
    QCOMPARE(outcomesOf(output), QStringList({"timed out", "completed"}));
    QVERIFY(output.logOf(first.address()).contains("CRITICAL: update error: Timeout Error!"));
    QCOMPARE(output.logOf(second.address()).last(),
             QStringLiteral("FIRMWARE SUCCESSFULLY UPDATED!"));
    QCOMPARE(second.uploaded(), m_psContent);
    QCOMPARE(m_err,
             "lumetra-cli upgrade: 1 of 2 upgrades did not complete: " + first.address() +
                     " (timed out); the log says why\n");
}

void tst_CliUpgrade::logFiles()
{
    // A folder that is made for the run; a file of the same name from an earlier run stays.
    const Fleet fleet(2, 1);
    const QString folder = m_dir.filePath("logs/run");
    // Makes sure that the run itself has to create the folder, including its missing parent.
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(run(QStringList{
                         "--file", m_psFile, "--code", "1100", "--jobs", "2", "--log-dir", folder} +
                 fleet.arguments()),
             1);
    const UpgradeOutput output = readUpgradeOutput(m_out);
    QVERIFY2(output.wellFormed, qPrintable(m_out));

    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    for (const QString &address : fleet.addresses) {
        static const QRegularExpression date(
                QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}$"));
        // The underscore at the end keeps an address from matching the file of a longer one that
        // begins with the same characters, such as one ending in .1 and one ending in .12.
        const QString prefix = "update_log_" + address + "_";
        const auto named = std::find_if(files.cbegin(), files.cend(), [&](const QString &name) {
            return name.startsWith(prefix) && name.endsWith(".txt");
        });
        QVERIFY2(named != files.cend(), qPrintable(files.join(' ')));
        // Cuts off the prefix and the four characters of ".txt". What remains must be five groups
        // of digits, 4, 2, 2, 2 and 2 long, joined by underscores: 16 characters and nothing more.
        QVERIFY2(
                date.match(named->mid(prefix.size(), named->size() - prefix.size() - 4)).hasMatch(),
                qPrintable(*named));
        // The instrument's own lines without its address, as the window's log would hold them.
        QFile file(QDir(folder).filePath(*named));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // Every line ends with a line break, the last one too, hence the one added after the join.
        QCOMPARE(QString::fromUtf8(file.readAll()), output.logOf(address).join('\n') + '\n');
    }

    // A second run in the same minute keeps the first run's files.
    m_out.clear();
    m_err.clear();
    // The first instrument accepted the file before and does so again, so this run ends with 0.
    QCOMPARE(run(QStringList{"--file",
                             m_psFile,
                             "--code",
                             "1100",
                             "--log-dir",
                             folder,
                             "--ip",
                             fleet.addresses.at(0)}),
             0);
    const QStringList again = QDir(folder).entryList(QDir::Files, QDir::Name);
    // Two files from the first run and one from the second. Had the second run reused a name, the
    // count would have stayed at 2.
    QCOMPARE(again.size(), 3);
    for (const QString &name : files)
        QVERIFY(again.contains(name));
}

void tst_CliUpgrade::summaryForScripts_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
}

void tst_CliUpgrade::summaryForScripts()
{
    QFETCH(QString, format);

    const Fleet fleet(2, 0);
    // The format is part of the name, so the two rows do not find each other's files. The space in
    // it must come through in the summary's path.
    const QString folder = m_dir.filePath("script logs " + format);
    QCOMPARE(run(QStringList{"--file",
                             m_psFile,
                             "--code",
                             "1100",
                             "--format",
                             format,
                             "--log-dir",
                             folder} +
                 fleet.arguments()),
             1);

    // The log on standard error, before the one-line reason.
    QVERIFY(m_err.endsWith("the log says why\n"));
    // The last occurrence of the command's prefix starts the closing reason, so everything before
    // it is the log. Searching from the front could stop at an earlier message.
    const QString log = m_err.left(m_err.lastIndexOf("lumetra-cli upgrade: "));
    const UpgradeOutput printed = readUpgradeLog(log);
    QVERIFY2(printed.wellFormed, qPrintable(m_err));
    QCOMPARE(printed.logOf(fleet.addresses.at(1)).last(),
             QStringLiteral("FIRMWARE SUCCESSFULLY UPDATED!"));

    // Standard output: the summary alone, in the order given.
    QList<QStringList> rows;
    if (format == "json") {
        QJsonParseError error;
        const QJsonArray array = QJsonDocument::fromJson(m_out.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (const QJsonValue &value : array) {
            const QJsonObject object = value.toObject();
            // Five keys are expected, but only four go into the row: the seconds vary from run to
            // run, so just their type is checked.
            QCOMPARE(object.keys().size(), 5);
            QVERIFY(object.value("seconds").isDouble());
            rows << QStringList{object.value("address").toString(),
                                object.value("code").toString(),
                                object.value("outcome").toString(),
                                object.value("logFile").toString()};
        }
    } else {
        // Splitting a text that ends with a line break leaves an empty last element. Taking it off
        // proves that the last record is terminated, and the header then comes off the front.
        QStringList lines = m_out.split("\r\n");
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), QStringLiteral("address,code,outcome,seconds,logFile"));
        for (const QString &line : lines) {
            // A plain split is enough as long as no field contains a comma. The field at index 3,
            // the seconds, is left out so that the rows have the same shape as those from JSON.
            const QStringList fields = line.split(',');
            QCOMPARE(fields.size(), 5);
            rows << QStringList{fields.at(0), fields.at(1), fields.at(2), fields.at(4)};
        }
    }
    QCOMPARE(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(rows.at(i).mid(0, 3),
                 QStringList({fleet.addresses.at(i), "1100", i == 0 ? "failed" : "completed"}));
        // Compared as absolute paths, so the file must lie directly in the requested folder and
        // not in one below it.
        QCOMPARE(QFileInfo(rows.at(i).at(3)).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY(QFileInfo(rows.at(i).at(3))
                        .fileName()
                        .startsWith("update_log_" + fleet.addresses.at(i) + "_"));
    }
}

void tst_CliUpgrade::progressOfSeveral()
{
    const Fleet fleet(3);
    QCOMPARE(run(QStringList{"--file", m_psFile, "--code", "1100", "--jobs", "2"} +
                         fleet.arguments(),
                 true),
             0);
    // One line that the log lines give way to, the count of finished instruments climbing.
    static const QRegularExpression pattern(
            QStringLiteral("Upgrading\\.\\.\\. (\\d+)% \\((\\d) of 3 done, (\\d) running\\)"));
    // Collects the count of finished instruments with neighbouring repeats merged, as
    // shownPercentages does for the percentages. A count that was skipped or went backwards would
    // break the expected 0, 1, 2, 3.
    QList<int> done;
    int running = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(m_err);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (done.isEmpty() || done.last() != match.captured(2).toInt())
            done << match.captured(2).toInt();
        running = std::max(running, match.captured(3).toInt());
    }
    QCOMPARE(done, (QList<int>{0, 1, 2, 3}));
    // The highest number seen at once: 2 shows that the two jobs really overlapped and that the
    // third instrument had to wait for a free one.
    QCOMPARE(running, 2);
    QVERIFY2(m_err.endsWith("Upgrading... 100% (3 of 3 done, 0 running)\n"), qPrintable(m_err));
    QCOMPARE(m_err.count('\n'), 1);
    QVERIFY(!m_out.contains("Upgrading"));
}

void tst_CliUpgrade::interruptionStopsStarting()
{
    // The first installs for more than a second; Ctrl+C comes while it does.
    FakeInstrument::Script slow = powerSupply({"$:20\n", "$:40\n", "$:60\n", "$:80\n", "#ACK\n"});
    // Five pieces of output have four gaps between them, 4 * 300 = 1200 ms, which leaves the
    // signal at 400 ms well inside the first upgrade.
    slow.installGapMs = 300;
    const Fleet fleet(3, -1, slow);
    InterruptNotifier notifier;
    // The timer fires from the event loop, so the signal is raised while the runner is at work and
    // not before. Without a handler in place SIGINT would end the whole test program.
    QTimer::singleShot(400, [] { std::raise(SIGINT); });
    QCOMPARE(runInterruptible(QStringList{"--file", m_psFile, "--code", "1100"} + fleet.arguments(),
                              &notifier),
             1);
    QVERIFY(!notifier.isArmed());

    const UpgradeOutput output = readUpgradeOutput(m_out);
    QVERIFY2(output.wellFormed, qPrintable(m_out));
    // No --jobs is given and the instruments are taken one after another, so two are still waiting
    // when the signal comes. The running one is left to finish.
    QCOMPARE(outcomesOf(output), QStringList({"completed", "not started", "not started"}));
    // An upgrade that never started has no duration, and the summary shows a dash in place of a
    // zero.
    QCOMPARE(output.rows.at(1).seconds, QStringLiteral("-"));
    QCOMPARE(output.logOf(fleet.addresses.at(0)).last(),
             QStringLiteral("FIRMWARE SUCCESSFULLY UPDATED!"));
    QVERIFY(output.logOf(fleet.addresses.at(1)).isEmpty());
    // The interrupt notice has to come first and the closing reason second. Blank lines are
    // skipped, so the comparison covers the two messages and their order.
    QCOMPARE(m_err.split('\n', Qt::SkipEmptyParts),
             QStringList({"lumetra-cli upgrade: interrupted: no further upgrade is started; the "
                          "running ones go on to their end (1 running; Ctrl+C again ends the "
                          "program at once)",
                          QStringLiteral("lumetra-cli upgrade: 2 of 3 upgrades did not complete: "
                                         "%1 (not started), %2 (not started); the log says why")
                                  .arg(fleet.addresses.at(1), fleet.addresses.at(2))}));
    QCOMPARE(fleet.instruments.at(1)->commandConnections(), 0);
    QCOMPARE(fleet.instruments.at(2)->commandConnections(), 0);
}

// Creates a QCoreApplication and no graphical one, so the tests run without a display and still
// have the event loop that sockets and timers need.
QTEST_GUILESS_MAIN(tst_CliUpgrade)
#include "tst_cliupgrade.moc"
