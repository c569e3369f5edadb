#include "cliupgrade.h"

#include "discovery/device.h"
#include "report/textoutput.h"
#include "upgrade/updatequeue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>

namespace {

constexpr int percentDone = 100;
// A second run within the same minute numbers its log files rather than replace the first's.
constexpr int maxNumberedLogs = 999;

} // namespace

// One instrument of the run once its worker has been started.
struct CliUpgrade::DeviceRun
{
    QElapsedTimer clock;
    int errors = 0;
    int completions = 0;
    int bar = 0; // like the window's progress bar
    bool finished = false;
    QFile logFile;
    QTextStream logStream;
};

CliUpgrade::CliUpgrade(QTextStream &log, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_err(err)
{}

CliUpgrade::~CliUpgrade() = default;

void CliUpgrade::setProgressShown(bool shown)
{
    m_progressShown = shown;
}

void CliUpgrade::setTiming(const firmwareUpgrade::Timing &timing)
{
    m_timing = timing;
}

void CliUpgrade::setJobs(int jobs)
{
    m_jobs = std::max(jobs, 1);
}

void CliUpgrade::setLogFolder(const QString &folder)
{
    m_logFolder = folder;
}

void CliUpgrade::setNoticePrefix(const QString &prefix)
{
    m_noticePrefix = prefix;
}

QString CliUpgrade::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Completed:
        return QStringLiteral("completed");
    case Outcome::Failed:
        return QStringLiteral("failed");
    case Outcome::TimedOut:
        return QStringLiteral("timed out");
    case Outcome::NoOutcome:
        return QStringLiteral("no result");
    case Outcome::NotStarted:
        break;
    }
    return QStringLiteral("not started");
}

QString CliUpgrade::logFileName(const QString &address, const QDateTime &time)
{
    return UpdateQueue::logFileName(time).replace(QLatin1String("update_log_"),
                                                  QStringLiteral("update_log_%1_").arg(address));
}

QList<CliUpgrade::Result>
CliUpgrade::run(const QString &firmwarePath, const QList<Target> &targets, int timeoutMs)
{
    m_firmwarePath = firmwarePath;
    m_timeoutMs = timeoutMs;
    m_targets = targets;
    m_results.clear();
    for (const Target &target : targets) {
        Result result;
        result.target = target;
        m_results << result;
    }
    m_devices.clear();
    m_devices.resize(size_t(targets.size()));
    m_next = 0;
    m_running = 0;
    m_done = 0;
    m_stopping = false;
    m_progressLine.clear();

    {
        // Parent of the workers and their update timers: none of them outlives the run.
        QObject owner;
        QEventLoop loop;
        m_owner = &owner;
        m_loop = &loop;
        startMore();
        if (m_running > 0)
            loop.exec();
        endProgress();
        m_loop = nullptr;
        m_owner = nullptr;
        m_devices.clear();
    }
    return m_results;
}

void CliUpgrade::stopStarting()
{
    m_stopping = true;
}

void CliUpgrade::startMore()
{
    while (!m_stopping && m_running < m_jobs && m_next < m_targets.size())
        start(m_next++);
}

void CliUpgrade::start(int index)
{
    const Target &target = m_targets.at(index);
    auto owned = std::make_unique<DeviceRun>();
    DeviceRun &device = *owned;
    m_devices[size_t(index)] = std::move(owned);
    if (!m_logFolder.isEmpty())
        openLogFile(index);

    // The worker's own list: this instrument as its only selected device, or the manual address.
    QList<bool> selected;
    QList<Device_t> list;
    QString manualAddress;
    if (target.manual) {
        manualAddress = target.address;
    } else {
        Device_t entry;
        entry.code = target.code;
        entry.ipAddress = target.address;
        list << entry;
        selected << true;
    }
    auto *worker = new firmwareUpgrade(
            m_owner, m_firmwarePath, int(list.size()), selected, list, manualAddress);
    if (m_timing)
        worker->setTiming(*m_timing);
    connect(worker,
            &firmwareUpgrade::signalPrintMessage,
            m_owner,
            [this, index](const QString &message, bool) { writeLog(index, message); });
    connect(worker, &firmwareUpgrade::signalProgressBarUpdate, m_owner, [this, index](int value) {
        showProgress(index, value);
    });
    connect(worker, &firmwareUpgrade::signalErrorDetected, m_owner, [this, index] {
        ++m_devices[size_t(index)]->errors;
    });
    connect(worker, &firmwareUpgrade::signalProcedureCompleted, m_owner, [this, index] {
        ++m_devices[size_t(index)]->completions;
    });
    // The worker's signals are queued in the order it sent them, so its end comes after its
    // last log line and its outcome. Its deletion is queued after this handler. An upgrade
    // timed out only when the time-out ended it: a procedure that does not watch the timer
    // fails for its own reasons, also after the time has passed.
    const QPointer<firmwareUpgrade> guarded(worker);
    connect(worker, &QThread::finished, m_owner, [this, index, guarded] {
        finish(index, guarded && guarded->endedByTimeOut());
    });

    device.clock.start();
    startFirmwareUpgrade(worker, m_owner, m_timeoutMs);
    if (!worker->isRunning() && !worker->isFinished()) {
        // A thread that could not be started never finishes.
        delete worker;
        device.finished = true;
        device.logFile.close();
        m_results[index].outcome = Outcome::NoOutcome;
        ++m_done;
        writeNotice(tr("the upgrade of %1 could not be started").arg(target.address));
        return;
    }
    ++m_running;
}

void CliUpgrade::finish(int index, bool timedOut)
{
    DeviceRun &device = *m_devices.at(size_t(index));
    if (device.finished)
        return;
    device.finished = true;
    Result &result = m_results[index];
    result.elapsedMs = device.clock.elapsed();
    if (device.errors > 0)
        result.outcome = timedOut ? Outcome::TimedOut : Outcome::Failed;
    else if (device.completions > 0)
        result.outcome = Outcome::Completed;
    else
        result.outcome = Outcome::NoOutcome;
    device.logStream.flush();
    device.logFile.close();
    --m_running;
    ++m_done;

    startMore();
    if (m_progressShown && m_targets.size() > 1)
        showProgress(-1, 0);
    if (m_running == 0 && m_loop)
        m_loop->quit();
}

void CliUpgrade::openLogFile(int index)
{
    DeviceRun &device = *m_devices.at(size_t(index));
    const QString address = m_targets.at(index).address;
    const QDir folder(m_logFolder);
    const QString name = logFileName(address, QDateTime::currentDateTime());
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QStringLiteral(".") + QFileInfo(name).suffix();
    QString path = folder.filePath(name);
    for (int number = 2; QFileInfo::exists(path) && number <= maxNumberedLogs; ++number)
        path = folder.filePath(QStringLiteral("%1-%2%3").arg(base).arg(number).arg(suffix));

    device.logFile.setFileName(path);
    if (!device.logFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
        writeNotice(tr("warning: the log of %1 cannot be written to %2: %3")
                            .arg(address,
                                 QDir::toNativeSeparators(path),
                                 device.logFile.errorString()));
        return;
    }
    device.logStream.setDevice(&device.logFile);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    device.logStream.setCodec("UTF-8");
#else
    device.logStream.setEncoding(QStringConverter::Utf8);
#endif
    m_results[index].logFile = path;
}

void CliUpgrade::writeLog(int index, const QString &message)
{
    const QString address = m_targets.at(index).address;
    eraseProgress();
    m_log << TextOutput::logLines(message, address + QStringLiteral(": "));
    m_log.flush();
    drawProgress();

    DeviceRun &device = *m_devices.at(size_t(index));
    if (!device.logFile.isOpen())
        return;
    // Written through at once, so that a run that ends abruptly keeps what came.
    device.logStream << TextOutput::logLines(message);
    device.logStream.flush();
    if (device.logStream.status() == QTextStream::Ok && device.logFile.flush())
        return;
    const QString reason = device.logFile.errorString();
    device.logFile.close();
    writeNotice(tr("warning: the log of %1 could not be written to %2: %3")
                        .arg(address, QDir::toNativeSeparators(device.logFile.fileName()), reason));
}

// Like the window's bar, for each instrument; index -1 only redraws.
void CliUpgrade::showProgress(int index, int value)
{
    if (index >= 0) {
        DeviceRun &device = *m_devices.at(size_t(index));
        device.bar = UpdateQueue::progressValue(value, device.bar);
    }
    if (!m_progressShown)
        return;
    const QString line = progressText();
    if (line == m_progressLine)
        return;
    eraseProgress();
    m_progressLine = line;
    drawProgress();
}

// One instrument: its bar. More: their mean, a finished instrument counting as done.
QString CliUpgrade::progressText() const
{
    if (m_targets.size() == 1 && m_devices.at(0))
        return tr("Upgrading... %1%").arg(m_devices.at(0)->bar);
    int sum = 0;
    for (const std::unique_ptr<DeviceRun> &device : m_devices) {
        if (device)
            sum += device->finished ? percentDone : device->bar;
    }
    return tr("Upgrading... %1% (%2 of %3 done, %4 running)")
            .arg(sum / std::max(1, int(m_targets.size())))
            .arg(m_done)
            .arg(m_targets.size())
            .arg(m_running);
}

void CliUpgrade::writeNotice(const QString &text)
{
    eraseProgress();
    if (!m_noticePrefix.isEmpty())
        m_err << m_noticePrefix << QStringLiteral(": ");
    m_err << TextOutput::printable(text) << '\n';
    m_err.flush();
    drawProgress();
}

// The progress stands on the terminal's last line; a log line takes its place and the progress
// follows it again.
void CliUpgrade::eraseProgress()
{
    if (!m_progressShown || m_progressLine.isEmpty())
        return;
    m_err << '\r' << QString(m_progressLine.size(), QLatin1Char(' ')) << '\r';
    m_err.flush();
}

void CliUpgrade::drawProgress()
{
    if (!m_progressShown || m_progressLine.isEmpty())
        return;
    m_err << m_progressLine;
    m_err.flush();
}

void CliUpgrade::endProgress()
{
    if (!m_progressShown || m_progressLine.isEmpty())
        return;
    m_err << '\n';
    m_err.flush();
    m_progressLine.clear();
}
