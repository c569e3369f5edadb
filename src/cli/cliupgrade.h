#pragma once

#include "upgrade/firmwareupgrade.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QEventLoop;
class QTextStream;
QT_END_NAMESPACE

// The upgrade workers of one lumetra-cli run, each run to its end: one worker per instrument,
// at most a given number at once, started in the order given. Every log line goes to the log
// stream as it comes, headed by the instrument's address, and to the instrument's own log file
// when asked; the progress goes to the error stream when asked; the outcome of each instrument
// is the result.
class CliUpgrade : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Completed, Failed, TimedOut, NoOutcome, NotStarted };

    struct Target
    {
        QString address;
        QString code;        // chooses the procedure; unused for a manual address
        bool manual = false; // the window's manual address: a power supply in recovery mode
    };

    struct Result
    {
        Target target;
        Outcome outcome = Outcome::NotStarted;
        qint64 elapsedMs = 0; // from the worker's start to its end
        QString logFile;      // the log file written, if any
    };

    CliUpgrade(QTextStream &log, QTextStream &err, QObject *parent = nullptr);
    ~CliUpgrade() override;

    // Progress on the error stream; lumetra-cli turns it on for a terminal only.
    void setProgressShown(bool shown);
    // The procedures' fixed waits; tests shorten them.
    void setTiming(const firmwareUpgrade::Timing &timing);
    // At most this many workers at once; 1 upgrades one instrument after the other.
    void setJobs(int jobs);
    // Each instrument's log also goes to a file of its own in this folder (see logFileName).
    void setLogFolder(const QString &folder);
    // Heads the lines that writeNotice and the run's own warnings put on the error stream.
    void setNoticePrefix(const QString &prefix);

    // Upgrades every target, each with its own update time-out of timeoutMs from its own start,
    // and returns one result per target in the order given.
    QList<Result> run(const QString &firmwarePath, const QList<Target> &targets, int timeoutMs);

    // No further instrument is started; the running ones go on to their own outcome.
    void stopStarting();
    int runningCount() const { return m_running; }
    // One line on the error stream, without disturbing the progress line.
    void writeNotice(const QString &text);

    // "completed", "failed", "timed out", "no result", "not started".
    static QString outcomeName(Outcome outcome);
    // "update_log_<address>_yyyy_MM_dd_HH_mm.txt": the window's log file name with the address.
    static QString logFileName(const QString &address, const QDateTime &time);

private:
    struct DeviceRun;

    void startMore();
    void start(int index);
    void finish(int index, bool timedOut);
    void writeLog(int index, const QString &message);
    void openLogFile(int index);
    void showProgress(int index, int value);
    QString progressText() const;
    void eraseProgress();
    void drawProgress();
    void endProgress();

    QTextStream &m_log;
    QTextStream &m_err;
    bool m_progressShown = false;
    std::optional<firmwareUpgrade::Timing> m_timing;
    int m_jobs = 1;
    QString m_logFolder;
    QString m_noticePrefix;

    // One run's state; all of it on the thread that calls run().
    QString m_firmwarePath;
    int m_timeoutMs = 0;
    QList<Target> m_targets;
    QList<Result> m_results;
    std::vector<std::unique_ptr<DeviceRun>> m_devices;
    QObject *m_owner = nullptr; // parent of the workers and their timers during a run
    QEventLoop *m_loop = nullptr;
    int m_next = 0;
    int m_running = 0;
    int m_done = 0;
    bool m_stopping = false;
    QString m_progressLine; // what the error stream's last line shows; empty for nothing
};
