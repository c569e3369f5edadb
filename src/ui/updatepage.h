#pragma once

#include "devicetable.h"
#include "discovery/device.h"
#include "upgrade/firmwareupgrade.h"
#include "upgradepace.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QTimer;
class QWidget;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class AppConfig;

// The firmware update page of the main window: the selection rules of the update queue, the
// firmware file choice, one upgrade worker per ticked device in device-index order, the log with
// its progress bar, and the saving of the log. The window keeps the slots and forwards them here;
// the page asks the window for the control lock and a rescan through its signals.
class UpdatePage : public QObject
{
    Q_OBJECT

public:
    // What the page works on; the window owns all of it and outlives the page.
    struct Context
    {
        QWidget *window;
        Ui::MainWindow *ui;
        DeviceTable &table;
        AppConfig &config;
        const QList<Device_t> &deviceList;
        QList<bool> &selectedDevices;
        const int &updateTimeout;
        QString &fwDefaultDir;
    };

    // Asks for a file name like QFileDialog::getOpenFileName and getSaveFileName (parent,
    // caption, folder or proposed name, filter); an empty name means the user cancelled.
    using FileDialog = std::function<QString(
            QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>;

    explicit UpdatePage(const Context &context, QObject *parent = nullptr);

    // The file dialogs, replaced by tests so that no dialog waits for a user; an empty one
    // brings the toolkit's dialog back.
    void setOpenFileDialog(FileDialog dialog);
    void setSaveFileDialog(FileDialog dialog);
    // The waits every worker started from now on uses; only tests shorten them.
    void setWorkerTiming(const firmwareUpgrade::Timing &timing);

    // The filter of the firmware file dialog, one for the whole process.
    static QString firmwareFileFilter();

    // The work of the window's slots of this page, in their order (onShowPageFwUpgrade is
    // showPage, onButtonUpFwPressed updatePressed, ...); the two that act on the sending widget
    // are given the slot's sender, and do nothing for any other object.
    void showPage();
    void chooseFirmware(const QObject *button);
    void checkFirmwarePath(const QObject *lineEdit);
    void updatePressed();
    void updatePressed2();
    void enableManualIp();
    void selectedToUpdate();
    void writeLog(const QString &message);
    void changeProgressBar(int value);
    void removeSelectedDevice(int index);
    void stopUpdateProcedure();
    void updateNextDevice();
    void downloadLog();

    // Starts a worker for the first ticked device (or the manual address); false when nothing
    // was started because a box had to refuse.
    bool startFirmwareUpdate(const QString &firmwarePath);
    void lockIncompatibleSelections();
    void updateFirmwareSelectors();
    void updateFirmwareFilter();

    // "Stop": the queue starts no further device; the one in progress runs to its end.
    void stopQueue();
    bool isQueueRunning() const { return upgrading; }
    // A worker has not ended yet: quitting now would cut an upgrade short.
    bool isWorkerRunning() const;
    // The address of the device the last worker took; empty before any.
    QString runningAddress() const { return currentAddress; }
    // Quitting was confirmed: no further device starts and every worker is asked to stop;
    // signalStoppedForQuit() follows once the last one has ended (queued, also when none runs).
    void stopForQuit();
    bool isStoppingForQuit() const { return quitting && !liveWorkers.isEmpty(); }

signals:
    // Lock (false) or free (true) the controls that must not be used while workers run.
    void signalUpdateControlsEnabled(bool enabled);
    // The queue has ended: the network is to be scanned again.
    void signalScanRequested();
    // After stopForQuit(): every worker has ended, the window may close.
    void signalStoppedForQuit();

private:
    using RowState = DeviceTable::RowState;

    bool startWithSelector(const QLineEdit *lineEdit);
    void useFirmwareFile(QLineEdit *lineEdit, const QString &path);
    void clearLog();
    void appendLog(const QString &text);
    // The queue's record when a worker is about to start: its device (-1 for the manual
    // address), its place, the estimate of its long phase.
    void beginQueue(int rowCount, const QString &manualAddress);
    void beginDevice(int rowCount, const QString &manualAddress, const QString &firmwarePath);
    void workerEnded(firmwareUpgrade *worker);
    // The devices of the queue that are still flagged: they will not be started now.
    QList<int> devicesLeft() const;
    QString addressesOf(const QList<int> &indices) const;
    // Ends the queue without its next devices; true when some were left.
    bool endQueueEarly();
    void setQueueRowState(int index, RowState state);
    void refreshProgressText();
    QString failureText() const;

    // The devices the running queue took at its start, in the order the workers take them.
    QList<int> queueDevices;
    int queueTotal = 0;
    int queuePosition = 0;
    // The device index the running worker took, -1 for the manual address or none.
    int currentDevice = -1;
    QString currentAddress;
    // The current device's worker has reported a progress step.
    bool progressSeen = false;
    // The first CRITICAL or ERROR line of the current device's run, and its last line.
    QString firstProblem;
    QString lastLine;
    bool stopRequested = false;
    bool quitting = false;
    QPointer<firmwareUpgrade> currentWorker;
    QList<QPointer<firmwareUpgrade>> liveWorkers;
    // The long phase of a driver or beamline run, measured for the time left.
    enum class PacedPhase { None, Driver, Beamline };
    PacedPhase pacedPhase = PacedPhase::None;
    int pacedSteps = 0;
    qint64 pacedTailMs = 0;
    UpgradePace pace;
    QElapsedTimer clock;
    // Counts the time left down between the steps, which may be seconds apart.
    QTimer *paceTicker = nullptr;
    // What the saved log's first line names: the start of its first run and its devices.
    QDateTime logStarted;
    QStringList logDevices;
    QWidget *window;
    Ui::MainWindow *ui;
    DeviceTable &table;
    AppConfig &config;
    const QList<Device_t> &deviceList;
    QList<bool> &selectedDevices;
    const int &updateTimeout;
    QString &fwDefaultDir;
    FileDialog openFileDialog;
    FileDialog saveFileDialog;
    std::optional<firmwareUpgrade::Timing> workerTiming;
    // A queue runs: set when a worker starts, cleared when the page is idle again.
    bool upgrading = false;
};
