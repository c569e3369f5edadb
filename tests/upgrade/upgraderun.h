/*
 * Runs one upgrade worker to its end and returns what it reported as a plain value that tests can
 * compare. The worker's signals are collected through an owner object on the calling thread while
 * a local wait loop keeps events moving. Helpers supply shortened waits and minimal device
 * entries.
 */
#pragma once

#include "upgrade/firmwareupgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>

// What one worker reported, collected on the test's thread.
struct UpgradeRun
{
    QStringList log;
    QList<int> progress;
    QList<int> removed;
    int errors = 0;
    int completions = 0;
    bool finished = false;
    // The worker's update time-out expired while it ran.
    bool timeExpired = false;
    // The time-out ended its procedure.
    bool endedByTimeOut = false;
    qint64 elapsedMs = 0;

    // Adds both kinds of ending, so a test can tell a run that reported none, or more than one,
    // from a run that reported exactly one.
    int outcomes() const { return errors + completions; }
};

// Shortened waits for tests against fake peers on loopback.
inline firmwareUpgrade::Timing quickTiming()
{
    // Fields not set below keep their defaults.
    firmwareUpgrade::Timing timing;
    timing.commandReplyWaitMs = 300;
    timing.commandReplyWaits = 3;
    timing.installationWaitMs = 100;
    timing.beamlineConnectPauseMs = 10;
    timing.beamlineReplyWaitMs = 300;
    timing.erasePauseMs = 5;
    return timing;
}

// Starts one worker as the window does (timer included) and waits until it is gone.
inline UpgradeRun runUpgrade(const QString &firmwarePath,
                             const QList<Device_t> &devices,
                             const QList<bool> &selected,
                             const QString &manualAddress = QString(),
                             int timeoutMs = 60000,
                             const firmwareUpgrade::Timing &timing = quickTiming(),
                             int limitMs = 60000)
{
    UpgradeRun run;
    // Context object for the connections: signals emitted on the worker's thread are queued to
    // this one, so the run record needs no lock. Declared after the record, it is destroyed first,
    // which cuts the connections that refer to it.
    QObject owner;
    auto *worker = new firmwareUpgrade(
            &owner, firmwarePath, devices.size(), selected, devices, manualAddress);
    worker->setTiming(timing);
    QObject::connect(worker,
                     &firmwareUpgrade::signalPrintMessage,
                     &owner,
                     [&run](const QString &message, bool) { run.log << message; });
    QObject::connect(worker, &firmwareUpgrade::signalProgressBarUpdate, &owner, [&run](int value) {
        run.progress << value;
    });
    QObject::connect(worker,
                     &firmwareUpgrade::signalRemoveSelectedDevice,
                     &owner,
                     [&run](int index) { run.removed << index; });
    QObject::connect(
            worker, &firmwareUpgrade::signalErrorDetected, &owner, [&run] { ++run.errors; });
    QObject::connect(worker, &firmwareUpgrade::signalProcedureCompleted, &owner, [&run] {
        ++run.completions;
    });
    // The flags are copied at this point because the worker is normally gone once the wait loop
    // ends.
    QObject::connect(worker, &QThread::finished, &owner, [&run, worker] {
        run.finished = true;
        run.timeExpired = worker->updateTimeExpired();
        run.endedByTimeOut = worker->endedByTimeOut();
    });
    // Becomes null when the worker is destroyed, which is what the loop waits for; the raw pointer
    // would not show it.
    const QPointer<firmwareUpgrade> alive(worker);
    QElapsedTimer elapsed;
    elapsed.start();
    startFirmwareUpgrade(worker, &owner, timeoutMs);
    // qWait() runs the event loop, which delivers the queued signals and deferred deletions; a
    // plain sleep would hold them back. If the limit passes first, the record is returned as it
    // stands, possibly with finished still false.
    while (alive && elapsed.elapsed() < limitMs)
        QTest::qWait(5);
    run.elapsedMs = elapsed.elapsed();
    return run;
}

inline Device_t testDevice(const QString &code, const QString &ip)
{
    Device_t device;
    device.code = code;
    device.ipAddress = ip;
    return device;
}
