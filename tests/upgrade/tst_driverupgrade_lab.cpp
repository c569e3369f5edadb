// The driver's firmware upgrade from end to end: the upgrade worker in this process programs the
// processors of simulated drivers through their bridge modules (setup mode, pins, boot ROM,
// flash loader), with the device's fixed pauses shortened. One bridge of the lab per case.
// Run only through "lumetra-lab run tests/upgrade/labs/driver-upgrade.json -- <this test>".

#include "driverlab.h"
#include "labcontrol.h"
#include "upgraderun.h"

#include "dsp/dspprogmode.h"
#include "dsp/sendfirmware.h"
#include "dsp/xportconfiguration.h"
#include "upgrade/firmwareupgrade.h"
#include "upgrade/updatequeue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QPointer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <functional>

using DriverLab::Block;

namespace {

// Far above a run of these images (a few seconds each).
constexpr int runLimitMs = 60000;
constexpr quint16 bridgeSetupPort = 30718;

const char communicationFile[] = "Varnox_Communication_DSP_1.hex";
const char controlFile[] = "Varnox_Control_DSP_1.hex";
// Three blocks, the second starting above the range or running past it.
const char aboveRangeFile[] = "Varnox_Control_DSP_above.hex";
const char pastRangeFile[] = "Varnox_Control_DSP_past.hex";

const QString movingBridge = QStringLiteral("192.168.0.43");
const QString movedBridge = QStringLiteral("192.168.0.143");
const QByteArray movingMacTail = QByteArray::fromHex("4343");

QHash<QString, QList<Block>> images()
{
    using DriverLab::pattern;
    const Block first{0x3E8000, pattern(600, 3)};
    const Block third{0x3F0000, pattern(512, 5)};
    return {
            // Two pages and a part, and the last page of the range.
            {communicationFile, {{0x3E8000, pattern(1200, 1)}, {0x3F8F00, pattern(40, 2)}}},
            // A block over the 64 Ki-word boundary (two upper address records), then one page.
            {controlFile, {{0x3EFF80, pattern(600, 7)}, {0x3F4000, pattern(512, 8)}}},
            {aboveRangeFile, {first, {0x3F8F10, pattern(64, 4)}, third}},
            // Pages at 3F8E00 and 3F8F00 fit, the third would start past the range.
            {pastRangeFile, {first, {0x3F8E00, pattern(1100, 4)}, third}},
    };
}

const QString communicationLine = QStringLiteral("The 'Communication DSP' will be programmed...");
const QString controlLine = QStringLiteral("The 'Control DSP' will be programmed...");
const QString rangeError =
        QStringLiteral("ERROR: address are outside the programmable address range");

// The pin commands of a mode change, as the bridge's pin port records them: outputs, active
// high, Reset, then the mode's states.
QStringList modeChange(const char *states)
{
    return {"190700000007000000",
            "1a0700000000000000",
            "1b0700000000000000",
            "1b07000000" + QLatin1String(states) + "000000"};
}

const char *bootStates(int processor)
{
    return processor == 1 ? "05" : "06";
}

QString bootMode(int processor)
{
    return processor == 1 ? QStringLiteral("bootCommunication") : QStringLiteral("bootControl");
}

// What one worker reported, in arrival order on this thread, with the update page's bar.
struct DriverRun
{
    QStringList log;
    QList<int> progress;
    QList<int> bars;    // the bar after each progress value
    QStringList events; // "log <line>" and "progress <value>", interleaved as they came
    int errors = 0;
    int completions = 0;
    bool ended = false;

    // The lines from the sequence's first line on.
    QStringList sequence() const
    {
        const int start = log.indexOf(QStringLiteral("Update Varnox Firmware:"));
        return start < 0 ? QStringList() : log.mid(start);
    }
};

using LineHook = std::function<void(const QStringList &log)>;

// Starts a worker for the one device as the window does and waits until it is gone; the hook
// sees the log after each line.
DriverRun runWorker(const QString &path,
                    const Device_t &device,
                    const firmwareUpgrade::Timing &timing,
                    const LineHook &hook = {})
{
    DriverRun run;
    QObject owner;
    auto *worker = new firmwareUpgrade(&owner, path, 1, {true}, {device}, QString());
    worker->setTiming(timing);
    QObject::connect(worker,
                     &firmwareUpgrade::signalPrintMessage,
                     &owner,
                     [&run, &hook](const QString &message, bool) {
                         run.log << message;
                         run.events << QStringLiteral("log ") + message;
                         if (hook)
                             hook(run.log);
                     });
    QObject::connect(worker, &firmwareUpgrade::signalProgressBarUpdate, &owner, [&run](int value) {
        run.progress << value;
        run.bars << UpdateQueue::progressValue(value, run.bars.isEmpty() ? 0 : run.bars.last());
        run.events << QStringLiteral("progress %1").arg(value);
    });
    QObject::connect(
            worker, &firmwareUpgrade::signalErrorDetected, &owner, [&run] { ++run.errors; });
    QObject::connect(worker, &firmwareUpgrade::signalProcedureCompleted, &owner, [&run] {
        ++run.completions;
    });
    QObject::connect(worker, &QThread::finished, &owner, [&run] { run.ended = true; });
    const QPointer<firmwareUpgrade> alive(worker);
    QElapsedTimer elapsed;
    elapsed.start();
    startFirmwareUpgrade(worker, &owner, runLimitMs);
    while (alive && elapsed.elapsed() < runLimitMs)
        QTest::qWait(5);
    return run;
}

// The 20-byte datagram that gives the bridge whose MAC ends in macTail a new address.
QByteArray ipSetupDatagram(const QByteArray &macTail, const QString &ip)
{
    QByteArray datagram = QByteArray::fromHex("000000fc") + "IP-SETUP" + QByteArray(2, '\0');
    datagram += macTail;
    const quint32 address = QHostAddress(ip).toIPv4Address();
    for (int shift = 24; shift >= 0; shift -= 8)
        datagram += char((address >> shift) & 0xFF);
    return datagram;
}

bool moveBridge(const QByteArray &macTail, const QString &to)
{
    QUdpSocket sender;
    if (!sender.bind(QHostAddress(QStringLiteral("192.168.1.1")),
                     bridgeSetupPort,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return false;
    const QByteArray datagram = ipSetupDatagram(macTail, to);
    return sender.writeDatagram(datagram, QHostAddress::Broadcast, bridgeSetupPort) ==
           datagram.size();
}

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list << entry.toString().toLower();
    return list;
}

// The lines typed in one setup session that changes the rate: Enter for setup mode, the channel
// menu, the rate, Enter for each further question, store and leave.
QStringList setupSession(const QString &rate, int questions)
{
    QStringList lines = {QString(), QStringLiteral("1"), rate};
    for (int i = 0; i < questions; ++i)
        lines << QString();
    return lines << QStringLiteral("9");
}

int channelQuestions(const QString &ip)
{
    for (const QJsonValue &bridge : LabControl::labFile().value("bridges").toArray()) {
        const QJsonObject entry = bridge.toObject();
        if (entry.value("ip").toString() == ip)
            return entry.value("module").toObject().value("channelQuestions").toInt(12);
    }
    return -1;
}

// The event index of the first "log <line>" at or after from; -1 when there is none.
int eventIndex(const QStringList &events, const QString &line, int from = 0)
{
    return events.indexOf(QStringLiteral("log ") + line, from);
}

} // namespace

// Everything a failed run leaves on the bridge and in the log.
struct FailedRun
{
    QString ip;
    QString code;
    QString file;
    QStringList lines; // from the sequence's first line to the last line of the log
    bool moveBeforeReset = false;
    int baud = 0;
    QString pinMode;
    int setupStores = 0;
    int pinConnections = 0;
    int bootStreams = 0;
    bool flashWritten = false;
    bool programmed = false; // the bar was set to 70
    int setupSessions = 0;   // counted when setupStores is 0
    int maxDialogueMs = 0;   // 0: the lab's timing
};
Q_DECLARE_METATYPE(FailedRun)

class tst_DriverUpgradeLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goodRun_data();
    void goodRun();
    void failedRun_data();
    void failedRun();
    void loaderWritesTheOtherBlocks_data();
    void loaderWritesTheOtherBlocks();

private:
    QString path(const QString &file) const { return files.filePath(file); }

    QTemporaryDir files;
    QHash<QString, QList<Block>> blocksOf;
    bool moved = false;
};

void tst_DriverUpgradeLab::initTestCase()
{
    if (!LabControl::available())
        QSKIP("needs a lab: lumetra-lab run tests/upgrade/labs/driver-upgrade.json -- <this test>");
    // One case moves a bridge with a broadcast: every link here must be the lab's.
    for (const QNetworkInterface &link : QNetworkInterface::allInterfaces()) {
        if (link.type() != QNetworkInterface::Loopback)
            QVERIFY2(link.name() == QLatin1String("lab0"),
                     qPrintable("not inside the lab's namespace: found link " + link.name()));
    }
    QVERIFY(files.isValid());
    blocksOf = images();
    for (auto it = blocksOf.cbegin(); it != blocksOf.cend(); ++it)
        QVERIFY(DriverLab::writeHexFile(path(it.key()), it.value()));
}

void tst_DriverUpgradeLab::init()
{
    QVERIFY(LabControl::reset());
}

void tst_DriverUpgradeLab::cleanup()
{
    if (!moved)
        return;
    moved = false;
    QVERIFY(moveBridge(movingMacTail, movingBridge));
    QTRY_VERIFY_WITH_TIMEOUT(!LabControl::module(movingBridge).isEmpty(), 3000);
}

void tst_DriverUpgradeLab::goodRun_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("processor");
    QTest::addColumn<QString>("processorLine");

    QTest::newRow("Communication DSP of a bridge")
            << "192.168.0.40"
            << "4100" << communicationFile << 1 << communicationLine;
    QTest::newRow("Control DSP of a driver, after its version check")
            << "192.168.0.41"
            << "4200" << controlFile << 2 << controlLine;
    QTest::newRow("Communication DSP, the tunnel refusing for a while after the pin change")
            << "192.168.0.46"
            << "4100" << communicationFile << 1 << communicationLine;
}

// A whole run: the log in the sequence's order, the bar set to exactly 70 once the flash is
// programmed and to 100 at the end, the flash holding the file word for word, the bridge back
// at 921600 baud and both processors running.
void tst_DriverUpgradeLab::goodRun()
{
    QFETCH(QString, ip);
    QFETCH(QString, code);
    QFETCH(QString, file);
    QFETCH(int, processor);
    QFETCH(QString, processorLine);

    const DriverRun run = runWorker(path(file), testDevice(code, ip), DriverLab::labTiming());
    QVERIFY(run.ended);
    QCOMPARE(run.errors, 0);
    QCOMPARE(run.completions, 1);
    QCOMPARE(run.sequence(), DriverLab::goodRunLines(processorLine));
    QVERIFY(run.log.contains(QStringLiteral("Device IP: ") + ip));
    if (code == QLatin1String("4200"))
        QVERIFY(run.log.contains(QStringLiteral("Check version...")));

    // Absolute 0, 70 and 100, relative steps of 1 in between.
    QCOMPARE(run.progress.first(), 0);
    QCOMPARE(run.progress.count(0), 1);
    QCOMPARE(run.progress.count(70), 1);
    QCOMPARE(run.progress.count(100), 1);
    QCOMPARE(run.progress.last(), 100);
    QCOMPARE(run.progress.count(1), run.progress.size() - 3);
    const int seventy = run.progress.indexOf(70);
    QVERIFY2(seventy > 1, "no step of the sequence before programming ended");
    QVERIFY2(seventy < run.progress.size() - 2, "no step between programming and the end");
    QCOMPARE(run.bars.at(seventy), 70);
    QCOMPARE(run.bars.last(), 100);
    // 70 right after the "Done!" of programming, 100 right before the last line.
    const int programmed = eventIndex(run.events, QStringLiteral("Writing completed!"));
    QVERIFY(programmed >= 0);
    QCOMPARE(run.events.mid(programmed, 4),
             QStringList({"log Writing completed!",
                          "log Done!",
                          "progress 70",
                          "log Set Baudrate to 921600..."}));
    const int reset = eventIndex(run.events, QStringLiteral("Reset DSP..."));
    QVERIFY(reset >= 0);
    const int hundred = run.events.indexOf(QStringLiteral("progress 100"));
    QVERIFY(hundred > reset);
    QCOMPARE(run.events.mid(hundred),
             QStringList({"progress 100", "log Process completed! wait for restart..."}));

    const QJsonObject module = LabControl::module(ip);
    QVERIFY(!module.isEmpty());
    const QList<Block> flash = DriverLab::flashBlocks(module, processor);
    const QList<Block> expected = DriverLab::inAddressOrder(blocksOf.value(file));
    QVERIFY2(flash == expected,
             DriverLab::describe(flash) + "instead of " + DriverLab::describe(expected));
    QCOMPARE(DriverLab::programmedWords(module, 3 - processor), 0);
    QCOMPARE(module.value("erases").toArray(), QJsonArray{processor});
    QVERIFY2(module.value("loaderFaults").toArray().isEmpty(),
             qPrintable(texts(module.value("loaderFaults")).join("; ")));
    const QJsonArray streams = module.value("bootStreams").toArray();
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.first().toObject().value("processor").toInt(), processor);
    QCOMPARE(streams.first().toObject().value("state").toString(), QStringLiteral("complete"));
    QCOMPARE(module.value("unheardBytes").toInt(), 0);

    // The rate to 38400 and back, nothing else typed; the pins through Reset into boot mode and
    // through Reset back to normal.
    const int questions = channelQuestions(ip);
    QCOMPARE(module.value("baud").toInt(), 921600);
    QCOMPARE(module.value("setupStores").toInt(), 2);
    QCOMPARE(texts(module.value("setupLines")),
             setupSession("38400", questions) + setupSession("921600", questions));
    QCOMPARE(module.value("pinMode").toString(), QStringLiteral("normal"));
    QCOMPARE(module.value("pinStates").toInt(), 7);
    QCOMPARE(module.value("pinConnections").toInt(), 2);
    QCOMPARE(texts(module.value("pinCommands")),
             modeChange(bootStates(processor)) + modeChange("07"));
    QCOMPARE(module.value("processors").toObject(),
             QJsonObject({{"1", "running"}, {"2", "running"}}));
}

void tst_DriverUpgradeLab::failedRun_data()
{
    QTest::addColumn<FailedRun>("expected");

    const QStringList toLoader = {"Update Varnox Firmware:",
                                  communicationLine,
                                  "Set Baudrate to 38400...",
                                  "Done!",
                                  "Set GPIO...",
                                  "Done!",
                                  "Load Bootloader..."};
    FailedRun autobaud;
    autobaud.ip = QStringLiteral("192.168.0.42");
    autobaud.code = QStringLiteral("4100");
    autobaud.file = communicationFile;
    autobaud.lines = toLoader + QStringList{"ERROR: autobaud failed!"};
    autobaud.baud = 38400;
    autobaud.pinMode = bootMode(1);
    autobaud.setupStores = 1;
    autobaud.pinConnections = 1;
    QTest::newRow("autobaud not echoed: no image, no erase, the bridge left at 38400") << autobaud;

    // The pin port cannot fail after a first success; a bridge that has moved to another
    // address by the time of the final reset leaves nobody at its port.
    FailedRun resetUnreachable;
    resetUnreachable.ip = movingBridge;
    resetUnreachable.code = QStringLiteral("4100");
    resetUnreachable.file = controlFile;
    resetUnreachable.lines = DriverLab::goodRunLines(controlLine).mid(0, 19) +
                             QStringList{"ERROR: Connection to port 30704 failed!"};
    resetUnreachable.moveBeforeReset = true;
    resetUnreachable.baud = 921600;
    resetUnreachable.pinMode = bootMode(2);
    resetUnreachable.setupStores = 2;
    resetUnreachable.pinConnections = 1;
    resetUnreachable.bootStreams = 1;
    resetUnreachable.flashWritten = true;
    resetUnreachable.programmed = true;
    QTest::newRow("final reset unreachable: programmed, reported as failed") << resetUnreachable;

    // The whole file is checked before the bridge is touched: the loader would leave a
    // processor erased and half written.
    FailedRun refused;
    refused.ip = QStringLiteral("192.168.0.44");
    refused.code = QStringLiteral("4100");
    refused.file = pastRangeFile;
    refused.lines = QStringList{
            "Update Varnox Firmware:", controlLine, rangeError, "Nothing was sent to the driver."};
    refused.baud = 921600;
    refused.pinMode = QStringLiteral("normal");
    QTest::newRow("three blocks, the second past the range: refused, bridge untouched") << refused;

    // A setup mode that never prompts and never falls silent: the dialogue ends at its bound.
    FailedRun trickle;
    trickle.ip = QStringLiteral("192.168.0.47");
    trickle.code = QStringLiteral("4100");
    trickle.file = communicationFile;
    trickle.maxDialogueMs = 3000;
    trickle.lines = QStringList{"Update Varnox Firmware:",
                                communicationLine,
                                "Set Baudrate to 38400...",
                                "ERROR: the bridge's baud rate could not be set to 38400: ERROR: "
                                "Setup mode on port 9999 did not show \"Press Enter for Setup "
                                "Mode\" within 3 s!"};
    trickle.baud = 921600;
    trickle.pinMode = QStringLiteral("normal");
    trickle.setupSessions = 1;
    QTest::newRow("setup mode trickling without a prompt: ended at the dialogue's bound")
            << trickle;

    // Programmed, but the bridge cannot be set back: the driver is unreachable at its rate.
    FailedRun notBack;
    notBack.ip = QStringLiteral("192.168.0.48");
    notBack.code = QStringLiteral("4100");
    notBack.file = communicationFile;
    notBack.lines = DriverLab::goodRunLines(communicationLine).mid(0, 16) +
                    QStringList{"ERROR: Setup port 9999 cannot be reached: the bridge stays at "
                                "38400 baud!"};
    notBack.baud = 38400;
    notBack.pinMode = bootMode(1);
    notBack.setupStores = 1;
    notBack.pinConnections = 1;
    notBack.bootStreams = 1;
    notBack.flashWritten = true;
    notBack.programmed = true;
    QTest::newRow("setup port gone at the change back to 921600: a failure") << notBack;
}

void tst_DriverUpgradeLab::failedRun()
{
    QFETCH(FailedRun, expected);

    firmwareUpgrade::Timing timing = DriverLab::labTiming();
    if (expected.maxDialogueMs > 0) {
        timing.bridge.maxReadMs = 1000;
        timing.bridge.maxDialogueMs = expected.maxDialogueMs;
    }
    LineHook hook;
    bool sent = false;
    if (expected.moveBeforeReset) {
        // Time for the datagram to arrive before the reset.
        timing.bridgeSettleSteps = 10;
        hook = [&sent, this](const QStringList &log) {
            if (sent || log.size() < 2 || log.last() != QLatin1String("Done!") ||
                log.at(log.size() - 2) != QLatin1String("Set Baudrate to 921600..."))
                return;
            sent = true;
            moved = moveBridge(movingMacTail, movedBridge);
        };
    }

    const DriverRun run =
            runWorker(path(expected.file), testDevice(expected.code, expected.ip), timing, hook);
    QVERIFY(run.ended);
    QCOMPARE(run.sequence(), expected.lines);
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QCOMPARE(run.progress.first(), 0);
    QCOMPARE(run.progress.contains(70), expected.programmed);
    QVERIFY(!run.progress.contains(100));
    if (expected.moveBeforeReset)
        QVERIFY(moved);

    const QString at = expected.moveBeforeReset ? movedBridge : expected.ip;
    const QJsonObject module = LabControl::module(at);
    QVERIFY2(!module.isEmpty(), qPrintable(at));
    QCOMPARE(module.value("baud").toInt(), expected.baud);
    QCOMPARE(module.value("pinMode").toString(), expected.pinMode);
    QCOMPARE(module.value("setupStores").toInt(), expected.setupStores);
    QCOMPARE(module.value("pinConnections").toInt(), expected.pinConnections);
    QCOMPARE(module.value("bootStreams").toArray().size(), expected.bootStreams);
    const int processor = expected.file.contains(QLatin1String("Communication")) ? 1 : 2;
    if (expected.flashWritten) {
        QCOMPARE(module.value("erases").toArray(), QJsonArray{processor});
        QVERIFY(DriverLab::flashBlocks(module, processor) ==
                DriverLab::inAddressOrder(blocksOf.value(expected.file)));
    } else {
        QVERIFY(module.value("erases").toArray().isEmpty());
        QCOMPARE(DriverLab::programmedWords(module, processor), 0);
    }
    if (expected.setupStores == 0 && expected.setupSessions > 0)
        QCOMPARE(module.value("setupSessions").toInt(), expected.setupSessions);
    if (expected.setupStores == 0 && expected.setupSessions == 0) {
        QCOMPARE(module.value("setupSessions").toInt(), 0);
        QCOMPARE(module.value("unheardBytes").toInt(), 0);
        QCOMPARE(LabControl::stats().value("tcpConnections").toObject().value(at).toInt(), 0);
    }
}

void tst_DriverUpgradeLab::loaderWritesTheOtherBlocks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("writtenBytes"); // of each block of the file

    QTest::newRow("second block starts above the range")
            << aboveRangeFile << QList<int>{600, 0, 512};
    QTest::newRow("second block runs past the range, two pages written")
            << pastRangeFile << QList<int>{600, 1024, 512};
}

// The flash loader by itself, once the bridge, the pins and the bootloader are set as the
// sequence sets them: a block out of range is reported, the blocks around it are written and
// the writing is completed.
void tst_DriverUpgradeLab::loaderWritesTheOtherBlocks()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, writtenBytes);

    const QString ip = QStringLiteral("192.168.0.45");
    const firmwareUpgrade::Timing timing = DriverLab::labTiming();
    QStringList messages;
    {
        xPortConfiguration bridge;
        bridge.setTiming(timing.bridge);
        QVERIFY(bridge.setBaudrate(ip, 38400));
    }
    {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        connect(&pins, &dspProgMode::signalError, this, [&messages](const QString &message) {
            messages << message;
        });
        pins.setState(dspProgMode::ProgControl, ip);
        pins.loadBootloader();
    }
    QCOMPARE(messages, QStringList());

    SendFirmware loader;
    loader.setTiming(timing.loader);
    connect(&loader, &SendFirmware::signalPrintMessage, this, [&messages](const QString &message) {
        messages << message;
    });
    connect(&loader, &SendFirmware::signalErrorDetected, this, [&messages](const QString &message) {
        messages << message;
    });
    loader.programFirmware(path(file), ip);
    QCOMPARE(messages,
             QStringList({"Send Erase Packet...",
                          "Erase Timeout 20s",
                          "Memory erased!",
                          "Write memory...",
                          rangeError,
                          "Writing completed!"}));

    QList<Block> written;
    const QList<Block> blocks = blocksOf.value(file);
    for (int i = 0; i < blocks.size(); ++i) {
        if (writtenBytes.at(i) > 0)
            written.append({blocks.at(i).address, blocks.at(i).bytes.left(writtenBytes.at(i))});
    }
    const QJsonObject module = LabControl::module(ip);
    const QList<Block> flash = DriverLab::flashBlocks(module, 2);
    QVERIFY2(flash == DriverLab::inAddressOrder(written),
             DriverLab::describe(flash) + "instead of " +
                     DriverLab::describe(DriverLab::inAddressOrder(written)));
    QVERIFY2(module.value("loaderFaults").toArray().isEmpty(),
             qPrintable(texts(module.value("loaderFaults")).join("; ")));
}

QTEST_GUILESS_MAIN(tst_DriverUpgradeLab)
#include "tst_driverupgrade_lab.moc"
