#include "fakeinstrument.h"
#include "fakepeer.h"
#include "upgrade/firmwareupgrade.h"
#include "upgraderun.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Replies = QHash<QByteArray, QByteArray>;

const QByteArray psVersion = "#VER:PS:2.14\r\n";
const QByteArray statusOff = "#MST:0\r\n";
const QByteArray rebootAck = "#AK\r\n";

Replies powerSupplyReplies()
{
    return {{"VER", psVersion}, {"MST", statusOff}, {"MREBOOT", rebootAck}};
}

FakeInstrument::Script powerSupplyScript(const Replies &overrides = {},
                                         const QList<QByteArray> &installOutput = {"#ACK\n"})
{
    FakeInstrument::Script script;
    script.replies = powerSupplyReplies();
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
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
    int from = 0;
    for (const QString &line : lines) {
        from = log.indexOf(line, from);
        if (from < 0)
            return false;
        ++from;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(FakeInstrument::Script)

class tst_firmwareUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void powerSupplyLogAndProgress();
    void powerSupplyOutcome_data();
    void powerSupplyOutcome();
    void severalProgressLinesInOneRead();
    void emptyFileRefused();
    void timeOutDuringInstallation();
    void timeOutDuringUpload();
    void silentVersionCheckEndsAtTimeOut();

    void beamlineImage();
    void beamlineHighSector();
    void beamlineImageRefused_data();
    void beamlineImageRefused();
    void beamlineSilentAfterLine();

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
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
};

void tst_firmwareUpgrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_firmwareUpgrade::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        return QString();
    return path;
}

void tst_firmwareUpgrade::powerSupplyLogAndProgress()
{
    // 400 pieces: two upload steps. The instrument reports 60 % and stays silent for a while
    // before its acknowledgement, so the bar climbs one step per pass to 60 and stops there.
    QByteArray content(16384 * 400, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 16384);
    const QString path = writeFile(QStringLiteral("ps.updt"), content);
    FakeInstrument::Script script = powerSupplyScript({}, {"Installing\n$:60\n", "#ACK\n"});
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
    QCOMPARE(run.log, expected);
    QCOMPARE(instrument.uploaded(), content);
    QCOMPARE(instrument.commands(), (QStringList{"VER", "MST", "MREBOOT"}));

    // 0, +1, +2 before the upload; +1 per 200 pieces; then one step per pass up to 60; 100.
    QList<int> progress = {0, 1, 2, 1, 1};
    for (int value = 5; value < 60; ++value)
        progress << 1;
    progress << 100;
    QCOMPARE(run.progress, progress);
}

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

    QTest::newRow("status word 1 refuses") << "1100" << powerSupplyScript({{"MST", "#MST:1\r\n"}})
                                           << false << QStringList{onMode} << false;
    QTest::newRow("status word 3 refuses") << "1100" << powerSupplyScript({{"MST", "#MST:3\r\n"}})
                                           << false << QStringList{onMode} << false;
    QTest::newRow("even status word goes on")
            << "1100" << powerSupplyScript({{"MST", "#MST:A\r\n"}}) << true
            << QStringList{"Firmware Updated!"} << true;
    QTest::newRow("no status reply goes on") << "1100" << powerSupplyScript({{"MST", QByteArray()}})
                                             << true << QStringList{"Firmware Updated!"} << true;
    QTest::newRow("dc link above its limit")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:35.5\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << false << QStringList{"CRITICAL: the DC link voltage 35.5V should be less than 30V"}
            << false;
    QTest::newRow("dc link at its limit")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:30\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << true << QStringList{"Firmware Updated!"} << true;
    QTest::newRow("dc link unreadable")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:abc\r\n"}, {"MRG:83", "#MRG:83:30\r\n"}})
            << false
            << QStringList{"WARNING: there are some errors reading DC link voltage. abc, 30"}
            << false;
    QTest::newRow("dc link limit field missing")
            << "1400" << powerSupplyScript({{"MRP", "#MRP:20\r\n"}, {"MRG:83", "#MRG\r\n"}})
            << false << QStringList{"WARNING: there are some errors reading DC link voltage. 20, "}
            << false;
    QTest::newRow("version refused") << "1100" << powerSupplyScript({{"VER", "#NAK\r\n"}}) << false
                                     << QStringList{"No response from device"} << false;
    QTest::newRow("driver asked MVER and refused")
            << "4200" << powerSupplyScript({{"MVER", "#NAK\r\n"}}) << false
            << QStringList{"No response from device"} << false;
    QTest::newRow("installation refused with a reason")
            << "1100" << powerSupplyScript({}, {"$:10\n", "#NAK:checksum mismatch\n"}) << false
            << QStringList{"Update Socket Closed!",
                           "CRITICAL: update error: checksum mismatch\n",
                           unexpected}
            << true;
    FakeInstrument::Script closing = powerSupplyScript({}, {"Installing\n"});
    closing.closeAfterInstallOutput = true;
    QTest::newRow("connection closed without an answer")
            << "1100" << closing << false
            << QStringList{"CRITICAL: socket error, The remote host closed the connection"} << true;
    QTest::newRow("reboot not acknowledged")
            << "1100" << powerSupplyScript({{"MREBOOT", "#NAK\r\n"}}) << true
            << QStringList{"\nFIRMWARE SUCCESSFULLY UPDATED!",
                           "\nWARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY"}
            << true;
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

void tst_firmwareUpgrade::powerSupplyOutcome()
{
    QFETCH(QString, code);
    QFETCH(FakeInstrument::Script, script);
    QFETCH(bool, completed);
    QFETCH(QStringList, lines);
    QFETCH(bool, uploaded);

    // A driver takes a HEX file named for its processor; every other code here an update file.
    const bool driver = code == QLatin1String("4200");
    const QByteArray content = driver ? QByteArray(":02000004003EBC\n:02800000AABB19\n:00000001FF\n")
                                      : QByteArray("update file\x00\x01\x02 of a power supply");
    const QString path = writeFile(driver ? QStringLiteral("Varnox_Control_DSP_outcome.hex")
                                          : QStringLiteral("outcome.updt"),
                                   content);
    FakeInstrument instrument(script);
    const UpgradeRun run = runUpgrade(path, {testDevice(code, instrument.address())}, {true});

    QCOMPARE(run.completions, completed ? 1 : 0);
    QCOMPARE(run.errors, completed ? 0 : 1);
    QVERIFY2(containsInOrder(run.log, lines), qPrintable(run.log.join(QLatin1Char('|'))));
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
    QCOMPARE(run.completions, 1);
    QCOMPARE(run.progress.mid(0, 3), (QList<int>{0, 1, 2}));
    QCOMPARE(run.progress.last(), 100);
    // The counter starts at 3 and moves one step per pass up to the target.
    QCOMPARE(run.progress.count(1), 1 + (61 - 3));
}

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

void tst_firmwareUpgrade::timeOutDuringInstallation()
{
    const QString path = writeFile(QStringLiteral("silent.updt"), "firmware");
    FakeInstrument instrument(powerSupplyScript({}, {"Installing\n"}));
    firmwareUpgrade::Timing timing = quickTiming();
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
    QCOMPARE(instrument.commands(), (QStringList{"VER", "MST"}));
}

void tst_firmwareUpgrade::timeOutDuringUpload()
{
    // The instrument stops reading, so the upload can never finish before the time-out.
    const QString path = writeFile(QStringLiteral("large.updt"), QByteArray(32 * 1024 * 1024, 'u'));
    FakeInstrument::Script script = powerSupplyScript();
    script.readUpload = false;
    FakeInstrument instrument(script);
    firmwareUpgrade::Timing timing = quickTiming();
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
}

void tst_firmwareUpgrade::silentVersionCheckEndsAtTimeOut()
{
    // The instrument takes the connection and never answers; the reply wait itself would last
    // a day, the update time-out ends it.
    const QString path = writeFile(QStringLiteral("v.updt"), "x");
    FakeInstrument instrument(powerSupplyScript({{"VER", QByteArray()}}));
    firmwareUpgrade::Timing timing;
    const UpgradeRun run = runUpgrade(path,
                                      {testDevice(QStringLiteral("1100"), instrument.address())},
                                      {true},
                                      QString(),
                                      1000,
                                      timing);
    QCOMPARE(run.errors, 1);
    QVERIFY(run.log.contains(QStringLiteral("No response from device")));
    QVERIFY2(run.elapsedMs < 10000, qPrintable(QString::number(run.elapsedMs)));
}

namespace {

// An S-record with its byte count and checksum.
QByteArray record(char type, quint32 address, int addressBytes, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    bytes.append(data);
    int sum = 0;
    for (char byte : qAsConst(bytes))
        sum += quint8(byte);
    bytes.append(char(~sum & 0xFF));
    return QByteArray("S") + type + bytes.toHex().toUpper() + "\r\n";
}

} // namespace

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
    QCOMPARE(instrument.erased(), (QList<int>{0, 1, 2}));
    QCOMPARE(instrument.commands(),
             (QStringList{"VER", "EPCSER:0", "EPCSER:1", "EPCSER:2", "EPCSWR"}));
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
    for (int step = 0; step < 1 + 3 + 6; ++step)
        progress << 1;
    progress << 100;
    QCOMPARE(run.progress, progress);
}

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
    QCOMPARE(instrument.commands(), (QStringList{"VER", "EPCSER:200", "EPCSER:127", "EPCSWR"}));
    QCOMPARE(instrument.flash(), image);
    QCOMPARE(instrument.uploadConnections(), 0);
}

void tst_firmwareUpgrade::beamlineImageRefused_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("line");

    const QByteArray good = record('3', 0, 4, "\x01\x02");
    QByteArray badSum = record('3', 0x10000, 4, "\x01\x02");
    badSum[badSum.size() - 3] = badSum.at(badSum.size() - 3) == '0' ? '1' : '0';
    QTest::newRow("checksum error on line 2") << good + badSum
                                              << "CRITICAL: the firmware image is not valid, line "
                                                 "2: checksum error. Nothing was sent "
                                                 "to the device.";
    QTest::newRow("byte count too large") << QByteArray("S30900000000010203F0\r\n")
                                          << "CRITICAL: the firmware image is not valid, line 1: "
                                             "byte count 9 does not match the 8 "
                                             "bytes of the line. Nothing was sent to the device.";
    QTest::newRow("odd hexadecimal digits") << good + "S10300001\r\n"
                                            << "CRITICAL: the firmware image is not valid, line 2: "
                                               "odd number of hexadecimal digits. "
                                               "Nothing was sent to the device.";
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
    QCOMPARE(instrument.commandConnections(), 0);
}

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
    QCOMPARE(run.removed, QList<int>{2});
    QCOMPARE(run.outcomes(), 1);
    QVERIFY(run.log.contains(QStringLiteral("Device IP: ") + devices.at(2).ipAddress));
    QVERIFY(containsInOrder(run.log, {"Try to connect...", "Device Unconnected! exit..."}));
}

void tst_firmwareUpgrade::manualAddressWithoutSelection()
{
    const QByteArray content = "recovery image";
    const QString path = writeFile(QStringLiteral("manual.updt"), content);
    FakeInstrument instrument(powerSupplyScript());
    const UpgradeRun run = runUpgrade(
            path, {testDevice(QStringLiteral("1100"), "127.0.0.1")}, {false}, instrument.address());
    QCOMPARE(run.completions, 1);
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
    const UpgradeRun run = runUpgrade(QStringLiteral("unused.updt"),
                                      {testDevice(QStringLiteral("1100"), "127.0.0.1")},
                                      {false});
    QVERIFY(run.finished);
    QCOMPARE(run.outcomes(), 0);
    QCOMPARE(run.log,
             QStringList{"Nothing to update: no device is selected and no manual address is set."});
}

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
    QCOMPARE(run.log.last(), line);
    QCOMPARE(instrument.uploadConnections(), 0);
}

void tst_firmwareUpgrade::driverFileRefusedBeforeTheBridge_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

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
    FakePeer bridge;
    const QList<quint16> ports = {9999, 30704, 10001};
    QVERIFY(bridge.start(ports));
    const UpgradeRun run =
            runUpgrade(path, {testDevice(QStringLiteral("4100"), bridge.addressText())}, {true});
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QCOMPARE(run.log.mid(3), lines);
    QCOMPARE(run.progress, QList<int>{0});
    for (quint16 port : ports)
        QCOMPARE(bridge.connections(port), 0);
}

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
    QTest::newRow("bytes after a NUL dropped")
            << QByteArray("#AK\0junk\r\n", 10) << false << true << "#AK";
    QTest::newRow("no answer") << QByteArray() << false << true << "";
    QTest::newRow("nobody listening") << QByteArray("#AK\r\n") << false << false << "";
}

void tst_firmwareUpgrade::sendCommand()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, split);
    QFETCH(bool, listening);
    QFETCH(QString, expected);

    FakeInstrument::Script script;
    if (!reply.isEmpty())
        script.replies.insert("MST", reply);
    script.splitReplies = split;
    script.listenCommand = listening;
    FakeInstrument instrument(script);
    firmwareUpgrade worker(nullptr, QString(), 0, {}, {}, QString());
    worker.setTiming(quickTiming());

    QTcpSocket socket;
    socket.connectToHost(instrument.address(), 10001);
    QCOMPARE(socket.waitForConnected(2000), listening);
    QCOMPARE(worker.sendCommand(&socket, QStringLiteral("MST\r\n")), expected);
}

void tst_firmwareUpgrade::sendCommandDiscardsLateBytes()
{
    // An answer to an earlier command that reached the host before the command was written.
    FakeInstrument::Script script;
    script.greeting = "#LATE:1\r\n";
    script.replies.insert("MST", "#MST:0\r\n");
    FakeInstrument instrument(script);
    firmwareUpgrade worker(nullptr, QString(), 0, {}, {}, QString());
    worker.setTiming(quickTiming());

    QTcpSocket socket;
    socket.connectToHost(instrument.address(), 10001);
    QVERIFY(socket.waitForConnected(2000));
    QThread::msleep(200);
    QCOMPARE(worker.sendCommand(&socket, QStringLiteral("MST\r\n")), QStringLiteral("#MST:0\r\n"));
}

QTEST_GUILESS_MAIN(tst_firmwareUpgrade)
#include "tst_firmwareupgrade.moc"
