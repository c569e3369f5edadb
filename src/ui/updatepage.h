#pragma once

#include "discovery/device.h"
#include "upgrade/firmwareupgrade.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QWidget;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class AppConfig;
class DeviceTable;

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

signals:
    // Lock (false) or free (true) the controls that must not be used while workers run.
    void signalUpdateControlsEnabled(bool enabled);
    // The queue has ended: the network is to be scanned again.
    void signalScanRequested();

private:
    bool startWithSelector(const QLineEdit *lineEdit);
    void useFirmwareFile(QLineEdit *lineEdit, const QString &path);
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
