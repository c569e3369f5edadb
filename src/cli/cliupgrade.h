#pragma once

#include "firmwareupgrade.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QTextStream;
QT_END_NAMESPACE

struct Device_t;

// One upgrade worker run to its end for lumetra-cli: the worker's log on the output stream as it
// comes, its progress on the error stream when asked, and its outcome.
class CliUpgrade : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Completed, Failed, NoOutcome };

    CliUpgrade(QTextStream &out, QTextStream &err, QObject *parent = nullptr);

    // Progress on the error stream; lumetra-cli turns it on for a terminal only.
    void setProgressShown(bool shown);
    // The procedures' fixed waits; tests shorten them.
    void setTiming(const firmwareUpgrade::Timing &timing);

    // The instrument at address with this code, as the only selected device of the worker.
    Outcome upgradeDevice(const QString &firmwarePath,
                          const QString &code,
                          const QString &address,
                          int timeoutMs);
    // The worker's manual address: a power supply in recovery mode, no version check.
    Outcome upgradeManual(const QString &firmwarePath, const QString &address, int timeoutMs);

private:
    Outcome run(const QString &firmwarePath,
                const QList<bool> &selectedDevices,
                const QList<Device_t> &deviceList,
                const QString &manualAddress,
                int timeoutMs);
    void writeLog(const QString &message);
    void showProgress(int value);
    void eraseProgress();
    void drawProgress();
    void endProgress();

    QTextStream &m_out;
    QTextStream &m_err;
    bool m_progressShown = false;
    std::optional<firmwareUpgrade::Timing> m_timing;
    int m_bar = 0;
    QString m_progressLine; // what the error stream's last line shows; empty for nothing
};
