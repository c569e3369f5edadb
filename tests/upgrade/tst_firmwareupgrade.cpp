/*
 * Runs the firmware upgrade worker from start to finish against scripted peers on the local host,
 * then compares its log, its progress steps and its outcome with what the peers received. A
 * typical test writes a firmware file into a shared temporary directory, describes the instrument
 * in a FakeInstrument::Script, starts the run through runUpgrade() and inspects the returned
 * UpgradeRun. Tests with a _data twin take their scripts and expected lines from its table. The
 * later tests cover the choice of device, refusals that come before any procedure, and
 * sendCommand() called directly on a socket. The tests share only the directory, and each writes
 * its file again before using it.
 */
#include "fakeinstrument.h"
#include "fakepeer.h"
#include "upgrade/firmwareupgrade.h"
#include "upgrade/updatequeue.h"
#include "upgraderun.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

using Replies = QHash<QByteArray, QByteArray>;

// The line end belongs to the constant because the log shows the reply unchanged: the expected
// "Device name: " line in powerSupplyLogAndProgress() is built from these same bytes.
const QByteArray psVersion = "#VER:PS:2.14\r\n";
// A status word of 0 has its lowest bit clear, which lets an upgrade go on. Rows that want a
// refusal override this reply.
const QByteArray statusOff = "#MST:0\r\n";
const QByteArray rebootAck = "#AK\r\n";

Replies powerSupplyReplies()
{
    return {{"VER", psVersion}, {"MST", statusOff}, {"MREBOOT", rebootAck}};
}

// Starts from a supply that accepts everything and changes only what a test names. A null value in
// overrides removes the reply, so the instrument has no answer to that command; any other value
// replaces or adds one. For example, {{"MST", QByteArray()}} gives a supply that stays silent
// about its status. The second argument lists the pieces of output sent after the upload, by
// default a bare acknowledgement.
FakeInstrument::Script powerSupplyScript(const Replies &overrides = {},
                                         const QList<QByteArray> &installOutput = {"#ACK\n"})
{
    FakeInstrument::Script script;
    script.replies = powerSupplyReplies();
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        // The test is isNull(), not isEmpty(): only a default-constructed QByteArray means "no
        // reply", while an empty but non-null one would still be inserted as a reply.
        if (it.value().isNull())
            script.replies.remove(it.key());
        else
            script.replies.insert(it.key(), it.value());
    }
    script.installOutput = installOutput;
    return script;
}

// Lines of the log in this order, others allowed between them.
bool containsInOrder(const QStringList &log, const QStringList &lines)
{
    // Each search starts just behind the previous match, so a line listed twice must also be
    // logged twice, and the same lines in another order fail. An empty list of lines is accepted
    // for any log.
    int from = 0;
    for (const QString &line : lines) {
        from = log.indexOf(line, from);
        if (from < 0)
            return false;
        // Without this step the next search could match the same log entry again.
        ++from;
    }
    return true;
}

} // namespace

// Lets a Script travel through QVariant, which addColumn() and QFETCH need for the "script"
// columns. It must stand at global scope, ahead of the first table that uses the type.
Q_DECLARE_METATYPE(FakeInstrument::Script)

class tst_firmwareUpgrade : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the tests, and a failure here stops the remaining ones,
    // so they can rely on the directory.
    void initTestCase();

    void powerSupplyLogAndProgress();
    void powerSupplyOutcome_data();
    void powerSupplyOutcome();
    void severalProgressLinesInOneRead();
    void emptyFileRefused();
    void timeOutDuringInstallation();
    void timeOutDuringUpload();
    void silentVersionCheckEndsAtTimeOut();
    void statusAnsweredAfterTheTimeOut();
    void floodEndsTheStep_data();
    void floodEndsTheStep();
    void rebootReadAfterTheTimeOut();
    void theTimerRunsTheWholeTimeOut();
    void finalAnswerSplitAcrossReads_data();
    void finalAnswerSplitAcrossReads();
    void fileRefusedBeforeAnyConnection_data();
    void fileRefusedBeforeAnyConnection();

    void beamlineImage();
    void beamlineHighSector();
    void beamlineImageRefused_data();
    void beamlineImageRefused();
    void beamlineSilentAfterLine();
    void beamlineSectors_data();
    void beamlineSectors();
    void beamlineRefusal_data();
    void beamlineRefusal();
    void beamlineReplyPastItsBytes();
    void beamlineVersionCutByTheTimeOut();
    void beamlineProgress_data();
    void beamlineProgress();

    void firstSelectedDeviceOnly();
    void manualAddressWithoutSelection();
    void nothingToDo();
    void refusedBeforeAnyProcedure_data();
    void refusedBeforeAnyProcedure();

    void driverFileRefusedBeforeTheBridge_data();
    void driverFileRefusedBeforeTheBridge();

    void sendCommand_data();
    void sendCommand();
    void sendCommandDiscardsLateBytes();

private:
    // Returns the full path of the written file, or a null string when it could not be opened or
    // written completely. An existing file of the same name is overwritten, so table rows may
    // reuse a name.
    QString writeFile(const QString &name, const QByteArray &content);

    // Removed together with its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_firmwareUpgrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_firmwareUpgrade::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    // The local QFile is closed, and so flushed, on leaving the function; the worker therefore
    // opens a complete file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        return QString();
    return path;
}

// Checks the complete log, the uploaded bytes, the order of commands and every progress step of
// one successful upgrade. The other power supply tests look only at selected lines, so a change of
// wording or order anywhere in the sequence shows up here.
void tst_firmwareUpgrade::powerSupplyLogAndProgress()
{
    // 400 pieces: two upload steps. The instrument reports 60 % and stays silent for a while
    // before its acknowledgement, so the bar climbs one step per pass to 60 and stops there.
    QByteArray content(16384 * 400, '\0');
    // The second term changes the pattern from piece to piece. As 16384 is a multiple of 256, i *
    // 7 alone would repeat identically in every piece, and a lost or swapped piece would be harder
    // to notice.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 16384);
    const QString path = writeFile(QStringLiteral("ps.updt"), content);
    FakeInstrument::Script script = powerSupplyScript({}, {"Installing\n$:60\n", "#ACK\n"});
    // Must outlast the climb of the bar: 55 steps from 5 to 60 at 20 ms per pass take about 1.1 s,
    // well inside 2.5 s. With a shorter gap the acknowledgement would cut the climb short and the
    // exact list of steps would not match.
    script.installGapMs = 2500;
    FakeInstrument instrument(script);

    firmwareUpgrade::Timing timing = quickTiming();
    timing.installationWaitMs = 20;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      60000,
                                      timing);

    QCOMPARE(run.completions, 1);
    QCOMPARE(run.errors, 0);
    // Holds the list index of the device that was taken up, here the only one.
    QCOMPARE(run.removed, QList<int>{0});
    const QString ip = instrument.address();
    const QStringList expected = {
            QStringLiteral(" ===  U P D A T E   T H E   D E V I C E  ==="),
            QStringLiteral("Device IP: ") + ip,
            QStringLiteral("Firmware : ") + path,
            QStringLiteral("Try to connect..."),
            QStringLiteral("Device Connected!"),
            QStringLiteral("Check version..."),
            QStringLiteral("Socket closed, continue..."),
            QStringLiteral("Device name: ") + QString::fromLatin1(psVersion),
            QStringLiteral("\nFIRMWARE UPDATE..."),
            QStringLiteral("Selected Firmware File:"),
            path,
            QStringLiteral("\nFirmware File Opening..."),
            QStringLiteral("Firmware Opened!"),
            QStringLiteral("\nCreate socket to update firmware..."),
            QStringLiteral("Socket Connection to ") + ip,
            QStringLiteral("Socket Opened!"),
            QStringLiteral("\nFirmware upload in progress..."),
            QStringLiteral("Fiwmware uploaded!"),
            QStringLiteral("\nInstall new firmware:"),
            QStringLiteral("Installing\n"),
            QStringLiteral("Update Socket Closed!"),
            QStringLiteral("Firmware Updated!"),
            QStringLiteral("\nFIRMWARE SUCCESSFULLY UPDATED!"),
    };
    // Comparing whole lists also proves what is absent: neither the "$:60" progress line nor the
    // "#ACK" shows up in the log, only the plain text "Installing".
    QCOMPARE(run.log, expected);
    QCOMPARE(instrument.uploaded(), content);
    // The restart command comes last, after the installation has been acknowledged; a supply of
    // this code gets no voltage queries.
    QCOMPARE(instrument.commands(), (QStringList{"VER", "MST", "MREBOOT"}));

    // 0, +1, +2 before the upload; +1 per 200 pieces; then one step per pass up to 60; 100.
    QList<int> progress = {0, 1, 2, 1, 1};
    // The steps so far add up to 5 (0 + 1 + 2 + 1 + 1), so 55 more single steps bring the bar to
    // 60. The final 100 is the value of a finished bar, not an increment.
    for (int value = 5; value < 60; ++value)
        progress << 1;
    progress << 100;
    QCOMPARE(run.progress, progress);
}

// Each row gives a device code, the instrument's script, whether the upgrade completes, log lines
// expected in that order, and whether the file reached the instrument. The last two matter
// separately: a refused installation fails although the whole file was uploaded.
void tst_firmwareUpgrade::powerSupplyOutcome_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<FakeInstrument::Script>("script");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("uploaded");

    const QString onMode = QStringLiteral("CRITICAL: module is in ON mode! PLEASE PUT IT IN OFF "
                                          "BEFORE TO PERFORM A FIRMWARE UPDATE");
    const QString unexpected = QStringLiteral("\nERROR: Unexpected Error");

    // The decision rests on the lowest bit of the hexadecimal word. 1 and 3 are odd and refuse; A
    // (binary 1010) and 8 (binary 1000) are even and go on.
    QTest::newRow("status word 1 refuses") << "1100" << powerSupplyScript({{"MST", "#MST:1\r\n"}})
                                           << false << QStringList{onMode} << false;
    QTest::newRow("status word 3 refuses") << "1100" << powerSupplyScript({{"MST", "#MST:3\r\n"}})
                                           << false << QStringList{onMode} << false;
    QTest::newRow("even status word goes on")
            << "1100" << powerSupplyScript({{"MST", "#MST:A\r\n"}}) << true
            << QStringList{"Firmware Updated!"} << true;
    // Silence is treated differently from an unreadable answer: with no reply to MST at all the
    // upgrade continues, while the malformed replies in the rows below stop it.
    QTest::newRow("no status reply goes on") << "1100" << powerSupplyScript({{"MST", QByteArray()}})
                                             << true << QStringList{"Firmware Updated!"} << true;
    // Only a status read as one valid word with the output bit clear lets the upgrade go on.
    const QString unreadable = QStringLiteral("CRITICAL: the module status cannot be read (\"%1\"): "
                                              "the output may be on. Nothing was sent to the "
                                              "device.");
    // The message shows the reply with CR and LF turned into dots, so "#MST:\r\n" is expected as
    // "#MST:..".
    QTest::newRow("status without a value refuses")
            << "1100" << powerSupplyScript({{"MST", "#MST:\r\n"}}) << false
            << QStringList{unreadable.arg("#MST:..")} << false;
    QTest::newRow("status not hexadecimal refuses")
            << "1100" << powerSupplyScript({{"MST", "#MST:zz\r\n"}}) << false
            << QStringList{unreadable.arg("#MST:zz..")} << false;
    // Nine zeros would have the value 0 and a clear output bit, yet the word is refused for its
    // length. This keeps the check on the form of the reply apart from the check on its value.
    QTest::newRow("status word of nine digits refuses")
            << "1100" << powerSupplyScript({{"MST", "#MST:000000000\r\n"}}) << false
            << QStringList{unreadable.arg("#MST:000000000..")} << false;
    // The segment does hold a status, and an odd one, but behind another reply. The text is
    // refused as a whole instead of being searched for the part that looks like a status.
    QTest::newRow("two replies in one segment refuse")
            << "1100" << powerSupplyScript({{"MST", "#AK\r\n#MST:1\r\n"}}) << false
            << QStringList{unreadable.arg("#AK..#MST:1..")} << false;
    // A supply of this code skips the version check, but not the status check.
    QTest::newRow("status of a recovery-mode supply refuses too")
            << "1F80" << powerSupplyScript({{"MST", "#MST:zz\r\n"}}) << false
            << QStringList{unreadable.arg("#MST:zz..")} << false;
    QTest::newRow("status ended by a bare CR goes on")
            << "1100" << powerSupplyScript({{"MST", "#MST:8\r"}}) << true
            << QStringList{"Firmware Updated!"} << true;
    // For code 1400 the value from MRP is held against the limit from MRG:83. Any comparison with
    // NaN is false, so a plain "voltage above limit" test would let this reply pass; it has to be
    // refused as a reading error.
    QTest::newRow("dc link not a finite number")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:nan\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << false
            << QStringList{"WARNING: there are some errors reading DC link voltage. nan, 30"}
            << false;
    // A limit of infinity would admit every voltage, 20 V included, so the limit must be finite
    // just as the measured value must.
    QTest::newRow("dc link limit infinite")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:20\r\n"}, {"MRG:83", "#MRG:83:inf\r\n"}})
            << false
            << QStringList{"WARNING: there are some errors reading DC link voltage. 20, inf"}
            << false;
    QTest::newRow("dc link above its limit")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:35.5\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << false << QStringList{"CRITICAL: the DC link voltage 35.5V should be less than 30V"}
            << false;
    // Only a voltage above the limit refuses: 30 against 30 goes on, 35.5 against 30 in the row
    // above does not.
    QTest::newRow("dc link at its limit")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:30\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << true << QStringList{"Firmware Updated!"} << true;
    QTest::newRow("dc link unreadable")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:abc\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << false
            << QStringList{"WARNING: there are some errors reading DC link voltage. abc, 30"}
            << false;
    // The reply has no value field, so the message ends in an empty string after the comma.
    QTest::newRow("dc link limit field missing")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:20\r\n"}, {"MRG:83", "#MRG\r\n"}})
            << false << QStringList{"WARNING: there are some errors reading DC link voltage. 20, "}
            << false;
    // A "#NAK" to the version query counts the same as no answer.
    QTest::newRow("version refused") << "1100" << powerSupplyScript({{"VER", "#NAK\r\n"}}) << false
                                     << QStringList{"No response from device"} << false;
    // A driver is asked MVER in place of VER. If the worker sent VER here, the default reply would
    // be accepted and the row would not end with this line.
    QTest::newRow("driver asked MVER and refused")
            << "4200" << powerSupplyScript({{"MVER", "#NAK\r\n"}}) << false
            << QStringList{"No response from device"} << false;
    // The reason is the text after "#NAK:" with its line end kept. The file counts as uploaded
    // because the instrument refuses only once it has received it.
    QTest::newRow("installation refused with a reason")
            << "1100" << powerSupplyScript({}, {"$:10\n", "#NAK:checksum mismatch\n"}) << false
            << QStringList{"Update Socket Closed!",
                           "CRITICAL: update error: checksum mismatch\n",
                           unexpected}
            << true;
    // The instrument sends its text and then closes, without "#ACK" or "#NAK". A closed connection
    // must not pass for success.
    FakeInstrument::Script closing = powerSupplyScript({}, {"Installing\n"});
    closing.closeAfterInstallOutput = true;
    QTest::newRow("connection closed without an answer")
            << "1100" << closing << false
            << QStringList{"CRITICAL: socket error, The remote host closed the connection"} << true;
    // Once the installation has been acknowledged, a refused restart only adds a warning; the run
    // still counts as completed.
    QTest::newRow("reboot not acknowledged")
            << "1100" << powerSupplyScript({{"MREBOOT", "#NAK\r\n"}}) << true
            << QStringList{"\nFIRMWARE SUCCESSFULLY UPDATED!",
                           "\nWARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY"}
            << true;
    // The command port still answers, so version and status pass and the failure comes from
    // opening the upload connection.
    FakeInstrument::Script noUploadPort = powerSupplyScript();
    noUploadPort.listenUpload = false;
    QTest::newRow("upload port closed")
            << "1100" << noUploadPort << false
            << QStringList{"CRITICAL: socket error, Connection refused",
                           "Please check that your device is connected and try again..."}
            << false;
    QTest::newRow("recovery mode without version check")
            << "1F80" << powerSupplyScript() << true << QStringList{"Firmware Updated!"} << true;
}

// Plays one row of the table: chooses a file that suits the device code, runs the upgrade and
// compares the outcome with what the instrument received.
void tst_firmwareUpgrade::powerSupplyOutcome()
{
    QFETCH(QString, code);
    QFETCH(FakeInstrument::Script, script);
    QFETCH(bool, completed);
    QFETCH(QStringList, lines);
    QFETCH(bool, uploaded);

    // A driver takes a HEX file named for its processor; every other code here an update file.
    const bool driver = code == QLatin1String("4200");
    // The driver's file has to pass the file checks, or the run would end before MVER is asked. It
    // is Intel HEX: the first record sets the upper address half to 0x003E, the second puts AA BB
    // at offset 0x8000, that is at 0x003E8000. Its checksum follows from 02 + 80 + AA + BB =
    // 0x1E7, whose low byte E7 negated is 19.
    const QByteArray content = driver ? QByteArray(":02000004003EBC\n:02800000AABB19\n:00000001FF\n")
                                      : QByteArray("update file\x00\x01\x02 of a power supply");
    const QString path = writeFile(driver ? QStringLiteral("Varnox_Control_DSP_outcome.hex")
                                          : QStringLiteral("outcome.updt"),
                                   content);
    FakeInstrument instrument(script);
    const UpgradeRun run = runUpgrade(path, {testDevice(code, instrument.address())}, {true});

    // A run reports exactly one outcome, either a completion or an error, and never both.
    QCOMPARE(run.completions, completed ? 1 : 0);
    QCOMPARE(run.errors, completed ? 0 : 1);
    QVERIFY2(containsInOrder(run.log, lines), qPrintable(run.log.join(QLatin1Char('|'))));
    // On a refusal before the upload the instrument must have received nothing at all, not even
    // the start of the file.
    QCOMPARE(instrument.uploaded(), uploaded ? content : QByteArray());
    if (!completed)
        QVERIFY(!run.log.contains(QStringLiteral("Firmware Updated!")));
    // A power supply in recovery mode is never asked for its version.
    QCOMPARE(run.log.contains(QStringLiteral("Try to connect...")), code != QLatin1String("1F80"));
}

void tst_firmwareUpgrade::severalProgressLinesInOneRead()
{
    // 60 and 61 in one read: the larger value counts, the digits do not run together.
    const QString path = writeFile(QStringLiteral("two.updt"), "x");
    FakeInstrument::Script script = powerSupplyScript({}, {"$:60\n$:61\n", "#ACK\n"});
    // Leaves time for all 58 passes of 20 ms, about 1.2 s, before the acknowledgement ends the
    // climb.
    script.installGapMs = 3000;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    timing.installationWaitMs = 20;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      60000,
                                      timing);
    // The expected count of single steps below is 59: one from the opening 0, 1, 2 and 58 from 3
    // up to 61. A target of 60 would give 58, and digits joined to 6061 would not stop the climb
    // at 61. The one-byte file is too small to add upload steps.
    QCOMPARE(run.completions, 1);
    QCOMPARE(run.progress.mid(0, 3), (QList<int>{0, 1, 2}));
    QCOMPARE(run.progress.last(), 100);
    // The counter starts at 3 and moves one step per pass up to the target.
    QCOMPARE(run.progress.count(1), 1 + (61 - 3));
}

// Follows the refusal of a zero-length file through to its effects: one error, no upload
// connection, and an end that owes nothing to the time-out.
void tst_firmwareUpgrade::emptyFileRefused()
{
    const QString path = writeFile(QStringLiteral("empty.updt"), QByteArray());
    FakeInstrument instrument(powerSupplyScript());
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("1100"), instrument.address())}, {true});
    QCOMPARE(run.errors, 1);
    QVERIFY(run.log.contains(QStringLiteral(
            "CRITICAL: the firmware file is empty, nothing was sent to the device.")));
    QCOMPARE(instrument.uploadConnections(), 0);
    QVERIFY(!run.timeExpired);
}

// The instrument says "Installing" and then nothing more, so only the update time-out can end the
// wait for an acknowledgement.
void tst_firmwareUpgrade::timeOutDuringInstallation()
{
    const QString path = writeFile(QStringLiteral("silent.updt"), "firmware");
    FakeInstrument instrument(powerSupplyScript({}, {"Installing\n"}));
    firmwareUpgrade::Timing timing = quickTiming();
    // The time-out may expire in the middle of a wait for output and is noticed once that wait is
    // over, which is why the upper bound on the elapsed time includes one such wait.
    timing.installationWaitMs = 500;
    const int timeoutMs = 1500;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      timeoutMs,
                                      timing);
    QCOMPARE(run.errors, 1);
    QVERIFY(containsInOrder(run.log,
                            {"Fiwmware uploaded!",
                             "\nInstall new firmware:",
                             "Update Socket Closed!",
                             "CRITICAL: update error: Timeout Error!",
                             "\nERROR: Unexpected Error"}));
    // Never before the time-out; within it and one installation wait, with a generous margin.
    QVERIFY(run.timeExpired);
    QVERIFY2(run.elapsedMs >= timeoutMs, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY2(run.elapsedMs < timeoutMs + timing.installationWaitMs + 5000,
             qPrintable(QString::number(run.elapsedMs)));
    // MREBOOT must be missing: an instrument whose installation was not acknowledged is not
    // restarted.
    QCOMPARE(instrument.commands(), (QStringList{"VER", "MST"}));
}

void tst_firmwareUpgrade::timeOutDuringUpload()
{
    // The instrument stops reading, so the upload can never finish before the time-out.
    const QString path = writeFile(QStringLiteral("large.updt"), QByteArray(32 * 1024 * 1024, 'u'));
    // Turning off readUpload keeps the connection open but leaves the data unread. The 32 MiB are
    // meant to exceed what the socket buffers on both sides can hold, so that the writing really
    // stalls.
    FakeInstrument::Script script = powerSupplyScript();
    script.readUpload = false;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Short waits for the socket to take data let the worker look at the time-out often.
    timing.uploadWriteWaitMs = 100;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      1000,
                                      timing);
    QCOMPARE(run.errors, 1);
    QVERIFY(containsInOrder(run.log,
                            {"\nFirmware upload in progress...",
                             "Fiwmware uploaded!",
                             "\nInstall new firmware:",
                             "Update Socket Closed!",
                             "CRITICAL: update error: Timeout Error!",
                             "\nERROR: Unexpected Error"}));
    QVERIFY2(run.elapsedMs < 30000, qPrintable(QString::number(run.elapsedMs)));
    // The instrument sees a broken transfer, not a file that ended as a file does.
    QCOMPARE(instrument.unreadUploadEnd(5000), QStringLiteral("reset"));
}

void tst_firmwareUpgrade::silentVersionCheckEndsAtTimeOut()
{
    // The instrument takes the connection and never answers; the reply wait itself would last
    // a day, the update time-out ends it.
    const QString path = writeFile(QStringLiteral("v.updt"), "x");
    FakeInstrument instrument(powerSupplyScript({{"VER", QByteArray()}}));
    // Deliberately the unchanged Timing and not quickTiming(): with short reply waits the version
    // check would give up by itself, and the test would not show that the time-out ends it.
    firmwareUpgrade::Timing timing;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      1000,
                                      timing);
    QCOMPARE(run.errors, 1);
    QVERIFY(run.log.contains(QStringLiteral("No response from device")));
    // Ten seconds is a loose limit for slow machines; the time-out itself is 1 s.
    QVERIFY2(run.elapsedMs < 10000, qPrintable(QString::number(run.elapsedMs)));
}

void tst_firmwareUpgrade::statusAnsweredAfterTheTimeOut()
{
    // The status comes 3 s late; the time-out of 1 s has asked the worker to stop by then:
    // the upload port is never opened and nothing of the file is sent.
    const QString path = writeFile(QStringLiteral("late.updt"), QByteArray(64 * 1024, 'u'));
    FakeInstrument::Script script = powerSupplyScript();
    // Only the status is delayed. The version is answered at once, so the time-out falls into the
    // wait for MST.
    script.replyDelayMs.insert("MST", 3000);
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Longer than the 3 s delay, so the late answer really arrives and reads "output off". The
    // worker must still stop because the time-out has passed, and not go on because the status is
    // good.
    timing.commandReplyWaitMs = 10000;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      1000,
                                      timing);
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QVERIFY2(containsInOrder(run.log,
                             {"CRITICAL: update error: Timeout Error!",
                              "\nERROR: Unexpected Error"}),
             qPrintable(run.log.join(QLatin1Char('|'))));
    QVERIFY(!run.log.contains(QStringLiteral("Fiwmware uploaded!")));
    QCOMPARE(instrument.uploadConnections(), 0);
    QCOMPARE(instrument.uploaded(), QByteArray());
    // Confirms that the run was ended by the time-out and not by some other error on the way.
    QVERIFY(run.endedByTimeOut);
}

// Rows differ in which answer goes on without end: a version, a status, an installation line or
// the installation output as a whole. The last column is true where the flood begins only after
// the upload.
void tst_firmwareUpgrade::floodEndsTheStep_data()
{
    QTest::addColumn<FakeInstrument::Script>("script");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("line"); // the start of the protocol error's line
    QTest::addColumn<bool>("uploaded");

    FakeInstrument::Script version = powerSupplyScript();
    // The limit is passed by the first byte beyond 4096. With the five bytes "#VER:" repeated, 819
    // copies make 4095 bytes and the 820th goes over.
    version.floodCommand = "VER";
    version.floodBytes = "#VER:";
    QTest::newRow("version reply without end")
            << version << "1100"
            << "CRITICAL: protocol error: the answer to VER is longer than 4096 bytes: "
               "\"#VER:#VER:"
            << false;
    // This script has no replies at all and keeps the default flood bytes, which show up in the
    // expected excerpt as a run of "x".
    FakeInstrument::Script beamlineVersion;
    beamlineVersion.floodCommand = "VER";
    QTest::newRow("beamline version reply without end")
            << beamlineVersion << "2100"
            << "CRITICAL: protocol error: the answer to VER is longer than 4096 bytes: \"xxx"
            << false;
    FakeInstrument::Script status = powerSupplyScript();
    status.floodCommand = "MST";
    status.floodBytes = "#MST:0";
    QTest::newRow("status reply without end")
            << status << "1100"
            << "CRITICAL: protocol error: the answer to MST is longer than 4096 bytes: "
               "\"#MST:0#MST:0"
            << false;
    // The excerpt is empty because NUL bytes yield no text, yet the limit still applies: the
    // length is counted in received bytes and not in characters of the text.
    FakeInstrument::Script nuls = powerSupplyScript();
    nuls.floodCommand = "MST";
    nuls.floodBytes = QByteArray(1, '\0');
    QTest::newRow("status reply of NUL bytes without end")
            << nuls << "1100"
            << "CRITICAL: protocol error: the answer to MST is longer than 4096 bytes: \"\""
            << false;
    // No newline ever comes, so the limit of 4096 bytes for a single line ends the step. At three
    // bytes a copy, the 1366th passes it.
    FakeInstrument::Script line = powerSupplyScript();
    line.installFlood = "$:9";
    QTest::newRow("installation line without end")
            << line << "1100"
            << "CRITICAL: protocol error: a line of the installation output is longer than "
               "4096 bytes: \"$:9$:9"
            << true;
    // Here every line is short and valid, so the limit per line does not help; the total does.
    // Four bytes a line reach 1048576 bytes after 262144 lines, and the next one goes over.
    FakeInstrument::Script lines = powerSupplyScript();
    lines.installFlood = "$:9\n";
    QTest::newRow("installation output without end")
            << lines << "1100"
            << "CRITICAL: protocol error: the installation output is longer than 1048576 bytes"
            << true;
}

// A peer that sends without end ends the step at once as a protocol error, and the log holds
// only a short excerpt: neither the memory nor the log grows with what it sends.
void tst_firmwareUpgrade::floodEndsTheStep()
{
    QFETCH(FakeInstrument::Script, script);
    QFETCH(QString, code);
    QFETCH(QString, line);
    QFETCH(bool, uploaded);

    const QByteArray content = "update file";
    // The beamline row needs a valid S-record image, or the file would be refused before the
    // flood. In the first record 06 + 00 + 00 + 01 + 02 + 03 is 0C, whose complement F3 is the
    // checksum.
    const QString path = code == QLatin1String("2100")
                                 ? writeFile(QStringLiteral("flood.flash"),
                                             "S1060000010203F3\r\nS9030000FC\r\n")
                                 : writeFile(QStringLiteral("flood.updt"), content);
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Both waits are made generous, as is the time-out of 60 s, so that the size limit alone can
    // end the step.
    timing.commandReplyWaits = 100000;
    timing.installationWaitMs = 4000;
    const int timeoutMs = 60000;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(code, instrument.address())},
                                      {true},
                                      QString(),
                                      timeoutMs,
                                      timing);
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    // The step must end by the limit; an end by time-out would give one error as well and would
    // otherwise go unnoticed.
    QVERIFY(!run.endedByTimeOut);
    int logged = 0;
    for (const QString &message : run.log)
        logged += message.size();
    const QString joined = run.log.join(QLatin1Char('|'));
    // Bounds the sum over the whole log, while the check further down bounds each message. A flood
    // logged as thousands of short lines would pass the second and fail here.
    QVERIFY2(logged < 16 * 1024, qPrintable(QString::number(logged)));
    QVERIFY2(std::any_of(run.log.cbegin(),
                         run.log.cend(),
                         [&line](const QString &message) { return message.startsWith(line); }),
             qPrintable(joined.left(2000)));
    QVERIFY(std::all_of(run.log.cbegin(), run.log.cend(), [](const QString &message) {
        return message.size() < 256;
    }));
    QVERIFY2(run.elapsedMs < 20000, qPrintable(QString::number(run.elapsedMs)));
    QCOMPARE(instrument.uploaded(), uploaded ? content : QByteArray());
    // For the beamline row this means the flood in the version reply stopped the run before any
    // sector was erased.
    QVERIFY(instrument.erased().isEmpty());
}

void tst_firmwareUpgrade::rebootReadAfterTheTimeOut()
{
    // The time-out expires during the installation's last pass, whose wait then brings the
    // acknowledgement: the installation succeeded and the restart's answer is still read.
    const QString path = writeFile(QStringLiteral("reboot.updt"), "firmware");
    FakeInstrument::Script script = powerSupplyScript({}, {"Installing\n", "#ACK\n"});
    // The three times depend on each other: the time-out (1200 ms) must expire before the
    // acknowledgement (2000 ms), and one wait (3000 ms) must be long enough to receive it. With a
    // wait below 1200 ms the worker would notice the time-out between two passes and report an
    // error.
    script.installGapMs = 2000;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    timing.installationWaitMs = 3000;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      1200,
                                      timing);
    // Guards the premise of the test: without an expired time-out the completion would prove
    // nothing.
    QVERIFY(run.timeExpired);
    QCOMPARE(run.completions, 1);
    QCOMPARE(run.errors, 0);
    QVERIFY(run.log.contains(QStringLiteral("\nFIRMWARE SUCCESSFULLY UPDATED!")));
    QVERIFY2(!run.log.contains(QStringLiteral("\nWARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY")),
             qPrintable(run.log.join(QLatin1Char('|'))));
    // MREBOOT is sent and its answer read although the time is up; no warning about a missing
    // restart may follow.
    QCOMPARE(instrument.commands(), (QStringList{"VER", "MST", "MREBOOT"}));
}

void tst_firmwareUpgrade::theTimerRunsTheWholeTimeOut()
{
    // The acknowledgement comes about 3 s after the start, well within the time-out of 5 s:
    // the upgrade completes. A timer that fired early would end it as a time-out.
    const QString path = writeFile(QStringLiteral("patient.updt"), "firmware");
    FakeInstrument::Script script = powerSupplyScript({}, {"Installing\n", "#ACK\n"});
    script.installGapMs = 2800;
    FakeInstrument instrument(script);
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      5000);
    QCOMPARE(run.completions, 1);
    QCOMPARE(run.errors, 0);
    QVERIFY(!run.timeExpired);
    // Rules out a completion that did not wait for the acknowledgement, which the instrument holds
    // back for 2.8 s.
    QVERIFY2(run.elapsedMs >= 2800, qPrintable(QString::number(run.elapsedMs)));
}

// Each list entry is one piece sent on its own. The rows cut the answer inside "#ACK", leave out
// its line end, cut the reason of a refusal, and cut ordinary text, which must still be logged as
// one line.
void tst_firmwareUpgrade::finalAnswerSplitAcrossReads_data()
{
    QTest::addColumn<QList<QByteArray>>("output");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("line");

    QTest::newRow("#A, then CK") << QList<QByteArray>{"#A", "CK\n"} << true
                                 << "Firmware Updated!";
    QTest::newRow("progress and #A, then CK") << QList<QByteArray>{"$:40\n#A", "CK\n"} << true
                                              << "Firmware Updated!";
    // No line end will follow, so the worker cannot hold out for a complete line before it accepts
    // the answer.
    QTest::newRow("#ACK without its line end") << QList<QByteArray>{"#ACK"} << true
                                               << "Firmware Updated!";
    QTest::newRow("a refusal and its reason in three reads")
            << QList<QByteArray>{"#NAK:fla", "sh check", "sum\n"} << false
            << "CRITICAL: update error: flash checksum\n";
    QTest::newRow("text in pieces, then the answer")
            << QList<QByteArray>{"Erasing sec", "tor 1\n", "#ACK\n"} << true
            << "Erasing sector 1\n";
}

// The outcome does not depend on how TCP cut the installation output.
void tst_firmwareUpgrade::finalAnswerSplitAcrossReads()
{
    QFETCH(QList<QByteArray>, output);
    QFETCH(bool, completed);
    QFETCH(QString, line);
    const QString path = writeFile(QStringLiteral("split.updt"), "firmware");
    FakeInstrument::Script script = powerSupplyScript({}, output);
    // Long enough for the pieces to arrive in separate reads, and far below the installation wait
    // of 1000 ms, so a pause between pieces is not taken for silence.
    script.installGapMs = 60;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    timing.installationWaitMs = 1000;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      60000,
                                      timing);
    QCOMPARE(run.completions, completed ? 1 : 0);
    QCOMPARE(run.errors, completed ? 0 : 1);
    QVERIFY2(run.log.contains(line), qPrintable(run.log.join(QLatin1Char('|'))));
}

// Rows pair a device code with a file it must not accept. The expected kind of file follows from
// the code: .updt for power supplies and for the manual address, .flash for beamline instruments
// and the quench detector, .hex for drivers.
void tst_firmwareUpgrade::fileRefusedBeforeAnyConnection_data()
{
    QTest::addColumn<QString>("code"); // empty: the manual address
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line");

    const QByteArray hex = ":02000004003EBC\n:02800000AABB19\n:00000001FF\n";
    const QByteArray flash = "S1060000010203F3\r\nS9030000FC\r\n";
    // The path is known only once the test has written its file, so the rows put the marker
    // "{path}" in its place and the test replaces it later.
    const QString kind = QStringLiteral("CRITICAL: the firmware file is not a %1 file, which this "
                                        "device takes: %2. Nothing was sent to the device.");
    QTest::newRow("empty update file") << "1100"
                                       << "empty.updt" << QByteArray()
                                       << "CRITICAL: the firmware file is empty, nothing was "
                                          "sent to the device.";
    QTest::newRow("empty update file, recovery mode")
            << "1F80"
            << "empty.updt" << QByteArray()
            << "CRITICAL: the firmware file is empty, nothing was sent to the device.";
    QTest::newRow("empty update file, manual address")
            << ""
            << "empty.updt" << QByteArray()
            << "CRITICAL: the firmware file is empty, nothing was sent to the device.";
    // The name is acceptable here, so the content decides: the count 04 promises four data bytes
    // and a checksum, but only one byte follows the record type.
    QTest::newRow("driver file the reader refuses, code 4200")
            << "4200"
            << "Varnox_Control_DSP_2.hex" << QByteArray(":0400000001\n")
            << "ERROR: Parsing Failed!";
    // The content is valid this time. The refusal comes from the name, which does not tell which
    // processor the file is for.
    QTest::newRow("driver file naming no processor, code 4200")
            << "4200"
            << "driver.hex" << hex << "ERROR: wrong Firmware!";
    QTest::newRow("driver file for a power supply")
            << "1100"
            << "Varnox_Communication_DSP_2.05.hex" << hex << kind.arg(".updt", "{path}");
    QTest::newRow("flash image for a power supply")
            << "1900"
            << "image.flash" << flash << kind.arg(".updt", "{path}");
    QTest::newRow("driver file for a recovery-mode supply")
            << "1F80"
            << "Varnox_Communication_DSP_2.05.hex" << hex << kind.arg(".updt", "{path}");
    QTest::newRow("driver file for the manual address")
            << ""
            << "Varnox_Communication_DSP_2.05.hex" << hex << kind.arg(".updt", "{path}");
    QTest::newRow("update file for a beamline instrument")
            << "2100"
            << "ps.updt" << QByteArray("update") << kind.arg(".flash", "{path}");
    QTest::newRow("update file for the quench detector")
            << "1600"
            << "ps.updt" << QByteArray("update") << kind.arg(".flash", "{path}");
    // Here the name does mention a processor, but the suffix is wrong; the name alone is not
    // enough.
    QTest::newRow("update file for a driver")
            << "4200"
            << "Varnox_Control_DSP.updt" << QByteArray("update") << kind.arg(".hex", "{path}");
    QTest::newRow("update file for a driver's bridge")
            << "4100"
            << "Varnox_Control_DSP.updt" << QByteArray("update") << kind.arg(".hex", "{path}");
    QTest::newRow("file without a suffix") << "1100"
                                           << "firmware" << QByteArray("update")
                                           << kind.arg(".updt", "{path}");
}

// Every file is read and checked before the device is connected to.
void tst_firmwareUpgrade::fileRefusedBeforeAnyConnection()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    const QString path = writeFile(name, content);
    FakeInstrument::Script script = powerSupplyScript();
    // Without this reply a driver run that did connect would fail at its version check. With it,
    // the run would get further and the checks below would show more clearly that the file had not
    // stopped it.
    script.replies.insert("MVER", "#MVER:VARNOX:0:1.00\r\n");
    FakeInstrument instrument(script);
    // For an empty code the listed device stays deselected and the instrument's address is passed
    // as the manual one, so the same instrument is the target either way.
    const bool manual = code.isEmpty();
    const UpgradeRun run = manual ? runUpgrade(path,
                                               {testDevice(QStringLiteral("1100"), "127.0.0.1")},
                                               {false},
                                               instrument.address())
                                  : runUpgrade(path, {testDevice(code, instrument.address())}, {true});
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QVERIFY2(run.log.contains(QString(line).replace("{path}", path)),
             qPrintable(run.log.join(QLatin1Char('|'))));
    QVERIFY(!run.log.contains(QStringLiteral("Try to connect...")));
    // Stronger than the missing log line: the instrument itself saw no connection on either port.
    QCOMPARE(instrument.commandConnections(), 0);
    QCOMPARE(instrument.uploadConnections(), 0);
}

namespace {

// An S-record with its byte count and checksum.
QByteArray record(char type, quint32 address, int addressBytes, const QByteArray &data)
{
    // Builds the binary form first and turns it into hexadecimal at the end. record('1', 0, 2,
    // "\x01\x02") gives the bytes 05 00 00 01 02, their sum 08, the checksum F7 and so
    // "S10500000102F7" with CR and LF. A literal passed as data ends at its first NUL, so data
    // with zero bytes needs a QByteArray of explicit size.
    QByteArray bytes;
    // The count covers address, data and checksum, but not itself. It is a single byte, so with a
    // four-byte address the data may be at most 250 bytes long.
    bytes.append(char(addressBytes + data.size() + 1));
    // Writes the address with its highest byte first: 0x00010010 in four bytes becomes 00 01 00
    // 10.
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    bytes.append(data);
    int sum = 0;
    for (char byte : qAsConst(bytes))
        sum += quint8(byte);
    // One's complement of the low byte of the sum, so that all bytes of a correct record, count
    // and checksum included, add up to FF in their low byte.
    bytes.append(char(~sum & 0xFF));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

} // namespace

// The successful beamline run: version, erasing the sectors in use, switching to write mode, then
// the image line by line. A sector is the address divided by 0x10000, so 0x00010010 lies in sector
// 1 and 0x0002FFF0 in sector 2.
void tst_firmwareUpgrade::beamlineImage()
{
    // Sectors 0, 1 and 2, then 0 again; a header and an end record erase nothing.
    QByteArray image = record('0', 0, 2, "HDR");
    image += record('3', 0x00000000, 4, "\x01\x02\x03\x04");
    image += record('3', 0x00010010, 4, "\x05\x06");
    image += record('3', 0x0002FFF0, 4, "\x07");
    image += record('3', 0x00000100, 4, "\x08\x09");
    image += record('7', 0x00000000, 4, QByteArray());
    const QString path = writeFile(QStringLiteral("image.flash"), image);
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    FakeInstrument instrument(script);

    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("2100"), instrument.address())}, {true});

    QCOMPARE(run.completions, 1);
    QCOMPARE(run.errors, 0);
    // The fourth data record lies in sector 0 again and must not erase it a second time.
    QCOMPARE(instrument.erased(), (QList<int>{0, 1, 2}));
    QCOMPARE(instrument.commands(),
             (QStringList{"VER", "EPCSER:0", "EPCSER:1", "EPCSER:2", "EPCSWR"}));
    // The file is sent as it stands, header and end record included, although those two take no
    // part in the choice of sectors.
    QCOMPARE(instrument.flash(), image);
    QVERIFY(containsInOrder(run.log,
                            {"Device connected, continue...",
                             "Reading file...",
                             "Done!\n",
                             "Erasing Sirelon memory...",
                             "Erased!\n",
                             "Programming Device memory...",
                             "Device succesfuly updated!\n",
                             "Wait restart...",
                             "Remote update succesful!",
                             "Lumetra has finished to update the device with success."}));
    // Fewer than 70 lines: reading, one step per sector, one per line, then 100.
    QList<int> progress;
    // One step for reading, three for the sectors and six for the lines, since all six records are
    // sent.
    for (int step = 0; step < 1 + 3 + 6; ++step)
        progress << 1;
    progress << 100;
    QCOMPARE(run.progress, progress);
}

// Sector numbers above 127 are the point here: 0x00C80000 lies in sector 200, which as a signed
// byte would read -56. The second record, with its three-byte address 0x7F0000, gives 127, the
// largest value a signed byte holds.
void tst_firmwareUpgrade::beamlineHighSector()
{
    // The quench detector is programmed like a beamline instrument; sector 200 is sent as 200.
    const QByteArray image = record('3', 0x00C80000, 4, "\xAA") + record('2', 0x7F0000, 3, "\xBB");
    const QString path = writeFile(QStringLiteral("high.flash"), image);
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:QD:1\r\n"}};
    FakeInstrument instrument(script);
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("1600"), instrument.address())}, {true});
    QCOMPARE(run.completions, 1);
    // The sectors keep the order in which the image mentions them, so 200 is erased before 127.
    QCOMPARE(instrument.commands(), (QStringList{"VER", "EPCSER:200", "EPCSER:127", "EPCSWR"}));
    QCOMPARE(instrument.flash(), image);
    QCOMPARE(instrument.uploadConnections(), 0);
}

// Each row holds one kind of defect and the complete message expected for it, with the number of
// the offending line counted from 1.
void tst_firmwareUpgrade::beamlineImageRefused_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("line");

    const QByteArray good = record('3', 0, 4, "\x01\x02");
    QByteArray badSum = record('3', 0x10000, 4, "\x01\x02");
    // The last two characters are CR and LF, so size() - 3 is the final digit of the checksum. The
    // correct checksum is F4 and becomes F0; the choice between '0' and '1' makes sure that the
    // digit really changes.
    badSum[badSum.size() - 3] = badSum.at(badSum.size() - 3) == '0' ? '1' : '0';
    QTest::newRow("checksum error on line 2") << good + badSum
                                              << "CRITICAL: the firmware image is not valid, line "
                                                 "2: checksum error. Nothing was sent "
                                                 "to the device.";
    // Count 09 stands before four address bytes, three data bytes and a checksum, which make 8.
    QTest::newRow("byte count too large") << QByteArray("S30900000000010203F0\r\n")
                                          << "CRITICAL: the firmware image is not valid, line 1: "
                                             "byte count 9 does not match the 8 "
                                             "bytes of the line. Nothing was sent to the device.";
    QTest::newRow("odd hexadecimal digits") << good + "S10300001\r\n"
                                            << "CRITICAL: the firmware image is not valid, line 2: "
                                               "odd number of hexadecimal digits. "
                                               "Nothing was sent to the device.";
    QTest::newRow("text between records")
            << good + "hello instrument\r\n" + record('9', 0, 2, QByteArray())
            << "CRITICAL: the firmware image is not valid, line 2: not an S-record. Nothing was "
               "sent to the device.";
    // 0x01000000 divided by 0x10000 is 256, one more than the last sector number, 255.
    QTest::newRow("address beyond the one-byte sector number")
            << good + record('3', 0x01000000, 4, "\x01")
            << "CRITICAL: the firmware image is not valid, line 2: data beyond the flash's 256 "
               "sectors of 64 KiB. Nothing was sent to the device.";
    // Header and end record are correct in themselves, but without data there is no sector to
    // erase and nothing to write.
    QTest::newRow("no data record")
            << record('0', 0, 2, "HDR") + record('7', 0, 4, QByteArray())
            << "CRITICAL: the firmware image is not valid: no S1, S2 or S3 record: nothing to "
               "program. Nothing was sent to the device.";
}

void tst_firmwareUpgrade::beamlineImageRefused()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, line);
    const QString path = writeFile(QStringLiteral("bad.flash"), image);
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    FakeInstrument instrument(script);
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("2100"), instrument.address())}, {true});
    QCOMPARE(run.errors, 1);
    QVERIFY2(run.log.contains(line), qPrintable(run.log.join(QLatin1Char('|'))));
    // The image is checked as a whole before the first connection, so a defect in its last line
    // cannot leave a half-written flash.
    QCOMPARE(instrument.commandConnections(), 0);
}

// The instrument answers two lines and takes the third without a word. The worker waits for each
// answer before it sends the next line, so exactly three of the five lines arrive.
void tst_firmwareUpgrade::beamlineSilentAfterLine()
{
    QByteArray image;
    for (int i = 0; i < 5; ++i)
        image += record('1', quint32(i * 16), 2, "\x11\x22");
    const QString path = writeFile(QStringLiteral("silent.flash"), image);
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    script.silentAfterLines = 2;
    FakeInstrument instrument(script);
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("2100"), instrument.address())}, {true});
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QCOMPARE(run.log.last(), QStringLiteral("ERROR: No response from the device!"));
    QCOMPARE(instrument.flashLines(), 3);
}

// Looks at records that reach across or just up to a sector border, where the start address alone
// does not tell which sectors are used.
void tst_firmwareUpgrade::beamlineSectors_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QList<int>>("erased");

    const QByteArray bytes32(32, '\x5A');
    // The last byte lies at 0xFFF0 + 31 = 0x1000F, which is in sector 1.
    QTest::newRow("S3 at 0x0000FFF0 with 32 bytes: sectors 0 and 1")
            << record('3', 0x0000FFF0, 4, bytes32) << QList<int>{0, 1};
    // Same addresses from a record with a two-byte address. The end no longer fits into 16 bits,
    // and cutting it off there would lose sector 1.
    QTest::newRow("S1 at 0xFFF0 with 32 bytes: sectors 0 and 1")
            << record('1', 0xFFF0, 2, bytes32) << QList<int>{0, 1};
    // 0x01FFE0 + 31 is 0x01FFFF, still sector 1. Counting one byte too many would erase sector 2
    // as well.
    QTest::newRow("S2 ending on its sector's last byte")
            << record('2', 0x01FFE0, 3, bytes32) << QList<int>{1};
    // The first record covers sectors 2 and 3, the second only 0, and the third lies in 3 again
    // and adds nothing.
    QTest::newRow("first-seen order, each once")
            << record('3', 0x0002FFF0, 4, bytes32) + record('3', 0x00000000, 4, bytes32) +
                       record('3', 0x00030010, 4, bytes32)
            << QList<int>{2, 3, 0};
}

// Every sector that a byte of the image lands in is erased before it is written.
void tst_firmwareUpgrade::beamlineSectors()
{
    QFETCH(QByteArray, image);
    QFETCH(QList<int>, erased);
    const QString path = writeFile(QStringLiteral("span.flash"), image);
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    FakeInstrument instrument(script);
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("2100"), instrument.address())}, {true});
    QCOMPARE(run.completions, 1);
    QCOMPARE(instrument.erased(), erased);
    QCOMPARE(instrument.flash(), image);
}

// An empty line column marks the row that should complete; the last column counts the image lines
// the instrument received. Refusing the erase or the write mode must leave it at 0.
void tst_firmwareUpgrade::beamlineRefusal_data()
{
    QTest::addColumn<FakeInstrument::Script>("script");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("flashLines");

    FakeInstrument::Script base;
    base.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    FakeInstrument::Script erase = base;
    erase.eraseAnswer = "#NAK\r";
    QTest::newRow("erase refused")
            << erase << "ERROR: the device refused EPCSER:0: \"#NAK\"" << 0;
    FakeInstrument::Script write = base;
    write.writeAnswer = "#NAK:busy\r";
    QTest::newRow("write mode refused")
            << write << "ERROR: the device refused EPCSWR: \"#NAK:busy\"" << 0;
    FakeInstrument::Script line = base;
    // The refused line itself was received, which makes two, and the remaining two are not sent.
    line.refusedLine = 2;
    QTest::newRow("second line refused") << line << "ERROR: the device refused line 2: \"#NAK\""
                                         << 2;
    // Other answers stay uninterpreted.
    FakeInstrument::Script other = base;
    // Contains "NAK" but does not begin with "#NAK", so it is accepted like any other reply and
    // all four lines are written.
    other.flashAnswer = "ERR NAK?\r";
    QTest::newRow("any other answer is taken") << other << QString() << 4;
}

void tst_firmwareUpgrade::beamlineRefusal()
{
    QFETCH(FakeInstrument::Script, script);
    QFETCH(QString, line);
    QFETCH(int, flashLines);
    QByteArray image;
    for (int i = 0; i < 4; ++i)
        image += record('1', quint32(i * 16), 2, "\x11\x22");
    const QString path = writeFile(QStringLiteral("refused.flash"), image);
    FakeInstrument instrument(script);
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("2100"), instrument.address())}, {true});
    QCOMPARE(run.completions, line.isEmpty() ? 1 : 0);
    QCOMPARE(run.errors, line.isEmpty() ? 0 : 1);
    // The reason for the refusal is the last thing the log says, quoted without the CR that ended
    // the reply.
    if (!line.isEmpty())
        QCOMPARE(run.log.last(), line);
    QCOMPARE(instrument.flashLines(), flashLines);
}

// An answer past a reply's bytes is a protocol error by the bytes that came: a NUL early in it
// keeps the rest out of its text, but not out of the count.
void tst_firmwareUpgrade::beamlineReplyPastItsBytes()
{
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    // The NUL is appended as a character because a literal would end there. The answer has 5004
    // bytes, although its text is only "#AK".
    script.eraseAnswer = QByteArray("#AK") + '\0' + QByteArray(5000, 'x');
    const QString path = writeFile(QStringLiteral("nul.flash"),
                                   record('1', 0, 2, "\x11\x22") + "S9030000FC\r\n");
    FakeInstrument instrument(script);
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("2100"), instrument.address())}, {true});
    QCOMPARE(run.completions, 0);
    QCOMPARE(run.errors, 1);
    QVERIFY2(run.log.last().startsWith(QLatin1String(
                     "CRITICAL: protocol error: the answer to EPCSER:0 is longer than 4096 "
                     "bytes: \"#AK")),
             qPrintable(run.log.last()));
    // The instrument did receive the erase command, but its oversized answer stops the run before
    // the next step.
    QCOMPARE(instrument.erased(), QList<int>{0});
    QCOMPARE(instrument.flashLines(), 0);
}

void tst_firmwareUpgrade::beamlineVersionCutByTheTimeOut()
{
    // The version trickles in a byte at a time and never ends; the time-out ends the wait, and
    // what came of it is no reply: nothing is erased.
    const QString path =
            writeFile(QStringLiteral("trickle.flash"), record('1', 0, 2, "\x01\x02"));
    FakeInstrument::Script script;
    script.replies = {{"VER", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}};
    // At one byte per 100 ms about ten bytes arrive before the time-out of 1 s, so the wait ends
    // with a partial text and not with silence.
    script.trickleMs = 100;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Together these two waits would allow far more time than the time-out does, so the time-out
    // has to be what ends the reading.
    timing.commandReplyWaitMs = 1000;
    timing.commandReplyWaits = 1000;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("2100"), instrument.address())},
                                      {true},
                                      QString(),
                                      1000,
                                      timing);
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QCOMPARE(run.log.last(), QStringLiteral("No response from device"));
    QVERIFY(std::none_of(run.log.cbegin(), run.log.cend(), [](const QString &message) {
        return message.startsWith(QLatin1String("Device name: "));
    }));
    // No EPCSER may follow: a version that was cut off must not start the erasing.
    QCOMPARE(instrument.commands(), QStringList{"VER"});
    QVERIFY(instrument.erased().isEmpty());
    QVERIFY(run.endedByTimeOut);
}

// The line counts lie around multiples of 70, where the spreading of the writing steps changes,
// with 1 and 1000 as extremes. The two sector rows lie at and above the 29 steps that remain for
// erasing.
void tst_firmwareUpgrade::beamlineProgress_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("sectors");

    for (const int lines : {1, 69, 70, 71, 100, 139, 140, 141, 211, 1000})
        QTest::addRow("%d lines", lines) << lines << 1;
    QTest::newRow("100 lines over 29 sectors") << 100 << 29;
    QTest::newRow("100 lines over 40 sectors") << 100 << 40;
}

// The bar never wraps: the writing gives at most 70 steps, the erasing what room is left, for
// any image.
void tst_firmwareUpgrade::beamlineProgress()
{
    QFETCH(int, lines);
    QFETCH(int, sectors);
    QByteArray image;
    for (int i = 0; i < lines; ++i)
        image += record('3', quint32((i % sectors) * 0x10000 + (i / sectors) * 16), 4, "\x01\x02");
    const QString path = writeFile(QStringLiteral("progress.flash"), image);
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
    // Leaves out the pause that goes with erasing, so the rows with many sectors stay quick.
    timing.erasePauseMs = 0;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("2100"), instrument.address())},
                                      {true},
                                      QString(),
                                      60000,
                                      timing);
    QCOMPARE(run.completions, 1);
    QCOMPARE(instrument.flash(), image);
    QCOMPARE(instrument.erased().size(), sectors);

    QVERIFY(!run.progress.isEmpty());
    QCOMPARE(run.progress.last(), 100);
    // Cuts off the closing 100 so that the remaining steps, all of them 1, can be counted.
    const QList<int> steps = run.progress.mid(0, run.progress.size() - 1);
    QCOMPARE(steps.count(1), steps.size());
    // One for the reading, one per sector up to the room left, one per line up to 70.
    QCOMPARE(steps.size(), 1 + std::min(sectors, 29) + std::min(lines, 70));
    // 100 lines over 29 sectors use the whole range: 1 + 29 + 70 = 100. The row with 40 sectors
    // gives the same sum because the erasing stops adding steps.
    QVERIFY(steps.size() <= 100);
    // From a bar left at 0 or at a previous upgrade's 100, it never wraps again.
    for (const int start : {0, 100}) {
        // Replays the steps through UpdateQueue::progressValue(), which turns a step and the
        // current value into the next one. A new value below the old one counts as a wrap.
        // Starting from 100 exactly one is expected, the return to the beginning of a new upgrade.
        int bar = start;
        int wraps = 0;
        for (const int value : steps) {
            const int next = UpdateQueue::progressValue(value, bar);
            wraps += next < bar ? 1 : 0;
            bar = next;
        }
        QCOMPARE(wraps, start == 100 ? 1 : 0);
    }
    // Each pause after a line's reply lasts at least 1 ms.
    if (lines > 1)
        QVERIFY2(instrument.shortestLineGapNs() >= 1000000,
                 qPrintable(QString::number(instrument.shortestLineGapNs())));
}

// Three of nine devices are selected, at positions 2, 5 and 7, and one run must take up only the
// first of them.
void tst_firmwareUpgrade::firstSelectedDeviceOnly()
{
    // Nothing listens on these addresses: each procedure fails at once.
    QList<Device_t> devices;
    QList<bool> selected;
    for (int i = 0; i < 9; ++i) {
        devices << testDevice(QStringLiteral("1100"),
                              QStringLiteral("127.0.%1.%2").arg(200 + i).arg(1 + i));
        selected << (i == 2 || i == 5 || i == 7);
    }
    const QString path = writeFile(QStringLiteral("first.updt"), "x");
    const UpgradeRun run = runUpgrade(path, devices, selected);
    // The position is reported although the procedure failed, so it does not stand for a
    // successful upgrade.
    QCOMPARE(run.removed, QList<int>{2});
    QCOMPARE(run.outcomes(), 1);
    QVERIFY(run.log.contains(QStringLiteral("Device IP: ") + devices.at(2).ipAddress));
    QVERIFY(containsInOrder(run.log, {"Try to connect...", "Device Unconnected! exit..."}));
}

// With no device selected, the manual address is used and treated like a supply in recovery mode:
// no version check, but the status is still read before the upload.
void tst_firmwareUpgrade::manualAddressWithoutSelection()
{
    const QByteArray content = "recovery image";
    const QString path = writeFile(QStringLiteral("manual.updt"), content);
    FakeInstrument instrument(powerSupplyScript());
    const UpgradeRun run = runUpgrade(
            path, {testDevice(QStringLiteral("1100"), "127.0.0.1")}, {false}, instrument.address());
    QCOMPARE(run.completions, 1);
    // The manual address belongs to no entry of the list, so there is no position to report.
    QVERIFY(run.removed.isEmpty());
    QCOMPARE(run.log.mid(0, 3),
             (QStringList{" ===  U P D A T E   T H E   D E V I C E  ===",
                          "Device IP: " + instrument.address(),
                          "Firmware : " + path}));
    QVERIFY(!run.log.contains(QStringLiteral("Try to connect...")));
    QCOMPARE(instrument.commands(), (QStringList{"MST", "MREBOOT"}));
    QCOMPARE(instrument.uploaded(), content);
}

void tst_firmwareUpgrade::nothingToDo()
{
    // The file is never created. The run ends before it would be opened, and that is neither a
    // completion nor an error, only one line in the log.
    const UpgradeRun run = runUpgrade(QStringLiteral("unused.updt"),
                                      {testDevice(QStringLiteral("1100"), "127.0.0.1")},
                                      {false});
    QVERIFY(run.finished);
    QCOMPARE(run.outcomes(), 0);
    QCOMPARE(run.log,
             QStringList{"Nothing to update: no device is selected and no manual address is set."});
}

// An empty address stands for the fake instrument's own, so those rows fail because of the device
// code and not because of an address.
void tst_firmwareUpgrade::refusedBeforeAnyProcedure_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("line");

    QTest::newRow("current transducer") << "3100"
                                        << ""
                                        << "ERROR: Current Transdurers are not supported!";
    QTest::newRow("unknown family") << "6100"
                                    << ""
                                    << "ERROR: Unrecognized device family!";
    QTest::newRow("address that is no IPv4 address")
            << "1100"
            << "Unknown"
            << "ERROR: \"Unknown\" is not an IPv4 address, nothing was sent.";
    // The name could be resolved to a reachable host, but only a numeric address is accepted.
    QTest::newRow("host name") << "1100"
                               << "localhost"
                               << "ERROR: \"localhost\" is not an IPv4 address, nothing was sent.";
}

void tst_firmwareUpgrade::refusedBeforeAnyProcedure()
{
    QFETCH(QString, code);
    QFETCH(QString, address);
    QFETCH(QString, line);
    FakeInstrument instrument(powerSupplyScript());
    const QString path = writeFile(QStringLiteral("any.updt"), "x");
    const UpgradeRun run = runUpgrade(
            path, {testDevice(code, address.isEmpty() ? instrument.address() : address)}, {true});
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    // Being the last line, the refusal is not followed by any step of a procedure.
    QCOMPARE(run.log.last(), line);
    QCOMPARE(instrument.uploadConnections(), 0);
}

// The rows fail at successive stages: the name, the reading of the file, and the address range.
// The lines logged before the error show how far each one got.
void tst_firmwareUpgrade::driverFileRefusedBeforeTheBridge_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    // The processor's name is matched with regard to case. The content, a lone end record, is not
    // what this row is about.
    QTest::newRow("processor named in lower case")
            << "varnox_communication_dsp.hex" << QByteArray(":00000001FF\n")
            << QStringList{"Update Varnox Firmware:", "ERROR: wrong Firmware!"};
    QTest::newRow("file the reader refuses")
            << "Varnox_Control_DSP_2.hex" << QByteArray(":0400000001\n")
            << QStringList{"Update Varnox Firmware:",
                           "The 'Control DSP' will be programmed...",
                           "ERROR: Parsing Failed!",
                           "Nothing was sent to the driver."};
    // Word address 0 lies below the programmable range.
    QTest::newRow("block outside the programmable range")
            << "Varnox_Communication_DSP.hex" << QByteArray(":0400000001020304F2\n:00000001FF\n")
            << QStringList{"Update Varnox Firmware:",
                           "The 'Communication DSP' will be programmed...",
                           "ERROR: address are outside the programmable address range",
                           "Nothing was sent to the driver."};
}

// A bad file ends the run before the bridge's setup port, its pins or its tunnel are touched.
void tst_firmwareUpgrade::driverFileRefusedBeforeTheBridge()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    const QString path = writeFile(name, content);
    // A peer that listens on all the ports a driver upgrade could use, so that any attempt to
    // connect would be counted.
    FakePeer bridge;
    const QList<quint16> ports = {9999, 30704, 10001};
    QVERIFY(bridge.start(ports));
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("4100"), bridge.addressText())}, {true});
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    // The first three log lines are the heading, the address and the file, as
    // manualAddressWithoutSelection() checks them; the comparison starts after those.
    QCOMPARE(run.log.mid(3), lines);
    // Only the initial 0 was reported, so no step of the programming had begun.
    QCOMPARE(run.progress, QList<int>{0});
    for (quint16 port : ports)
        QCOMPARE(bridge.connections(port), 0);
}

// The expected text keeps the line end as received. A missing answer and a missing connection both
// give an empty string.
void tst_firmwareUpgrade::sendCommand_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one piece") << QByteArray("#MST:0\r\n") << false << true << "#MST:0\r\n";
    QTest::newRow("two pieces joined")
            << QByteArray("#MST:1F\r\n") << true << true << "#MST:1F\r\n";
    QTest::newRow("bare CR ends the read") << QByteArray("#AK\r") << false << true << "#AK\r";
    // The explicit length of 10 is needed because the literal would otherwise end at its NUL:
    // three characters, the NUL, "junk", CR and LF.
    QTest::newRow("bytes after a NUL dropped")
            << QByteArray("#AK\0junk\r\n", 10) << false << true << "#AK";
    QTest::newRow("no answer") << QByteArray() << false << true << "";
    QTest::newRow("nobody listening") << QByteArray("#AK\r\n") << false << false << "";
}

// Calls sendCommand() directly on a worker that is not started. It has no devices and no file,
// since the method needs only the socket and the timing.
void tst_firmwareUpgrade::sendCommand()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, split);
    QFETCH(bool, listening);
    QFETCH(QString, expected);

    FakeInstrument::Script script;
    // An empty reply is left out of the script, so the instrument receives the command and stays
    // silent.
    if (!reply.isEmpty())
        script.replies.insert("MST", reply);
    script.splitReplies = split;
    script.listenCommand = listening;
    FakeInstrument instrument(script);
    firmwareUpgrade worker(nullptr, QString(), 0, {}, {}, QString());
    worker.setTiming(quickTiming());

    QTcpSocket socket;
    socket.connectToHost(instrument.address(), 10001);
    // The row without a listener must fail to connect; the command is then sent on an unconnected
    // socket to show that this returns empty text.
    QCOMPARE(socket.waitForConnected(2000), listening);
    QCOMPARE(worker.sendCommand(&socket, QStringLiteral("MST\r\n")), expected);
}

void tst_firmwareUpgrade::sendCommandDiscardsLateBytes()
{
    // An answer to an earlier command that reached the host before the command was written.
    FakeInstrument::Script script;
    // Sent by the instrument as soon as the connection is open, before it has been asked anything.
    script.greeting = "#LATE:1\r\n";
    script.replies.insert("MST", "#MST:0\r\n");
    FakeInstrument instrument(script);
    firmwareUpgrade worker(nullptr, QString(), 0, {}, {}, QString());
    worker.setTiming(quickTiming());

    QTcpSocket socket;
    socket.connectToHost(instrument.address(), 10001);
    QVERIFY(socket.waitForConnected(2000));
    // Gives the early bytes time to arrive, so they are waiting when the command is written. If
    // sendCommand() did not drop them, it would return "#LATE:1" as the answer to MST, and each
    // later reply would be assigned to the wrong command.
    QThread::msleep(200);
    QCOMPARE(worker.sendCommand(&socket, QStringLiteral("MST\r\n")), QStringLiteral("#MST:0\r\n"));
}

// Creates a core application without a GUI, which is enough for sockets and timers and needs no
// display. The include after it brings in the meta-object code, required because the Q_OBJECT
// class is declared in a source file.
QTEST_GUILESS_MAIN(tst_firmwareUpgrade)
#include "tst_firmwareupgrade.moc"
