// Upgrade figures for many instruments: the built lumetra-cli, run as a user runs it, upgrading
// the power supplies of a lab whose installations take a fixed time each, timed against the
// upgrade of one of them.
//
//   bench_fleet [--short] [--jobs N] [--repeat R] [--cli PATH]
//
// Runs inside a lab (LUMETRA_LAB_FILE names it, LUMETRA_LAB_CONTROL its simulator), e.g.
//   tools/lab/lumetra-lab run bench/labs/fleet.json -- build/bench/bench_fleet
// The instruments are the lab file's power supplies with a firmware side and code 1100 (20 in
// bench/labs/fleet.json, 2 s of installation each), upgraded with --code 1100, so no scan
// is timed. Each run is the wall time of the whole program, from its start to its exit.
//
// One instrument: the first of them, R times (default 3); its median is "one".
// In parallel: all of them with --jobs N (default 10). They go in ceil(count / N) waves, so the
// floor is that many times one; the target a ratio of at most 1.2 (20 instruments, --jobs 10:
// against 2 x one).
// One after the other: all of them with --jobs 1, against count x one; the target a ratio of at
// most 1.05.
// The simulator's count of upload connections open at once is shown beside each run (it must
// be the jobs, or the count when it is smaller), and so are the seconds of each instrument from
// the program's JSON summary (mean and longest).
//
// Exit 1 when a run did not work: an exit status other than 0, an instrument that did not
// complete, or more upload connections at once than jobs. A missed target is reported as
// "target missed"; timing never fails the run.
//
// --short takes the first 4 instruments, --jobs 2 and one run of one instrument: about 15 s in
// the lab file's 2 s installations. The full run takes about a minute.

#include "labcontrol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double parallelTarget = 1.2;
constexpr double serialTarget = 1.05;
constexpr int shortCount = 4;
constexpr int shortJobs = 2;
constexpr int defaultJobs = 10;
constexpr int defaultRepeat = 3;
constexpr int fileBytes = 64 * 1024;
constexpr int startMs = 5000;
// Bounds the bench only: far beyond any run of the lab.
constexpr int runLimitMs = 30 * 60 * 1000;

struct Run
{
    bool worked = false;
    qint64 wallMs = 0;
    int atOnce = 0;
    int completed = 0;
    double meanSeconds = 0;
    double longestSeconds = 0;
    QString problem;
};

QStringList labInstruments()
{
    QStringList addresses;
    const QJsonArray instruments =
            LabControl::labFile().value(QStringLiteral("instruments")).toArray();
    for (const QJsonValue &value : instruments) {
        const QJsonObject instrument = value.toObject();
        if (instrument.contains(QStringLiteral("firmware")) &&
            instrument.value(QStringLiteral("code")).toString(QStringLiteral("1100")) ==
                    QLatin1String("1100"))
            addresses << instrument.value(QStringLiteral("ip")).toString();
    }
    return addresses;
}

Run upgrade(const QString &cli,
            const QString &configHome,
            const QString &file,
            const QStringList &addresses,
            int jobs)
{
    Run run;
    if (!LabControl::reset()) {
        run.problem = QStringLiteral("the simulator does not answer");
        return run;
    }
    QStringList arguments{QStringLiteral("upgrade"),
                          QStringLiteral("--file"),
                          file,
                          QStringLiteral("--code"),
                          QStringLiteral("1100"),
                          QStringLiteral("--jobs"),
                          QString::number(jobs),
                          QStringLiteral("--format"),
                          QStringLiteral("json")};
    for (const QString &address : addresses)
        arguments << QStringLiteral("--ip") << address;

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings of the bench's own: the defaults, never the user's.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("HOME"), configHome);
    process.setProcessEnvironment(environment);
    // The log goes to standard error with JSON; it is not looked at.
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(cli, arguments);
    if (!process.waitForStarted(startMs) || !process.waitForFinished(runLimitMs)) {
        process.kill();
        process.waitForFinished(startMs);
        run.problem = QStringLiteral("the program did not start or did not end");
        return run;
    }
    run.wallMs = clock.elapsed();
    run.atOnce = LabControl::stats().value(QStringLiteral("uploadsAtOnce")).toInt();

    const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const double seconds = row.value(QStringLiteral("seconds")).toDouble();
        run.meanSeconds += seconds / std::max(1, int(rows.size()));
        run.longestSeconds = std::max(run.longestSeconds, seconds);
        if (row.value(QStringLiteral("outcome")).toString() == QLatin1String("completed"))
            ++run.completed;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        run.problem = QStringLiteral("exit status %1").arg(process.exitCode());
    else if (run.completed != addresses.size())
        run.problem = QStringLiteral("%1 of %2 completed").arg(run.completed).arg(addresses.size());
    else if (run.atOnce > jobs)
        run.problem = QStringLiteral("%1 uploads at once with --jobs %2").arg(run.atOnce).arg(jobs);
    run.worked = run.problem.isEmpty();
    return run;
}

void show(const char *name, const Run &run)
{
    std::printf("%-28s %8.2f s   uploads at once %2d   per instrument mean %.1f s, longest %.1f "
                "s%s%s\n",
                name,
                double(run.wallMs) / 1000.0,
                run.atOnce,
                run.meanSeconds,
                run.longestSeconds,
                run.worked ? "" : "   FAILED: ",
                qPrintable(run.problem));
}

void compare(const char *name, qint64 wallMs, double floorMs, double target)
{
    const double ratio = floorMs > 0 ? double(wallMs) / floorMs : 0;
    std::printf("%-28s %8.2f s against %8.2f s: ratio %.3f (target <= %.2f)%s\n",
                name,
                double(wallMs) / 1000.0,
                floorMs / 1000.0,
                ratio,
                target,
                ratio <= target ? "" : "   target missed");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"),
                                         QStringLiteral("4 instruments, --jobs 2, one run of one"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"),
                                        QStringLiteral("the parallel run's --jobs"),
                                        QStringLiteral("N"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"),
                                          QStringLiteral("runs of one instrument"),
                                          QStringLiteral("R"));
    const QCommandLineOption cliOption(QStringLiteral("cli"),
                                       QStringLiteral("the lumetra-cli to run"),
                                       QStringLiteral("PATH"),
                                       QStringLiteral(LUMETRA_CLI_PATH));
    parser.addOptions({shortOption, jobsOption, repeatOption, cliOption});
    parser.process(app);

    if (!LabControl::available() || LabControl::labFilePath().isEmpty()) {
        std::fprintf(stderr, "bench_fleet: run it inside a lab (tools/lab/lumetra-lab run)\n");
        return 1;
    }
    const bool shortRun = parser.isSet(shortOption);
    QStringList addresses = labInstruments();
    if (shortRun)
        addresses = addresses.mid(0, shortCount);
    const int jobs = std::clamp(parser.isSet(jobsOption) ? parser.value(jobsOption).toInt()
                                                         : (shortRun ? shortJobs : defaultJobs),
                                1,
                                50);
    const int repeat = std::clamp(parser.isSet(repeatOption) ? parser.value(repeatOption).toInt()
                                                             : (shortRun ? 1 : defaultRepeat),
                                  1,
                                  20);
    const QString cli = parser.value(cliOption);
    if (addresses.size() < 2 || !QFile::exists(cli)) {
        std::fprintf(stderr,
                     "bench_fleet: the lab needs two power supplies of code 1100 with a firmware "
                     "side, and the program %s must exist\n",
                     qPrintable(cli));
        return 1;
    }

    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("bench.updt"));
    QFile file(path);
    QByteArray content(fileBytes, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 17 + i / 241);
    if (!files.isValid() || !file.open(QIODevice::WriteOnly) || file.write(content) != fileBytes) {
        std::fprintf(stderr, "bench_fleet: no firmware file\n");
        return 1;
    }
    file.close();
    const QString configHome = files.filePath(QStringLiteral("config"));

    std::printf("bench_fleet: %lld instruments, --jobs %d, one instrument %d times\n",
                static_cast<long long>(addresses.size()),
                jobs,
                repeat);
    bool worked = true;
    QList<qint64> singles;
    for (int i = 0; i < repeat; ++i) {
        const Run run = upgrade(cli, configHome, path, addresses.mid(0, 1), 1);
        show("one instrument", run);
        worked = worked && run.worked;
        singles << run.wallMs;
    }
    std::sort(singles.begin(), singles.end());
    const double one = double(singles.at(singles.size() / 2));

    const Run parallel = upgrade(cli, configHome, path, addresses, jobs);
    const QByteArray parallelName = QStringLiteral("all, --jobs %1").arg(jobs).toLatin1();
    show(parallelName.constData(), parallel);
    const Run serial = upgrade(cli, configHome, path, addresses, 1);
    show("all, --jobs 1", serial);
    worked = worked && parallel.worked && serial.worked;
    if (parallel.atOnce != std::min<int>(jobs, addresses.size())) {
        std::printf("the parallel run had %d uploads at once, not %d\n",
                    parallel.atOnce,
                    std::min<int>(jobs, addresses.size()));
        worked = false;
    }

    const int waves = int((addresses.size() + jobs - 1) / jobs);
    std::printf("\none instrument (median of %d): %.2f s\n", repeat, one / 1000.0);
    const QByteArray parallelFloor =
            QStringLiteral("--jobs %1 vs %2 x one").arg(jobs).arg(waves).toLatin1();
    compare(parallelFloor.constData(), parallel.wallMs, waves * one, parallelTarget);
    const QByteArray serialFloor =
            QStringLiteral("--jobs 1 vs %1 x one").arg(addresses.size()).toLatin1();
    compare(serialFloor.constData(), serial.wallMs, double(addresses.size()) * one, serialTarget);
    std::printf("speed-up of --jobs %d over --jobs 1: %.2f\n",
                jobs,
                parallel.wallMs > 0 ? double(serial.wallMs) / double(parallel.wallMs) : 0.0);
    return worked ? 0 : 1;
}
