#pragma once

#include "clioptions.h"
#include "cliupgrade.h"
#include "discovery/device.h"
#include "discovery/interfaces.h"
#include "planreport.h"
#include "upgrade/firmwareupgrade.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QTextStream;
QT_END_NAMESPACE

class AppConfig;
class changeNetworkConfiguration;
class InterruptNotifier;

// Runs one lumetra-cli command line: results on the output stream, reasons and progress on the
// error stream; the exit status is the result.
class CliRunner : public QObject
{
    Q_OBJECT

public:
    using InterfaceSource = std::function<QList<interfaces_t>()>;
    using SenderFactory = std::function<std::unique_ptr<changeNetworkConfiguration>()>;
    // The scans of set-network (the plan's first scan, the confirming scan): nothing when there
    // is nothing to scan.
    using ScanSource = std::function<std::optional<QList<Device_t>>(
            const CliOptions &options, const QList<interfaces_t> &interfaces)>;
    using SettleWait = std::function<void(int ms)>;

    CliRunner(QTextStream &out, QTextStream &err, QObject *parent = nullptr);
    ~CliRunner() override;

    int run(const QStringList &arguments);

    // The host's interfaces by default; tests give a list of their own.
    void setInterfaceSource(InterfaceSource source);
    // A plain changeNetworkConfiguration by default; tests watch what would be sent.
    void setSenderFactory(SenderFactory factory);
    // One scan as the scan command runs it by default; tests that send nothing scan nothing.
    void setScanSource(ScanSource source);
    // A blocking sleep by default; tests skip the wait.
    void setSettleWait(SettleWait wait);
    // Progress of a scan or an upgrade on the error stream; main() turns it on for a terminal
    // only.
    void setProgressShown(bool shown);
    // The upgrade procedures' fixed waits; tests shorten them.
    void setUpgradeTiming(const firmwareUpgrade::Timing &timing);
    // Armed while upgrade workers run: Ctrl+C then starts no further instrument. Without one,
    // Ctrl+C ends the program as usual.
    void setInterruptNotifier(InterruptNotifier *notifier);

    static bool standardErrorIsTerminal();

    // Keeps the entries whose name is listed selected and deselects all others. False, with
    // the first name that no entry carries, when a name is unknown.
    static bool
    selectInterfaces(QList<interfaces_t> &list, const QStringList &names, QString *unknownName);

private:
    int runScan(const CliOptions &options, QList<interfaces_t> interfaces);
    int runInterfaces(const CliOptions &options, const QList<interfaces_t> &interfaces);
    int runSetNetwork(const CliOptions &options, const QList<interfaces_t> &interfaces);
    int runSetNetworkPlan(const CliOptions &options, const QList<interfaces_t> &interfaces);
    // Waits --settle and scans: nothing when there is nothing to scan.
    std::optional<QList<Device_t>> confirmingScan(const CliOptions &options,
                                                  const QList<interfaces_t> &interfaces);
    int writePlanReport(const CliOptions &options, const QList<PlanReport::Row> &rows);
    int runUpgrade(const CliOptions &options);
    // The instruments that the scan names for --ip or --scan-code; nothing, with the failure
    // reported, when it does not name every one of them exactly once.
    std::optional<QList<CliUpgrade::Target>> scannedTargets(const CliOptions &options,
                                                            const QList<Device_t> &devices);
    // The update page's rule: one code per run, a driver alone. The reason, or an empty text.
    static QString queueRefusal(const QList<CliUpgrade::Target> &targets);
    int upgradeStatus(const QList<CliUpgrade::Result> &results);

    // The host's interfaces with the --interface selection; false, with the failure reported,
    // for a name that no interface carries.
    bool takeInterfaces(const CliOptions &options, QList<interfaces_t> &interfaces);
    // One scan as the window runs it; nothing when there is nothing to scan.
    std::optional<QList<Device_t>> scanDevices(const CliOptions &options,
                                               const QList<interfaces_t> &interfaces,
                                               const AppConfig &config);

    // The reason on one line of the error stream; returns the status.
    int report(const QString &reason, int status);
    // The reason as a warning line; the run goes on.
    void warning(const QString &reason);
    int usageError(const QString &reason);
    int failure(const QString &reason);
    int writeResult(const QString &text);
    void showProgress(int value);

    QTextStream &m_out;
    QTextStream &m_err;
    InterfaceSource m_interfaceSource;
    SenderFactory m_senderFactory;
    ScanSource m_scanSource;
    SettleWait m_settleWait;
    bool m_progressShown = false;
    std::optional<firmwareUpgrade::Timing> m_upgradeTiming;
    InterruptNotifier *m_interruptNotifier = nullptr;
    int m_progressSteps = 0;
    int m_progressShownPercent = -1;
    QString m_errorPrefix;
};
