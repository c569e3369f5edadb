// Scan figures on a lab network: devices found and each phase's time against its floor.
//
//   bench_scan [--short] [--runs N] [--scan-time MS] [--threads N] [--wait MS]
//              [--unicast FIRST LAST]
//
// Runs inside a lab (lumetra-lab run); the lab is read from the simulator, generated entries
// expanded. Per run it prints the devices found against those of the lab, the reply window
// against its floor (80 steps of scanTime / 80 ms), the enrichment against ceil(bridges /
// nThreads) times one reply exchange (the median of a few queries of one driver bridge alone),
// the time the unicast queries took to write, the longest time the thread went without
// processing events during the scan (a 1 ms timer's longest gap), as the window would see it,
// and the UDP replies the simulator sent to the run's queries.
//
// Labs with silent or broken bridges also get the bounds of their waits: every TCP wait is
// --wait ms here. A bridge costs at least the waits that must run out (one read for a silent
// module, two for a driver that ends no line) and at most the waits of its exchange (one for a
// refusing module, three for one without a driver or a silent one, five for a driver); a
// trickling driver restarts its read wait with each byte, so it has no bound.
//
// It also tells whose a miss was: the datagrams that this namespace's sockets dropped for want
// of room (the scan's fault: its receive buffers overflowed), and the replies that came after the
// scan had closed its sockets (the simulator's: it answers every instrument's query alone, and
// under a sanitizer on a loaded machine it can be late), counted once the simulator's count of
// replies has stopped growing.
//
// Targets: every device found in every run, no reply dropped, reply window at most 1.05 times its
// floor, longest gap at most 50 ms. The exit status is 1 when a device was missed or a reply
// dropped; the times are figures. In the test command the short runs are given a longer window
// (bench/CMakeLists.txt), so that a simulator slowed by the machine's load is still inside it.

#include "discovery/client.h"
#include "discovery/interfaces.h"
#include "labcontrol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Lab
{
    int instruments = 0;
    int bridges = 0;
    int silentBridges = 0;
    int leastWaits = 0;     // summed over the bridges
    int mostWaitsOfOne = 0; // the costliest bridge
    bool trickling = false; // some bridge has no bound
    bool onlyDrivers = true;
    Device_t firstDriver; // for the one-exchange figure
};

struct BridgeWaits
{
    const char *behaviour;
    int least;
    int most; // -1: none
};

// What the enrichment waits for per behaviour of the lab file (driver when none is given).
const BridgeWaits Waits[] = {
        {"driver", 0, 5},
        {"nocr", 2, 5},
        {"trickle", 0, -1},
        {"nodriver", 0, 3},
        {"silent", 1, 3},
        {"refuse", 0, 1},
};

Lab readLab(const QJsonObject &root)
{
    Lab lab;
    lab.instruments = root.value(QStringLiteral("instruments")).toArray().size();
    const QJsonArray bridges = root.value(QStringLiteral("bridges")).toArray();
    lab.bridges = bridges.size();
    for (const QJsonValue &value : bridges) {
        const QJsonObject bridge = value.toObject();
        const QString behaviour =
                bridge.value(QStringLiteral("behaviour")).toString(QStringLiteral("driver"));
        lab.silentBridges += behaviour == QLatin1String("silent");
        if (behaviour != QLatin1String("driver"))
            lab.onlyDrivers = false;
        else if (lab.firstDriver.ipAddress.isEmpty()) {
            lab.firstDriver.ipAddress = bridge.value(QStringLiteral("ip")).toString();
            lab.firstDriver.macAddress = bridge.value(QStringLiteral("mac")).toString();
        }
        for (const BridgeWaits &waits : Waits) {
            if (behaviour != QLatin1String(waits.behaviour))
                continue;
            lab.leastWaits += waits.least;
            lab.trickling = lab.trickling || waits.most < 0;
            lab.mostWaitsOfOne = std::max(lab.mostWaitsOfOne, waits.most);
        }
    }
    return lab;
}

struct Run
{
    int found = 0;
    Client::ScanTimes times;
    qint64 longestGapMs = 0;
    qint64 dropped = 0;  // datagrams dropped for want of room; -1: unknown
    qint64 late = 0;     // replies that came after the scan; -1: unknown
    int simReplies = -1; // UDP replies the simulator sent to the scan's queries; -1: unknown
};

qint64 counterChange(qint64 before, qint64 after)
{
    return before >= 0 && after >= 0 ? after - before : -1;
}

QByteArray countText(qint64 count)
{
    return count >= 0 ? QByteArray::number(count) : QByteArray("-");
}

int repliesSent()
{
    const QJsonObject stats = LabControl::stats();
    return stats.contains(QStringLiteral("repliesSent"))
            ? stats.value(QStringLiteral("repliesSent")).toInt()
            : -1;
}

// The simulator's count once it has stopped growing for 100 ms (at most 3 s).
int settledRepliesSent()
{
    int last = repliesSent();
    for (int i = 0; i < 30 && last >= 0; ++i) {
        QThread::msleep(100);
        const int now = repliesSent();
        if (now == last)
            break;
        last = now;
    }
    return last;
}

Run scanOnce(Client &client, const QList<interfaces_t> &interfaces)
{
    // The window's receiver: it lets events run at every step.
    QObject receiver;
    QObject::connect(&client, &Client::signalUpdateProgressBar, &receiver, [](int) {
        QCoreApplication::processEvents();
    });
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &receiver, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    const qint64 droppedBefore = LabControl::udpCounter("RcvbufErrors");
    const qint64 lateBefore = LabControl::udpCounter("NoPorts");
    const int sentBefore = repliesSent();
    ticker.start();
    clock.start();
    const QList<Device_t> devices = client.scan(interfaces);
    longest = std::max(longest, clock.elapsed() - lastTick);
    ticker.stop();
    const int sentAfter = settledRepliesSent();
    const qint64 droppedAfter = LabControl::udpCounter("RcvbufErrors");
    const qint64 lateAfter = LabControl::udpCounter("NoPorts");

    Run run;
    run.dropped = counterChange(droppedBefore, droppedAfter);
    run.late = counterChange(lateBefore, lateAfter);
    run.simReplies = sentBefore >= 0 && sentAfter >= 0 ? sentAfter - sentBefore : -1;
    run.found = devices.size();
    run.times = client.lastScanTimes();
    run.longestGapMs = longest;
    client.clearDevices();
    return run;
}

// One driver bridge queried alone, the median of a few, in milliseconds.
double oneExchangeMs(Client &client, const Device_t &bridge)
{
    if (bridge.ipAddress.isEmpty())
        return 0;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        client.processVarnoxDevices({bridge});
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        client.clearDevices();
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QByteArray ratio(double value, double floor)
{
    return floor > 0 ? QByteArray::number(value / floor, 'f', 3) : "-";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"), QStringLiteral("one quick run"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("runs"),
                                        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption scanTimeOption(QStringLiteral("scan-time"),
                                            QStringLiteral("scan time in ms"),
                                            QStringLiteral("MS"), QStringLiteral("200"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"),
                                           QStringLiteral("enrichment threads"),
                                           QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption waitOption(QStringLiteral("wait"),
                                        QStringLiteral("each TCP wait in ms"),
                                        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption unicastOption(QStringLiteral("unicast"),
                                           QStringLiteral("also query FIRST..LAST (give the "
                                                          "option twice: first, then last)"),
                                           QStringLiteral("ADDRESS"));
    parser.addOptions(
            {shortOption, runsOption, scanTimeOption, threadsOption, waitOption, unicastOption});
    parser.process(app);

    if (!LabControl::available()) {
        std::fprintf(stderr, "bench_scan: run it inside a lab (tools/lab/lumetra-lab run)\n");
        return 1;
    }
    const QJsonObject labJson = LabControl::currentLab();
    if (labJson.isEmpty()) {
        std::fprintf(stderr, "bench_scan: the lab's simulator does not answer\n");
        return 1;
    }
    const Lab lab = readLab(labJson);
    const bool quick = parser.isSet(shortOption);
    const int runs = quick ? 1 : std::max(1, parser.value(runsOption).toInt());
    const int wait = quick ? std::min(parser.value(waitOption).toInt(), 200)
                           : parser.value(waitOption).toInt();

    Client client;
    client.scanTime = parser.value(scanTimeOption).toInt();
    client.setNThreads(parser.value(threadsOption).toInt());
    client.waitConnected = wait;
    client.waitWritten = wait;
    client.waitRead = wait;
    const QStringList unicast = parser.values(unicastOption);
    if (!unicast.isEmpty()) {
        if (unicast.size() != 2 || QHostAddress(unicast.at(0)).isNull() ||
            QHostAddress(unicast.at(1)).isNull()) {
            std::fprintf(stderr, "bench_scan: --unicast FIRST --unicast LAST\n");
            return 2;
        }
        client.sendUnicast = true;
        client.startIp = QHostAddress(unicast.at(0));
        client.endIp = QHostAddress(unicast.at(1));
    }
    const QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});

    const qint64 windowFloor = qint64(client.scanTime / 80) * 80;
    const auto rounds = [&client](int count) {
        return qint64(std::ceil(double(count) / std::max(1, client.nThreads())));
    };
    const bool drivers = !lab.firstDriver.ipAddress.isEmpty();
    const double exchangeMs = drivers ? oneExchangeMs(client, lab.firstDriver) : 0;
    const double exchangeFloor = drivers ? double(rounds(lab.bridges)) * exchangeMs : 0;
    const int expected = lab.instruments + lab.bridges;

    std::printf("lab: %s\n", qPrintable(LabControl::labFilePath()));
    std::printf("instruments %d, bridges %d (silent %d); scanTime %d ms, nThreads %d, "
                "waits %d ms; unicast %s\n",
                lab.instruments, lab.bridges, lab.silentBridges, client.scanTime,
                client.nThreads(), wait,
                client.sendUnicast ? qPrintable(unicast.join(QLatin1Char('-'))) : "off");
    std::printf("reply window floor %lld ms\n", static_cast<long long>(windowFloor));
    if (drivers)
        std::printf("one reply exchange %.2f ms; enrichment floor ceil(%d / %d) x %.2f = %.1f ms\n",
                    exchangeMs, lab.bridges, client.nThreads(), exchangeMs, exchangeFloor);
    if (!lab.onlyDrivers) {
        const qint64 waitFloor = rounds(lab.leastWaits) * wait;
        const qint64 waitBound = rounds(lab.bridges) * lab.mostWaitsOfOne * wait;
        std::printf("waits of the bridges that are no plain driver: at least %lld ms, bound %s\n",
                    static_cast<long long>(waitFloor),
                    lab.trickling ? "none (a trickling bridge)"
                                  : qPrintable(QString::number(waitBound) + QStringLiteral(" ms")));
    }
    std::printf("%-4s %11s %9s %7s %9s %7s %8s %9s %7s %7s %5s %8s\n", "run", "found",
                "window ms", "ratio", "enrich ms", "ratio", "unicast", "send ms", "gap ms",
                "dropped", "late", "replies");
    int complete = 0;
    int withoutDrops = 0;
    double worstWindow = 0;
    qint64 worstGap = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = scanOnce(client, interfaces);
        std::printf("%-4d %5d/%-5d %9lld %7s %9lld %7s %8d %9lld %7lld %7s %5s %8s\n", i + 1,
                    run.found, expected, static_cast<long long>(run.times.windowMs),
                    ratio(double(run.times.windowMs), double(windowFloor)).constData(),
                    static_cast<long long>(run.times.enrichmentMs),
                    ratio(double(run.times.enrichmentMs), exchangeFloor).constData(),
                    run.times.unicastSent, static_cast<long long>(run.times.unicastSendMs),
                    static_cast<long long>(run.longestGapMs),
                    countText(run.dropped).constData(), countText(run.late).constData(),
                    countText(run.simReplies).constData());
        complete += run.found == expected;
        withoutDrops += run.dropped <= 0; // -1: not known
        if (run.found != expected) {
            std::printf("run %d missed %d: %s replies dropped for want of room (the scan's "
                        "loss), %s came after the scan (the simulator was late)\n",
                        i + 1, expected - run.found, countText(run.dropped).constData(),
                        countText(run.late).constData());
        }
        if (windowFloor > 0)
            worstWindow = std::max(worstWindow, double(run.times.windowMs) / double(windowFloor));
        worstGap = std::max(worstGap, run.longestGapMs);
    }
    std::printf("every device found in %d of %d runs (target: all)\n", complete, runs);
    std::printf("no reply dropped for want of room in %d of %d runs (target: all)\n", withoutDrops,
                runs);
    std::printf("reply window at most %.3f x its floor (target: 1.05)\n", worstWindow);
    std::printf("longest gap without events %lld ms (target: 50)\n",
                static_cast<long long>(worstGap));
    return complete == runs && withoutDrops == runs ? 0 : 1;
}
