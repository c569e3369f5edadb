// The driver's update sequence in the upgrade worker against a fake bridge on a loopback address
// of its own: setup mode, pin port and data tunnel (boot ROM, then flash loader), with the waits
// shortened. What the bridge saw is kept as timed events, so that the waits after each change of
// the bridge can be told from the outside.

#include "driverlab.h"
#include "fakepeer.h"
#include "upgraderun.h"

#include "upgrade/firmwareupgrade.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr quint16 setupPort = 9999;
constexpr quint16 pinPort = 30704;
constexpr quint16 tunnelPort = 10001;
const QList<quint16> bridgePorts = {setupPort, pinPort, tunnelPort};

constexpr int bootloaderSize = 30836;
const QByteArray erasePacket = QByteArray::fromHex("0C0E0E010B0E");
const QByteArray programPacket = QByteArray::fromHex("0C0E0B000E");

const char communicationFile[] = "Varnox_Communication_DSP_3.hex";
const QString communicationLine = QStringLiteral("The 'Communication DSP' will be programmed...");
const QString noData = QStringLiteral("ERROR: the firmware file holds no data to program!");
const QString stoppedLine =
        QStringLiteral("Update stopped: the driver keeps its previous firmware.");

// One thing the bridge saw, at its time since the bridge started.
struct Event
{
    QString what;
    qint64 atMs = 0;
};

// What the fake bridge saw, shared between its thread and the test's.
class BridgeRecord
{
public:
    BridgeRecord() { clock.start(); }

    void add(const QString &what)
    {
        {
            QMutexLocker locker(&mutex);
            list.append({what, clock.elapsed()});
        }
        if (hook)
            hook(what);
    }
    QList<Event> events() const
    {
        QMutexLocker locker(&mutex);
        return list;
    }
    QStringList names(const QString &prefix = QString()) const
    {
        QStringList found;
        for (const Event &event : events()) {
            if (event.what.startsWith(prefix))
                found << event.what;
        }
        return found;
    }
    // Milliseconds from the first event named from to the first event after it named to; -1 when
    // either is missing.
    qint64 gap(const QString &from, const QString &to) const
    {
        const QList<Event> all = events();
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).what != from)
                continue;
            for (int j = i + 1; j < all.size(); ++j) {
                if (all.at(j).what == to)
                    return all.at(j).atMs - all.at(i).atMs;
            }
            return -1;
        }
        return -1;
    }

    // Called on the bridge's thread after each event; set before the bridge starts.
    std::function<void(const QString &)> hook;

private:
    mutable QMutex mutex;
    QElapsedTimer clock;
    QList<Event> list;
};

// How the fake bridge answers.
struct BridgeScript
{
    QByteArray eraseReply = "ACK\n";
    int eraseMs = 20;
};

// Lines end in CR LF; the session: banner, Enter, menu, "1", rate, two more questions, menu, "9".
FakePeer::Handler setupMode(std::shared_ptr<BridgeRecord> record)
{
    return [record](FakePeer::Connection &connection, const QByteArray &chunk) {
        // Where the session is, kept in the lines received so far.
        if (chunk.isEmpty()) {
            record->add(QStringLiteral("setup connected"));
            connection.write("*** Lantronix XPort ***\r\nPress Enter for Setup Mode \r\n");
            return;
        }
        const QList<QByteArray> lines = connection.received.split('\n');
        const int complete = int(lines.size()) - 1;
        const int before = int(
                connection.received.left(connection.received.size() - chunk.size()).count('\n'));
        for (int n = before; n < complete; ++n) {
            const QByteArray line = lines.at(n).trimmed();
            switch (n) {
            case 0:
                connection.write("\r\nChange Setup:\r\n  1 Channel 1\r\n  9 Save and exit "
                                 "Your choice ? ");
                break;
            case 1:
                if (line == "1")
                    connection.write("\r\nBaudrate (921600) ? ");
                break;
            case 2:
                record->add(QStringLiteral("rate ") + QString::fromLatin1(line));
                connection.write("I/F Mode (4C) ? ");
                break;
            case 3:
                connection.write("Flow (00) ? ");
                break;
            case 4:
                connection.write("\r\nChange Setup:\r\n  1 Channel 1\r\n  9 Save and exit "
                                 "Your choice ? ");
                break;
            case 5:
                if (line == "9") {
                    const QByteArray rate = lines.at(2).trimmed();
                    record->add(QStringLiteral("store ") + QString::fromLatin1(rate));
                    connection.write("\r\nParameters stored ...\r\n");
                    connection.close();
                }
                break;
            default:
                break;
            }
        }
    };
}

// Each 9-byte command answered with its command byte and value; a mode change ends in "mode ss".
// The answer to the boot mode comes this late, within the worker's wait for it.
constexpr int bootModeReplyMs = 200;

FakePeer::Handler pinControl(std::shared_ptr<BridgeRecord> record)
{
    auto answered = std::make_shared<int>(0);
    return [record, answered](FakePeer::Connection &connection, const QByteArray &chunk) {
        if (chunk.isEmpty()) {
            *answered = 0;
            record->add(QStringLiteral("pins connected"));
            return;
        }
        while ((*answered + 1) * 9 <= connection.received.size()) {
            const QByteArray command = connection.received.mid(*answered * 9, 9);
            ++*answered;
            const QByteArray reply = command.left(1) + command.mid(5, 4);
            if (*answered < 4) {
                connection.write(reply);
                continue;
            }
            // Before the answer, so that the worker sees what the event's hook does.
            const QString mode = QString::fromLatin1(command.mid(5, 1).toHex());
            record->add(QStringLiteral("mode ") + mode);
            connection.writeAfter(mode == QLatin1String("05") ? bootModeReplyMs : 0, reply);
        }
    };
}

// The first tunnel connection meets the boot ROM (echo, image), the next the flash loader.
FakePeer::Handler tunnel(std::shared_ptr<BridgeRecord> record, const BridgeScript &script)
{
    return [record, script](FakePeer::Connection &connection, const QByteArray &chunk) {
        if (chunk.isEmpty()) {
            record->add(QStringLiteral("tunnel connected"));
            return;
        }
        const QByteArray &in = connection.received;
        const int before = int(in.size() - chunk.size());
        if (in.startsWith('a')) {
            if (before == 0)
                connection.write("a");
            if (before < 1 + bootloaderSize && in.size() >= 1 + bootloaderSize)
                record->add(QStringLiteral("image"));
            return;
        }
        if (before < erasePacket.size() && in.size() >= erasePacket.size() &&
            in.startsWith(erasePacket)) {
            record->add(QStringLiteral("erase"));
            connection.writeAfter(script.eraseMs, script.eraseReply);
        }
        const int pagesBefore = int(in.left(before).count(programPacket));
        for (int i = pagesBefore; i < in.count(programPacket); ++i)
            record->add(QStringLiteral("page"));
    };
}

// Short waits except the bridge's: its wait keeps its ten steps, each shortened.
firmwareUpgrade::Timing driverTiming()
{
    firmwareUpgrade::Timing timing;
    timing.bridgeSettleStepMs = 60;
    timing.bridge.connectWaitMs = 2000;
    timing.bridge.quietWaitMs = 80;
    timing.bridge.keyPauseMs = 1;
    timing.bridge.writeWaitMs = 2000;
    timing.bridge.settlePauseMs = 5;
    timing.bridge.maxReadMs = 2000;
    timing.bridge.maxDialogueMs = 10000;
    timing.pins.pinConnectWaitMs = 2000;
    timing.pins.pinCommandPauseMs = 1;
    timing.pins.pinReplyWaitMs = 500;
    timing.pins.writeWaitMs = 5000;
    timing.pins.tunnelConnectWaitMs = 2000;
    timing.pins.tunnelRetryPauseMs = 20;
    timing.pins.settlePauseMs = 5;
    timing.pins.echoWaitMs = 500;
    timing.pins.imageReplyWaitMs = 30;
    timing.pins.drainQuietMs = 80;
    timing.pins.maxDrainMs = 2000;
    timing.loader.connectWaitMs = 2000;
    timing.loader.settlePauseMs = 5;
    timing.loader.writeWaitMs = 5000;
    timing.loader.replyFirstWaitMs = 100;
    timing.loader.eraseQuietMs = 100;
    timing.loader.pagePauseMs = 2;
    timing.loader.maxReplyMs = 3000;
    return timing;
}

// The whole wait after a change, less a margin for the bridge's thread.
qint64 wholeWaitMs(const firmwareUpgrade::Timing &timing)
{
    return qint64(timing.bridgeSettleSteps) * timing.bridgeSettleStepMs - 40;
}

using LineHook = std::function<void(const QString &line)>;

// One worker for the bridge at address, owned here (not through the update timer), started and
// waited for; the hook sees each log line on this thread.
UpgradeRun runDriver(const QString &path,
                     const QString &address,
                     std::atomic<firmwareUpgrade *> *running = nullptr,
                     const LineHook &hook = {},
                     bool stopFirst = false)
{
    UpgradeRun run;
    QObject owner;
    auto *worker =
            new firmwareUpgrade(nullptr, path, 1, {true}, {testDevice("4100", address)}, QString());
    worker->setTiming(driverTiming());
    QObject::connect(worker,
                     &firmwareUpgrade::signalPrintMessage,
                     &owner,
                     [&run, &hook](const QString &message, bool) {
                         run.log << message;
                         if (hook)
                             hook(message);
                     });
    QObject::connect(worker, &firmwareUpgrade::signalProgressBarUpdate, &owner, [&run](int value) {
        run.progress << value;
    });
    QObject::connect(
            worker, &firmwareUpgrade::signalErrorDetected, &owner, [&run] { ++run.errors; });
    QObject::connect(worker, &firmwareUpgrade::signalProcedureCompleted, &owner, [&run] {
        ++run.completions;
    });
    QObject::connect(worker, &QThread::finished, &owner, [&run] { run.finished = true; });
    if (running)
        running->store(worker);
    if (stopFirst)
        worker->requestStop();
    QElapsedTimer elapsed;
    elapsed.start();
    worker->start();
    while (!run.finished && elapsed.elapsed() < 60000)
        QTest::qWait(5);
    run.elapsedMs = elapsed.elapsed();
    if (running)
        running->store(nullptr);
    delete worker;
    QCoreApplication::processEvents();
    return run;
}

QStringList stores(const BridgeRecord &record)
{
    return record.names(QStringLiteral("store "));
}

} // namespace

class tst_DriverProcedure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitsAreTheBridgesPace();
    void goodRunWaitsAfterEachChange();
    void fileWithoutDataTouchesNothing_data();
    void fileWithoutDataTouchesNothing();
    void setupPortUnreachable_data();
    void setupPortUnreachable();
    void stepErrorAfterProgrammingEndsTheRun_data();
    void stepErrorAfterProgrammingEndsTheRun();
    void stopAtASafePoint_data();
    void stopAtASafePoint();
    void deletingARunningWorkerKeepsTheDriverSound();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir dir;
    QString firmware;
    int pages = 0;
};

void tst_DriverProcedure::initTestCase()
{
    Q_INIT_RESOURCE(core);
    QVERIFY(dir.isValid());
    // Two pages and a part.
    const QList<DriverLab::Block> blocks = {{0x3E8000, DriverLab::pattern(1100, 11)}};
    firmware = dir.filePath(communicationFile);
    QVERIFY(DriverLab::writeHexFile(firmware, blocks));
    pages = 3;
}

QString tst_DriverProcedure::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        return QString();
    return path;
}

// The program's own waits: about ten seconds after each change, in ten steps.
void tst_DriverProcedure::waitsAreTheBridgesPace()
{
    const firmwareUpgrade::Timing timing;
    QCOMPARE(timing.bridgeSettleSteps, 10);
    QCOMPARE(timing.bridgeSettleStepMs, 1000);
}

// A whole run; after each change of the bridge the next connection comes only once the whole
// wait of ten steps has passed.
void tst_DriverProcedure::goodRunWaitsAfterEachChange()
{
    auto record = std::make_shared<BridgeRecord>();
    FakePeer bridge;
    bridge.setHandler(setupPort, setupMode(record));
    bridge.setHandler(pinPort, pinControl(record));
    bridge.setHandler(tunnelPort, tunnel(record, BridgeScript()));
    QVERIFY(bridge.start(bridgePorts));

    const UpgradeRun run = runDriver(firmware, bridge.addressText());

    QVERIFY(run.finished);
    QCOMPARE(run.errors, 0);
    QCOMPARE(run.completions, 1);
    QCOMPARE(run.log.mid(3), DriverLab::goodRunLines(communicationLine));
    QCOMPARE(stores(*record), QStringList({"store 38400", "store 921600"}));
    QCOMPARE(record->names(QStringLiteral("mode ")), QStringList({"mode 05", "mode 07"}));
    QCOMPARE(record->names(QStringLiteral("page")).size(), pages);

    const qint64 whole = wholeWaitMs(driverTiming());
    const qint64 first =
            record->gap(QStringLiteral("store 38400"), QStringLiteral("pins connected"));
    const qint64 second =
            record->gap(QStringLiteral("store 921600"), QStringLiteral("pins connected"));
    QVERIFY2(first >= whole, qPrintable(QString::number(first)));
    QVERIFY2(second >= whole, qPrintable(QString::number(second)));
}

void tst_DriverProcedure::fileWithoutDataTouchesNothing_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("0-byte file") << QByteArray();
    QTest::newRow("an end-of-file record alone") << QByteArray(":00000001FF\n");
    QTest::newRow("100 NUL bytes") << QByteArray(100, '\0');
    QTest::newRow("CR-only line ends") << QByteArray(":02000004003EBC\r:02800000AABB19\r"
                                                     ":00000001FF\r");
}

// A file that holds nothing to write ends the run before any port of the bridge is touched;
// the loader would have erased the processor and written nothing.
void tst_DriverProcedure::fileWithoutDataTouchesNothing()
{
    QFETCH(QByteArray, content);

    const QString path = writeFile(QStringLiteral("Varnox_Communication_DSP_empty.hex"), content);
    QVERIFY(!path.isEmpty());
    auto record = std::make_shared<BridgeRecord>();
    FakePeer bridge;
    QVERIFY(bridge.start(bridgePorts));

    const UpgradeRun run = runDriver(path, bridge.addressText());

    QVERIFY(run.finished);
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QCOMPARE(run.log.mid(3),
             QStringList({"Update Varnox Firmware:",
                          communicationLine,
                          noData,
                          "Nothing was sent to the driver."}));
    QCOMPARE(run.progress, QList<int>{0});
    for (quint16 port : bridgePorts)
        QCOMPARE(bridge.connections(port), 0);
}

void tst_DriverProcedure::setupPortUnreachable_data()
{
    QTest::addColumn<bool>("atFirstChange");

    QTest::newRow("first change: skipped, the run goes on") << true;
    QTest::newRow("error: change back to 921600") << false;
}

// The change to the programming rate may be skipped; the change back may not: the driver would
// stay unreachable at its normal rate.
void tst_DriverProcedure::setupPortUnreachable()
{
    QFETCH(bool, atFirstChange);

    auto record = std::make_shared<BridgeRecord>();
    FakePeer bridge;
    bridge.setHandler(setupPort, setupMode(record));
    bridge.setHandler(pinPort, pinControl(record));
    bridge.setHandler(tunnelPort, tunnel(record, BridgeScript()));
    QVERIFY(bridge.start(bridgePorts));
    if (atFirstChange)
        bridge.stopListening(setupPort);
    bool switched = false;
    // The pins are set long before the second change.
    const LineHook hook = [&](const QString &line) {
        if (line != QLatin1String("Set GPIO...") || switched)
            return;
        switched = true;
        if (atFirstChange)
            QVERIFY(bridge.resumeListening(setupPort));
        else
            bridge.stopListening(setupPort);
    };

    const UpgradeRun run = runDriver(firmware, bridge.addressText(), nullptr, hook);

    QVERIFY(run.finished);
    QVERIFY(switched);
    QCOMPARE(run.outcomes(), 1);
    if (atFirstChange) {
        QCOMPARE(run.completions, 1);
        QCOMPARE(run.log.mid(3), DriverLab::goodRunLines(communicationLine));
        QCOMPARE(stores(*record), QStringList{"store 921600"});
        return;
    }
    QCOMPARE(run.errors, 1);
    QStringList expected = DriverLab::goodRunLines(communicationLine).mid(0, 16);
    expected << QStringLiteral("ERROR: Setup port 9999 cannot be reached: the bridge stays at "
                               "38400 baud!");
    QCOMPARE(run.log.mid(3), expected);
    QVERIFY(run.progress.contains(70));
    QVERIFY(!run.progress.contains(100));
    QCOMPARE(stores(*record), QStringList{"store 38400"});
    QCOMPARE(bridge.connections(pinPort), 1);
}

void tst_DriverProcedure::stepErrorAfterProgrammingEndsTheRun_data()
{
    QTest::addColumn<QByteArray>("eraseReply");
    QTest::addColumn<QString>("error");

    QTest::newRow("erase refused")
            << QByteArray("NAK\n") << QStringLiteral("ERROR: Flash Erase failed!");
    QTest::newRow("erase not answered")
            << QByteArray() << QStringLiteral("ERROR: Flash Erase failed!");
}

// A failure of the programming step ends the run there: no change back of the bridge, no reset,
// one failure.
void tst_DriverProcedure::stepErrorAfterProgrammingEndsTheRun()
{
    QFETCH(QByteArray, eraseReply);
    QFETCH(QString, error);

    BridgeScript script;
    script.eraseReply = eraseReply;
    auto record = std::make_shared<BridgeRecord>();
    FakePeer bridge;
    bridge.setHandler(setupPort, setupMode(record));
    bridge.setHandler(pinPort, pinControl(record));
    bridge.setHandler(tunnelPort, tunnel(record, script));
    QVERIFY(bridge.start(bridgePorts));

    const UpgradeRun run = runDriver(firmware, bridge.addressText());

    QVERIFY(run.finished);
    QCOMPARE(run.errors, 1);
    QCOMPARE(run.completions, 0);
    QStringList expected = DriverLab::goodRunLines(communicationLine).mid(0, 11);
    expected << error;
    QCOMPARE(run.log.mid(3), expected);
    QVERIFY(!run.progress.contains(70));
    QCOMPARE(stores(*record), QStringList{"store 38400"});
    QCOMPARE(bridge.connections(setupPort), 1);
    QCOMPARE(bridge.connections(pinPort), 1);
    QCOMPARE(record->names(QStringLiteral("page")).size(), 0);
}

void tst_DriverProcedure::stopAtASafePoint_data()
{
    QTest::addColumn<QString>("stopAt"); // the bridge's event; empty: before the start
    QTest::addColumn<QStringList>("stores");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<int>("tunnelConnections");
    QTest::addColumn<bool>("programmed");

    QTest::newRow("before the bridge is touched: nothing sent")
            << QString() << QStringList() << QStringList() << 0 << false;
    QTest::newRow("during the first change: the bridge set back, the pins left alone")
            << "rate 38400" << QStringList({"store 38400", "store 921600"}) << QStringList() << 0
            << false;
    QTest::newRow("boot mode entered: bridge and pins set back")
            << "mode 05" << QStringList({"store 38400", "store 921600"})
            << QStringList({"mode 05", "mode 07"}) << 0 << false;
    QTest::newRow("bootloader sent: bridge and pins set back, no erase")
            << "image" << QStringList({"store 38400", "store 921600"})
            << QStringList({"mode 05", "mode 07"}) << 1 << false;
    QTest::newRow("erase sent: the run goes on to its end")
            << "erase" << QStringList({"store 38400", "store 921600"})
            << QStringList({"mode 05", "mode 07"}) << 2 << true;
}

// A stop request is taken at the next safe point, and no wait after a change of the bridge is
// cut short by it.
void tst_DriverProcedure::stopAtASafePoint()
{
    QFETCH(QString, stopAt);
    QFETCH(QStringList, stores);
    QFETCH(QStringList, modes);
    QFETCH(int, tunnelConnections);
    QFETCH(bool, programmed);

    std::atomic<firmwareUpgrade *> running{nullptr};
    std::atomic<bool> requested{false};
    auto record = std::make_shared<BridgeRecord>();
    record->hook = [&](const QString &event) {
        if (event != stopAt || requested)
            return;
        if (firmwareUpgrade *worker = running.load()) {
            worker->requestStop();
            requested = true;
        }
    };
    FakePeer bridge;
    bridge.setHandler(setupPort, setupMode(record));
    bridge.setHandler(pinPort, pinControl(record));
    bridge.setHandler(tunnelPort, tunnel(record, BridgeScript()));
    QVERIFY(bridge.start(bridgePorts));

    const UpgradeRun run =
            runDriver(firmware, bridge.addressText(), &running, {}, stopAt.isEmpty());

    QVERIFY(run.finished);
    QVERIFY(stopAt.isEmpty() || requested);
    QCOMPARE(run.outcomes(), 1);
    QCOMPARE(::stores(*record), stores);
    QCOMPARE(record->names(QStringLiteral("mode ")), modes);
    QCOMPARE(bridge.connections(tunnelPort), tunnelConnections);
    if (programmed) {
        QCOMPARE(run.completions, 1);
        QCOMPARE(run.log.mid(3), DriverLab::goodRunLines(communicationLine));
        QCOMPARE(record->names(QStringLiteral("page")).size(), pages);
    } else {
        QCOMPARE(run.errors, 1);
        QVERIFY(!record->names().contains(QStringLiteral("erase")));
        QVERIFY(!run.progress.contains(70));
    }
    if (stopAt.isEmpty()) {
        QCOMPARE(run.log.mid(3),
                 QStringList({"Update Varnox Firmware:",
                              communicationLine,
                              "WARNING: Update stopped before the driver was touched."}));
        for (quint16 port : bridgePorts)
            QCOMPARE(bridge.connections(port), 0);
        return;
    }
    if (!programmed)
        QCOMPARE(run.log.last(), stoppedLine);
    // Both waits whole: before the next step after the first change, and after the change back
    // before the pins (or the end).
    const qint64 whole = wholeWaitMs(driverTiming());
    const QString afterFirst =
            modes.isEmpty() ? QStringLiteral("setup connected") : QStringLiteral("pins connected");
    const qint64 first = record->gap(QStringLiteral("store 38400"), afterFirst);
    QVERIFY2(first >= whole, qPrintable(QString::number(first)));
    if (!modes.isEmpty()) {
        const qint64 second =
                record->gap(QStringLiteral("store 921600"), QStringLiteral("pins connected"));
        QVERIFY2(second >= whole, qPrintable(QString::number(second)));
    }
}

// Deleting a running worker, as closing the window does, stops it at a safe point: the driver is
// left with its pins normal and its bridge at 921600, every wait whole, and nothing erased.
void tst_DriverProcedure::deletingARunningWorkerKeepsTheDriverSound()
{
    std::atomic<bool> bootMode{false};
    auto record = std::make_shared<BridgeRecord>();
    record->hook = [&](const QString &event) {
        if (event == QLatin1String("mode 05"))
            bootMode = true;
    };
    FakePeer bridge;
    bridge.setHandler(setupPort, setupMode(record));
    bridge.setHandler(pinPort, pinControl(record));
    bridge.setHandler(tunnelPort, tunnel(record, BridgeScript()));
    QVERIFY(bridge.start(bridgePorts));

    auto *worker = new firmwareUpgrade(
            nullptr, firmware, 1, {true}, {testDevice("4100", bridge.addressText())}, QString());
    worker->setTiming(driverTiming());
    worker->start();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!bootMode && elapsed.elapsed() < 20000)
        QTest::qWait(1);
    QVERIFY(bootMode);
    delete worker;

    QCOMPARE(stores(*record), QStringList({"store 38400", "store 921600"}));
    QCOMPARE(record->names(QStringLiteral("mode ")), QStringList({"mode 05", "mode 07"}));
    QVERIFY(!record->names().contains(QStringLiteral("erase")));
    QCOMPARE(bridge.connections(tunnelPort), 0);
    const qint64 whole = wholeWaitMs(driverTiming());
    const qint64 first =
            record->gap(QStringLiteral("store 38400"), QStringLiteral("pins connected"));
    const qint64 second =
            record->gap(QStringLiteral("store 921600"), QStringLiteral("pins connected"));
    QVERIFY2(first >= whole, qPrintable(QString::number(first)));
    QVERIFY2(second >= whole, qPrintable(QString::number(second)));
}

QTEST_GUILESS_MAIN(tst_DriverProcedure)
#include "tst_driverprocedure.moc"
