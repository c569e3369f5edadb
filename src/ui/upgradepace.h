#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <optional>

// The time an upgrade's long phase has left (a driver's flash pages, a beamline image's lines),
// worked out from the pace of the worker's progress steps since the phase began. Times are
// milliseconds on one clock the caller gives.
class UpgradePace
{
    Q_DECLARE_TR_FUNCTIONS(UpgradePace)

public:
    // Steps that must have gone before an estimate is given: the first pages or lines still
    // carry the phase's start-up.
    static constexpr int stepsBeforeEstimate = 3;

    // A phase of expectedSteps steps begins at nowMs; tailMs is what follows its last step.
    void start(int expectedSteps, qint64 nowMs, qint64 tailMs = 0);
    void step(qint64 nowMs);
    // No phase is measured any more.
    void reset();
    bool isMeasuring() const { return measuring; }

    // The time left at nowMs, once enough steps have gone; none before, nor after the phase's
    // expected end.
    std::optional<qint64> remainingMs(qint64 nowMs) const;

    // Progress steps of a driver's flash programming with this HEX file, as the flash loader
    // reports them; none when the file cannot be read.
    static std::optional<int> driverSteps(const QString &hexPath);
    // Progress steps of a beamline image's programming with this S-record file; none when the
    // file cannot be read.
    static std::optional<int> beamlineSteps(const QString &imagePath);
    // "1 min 05 s", "42 s": a time left, rounded up to whole seconds.
    static QString durationText(qint64 ms);

private:
    bool measuring = false;
    int expected = 0;
    int done = 0;
    qint64 startMs = 0;
    qint64 lastStepMs = 0;
    qint64 tail = 0;
};
