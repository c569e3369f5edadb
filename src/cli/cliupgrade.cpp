#include "cliupgrade.h"

#include "device.h"
#include "textoutput.h"
#include "updatequeue.h"

#include <QEventLoop>
#include <QTextStream>

CliUpgrade::CliUpgrade(QTextStream &out, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_out(out)
    , m_err(err)
{}

void CliUpgrade::setProgressShown(bool shown)
{
    m_progressShown = shown;
}

void CliUpgrade::setTiming(const firmwareUpgrade::Timing &timing)
{
    m_timing = timing;
}

CliUpgrade::Outcome CliUpgrade::upgradeDevice(const QString &firmwarePath,
                                              const QString &code,
                                              const QString &address,
                                              int timeoutMs)
{
    Device_t device;
    device.code = code;
    device.ipAddress = address;
    return run(firmwarePath, {true}, {device}, QString(), timeoutMs);
}

CliUpgrade::Outcome
CliUpgrade::upgradeManual(const QString &firmwarePath, const QString &address, int timeoutMs)
{
    return run(firmwarePath, {}, {}, address, timeoutMs);
}

CliUpgrade::Outcome CliUpgrade::run(const QString &firmwarePath,
                                    const QList<bool> &selectedDevices,
                                    const QList<Device_t> &deviceList,
                                    const QString &manualAddress,
                                    int timeoutMs)
{
    m_bar = 0;
    m_progressLine.clear();
    int errors = 0;
    int completions = 0;
    QEventLoop loop;
    // Parent of the worker and of its update timer: neither outlives this call.
    QObject owner;
    auto *worker = new firmwareUpgrade(&owner,
                                       firmwarePath,
                                       int(deviceList.size()),
                                       selectedDevices,
                                       deviceList,
                                       manualAddress);
    if (m_timing)
        worker->setTiming(*m_timing);
    connect(worker,
            &firmwareUpgrade::signalPrintMessage,
            &owner,
            [this](const QString &message, bool) { writeLog(message); });
    connect(worker, &firmwareUpgrade::signalProgressBarUpdate, &owner, [this](int value) {
        showProgress(value);
    });
    connect(worker, &firmwareUpgrade::signalErrorDetected, &owner, [&errors] { ++errors; });
    connect(worker, &firmwareUpgrade::signalProcedureCompleted, &owner, [&completions] {
        ++completions;
    });
    // The worker's signals are queued in the order it sent them, so its end comes after its
    // last log line and its outcome.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);

    startFirmwareUpgrade(worker, &owner, timeoutMs);
    // A thread that could not be started never finishes.
    if (worker->isRunning() || worker->isFinished())
        loop.exec();
    endProgress();

    if (errors > 0)
        return Outcome::Failed;
    return completions > 0 ? Outcome::Completed : Outcome::NoOutcome;
}

void CliUpgrade::writeLog(const QString &message)
{
    eraseProgress();
    m_out << TextOutput::logLines(message);
    m_out.flush();
    drawProgress();
}

// Like the window's bar.
void CliUpgrade::showProgress(int value)
{
    m_bar = UpdateQueue::progressValue(value, m_bar);
    if (!m_progressShown)
        return;
    const QString line = tr("Upgrading... %1%").arg(m_bar);
    if (line == m_progressLine)
        return;
    eraseProgress();
    m_progressLine = line;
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
