// Scan figures on a lab network: devices found and wall times against their floors.
//
//   bench_scan [--short] [--runs N] [--scan-time MS] [--threads N] [--wait MS]
//
// Runs inside a lab (LUMETRA_LAB_FILE names it). The floor of a scan is its reply window,
// 80 steps of scanTime / 80 ms, plus the enrichment: for bridges that accept the connection and
// stay silent, ceil(bridges / nThreads) rounds of waitRead, within the bound of
// ceil(bridges / nThreads) times (waitConnected + waitWritten + waitRead).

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
        if (bridge.toObject().value(QStringLiteral("behaviour")).toString()
            == QLatin1String("silent")) {
            ++lab.silentBridges;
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
    const qint64 rounds = lab.silentBridges
            ? qint64(std::ceil(double(lab.silentBridges) / std::max(1, client.nThreads())))
            : 0;
    // A silent module that accepts the connection costs its read wait; the bound of the three
    // waits is reached only by one whose every wait runs out.
    const qint64 enrichmentFloor = rounds * wait;
    const qint64 enrichmentBound = rounds * 3 * wait;
    const int expected = lab.instruments + lab.bridges;

    std::printf("lab: %s\n", qPrintable(labPath));
    std::printf("instruments %d, bridges %d (silent %d); scanTime %d ms, nThreads %d, "
                "waits %d ms\n",
                lab.instruments, lab.bridges, lab.silentBridges, client.scanTime,
                client.nThreads(), wait);
    std::printf("reply window floor %lld ms; enrichment floor %lld ms, bound %lld ms\n",
                static_cast<long long>(windowFloor), static_cast<long long>(enrichmentFloor),
                static_cast<long long>(enrichmentBound));
    std::printf("%-4s %9s %8s %10s %11s %10s %12s\n", "run", "found", "scan ms", "window ms",
                "over floor", "enrich ms", "over floor");
    auto over = [](qint64 value, qint64 floor) {
        return floor ? 100.0 * double(value - floor) / double(floor) : 0.0;
    };
    bool allFound = true;
    for (int i = 0; i < runs; ++i) {
        const Run run = scanOnce(client, interfaces);
        std::printf("%-4d %4d/%-4d %8lld %10lld %10.1f%% %10lld %11.1f%%\n", i + 1, run.found,
                    expected, static_cast<long long>(run.totalMs),
                    static_cast<long long>(run.windowMs), over(run.windowMs, windowFloor),
                    static_cast<long long>(run.enrichmentMs), over(run.enrichmentMs, enrichmentFloor));
        allFound = allFound && run.found == expected;
    }
    std::printf("every device found: %s\n", allFound ? "yes" : "no");
    return allFound ? 0 : 1;
}
