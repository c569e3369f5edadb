// Driver upgrade figures: one run of the upgrade worker, with the device's own waits, against a
// simulated driver of a lab, timed against the pauses the sequence must make.
//
//   bench_dsp [--short] [--pages N] [--ip ADDRESS]
//
// Runs inside a lab (LUMETRA_LAB_FILE names it, LUMETRA_LAB_CONTROL its simulator), e.g.
//   tools/lab/lumetra-lab run bench/labs/driver.json -- build/bench/bench_dsp --pages 8
// The bridge is --ip, else the first bridge of the lab file with a module. The worker programs
// the Control DSP with an image of --pages full pages (512 bytes each, one block from word
// 0x3E8000; at most 272, the whole range) written here, the way the window starts it; its log
// reaches the main thread as queued signals and is stamped there on arrival.
//
// Pages: the writing, from "Write memory..." to "Writing completed!", over the page count gives
// the time per page; its floor is the loader's 1000 ms pause after each page, the target a ratio
// of at most 1.02. The simulator keeps no times, so its side is sampled: the programmed words of
// the flash are read from its control socket every 10 ms while the pages are written, and the
// intervals between whole pages are shown beside it (mean and longest; 10 ms resolution).
//
// Whole run: against the sum of the sequence's fixed pauses (the two ten-second waits after the
// bridge changes, the 20 s of silence after the erase, the pause after each page, the pin command
// pauses, the bootloader's pauses and quiet time, the loader's and the bridge dialogue's own
// pauses), and against a floor that adds what the lab makes the run wait for as well: each read
// of the bridge dialogue ends only after a quiet second (the lab's channel questions set their
// number) and the simulated erase takes the lab's eraseMs. Each phase of the log is shown against
// its own floor.
//
// Exit 1 when the run did not work: no completion, an error, or a flash that differs from the
// image. A missed target is reported as "target missed"; timing never fails the run.
//
// --short is one page (--pages still applies); at the device's pace even that is more than a
// minute (about 90 s with the default module's twelve channel questions).

#include "../tests/upgrade/driverlab.h"
#include "labcontrol.h"

#include "discovery/device.h"
#include "upgrade/firmwareupgrade.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int maxPages =
        (DriverLab::lastProgrammableWord - DriverLab::firstProgrammableWord) / 256 + 1;
constexpr int processor = 2;
constexpr int samplingMs = 10;
constexpr int pageWords = 256;
// The default module of the simulator.
constexpr int defaultChannelQuestions = 12;
constexpr int defaultEraseMs = 500;
constexpr double pageRatioTarget = 1.02;
// The sequence does not look at the update time-out; this only bounds the bench.
constexpr int runLimitMs = 30 * 60 * 1000;

struct Bridge
{
    QString ip;
    int channelQuestions = defaultChannelQuestions;
    int eraseMs = defaultEraseMs;
};

Bridge findBridge(const QJsonObject &lab, const QString &wanted)
{
    for (const QJsonValue &value : lab.value(QStringLiteral("bridges")).toArray()) {
        const QJsonObject bridge = value.toObject();
        if (!bridge.contains(QStringLiteral("module")))
            continue;
        const QString ip = bridge.value(QStringLiteral("ip")).toString();
        if (!wanted.isEmpty() && ip != wanted)
            continue;
        const QJsonObject module = bridge.value(QStringLiteral("module")).toObject();
        return {ip,
                module.value(QStringLiteral("channelQuestions")).toInt(defaultChannelQuestions),
                module.value(QStringLiteral("eraseMs")).toInt(defaultEraseMs)};
    }
    return {};
}

struct Line
{
    QString text;
    qint64 ms;
};

// The time from the first line equal to from (at or after start) to the first line equal to to
// after it; -1 when either is missing. next is set to the index of the second line.
qint64 span(const QList<Line> &log, const QString &from, const QString &to, int start, int *next)
{
    for (int i = start; i < log.size(); ++i) {
        if (log.at(i).text != from)
            continue;
        for (int j = i + 1; j < log.size(); ++j) {
            if (log.at(j).text == to) {
                *next = j;
                return log.at(j).ms - log.at(i).ms;
            }
        }
        return -1;
    }
    return -1;
}

struct Phase
{
    const char *name;
    QString from;
    QString to;
    qint64 floorMs;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"), QStringLiteral("one page"));
    const QCommandLineOption pagesOption(QStringLiteral("pages"),
                                         QStringLiteral("pages to write, 1 to %1").arg(maxPages),
                                         QStringLiteral("N"),
                                         QStringLiteral("8"));
    const QCommandLineOption ipOption(QStringLiteral("ip"),
                                      QStringLiteral("the bridge with a module"),
                                      QStringLiteral("ADDRESS"));
    parser.addOptions({shortOption, pagesOption, ipOption});
    parser.process(app);

    if (!LabControl::available() || LabControl::labFilePath().isEmpty()) {
        std::fprintf(stderr, "bench_dsp: run it inside a lab (tools/lab/lumetra-lab run)\n");
        return 1;
    }
    const int pages = parser.isSet(shortOption) && !parser.isSet(pagesOption)
                              ? 1
                              : std::clamp(parser.value(pagesOption).toInt(), 1, maxPages);
    const Bridge bridge = findBridge(LabControl::labFile(), parser.value(ipOption));
    if (bridge.ip.isEmpty()) {
        std::fprintf(stderr, "bench_dsp: the lab has no such bridge with a module\n");
        return 1;
    }
    QTemporaryDir files;
    const QList<DriverLab::Block> image = {
            {DriverLab::firstProgrammableWord,
             DriverLab::pattern(pages * DriverLab::pageBytes, quint32(pages))}};
    const QString path = files.filePath(QStringLiteral("Varnox_Control_DSP_bench.hex"));
    if (!files.isValid() || !DriverLab::writeHexFile(path, image) || !LabControl::reset()) {
        std::fprintf(stderr, "bench_dsp: no image file, or the simulator does not answer\n");
        return 1;
    }

    // The floors, from the waits the worker uses.
    const firmwareUpgrade::Timing timing;
    const qint64 settleWait = qint64(timing.bridgeSettleSteps) * timing.bridgeSettleStepMs;
    // Per dialogue: a read for the banner, the menu, the channel menu, one per question and
    // one for the menu after them (the last read ends when the module closes the connection);
    // a pause before each of the key presses; the pause after storing.
    const int dialogueKeys = bridge.channelQuestions + 4;
    const qint64 dialoguePauses =
            qint64(dialogueKeys) * timing.bridge.keyPauseMs + timing.bridge.settlePauseMs;
    const qint64 dialogueReads = qint64(bridge.channelQuestions + 4) * timing.bridge.quietWaitMs;
    const qint64 pinPauses = 4LL * timing.pins.pinCommandPauseMs;
    // The processor answers nothing after the image: the wait for data and one quiet time run out.
    const qint64 bootPauses = qint64(timing.pins.settlePauseMs) + timing.pins.imageReplyWaitMs +
                              timing.pins.drainQuietMs;
    const qint64 pagePauses = qint64(pages) * timing.loader.pagePauseMs;
    const qint64 fixedPauses = 2 * settleWait + timing.loader.eraseQuietMs + pagePauses +
                               2 * pinPauses + bootPauses + timing.loader.settlePauseMs +
                               2 * dialoguePauses;
    const qint64 labFloor = fixedPauses + 2 * dialogueReads + bridge.eraseMs;

    Device_t device;
    device.code = QStringLiteral("4100");
    device.ipAddress = bridge.ip;
    QObject owner;
    auto *worker = new firmwareUpgrade(&owner, path, 1, {true}, {device}, QString());
    QElapsedTimer clock;
    QList<Line> log;
    int errors = 0;
    int completions = 0;
    bool writing = false;
    int words = 0;
    QList<qint64> pageDone; // when the simulator's flash held one more whole page
    QTimer sampler;
    sampler.setInterval(samplingMs);
    QObject::connect(&sampler, &QTimer::timeout, &owner, [&] {
        const int now = DriverLab::programmedWords(LabControl::module(bridge.ip), processor);
        const qint64 at = clock.elapsed();
        for (; words + pageWords <= now; words += pageWords)
            pageDone << at;
    });
    QObject::connect(worker,
                     &firmwareUpgrade::signalPrintMessage,
                     &owner,
                     [&](const QString &message, bool) {
                         log.append({message, clock.elapsed()});
                         if (message == QLatin1String("Write memory...") && !writing) {
                             writing = true;
                             sampler.start();
                         } else if (message == QLatin1String("Writing completed!")) {
                             sampler.stop();
                         }
                     });
    QObject::connect(worker, &firmwareUpgrade::signalErrorDetected, &owner, [&] { ++errors; });
    QObject::connect(
            worker, &firmwareUpgrade::signalProcedureCompleted, &owner, [&] { ++completions; });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(runLimitMs, &loop, &QEventLoop::quit);
    const QPointer<firmwareUpgrade> alive(worker);

    std::printf("lab: %s\n", qPrintable(LabControl::labFilePath()));
    std::printf("bridge %s: %d channel questions, erase %d ms; to the Control DSP: pages %d "
                "(%d bytes)\n",
                qPrintable(bridge.ip),
                bridge.channelQuestions,
                bridge.eraseMs,
                pages,
                pages * DriverLab::pageBytes);
    std::fflush(stdout);
    clock.start();
    startFirmwareUpgrade(worker, &owner, runLimitMs);
    loop.exec();
    const qint64 totalMs = clock.elapsed();
    sampler.stop();
    if (alive && alive->isRunning()) {
        std::printf("the run did not end within %d ms\n", runLimitMs);
        return 1;
    }

    // The phases as the log shows them, in order.
    const QString done = QStringLiteral("Done!");
    const QList<Phase> phases = {
            {"bridge to 38400, ten-second wait",
             "Set Baudrate to 38400...",
             done,
             dialoguePauses + dialogueReads + settleWait},
            {"pins to boot mode", "Set GPIO...", done, pinPauses},
            {"bootloader", "Load Bootloader...", done, bootPauses},
            {"erase",
             "Program...",
             "Memory erased!",
             timing.loader.settlePauseMs + bridge.eraseMs + timing.loader.eraseQuietMs},
            {"pages", "Write memory...", "Writing completed!", pagePauses},
            {"bridge to 921600", "Set Baudrate to 921600...", done, dialoguePauses + dialogueReads},
            {"ten-second wait", done, "Lantronix Ready!", settleWait},
            {"pins to normal", "Reset DSP...", "Process completed! wait for restart...", pinPauses},
    };
    std::printf("%-34s %10s %10s %8s\n", "phase", "ms", "floor ms", "ratio");
    int from = 0;
    qint64 pagesMs = -1;
    for (const Phase &phase : phases) {
        int next = from;
        const qint64 ms = span(log, phase.from, phase.to, from, &next);
        if (ms < 0) {
            std::printf("%-34s %10s\n", phase.name, "missing");
            continue;
        }
        from = next;
        if (phase.from == QLatin1String("Write memory..."))
            pagesMs = ms;
        std::printf("%-34s %10lld %10lld %8.3f\n",
                    phase.name,
                    static_cast<long long>(ms),
                    static_cast<long long>(phase.floorMs),
                    phase.floorMs > 0 ? double(ms) / double(phase.floorMs) : 0.0);
    }

    if (pagesMs >= 0) {
        const double perPage = double(pagesMs) / pages;
        const double ratio = perPage / timing.loader.pagePauseMs;
        std::printf("per page: %.1f ms against the %d ms pause: ratio %.4f (target <= %.2f)%s\n",
                    perPage,
                    timing.loader.pagePauseMs,
                    ratio,
                    pageRatioTarget,
                    ratio <= pageRatioTarget ? "" : "  target missed");
    }
    if (pageDone.size() >= 2) {
        qint64 longest = 0;
        for (int i = 1; i < pageDone.size(); ++i)
            longest = std::max(longest, pageDone.at(i) - pageDone.at(i - 1));
        const double mean =
                double(pageDone.last() - pageDone.first()) / double(pageDone.size() - 1);
        std::printf("simulator side: %lld pages seen, interval mean %.1f ms, longest %lld ms\n",
                    static_cast<long long>(pageDone.size()),
                    mean,
                    static_cast<long long>(longest));
    } else {
        std::printf("simulator side: %lld pages seen, no interval\n",
                    static_cast<long long>(pageDone.size()));
    }
    std::printf("whole run: %lld ms; fixed pauses %lld ms (ten-second waits 2 x %lld, erase "
                "silence %d, pages %lld, pins 2 x %lld, bootloader %lld, loader %d, bridge "
                "dialogue 2 x %lld): ratio %.3f\n",
                static_cast<long long>(totalMs),
                static_cast<long long>(fixedPauses),
                static_cast<long long>(settleWait),
                timing.loader.eraseQuietMs,
                static_cast<long long>(pagePauses),
                static_cast<long long>(pinPauses),
                static_cast<long long>(bootPauses),
                timing.loader.settlePauseMs,
                static_cast<long long>(dialoguePauses),
                double(totalMs) / double(fixedPauses));
    std::printf("with the dialogue's quiet reads (2 x %lld) and the simulated erase (%d): floor "
                "%lld ms, ratio %.3f\n",
                static_cast<long long>(dialogueReads),
                bridge.eraseMs,
                static_cast<long long>(labFloor),
                double(totalMs) / double(labFloor));

    const QJsonObject module = LabControl::module(bridge.ip);
    const bool flashMatches = DriverLab::flashBlocks(module, processor) == image;
    std::printf("outcome: %s; flash equal to the image: %s\n",
                completions == 1 && errors == 0 ? "completed" : "failed",
                flashMatches ? "yes" : "no");
    if (completions != 1 || errors != 0) {
        for (const Line &line : qAsConst(log))
            std::printf("  %s\n", qPrintable(line.text));
    }
    return completions == 1 && errors == 0 && flashMatches ? 0 : 1;
}
