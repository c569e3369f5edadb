// Scan figures on a lab network: devices found and wall times against their floors.
//
//   bench_scan [--short] [--runs N] [--scan-time MS] [--threads N] [--wait MS]
//
// Runs inside a lab (LUMETRA_LAB_FILE names it). The floor of a scan is its reply window,
// 80 steps of scanTime / 80 ms, plus the enrichment. Every TCP wait is --wait ms here. A bridge
// costs at least the waits that must run out (one read for a silent module, two for a driver
// that ends no line) and at most the waits of its exchange (one for a refusing module, three
// for one without a driver or a silent one, five for a driver); a trickling driver restarts
// its read wait with each byte, so it has no bound. With nThreads at a time, the floor is
// ceil(least waits / nThreads) waits and the bound ceil(bridges / nThreads) times the most
// waits of one bridge.

#include "client.h"
#include "interfaces.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Lab
{
    int instruments = 0;
    int bridges = 0;
    int silentBridges = 0;
    int leastWaits = 0;     // summed over the bridges
    int mostWaitsOfOne = 0; // the costliest bridge
    bool trickling = false; // some bridge has no bound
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

Lab readLab(const QString &path)
{
    QFile file(path);
    Lab lab;
    if (!file.open(QIODevice::ReadOnly))
        return lab;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    lab.instruments = root.value(QStringLiteral("instruments")).toArray().size();
    const QJsonArray bridges = root.value(QStringLiteral("bridges")).toArray();
    lab.bridges = bridges.size();
    for (const QJsonValue &bridge : bridges) {
        const QString behaviour = bridge.toObject()
                                          .value(QStringLiteral("behaviour"))
                                          .toString(QStringLiteral("driver"));
        lab.silentBridges += behaviour == QLatin1String("silent");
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
    qint64 totalMs = 0;
    qint64 windowMs = 0;
    qint64 enrichmentMs = 0;
};

Run scanOnce(Client &client, const QList<interfaces_t> &interfaces)
{
    QElapsedTimer clock;
    qint64 windowEnd = 0;
    int steps = 0;
    QObject receiver;
    QObject::connect(&client, &Client::signalUpdateProgressBar, &receiver, [&](int value) {
        if (value == 1 && ++steps == 80)
            windowEnd = clock.elapsed();
        QCoreApplication::processEvents();
    });
    clock.start();
    const QList<Device_t> devices = client.scan(interfaces);
    Run run;
    run.totalMs = clock.elapsed();
    run.windowMs = windowEnd;
    run.enrichmentMs = run.totalMs - windowEnd;
    run.found = devices.size();
    client.clearDevices();
    return run;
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
    parser.addOptions({shortOption, runsOption, scanTimeOption, threadsOption, waitOption});
    parser.process(app);

    const QString labPath = qEnvironmentVariable("LUMETRA_LAB_FILE");
    if (labPath.isEmpty()) {
        std::fprintf(stderr, "bench_scan: run it inside a lab (tools/lab/lumetra-lab run)\n");
        return 1;
    }
    const Lab lab = readLab(labPath);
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
    const QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});

    const qint64 windowFloor = qint64(client.scanTime / 80) * 80;
    const auto rounds = [&client](int count) {
        return qint64(std::ceil(double(count) / std::max(1, client.nThreads())));
    };
    const qint64 enrichmentFloor = rounds(lab.leastWaits) * wait;
    const qint64 enrichmentBound = rounds(lab.bridges) * lab.mostWaitsOfOne * wait;
    const QByteArray boundText = lab.trickling
            ? QByteArray("none (a trickling bridge)")
            : QByteArray::number(enrichmentBound) + " ms";
    const int expected = lab.instruments + lab.bridges;

    std::printf("lab: %s\n", qPrintable(labPath));
    std::printf("instruments %d, bridges %d (silent %d); scanTime %d ms, nThreads %d, "
                "waits %d ms\n",
                lab.instruments, lab.bridges, lab.silentBridges, client.scanTime,
                client.nThreads(), wait);
    std::printf("reply window floor %lld ms; enrichment floor %lld ms, bound %s\n",
                static_cast<long long>(windowFloor), static_cast<long long>(enrichmentFloor),
                boundText.constData());
    std::printf("%-4s %9s %8s %10s %11s %10s %12s\n", "run", "found", "scan ms", "window ms",
                "over floor", "enrich ms", "over floor");
    // Against a floor of 0 ms no share can be given.
    const auto over = [](qint64 value, qint64 floor) {
        return floor ? QByteArray::number(100.0 * double(value - floor) / double(floor), 'f', 1)
                               + '%'
                     : QByteArray("-");
    };
    bool allFound = true;
    for (int i = 0; i < runs; ++i) {
        const Run run = scanOnce(client, interfaces);
        std::printf("%-4d %4d/%-4d %8lld %10lld %11s %10lld %12s\n", i + 1, run.found, expected,
                    static_cast<long long>(run.totalMs), static_cast<long long>(run.windowMs),
                    over(run.windowMs, windowFloor).constData(),
                    static_cast<long long>(run.enrichmentMs),
                    over(run.enrichmentMs, enrichmentFloor).constData());
        allFound = allFound && run.found == expected;
    }
    std::printf("every device found: %s\n", allFound ? "yes" : "no");
    return allFound ? 0 : 1;
}
