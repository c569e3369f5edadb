// The window's side of a scan at site scale: from the moment a scan has its records to the device
// table complete and painted, against the command line's formatting of the same records.
//
//   bench_window [--short] [--runs R] [--records N]... [--scan-ms S]
//   bench_window --lab-scans R [--cli PATH]       (inside a lab only)
//
// Runs offscreen (QT_QPA_PLATFORM=offscreen unless set) in a home folder of its own, and sends
// nothing: the records are made in-process, a site's mix of codes on four subnets, and the window
// gets them through the path a finished scan takes (its scanner returns them to onScanDevices).
// For each N (default 300 and 1200), R runs (default 5), the medians of:
// - window: from the scanner's return to the table filled and the window painted;
// - cli: the command line's part of `scan --format json` for the same records (their warnings and
//   the JSON text);
// - gap: the longest interval between two ticks of a 10 ms timer on the GUI thread, from the
//   scan's start until the first tick after the paint.
// Both front-ends first wait for the same scan, S ms (default 770, the command line's whole scan
// of the site lab, tools/lab/labs/site.json, 1200 records): "site" is (S + window) / (S + cli),
// the window's scan-to-table time against the command line's scan.
// The targets, at 1200 records: site at most 1.2, no gap over 50 ms. Also printed: the
// resident memory of the process when the window is shown and after the largest fill, and the
// window's widget count before and after it (the table keeps no widget per row), and in the
// largest table the time of a tick with its locks and of a filter text, each until painted.
//
// With --lab-scans, inside a lab (LUMETRA_LAB_PREFIX set by tools/lab/lumetra-lab run), the whole
// of it: R real scans of the window (onScanDevices, from its start to the table painted) against
// R runs of `lumetra-cli scan --format json` (the process's wall time), same settings, e.g.
//   tools/lab/lumetra-lab run tools/lab/labs/site.json -- build/bench/bench_window --lab-scans 5
// Outside a lab it refuses to scan.
//
// Exit 1 when a fill did not give the table its rows; a missed target is reported as "target
// missed", timing never fails the run. --short: one run of 50 records, to check that it works.

#include "app/appconfig.h"
#include "discovery/catalog.h"
#include "discovery/devicewarnings.h"
#include "report/deviceformat.h"
#include "ui/devicetable.h"
#include "ui/mainwindow.h"
#include "ui/messageboxes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double windowTarget = 1.2;
constexpr double gapTargetMs = 50.0;
constexpr int tickMs = 10;
constexpr int defaultRuns = 5;
constexpr int shortRecords = 50;
constexpr double defaultScanMs = 770;

// A site's mix: power supplies, beamline instruments (recovery and JSON-reply ones too), current
// transducers, quench detectors, testers, drivers with their bridges.
const char *const siteCodes[] = {"1100",
                                 "1100",
                                 "1100",
                                 "1400",
                                 "1400",
                                 "2100",
                                 "2100",
                                 "2180",
                                 "3100",
                                 "1600",
                                 "6100",
                                 "2105",
                                 "4200",
                                 "4100"};
const char *const subnets[] = {"192.168.0.", "10.20.0.", "172.16.0.", "10.30.0."};

QList<Device_t> siteRecords(int count)
{
    QList<Device_t> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        Device_t device;
        device.code = QLatin1String(siteCodes[i % int(std::size(siteCodes))]);
        device.moduleId = QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0'));
        device.group = catalogGroup(device.code);
        device.description = catalogDescription(device.code);
        device.serialNumber = QStringLiteral("SN%1").arg(100000 + i);
        device.firmwareVersion = QStringLiteral("1.%1.%2").arg(i % 7).arg(i % 13);
        device.macAddress = QStringLiteral("00:0A:35:%1:%2:%3")
                                    .arg((i >> 16) & 0xff, 2, 16, QLatin1Char('0'))
                                    .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                                    .arg(i & 0xff, 2, 16, QLatin1Char('0'))
                                    .toUpper();
        const int subnet = i % int(std::size(subnets));
        const int host = i / int(std::size(subnets));
        device.ipAddress = QLatin1String(subnets[subnet]) + QString::number(10 + host % 240);
        if (host >= 240)
            device.ipAddress = QLatin1String(subnets[subnet]).chopped(2) +
                               QString::number(1 + host / 240) + QLatin1Char('.') +
                               QString::number(10 + host % 240);
        device.subnetMask = QStringLiteral("255.255.252.0");
        device.gateway = QLatin1String(subnets[subnet]) + QLatin1Char('1');
        device.dhcp = QStringLiteral("0");
        records.append(device);
    }
    return records;
}

// Resident memory of the process in KiB, from the kernel; 0 where it cannot be read.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // The kernel's files have no size: read to their end.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Figures
{
    double windowMs = 0;
    double gapMs = 0;
    bool complete = false;
};

// One scan of the records through the window: the scanner hands them over at once.
Figures fillOnce(MainWindow &window, const QList<Device_t> &records)
{
    Figures figures;
    QElapsedTimer sinceReturn;
    window.setScanner([&](const QList<interfaces_t> &) {
        sinceReturn.start();
        return records;
    });

    // The GUI thread's gaps: a 10 ms timer, each tick against the one before.
    QElapsedTimer sinceTick;
    double longestGap = 0;
    bool painted = false;
    bool tickedAfterPaint = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
        if (painted)
            tickedAfterPaint = true;
    });
    ticker.start(tickMs);
    sinceTick.start();

    window.onScanDevices();
    // Layout and paint requests are posted; deliver them, then paint what they leave.
    QCoreApplication::processEvents();
    window.repaint();
    figures.windowMs = sinceReturn.nsecsElapsed() / 1e6;
    painted = true;

    QElapsedTimer bound;
    bound.start();
    while (!tickedAfterPaint && bound.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, tickMs);
    ticker.stop();
    figures.gapMs = longestGap;

    const auto *table =
            window.findChild<QTableWidget *>(QStringLiteral("tableWidgetDeviceFirstTable"));
    figures.complete = table && table->rowCount() == records.size() &&
                       window.deviceTable()->deviceIndexOfRow(records.size() - 1) >= 0;
    return figures;
}

struct Interaction
{
    double tickMs = 0;
    double filterMs = 0;
};

// What a user does next in the full table: tick a power supply (every other code is then
// locked) and untick it; type a filter text and clear it. Each until painted.
Interaction interactOnce(MainWindow &window)
{
    Interaction interaction;
    auto *table = window.findChild<QTableWidget *>(QStringLiteral("tableWidgetDeviceFirstTable"));
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("lineEditDeviceFilter"));
    DeviceTable *devices = window.deviceTable();
    if (!table || !field || devices->rowCount() == 0)
        return interaction;
    const auto painted = [&window] {
        QCoreApplication::processEvents();
        window.repaint();
    };
    auto *updateButton = window.findChild<QPushButton *>(QStringLiteral("updateBtn"));
    if (updateButton)
        updateButton->click();
    painted();

    QElapsedTimer timer;
    timer.start();
    devices->setTicked(0, true);
    painted();
    devices->setTicked(0, false);
    painted();
    interaction.tickMs = timer.nsecsElapsed() / 2e6;

    timer.start();
    field->setText(QStringLiteral("10.20"));
    painted();
    field->clear();
    painted();
    interaction.filterMs = timer.nsecsElapsed() / 2e6;
    return interaction;
}

// The command line's part of a scan for the same records: their warnings, then the JSON text.
double cliOnce(const QList<Device_t> &records)
{
    QElapsedTimer timer;
    timer.start();
    const QList<QStringList> warnings = DeviceWarnings::forDevices(records, {});
    const QString json = DeviceFormat::toJson(records, warnings);
    const double ms = timer.nsecsElapsed() / 1e6;
    return json.isEmpty() ? -1 : ms;
}

// The window's real scan in the lab against the command line's, each R times; medians.
int labScans(MainWindow &window, int runs, const QString &cli)
{
    if (qEnvironmentVariableIsEmpty("LUMETRA_LAB_PREFIX")) {
        std::fprintf(stderr,
                     "bench_window: --lab-scans runs only inside a lab "
                     "(tools/lab/lumetra-lab run LAB.json -- ...)\n");
        return 1;
    }
    window.setScanner(nullptr);
    auto *table = window.findChild<QTableWidget *>(QStringLiteral("tableWidgetDeviceFirstTable"));
    QList<double> windowTimes;
    QList<double> cliTimes;
    int rows = 0;
    int records = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        window.onScanDevices();
        QCoreApplication::processEvents();
        window.repaint();
        windowTimes << timer.nsecsElapsed() / 1e6;
        rows = table ? table->rowCount() : 0;

        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        timer.start();
        process.start(cli,
                      {QStringLiteral("scan"), QStringLiteral("--format"), QStringLiteral("json")});
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::fprintf(stderr, "bench_window: %s scan did not work\n", qPrintable(cli));
            return 1;
        }
        cliTimes << timer.nsecsElapsed() / 1e6;
        records = QJsonDocument::fromJson(process.readAllStandardOutput()).array().size();
    }
    const double windowMs = median(windowTimes);
    const double cliMs = median(cliTimes);
    std::printf("lab scan: window %.0f ms (%d rows), lumetra-cli scan --format json %.0f ms "
                "(%d records), ratio %.2f\n",
                windowMs,
                rows,
                cliMs,
                records,
                cliMs > 0 ? windowMs / cliMs : 0);
    if (rows != records) {
        std::printf("FAILED: the window listed %d devices, the command line %d\n", rows, records);
        return 1;
    }
    std::printf(cliMs > 0 && windowMs / cliMs <= windowTarget ? "target met\n" : "target missed\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "bench_window: no temporary folder\n");
        return 1;
    }
    // Neither the user's settings nor their home folder: a folder of the bench's own.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumetra"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"),
                                         QStringLiteral("One run of 50 records."));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs per count (default 5)."),
                                        QStringLiteral("R"));
    const QCommandLineOption recordsOption(QStringLiteral("records"),
                                           QStringLiteral("A record count (repeatable)."),
                                           QStringLiteral("N"));
    const QCommandLineOption scanOption(
            QStringLiteral("scan-ms"),
            QStringLiteral("The scan both front-ends wait for, in ms (default 770)."),
            QStringLiteral("S"));
    const QCommandLineOption labOption(
            QStringLiteral("lab-scans"),
            QStringLiteral("Inside a lab: R real scans of the window against lumetra-cli's."),
            QStringLiteral("R"));
    const QCommandLineOption cliOption(QStringLiteral("cli"),
                                       QStringLiteral("The lumetra-cli to run."),
                                       QStringLiteral("PATH"),
                                       QStringLiteral(LUMETRA_CLI_PATH));
    parser.addOptions({shortOption, runsOption, recordsOption, scanOption, labOption, cliOption});
    parser.process(app);

    const bool shortRun = parser.isSet(shortOption);
    const double scanMs =
            parser.isSet(scanOption) ? parser.value(scanOption).toDouble() : defaultScanMs;
    int runs = parser.isSet(runsOption) ? parser.value(runsOption).toInt() : defaultRuns;
    QList<int> counts;
    for (const QString &value : parser.values(recordsOption))
        counts << value.toInt();
    if (counts.isEmpty())
        counts = {300, 1200};
    if (shortRun) {
        counts = {shortRecords};
        runs = 1;
    }
    if (runs < 1 || std::any_of(counts.cbegin(), counts.cend(), [](int n) { return n < 1; })) {
        std::fprintf(stderr, "bench_window: --runs and --records take positive numbers\n");
        return 1;
    }

    // No box may wait for a user: the previous-installation question is answered No.
    MessageBoxes::setHandler([](const MessageBoxes::Request &) { return QMessageBox::No; });

    MainWindow window;
    window.resize(1280, 800);
    window.show();
    window.timeout();
    QCoreApplication::processEvents();
    window.repaint();
    if (parser.isSet(labOption)) {
        const int scans = parser.value(labOption).toInt();
        if (scans < 1) {
            std::fprintf(stderr, "bench_window: --lab-scans takes a positive number\n");
            return 1;
        }
        return labScans(window, scans, parser.value(cliOption));
    }
    const long startKiB = residentKiB();
    const int startWidgets = window.findChildren<QWidget *>().size();

    bool allComplete = true;
    bool targetsMet = true;
    long filledKiB = 0;
    int filledWidgets = 0;
    std::printf("%8s %11s %9s %7s %6s %9s\n",
                "records",
                "window ms",
                "cli ms",
                "ratio",
                "site",
                "gap ms");
    for (int count : qAsConst(counts)) {
        const QList<Device_t> records = siteRecords(count);
        QList<double> windowTimes;
        QList<double> cliTimes;
        QList<double> gaps;
        for (int run = 0; run < runs; ++run) {
            const Figures figures = fillOnce(window, records);
            allComplete = allComplete && figures.complete;
            windowTimes << figures.windowMs;
            gaps << figures.gapMs;
            cliTimes << cliOnce(records);
        }
        const double windowMs = median(windowTimes);
        const double cliMs = median(cliTimes);
        const double ratio = cliMs > 0 ? windowMs / cliMs : 0;
        const double siteRatio = (scanMs + windowMs) / (scanMs + std::max(cliMs, 0.0));
        const double gapMs = median(gaps);
        std::printf("%8d %11.1f %9.1f %7.2f %6.2f %9.1f\n",
                    count,
                    windowMs,
                    cliMs,
                    ratio,
                    siteRatio,
                    gapMs);
        if (count == counts.last()) {
            filledKiB = residentKiB();
            filledWidgets = window.findChildren<QWidget *>().size();
            const Interaction interaction = interactOnce(window);
            std::printf("  at %d records: a tick with its locks %.1f ms, a filter text %.1f ms\n",
                        count,
                        interaction.tickMs,
                        interaction.filterMs);
        }
        if (!shortRun && count >= 1200) {
            if (siteRatio > windowTarget) {
                std::printf("  target missed: scan to table %.2f x the command line's scan (at "
                            "most %.1f)\n",
                            siteRatio,
                            windowTarget);
                targetsMet = false;
            }
            if (gapMs > gapTargetMs) {
                std::printf("  target missed: gap %.1f ms (at most %.0f)\n", gapMs, gapTargetMs);
                targetsMet = false;
            }
        }
    }
    std::printf("resident memory: %ld KiB shown, %ld KiB after %d records (+%ld KiB)\n",
                startKiB,
                filledKiB,
                counts.last(),
                filledKiB - startKiB);
    std::printf(
            "widgets: %d shown, %d after %d records\n", startWidgets, filledWidgets, counts.last());
    if (!allComplete) {
        std::printf("FAILED: a fill did not give the table its rows\n");
        return 1;
    }
    std::printf(targetsMet ? "targets met\n" : "targets missed (timing never fails the run)\n");
    return 0;
}
