#pragma once

#include "app/appconfig.h"
#include "discovery/device.h"
#include "discovery/interfaces.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QTimer;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class Client;
class ConfigPage;
class DeviceTable;
class InfoPage;
class NetworkInterfaces;
class NewNetwSettings;
class UpdatePage;
class changeNetworkConfiguration;

// The application's main window, the shell of its pages: the start page, the menus and the
// tools' dialogs, the page switching, the scan and the control lock, and the wiring of the
// units that hold the pages' logic (DeviceTable, InfoPage, ConfigPage, UpdatePage).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows a scan result: empties the device views, makes the list deviceList and fills the table.
    // The warnings of the devices are worked out against the interfaces the list was found on;
    // without them only address conflicts are flagged.
    void showDevices(const QList<Device_t> &devices);
    void showDevices(const QList<Device_t> &devices, const QList<interfaces_t> &interfaces);
    // The warning texts of each entry of deviceList, same index.
    const QList<QStringList> &warnings() const { return deviceWarnings; }
    const QList<Device_t> &devices() const { return deviceList; }

    // Enables or disables together the controls that must not be used while the window talks to
    // instruments. While a scan runs, those that could start another scan or send settings stay
    // disabled until it has ended.
    void setUpdateControlsEnabled(bool enabled);

    // What opens a device's web page: the desktop's URL handler unless a test replaces it; an
    // empty opener brings the handler back.
    using UrlOpener = std::function<bool(const QUrl &url)>;
    void setUrlOpener(UrlOpener opener);

    // What a scan runs: the scan engine unless a test replaces it, so that a test never puts a
    // query on a network; an empty scanner brings the engine back.
    using Scanner = std::function<QList<Device_t>(const QList<interfaces_t> &interfaces)>;
    void setScanner(Scanner scanner);

    // What each send of network settings uses: a new changeNetworkConfiguration unless a test
    // gives one that records instead of sending; an empty factory brings the plain one back.
    using SenderFactory = std::function<std::unique_ptr<changeNetworkConfiguration>()>;
    void setSenderFactory(SenderFactory factory);

    // Asks for the name of a file to save, like QFileDialog::getSaveFileName (parent, caption,
    // proposed name, filters, the filter chosen); an empty name means the user cancelled.
    using SaveFileDialog = std::function<QString(QWidget *parent,
                                                 const QString &caption,
                                                 const QString &dir,
                                                 const QString &filter,
                                                 QString *selectedFilter)>;
    // Replaced by tests so that no dialog waits for a user; an empty one brings the toolkit's back.
    void setExportFileDialog(SaveFileDialog dialog);

    // Sends the rows of the multi-device dialog (group, serial number, MAC, address, mask,
    // gateway), reports the outcome and rescans.
    void applyConfigurationTable(const QList<QStringList> &rows);

    // The firmware update page's logic, with the seams that tests replace (its file dialogs).
    UpdatePage *updatePage() const { return updatePageUnit; }
    // The device table's rows, their devices and ticks.
    DeviceTable *deviceTable() const { return deviceTableUnit; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    // While an upgrade runs, closing asks first; confirmed, the window waits for the worker's
    // end, responsive, and closes then.
    void closeEvent(QCloseEvent *event) override;

public slots:
    void timeout();
    void onHideFilterComboBox();
    void onHideDevice();
    void onChangeFilterLabel();
    void onScanDevices();
    void onShowAdditionalInfoPage();
    void onWriteAddInfo();
    void onUpdateScanProgressBar(int value);
    void onShowConfigureDevicePage();
    void onSaveNewConfiguration();
    void onEnableSave();
    void onShowDeviceNetwSet();
    void onShowAdvancedNetwConf();
    void onChangeTableNetwSetState();
    void onShowPageFwUpgrade();
    void onChooseFirmware();
    void onButtonUpFwPressed();
    void onButtonUpFwPressed2();
    void onStopUpdateProcedure();
    void onWriteFwUpLog(QString message);
    void onChangeFwProgressBar(int value);
    void onSelectedtoUpdate();
    void onEnableManualIP();
    void onUpdateNextDevice();
    void onCheckFirmwarePath();
    void onRemoveSelectedDev(int index);
    void onDownloadLog();
    void onStopUpdateQueue();
    void onOpenWebInterface();
    void onShowWebInterface();
    void onShowChangelog();
    void onShowAbout();
    void onShowSupportedDev();
    void onShowSettings();
    void onQuit();
    void onFullScreen();
    void onCheckForUpdates();
    void onShowNetworksTable();
    void onSaveNetworkList(QList<interfaces_t> list);
    void onExportList();
    void onUseSuggestedAddress();

private:
    void showMainPage(int index);
    void showRightPage(int page);
    void highlightPageButtons(bool info, bool update, bool config);
    void clearDeviceViews();
    void listDevices(const QList<Device_t> &devices,
                     const QList<interfaces_t> &interfaces,
                     const QHash<QString, QString> &answeredOn);
    void refreshScanLock();
    void setMultiDeviceApplyEnabled(bool enabled);
    void showTextDialog(const QString &resourcePath, const QString &title);
    void checkPreviousInstallation();

    Ui::MainWindow *ui;
    AppConfig config;
    std::unique_ptr<Client> client;
    std::unique_ptr<NetworkInterfaces> networkInterfaces;
    QTimer *splashTimer = nullptr;
    Scanner scanner;
    SenderFactory senderFactory;
    SaveFileDialog exportFileDialog;
    DeviceTable *deviceTableUnit = nullptr;
    InfoPage *infoPageUnit = nullptr;
    ConfigPage *configPageUnit = nullptr;
    UpdatePage *updatePageUnit = nullptr;

    QList<Device_t> deviceList;
    QList<QStringList> deviceWarnings;
    QList<bool> selectedDevices;
    // A scan runs; a scan asked for meanwhile is pending and runs when it has ended.
    bool scanning = false;
    bool rescanPending = false;
    // setUpdateControlsEnabled(false) is in force.
    bool updateControlsLocked = false;
    // Save as it would be without a running scan: enabled once a row was selected.
    bool saveWanted = false;
    // The open multi-device dialogs that may still apply.
    QList<QPointer<NewNetwSettings>> networkDialogs;
    // "Quit" was chosen: once the window has closed, the event loop ends.
    bool quitWanted = false;
    bool manualIpOption = false;
    int updateTimeout = 120000;
    QString fwDefaultDir;
};
