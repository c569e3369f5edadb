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
class QCheckBox;
class QTableWidgetItem;
class QTimer;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

class Client;
class NetworkInterfaces;
class NewNetwSettings;
class UpdatePage;
class changeNetworkConfiguration;

// The application's main window: the start page, the device table with the information,
// configuration and update pages, the menus and the tools' dialogs.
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

    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void onOpenWebInterface();
    void onShowWebInterface();
    void onShowChangelog();
    void onShowAbout();
    void onShowSupportedDev();
    void onShowSettings();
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
    void highlightFilterButton(bool highlighted);
    void switchFilterOff();
    void clearDeviceViews();
    void listDevices(const QList<Device_t> &devices, const QList<interfaces_t> &interfaces);
    void fillDeviceTable(int count);
    void refreshRowVisibility();
    void refreshScanLock();
    void setMultiDeviceApplyEnabled(bool enabled);
    void lockConfigCells();
    void resetConfigureTable();
    void setConfigValue(int row, const QString &text, bool greyed);
    void showAddressSuggestion(const Device_t *device);
    void refreshSuggestionButton();
    void commitConfigEdits();
    QCheckBox *dhcpCheckBox() const;
    void startFirmwareUpdate(const QString &firmwarePath);
    void lockIncompatibleSelections();
    void updateFirmwareSelectors();
    void updateFirmwareFilter();
    void showTextDialog(const QString &resourcePath, const QString &title);
    void checkPreviousInstallation();

    // The device a table item stands for, through its device index; null for none.
    const Device_t *deviceOf(const QTableWidgetItem *item) const;
    const Device_t *currentDevice() const;

    Ui::MainWindow *ui;
    AppConfig config;
    std::unique_ptr<Client> client;
    std::unique_ptr<NetworkInterfaces> networkInterfaces;
    QTimer *splashTimer = nullptr;
    UrlOpener urlOpener;
    Scanner scanner;
    SenderFactory senderFactory;
    SaveFileDialog exportFileDialog;
    UpdatePage *updatePageUnit = nullptr;

    QList<Device_t> deviceList;
    QList<QStringList> deviceWarnings;
    // The interfaces the shown list was found on, for the suggested addresses.
    QList<interfaces_t> listInterfaces;
    // The address offered for the device on the configuration page; empty for none.
    QString suggestedAddress;
    // For each listed MAC, the interface address its reply came in on (from the scan engine).
    QHash<QString, QString> answeredOn;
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
    bool filterOff = false;
    bool firstSelectionPending = true;
    bool manualIpOption = false;
    int updateTimeout = 120000;
    QString fwDefaultDir;
};
