/*
 * Runs the main window as a hub: it keeps the device list, drives scans, exports and dialogs, and
 * forwards the work of the pages to four units. A scan's result goes from scanner through
 * onScanDevices() to listDevices(), which puts the list and its warnings in place before it fills
 * the table, because filling may select a row and so call the page handlers. Several steps let
 * events run, so scanning, rescanPending, updateControlsLocked and saveWanted decide what may
 * start and which buttons are enabled. Closing is put off while an upgrade is running.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "buttonkeys.h"
#include "configpage.h"
#include "devicetable.h"
#include "dialog.h"
#include "discovery/client.h"
#include "discovery/devicewarnings.h"
#include "infopage.h"
#include "messageboxes.h"
#include "netconfig/changenetworkconfiguration.h"
#include "networkinterfaces.h"
#include "newnetwsettings.h"
#include "previousinstallation.h"
#include "report/deviceformat.h"
#include "settings.h"
#include "uiresources.h"
#include "updatepage.h"
#include "updates.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr int splashTimeMs = 2000;

const char styleSheetPath[] = ":/files/resources/styleSheet.qss";
const char changelogPath[] = ":/otherFiles/changelogNEW.md";
const char supportedDevicesPath[] = ":/files/resources/supportedDevices";
const char aboutPath[] = ":/files/resources/about";

// Inside the home folder.
const char previousInstallationFolder[] = "Quorvix/Lumetra";

// The values are passed to setCurrentIndex() of the two stacked widgets, so they must match the
// order of the pages in the form.
enum MainPage { DevicePage = 0, HomePage = 1 };
enum RightPage { UpdateRightPage = 0, InfoRightPage = 1, ConfigureRightPage = 2 };

// The MAC address in a row of the multi-device dialog.
constexpr int rowMacColumn = 2;

// Gives getSaveFileName() the five parameters of the exportFileDialog callback, leaving its
// options at their default.
QString askExportFileName(QWidget *parent,
                          const QString &caption,
                          const QString &dir,
                          const QString &filter,
                          QString *selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , fwDefaultDir(QDir::currentPath())
{
    client = std::make_unique<Client>();
    networkInterfaces = std::make_unique<NetworkInterfaces>(NetworkInterfaces::ListOnly);
    networkInterfaces->refreshInterfaces();
    // Null makes each setter install its default. This comes before the units are built, because
    // ConfigPage is handed senderFactory in its context.
    setScanner(nullptr);
    setSenderFactory(nullptr);
    setExportFileDialog(nullptr);

    initUiResources();
    ui->setupUi(this);
    // Only the buttons that exist at this point get the key handling; a button of a dialog created
    // later is not reached by this loop.
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);

    // The table unit comes first because the three page units are handed a reference to it. They
    // all work on the lists of this window, so a new scan needs no new units.
    deviceTableUnit = new DeviceTable({this, ui, deviceList, deviceWarnings}, this);
    infoPageUnit = new InfoPage({ui, *deviceTableUnit, deviceWarnings}, this);
    configPageUnit = new ConfigPage(
            {this, ui, *deviceTableUnit, deviceList, *networkInterfaces, senderFactory}, this);
    updatePageUnit = new UpdatePage({this,
                                     ui,
                                     *deviceTableUnit,
                                     config,
                                     deviceList,
                                     selectedDevices,
                                     updateTimeout,
                                     fwDefaultDir},
                                    this);
    connect(deviceTableUnit,
            &DeviceTable::signalTicksChanged,
            this,
            &MainWindow::onSelectedtoUpdate);
    connect(deviceTableUnit,
            &DeviceTable::signalFilterLabelWanted,
            this,
            &MainWindow::onChangeFilterLabel);
    connect(configPageUnit,
            &ConfigPage::signalUpdateControlsEnabled,
            this,
            &MainWindow::setUpdateControlsEnabled);
    connect(configPageUnit, &ConfigPage::signalScanRequested, this, &MainWindow::onScanDevices);
    connect(updatePageUnit,
            &UpdatePage::signalUpdateControlsEnabled,
            this,
            &MainWindow::setUpdateControlsEnabled);
    connect(updatePageUnit, &UpdatePage::signalScanRequested, this, &MainWindow::onScanDevices);
    // close() runs closeEvent() once more, now that the worker has ended. If the stop began with
    // the window's own close button, quitWanted is not set by onQuit() and the window merely
    // closes. After Quit the application is ended too, but only where closing the last window
    // would not do it.
    connect(updatePageUnit, &UpdatePage::signalStoppedForQuit, this, [this] {
        if (close() && quitWanted && !QGuiApplication::quitOnLastWindowClosed())
            QCoreApplication::quit();
    });

    client->scanTime = config.scanTime();
    client->sendUnicast = config.sendUnicast();
    client->startIp = config.startIp();
    client->endIp = config.endIp();
    client->setNThreads(config.nThreads());
    client->waitWritten = config.waitWritten();
    client->waitRead = config.waitRead();
    client->waitConnected = config.waitConnected();
    updateTimeout = config.updateTimeout();
    manualIpOption = config.manualIp();
    fwDefaultDir = config.fwDefaultDir();

    if (!manualIpOption)
        ui->frameManualIp->hide();

    // This runs before the filter's signals are connected below, so changes of the group choice
    // made during the start do not reach onHideDevice().
    onHideFilterComboBox();

    ui->progressBar->setValue(0);
    ui->progressBarFirmware->setValue(0);

    configPageUnit->lockConfigCells();
    updatePageUnit->updateFirmwareSelectors();
    highlightPageButtons(true, false, false);
    configPageUnit->resetConfigureTable();
    ui->frameDevIP->hide();

    // The style sheet is read from a resource path, so this has to follow initUiResources() above.
    qApp->setStyleSheet(readStyle(QLatin1String(styleSheetPath)));

    // This may ask a question and wait for the answer. It stands before the splash timer starts,
    // so that the time spent on the answer is not taken from the two seconds of the start page.
    checkPreviousInstallation();

    splashTimer = new QTimer(this);
    connect(splashTimer, &QTimer::timeout, this, &MainWindow::timeout);
    splashTimer->start(splashTimeMs);
    // showMainPage() processes events while the constructor is still running. Clicks delivered
    // during that call do not reach the handlers connected below.
    showMainPage(HomePage);

    connect(ui->filterBtn, &QPushButton::released, this, &MainWindow::onHideFilterComboBox);
    connect(ui->actionApply_Filter, &QAction::triggered, this, &MainWindow::onHideFilterComboBox);
    // Ctrl+F also puts the keyboard into the text filter above the table.
    connect(ui->actionApply_Filter,
            &QAction::triggered,
            deviceTableUnit,
            &DeviceTable::focusTextFilter);
    connect(ui->comboBoxDeviceFilter,
            &QComboBox::currentTextChanged,
            this,
            &MainWindow::onHideDevice);
    connect(ui->scanBtn, &QPushButton::released, this, &MainWindow::onScanDevices);
    connect(ui->actionNew_Scan, &QAction::triggered, this, &MainWindow::onScanDevices);
    connect(ui->actionExport_List, &QAction::triggered, this, &MainWindow::onExportList);
    connect(ui->suggestAddressBtn,
            &QPushButton::clicked,
            this,
            &MainWindow::onUseSuggestedAddress);
    connect(ui->infoBtn, &QPushButton::released, this, &MainWindow::onShowAdditionalInfoPage);
    connect(client.get(),
            &Client::signalUpdateProgressBar,
            this,
            &MainWindow::onUpdateScanProgressBar);
    connect(ui->configBtn, &QPushButton::released, this, &MainWindow::onShowConfigureDevicePage);
    // Clicked, not released: a press dragged off "Save" must not send anything.
    connect(ui->saveConfBtn, &QPushButton::clicked, this, &MainWindow::onSaveNewConfiguration);
    connect(ui->webBtn, &QPushButton::released, this, &MainWindow::onOpenWebInterface);
    connect(ui->actionChangelog, &QAction::triggered, this, &MainWindow::onShowChangelog);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::onShowAbout);
    connect(ui->actionShow_supported_devices,
            &QAction::triggered,
            this,
            &MainWindow::onShowSupportedDev);
    connect(ui->actionQuit, &QAction::triggered, this, &MainWindow::onQuit);
    connect(ui->actionToogle_Full_Screen, &QAction::triggered, this, &MainWindow::onFullScreen);
    connect(ui->actionCheck_for_updates, &QAction::triggered, this, &MainWindow::onCheckForUpdates);
    connect(ui->actionSelect_network_interfaces,
            &QAction::triggered,
            this,
            &MainWindow::onShowNetworksTable);
    connect(ui->actionSettings, &QAction::triggered, this, &MainWindow::onShowSettings);
    connect(ui->actionAdvanced_network_config,
            &QAction::triggered,
            this,
            &MainWindow::onShowAdvancedNetwConf);

    connect(ui->updateBtn, &QPushButton::released, this, &MainWindow::onShowPageFwUpgrade);
    connect(ui->chooseFirmwareBtn, &QPushButton::released, this, &MainWindow::onChooseFirmware);
    connect(ui->chooseFirmware2Btn, &QPushButton::released, this, &MainWindow::onChooseFirmware);
    connect(ui->lineEditFirmware1, &QLineEdit::textChanged, this, &MainWindow::onCheckFirmwarePath);
    connect(ui->lineEditFirmware2, &QLineEdit::textChanged, this, &MainWindow::onCheckFirmwarePath);
    // Clicked, not released: a press dragged off an update button must not flash an instrument.
    connect(ui->updateFwBtn, &QPushButton::clicked, this, &MainWindow::onButtonUpFwPressed);
    connect(ui->updateFw2Btn, &QPushButton::clicked, this, &MainWindow::onButtonUpFwPressed2);
    connect(ui->checkBoxManualIP, &QCheckBox::stateChanged, this, &MainWindow::onEnableManualIP);
    connect(ui->dowloadLog, &QPushButton::released, this, &MainWindow::onDownloadLog);
    connect(ui->stopUpdateBtn, &QPushButton::clicked, this, &MainWindow::onStopUpdateQueue);

    // The pages rely on this order of the selection handlers.
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onWriteAddInfo);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onShowDeviceNetwSet);
    // Qt calls directly connected slots in the order of their connection. On the first selection
    // this one therefore ends the pending state before onChangeFilterLabel() asks the table to
    // align its group filter, which takes place only once a row has been selected.
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onEnableSave);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onChangeFilterLabel);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onShowWebInterface);
}

// The units go first: they watch widgets of the form, which outlive the form's object.
MainWindow::~MainWindow()
{
    // The order is the reverse of the construction, so the table unit outlives the pages that
    // refer to it. Deleting a child here also takes it off this window's list of children, so
    // QObject does not delete it a second time.
    delete updatePageUnit;
    delete configPageUnit;
    delete infoPageUnit;
    delete deviceTableUnit;
    delete ui;
}

void MainWindow::setUrlOpener(UrlOpener opener)
{
    infoPageUnit->setUrlOpener(std::move(opener));
}

void MainWindow::setScanner(Scanner scanner)
{
    // The parameter hides the member of the same name, hence this->. The default calls the client
    // at the time of each scan, so settings changed in between apply to the next one.
    if (scanner) {
        this->scanner = std::move(scanner);
        return;
    }
    this->scanner = [this](const QList<interfaces_t> &interfaces) {
        return client->scan(interfaces);
    };
}

void MainWindow::setSenderFactory(SenderFactory factory)
{
    if (factory) {
        senderFactory = std::move(factory);
        return;
    }
    // Each call makes a new sender owned by the caller, so no state of one run is carried into the
    // next.
    senderFactory = [] { return std::make_unique<changeNetworkConfiguration>(); };
}

void MainWindow::setExportFileDialog(SaveFileDialog dialog)
{
    exportFileDialog = dialog ? std::move(dialog) : SaveFileDialog(askExportFileName);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A key that handlePushButtonKey() has dealt with returns true, which keeps it from the
    // button; other events take the normal way.
    return handlePushButtonKey(watched, event) || QMainWindow::eventFilter(watched, event);
}

void MainWindow::timeout()
{
    // A QTimer repeats unless told otherwise. Without the stop, the device page would be brought
    // back every two seconds.
    splashTimer->stop();
    showMainPage(DevicePage);
}

void MainWindow::showMainPage(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
    // The new page can be drawn before a longer task goes on. Other handlers may run inside this
    // call as well, so the caller must not rely on unchanged state after it.
    QCoreApplication::processEvents();
}

void MainWindow::highlightPageButtons(bool info, bool update, bool config)
{
    const QString style = selectedButtonStyle();
    ui->infoBtn->setStyleSheet(info ? style : QString());
    ui->updateBtn->setStyleSheet(update ? style : QString());
    ui->configBtn->setStyleSheet(config ? style : QString());
}

void MainWindow::setUpdateControlsEnabled(bool enabled)
{
    // Both wishes are recorded even while a scan is running, because refreshScanLock() works out
    // the buttons from them when the scan ends. If an upgrade ends during a scan, enabled is true
    // but free is false: the page buttons come back at once, while the scan, update and save
    // buttons wait.
    updateControlsLocked = !enabled;
    saveWanted = enabled;
    // What could start a scan or send settings waits for a running scan to end.
    const bool free = enabled && !scanning;
    // With a manual address ticked, the state of the device table is left as it is, so unlocking
    // the controls does not enable the table behind that option.
    if (!ui->checkBoxManualIP->isChecked())
        ui->tableWidgetDeviceFirstTable->setEnabled(enabled);
    ui->scanBtn->setEnabled(free);
    ui->actionNew_Scan->setEnabled(free);
    ui->infoBtn->setEnabled(enabled);
    ui->configBtn->setEnabled(enabled);
    ui->updateBtn->setEnabled(enabled);
    ui->updateFwBtn->setEnabled(free);
    ui->updateFw2Btn->setEnabled(free);
    ui->chooseFirmwareBtn->setEnabled(enabled);
    ui->chooseFirmware2Btn->setEnabled(enabled);
    ui->lineEditFirmware1->setEnabled(enabled);
    ui->lineEditFirmware2->setEnabled(enabled);
    ui->tableDeviceConfig->setEnabled(enabled);
    ui->saveConfBtn->setEnabled(free);
    ui->checkBoxManualIP->setEnabled(enabled);
    ui->lineEditSetManualIP->setEnabled(enabled);
    setMultiDeviceApplyEnabled(free);
}

// The controls that start a scan (an upgrade queue rescans at its end) or send settings: locked
// while a scan runs, so that its event processing never starts a second one, and while the
// update controls are locked.
void MainWindow::refreshScanLock()
{
    const bool free = !scanning && !updateControlsLocked;
    ui->scanBtn->setEnabled(free);
    ui->actionNew_Scan->setEnabled(free);
    ui->updateFwBtn->setEnabled(free);
    ui->updateFw2Btn->setEnabled(free);
    // Save follows saveWanted instead of the lock flag, because selecting a row also turns it on.
    // A selection made during a scan thus takes effect here, once the scan has ended.
    ui->saveConfBtn->setEnabled(!scanning && saveWanted);
    setMultiDeviceApplyEnabled(free);
}

void MainWindow::setMultiDeviceApplyEnabled(bool enabled)
{
    ui->actionAdvanced_network_config->setEnabled(enabled);
    // Null entries are dropped first, since the loop calls findChild() on each entry that is left.
    // A dialog without a button named applyBtn is passed over.
    networkDialogs.removeAll(nullptr);
    for (NewNetwSettings *dialog : qAsConst(networkDialogs)) {
        if (auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("applyBtn")))
            apply->setEnabled(enabled);
    }
}

// ---- pages

// The button of the open page is disabled and highlighted; only the update page shows the
// selection column.
void MainWindow::showRightPage(int page)
{
    // Every call sets all three buttons, so the one disabled for the previous page becomes usable
    // again without the previous page being remembered.
    ui->infoBtn->setEnabled(page != InfoRightPage);
    ui->updateBtn->setEnabled(page != UpdateRightPage);
    ui->configBtn->setEnabled(page != ConfigureRightPage);
    highlightPageButtons(
            page == InfoRightPage, page == UpdateRightPage, page == ConfigureRightPage);
    ui->stackedWidgetPageRight->setCurrentIndex(page);
    deviceTableUnit->setSelectionColumnVisible(page == UpdateRightPage);
}

void MainWindow::onShowAdditionalInfoPage()
{
    deviceTableUnit->switchFilterOff();
    showRightPage(InfoRightPage);
}

void MainWindow::onShowConfigureDevicePage()
{
    deviceTableUnit->switchFilterOff();
    // Unticking goes through stateChanged to enableManualIp(), so the update page learns that the
    // manual address is no longer chosen. If the box was not ticked, no signal is sent.
    ui->checkBoxManualIP->setChecked(false);
    showRightPage(ConfigureRightPage);
}

void MainWindow::onShowPageFwUpgrade()
{
    updatePageUnit->showPage();
    showRightPage(UpdateRightPage);
}

// Closing the window ends the event loop; should the application be told otherwise, Quit
// still ends it.
void MainWindow::onQuit()
{
    // The wish outlives this call. When a running upgrade makes close() fail for now, the handler
    // of signalStoppedForQuit reads the flag later and finishes the quit. Answering anything but
    // Yes in closeEvent() withdraws it.
    quitWanted = true;
    if (close() && !QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A close request meets one of three cases: a stop already under way is waited for, a running
    // worker leads to a question, and otherwise the window closes.
    if (updatePageUnit->isStoppingForQuit()) {
        // Confirmed already: it closes once the worker has ended.
        event->ignore();
        return;
    }
    if (updatePageUnit->isWorkerRunning()) {
        const QMessageBox::StandardButton answer = MessageBoxes::question(
                this,
                tr("Quit"),
                tr("An upgrade is running on %1. Stopping now can leave the instrument without "
                   "working firmware. Quit anyway?")
                        .arg(updatePageUnit->runningAddress()));
        // The event is refused for either answer. Even after Yes the window has to stay until the
        // worker has ended, when signalStoppedForQuit calls close() again.
        event->ignore();
        if (answer != QMessageBox::Yes) {
            quitWanted = false;
            return;
        }
        updatePageUnit->stopForQuit();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::onFullScreen()
{
    // The state is asked of the window itself, so the toggle and the menu text start from what the
    // window reports and not from a flag of their own.
    if (isFullScreen()) {
        showNormal();
        ui->actionToogle_Full_Screen->setText(tr("Toogle Full Screen"));
    } else {
        showFullScreen();
        ui->actionToogle_Full_Screen->setText(tr("Show Normal"));
    }
}

void MainWindow::onCheckForUpdates()
{
    auto *updates = new Updates(this);
    updates->checkUpdates();
}

void MainWindow::onUpdateScanProgressBar(int value)
{
    // The values 0 and 100 are positions, while other values are steps added to the bar. The
    // sequence 0, 5, 5 leaves the bar at 10, and a final 100 fills it whatever the steps added up
    // to. QProgressBar ignores a sum outside its range.
    if (value == 0 || value == 100)
        ui->progressBar->setValue(value);
    else
        ui->progressBar->setValue(ui->progressBar->value() + value);
    // The bar moves during the scan because of this call, and user input is handled here too. That
    // is how a second scan request can arrive while the first is still running.
    QCoreApplication::processEvents();
}

// ---- scan

// The scan lets events run, and what arrives meanwhile may ask for a scan of its own (an upgrade
// queue ending, a save): never a second scan inside the first, nor a lost one. The request
// waits and runs when the running scan has ended.
void MainWindow::onScanDevices()
{
    // The request is a flag and not a counter: three requests during one pass lead to a single
    // further pass, which is enough because that pass starts after all of them.
    if (scanning) {
        rescanPending = true;
        return;
    }
    scanning = true;
    refreshScanLock();

    do {
        // The flag is cleared before the pass begins, not after it. A request that arrives during
        // the pass therefore survives until the loop condition reads it.
        rescanPending = false;
        clearDeviceViews();
        // The emptied views can be drawn before the scan starts. The scanning flag is already set,
        // so a request handled here is only noted.
        QCoreApplication::processEvents();

        networkInterfaces->refreshInterfaces();
        // The scan and the listing work on this copy. A network list saved while events are
        // processed cannot change the interfaces halfway through a pass.
        const QList<interfaces_t> interfaces = networkInterfaces->interfaceList;
        const QList<Device_t> found = scanner(interfaces);
        client->clearDevices();
        // Before the list: listing it may select a row and offer its suggestion.
        QHash<QString, QString> answeredOn;
        for (const Device_t &device : found) {
            // The lookup is by MAC address. A device without a recorded interface gets no entry,
            // so an absent key means that nothing is known about it.
            const QString via = client->answeredOn(device.macAddress);
            if (!via.isEmpty())
                answeredOn.insert(device.macAddress, via);
        }
        listDevices(found, interfaces, answeredOn);
    } while (rescanPending);

    // The flag is lowered before the refresh, which reads it; in the other order the buttons would
    // stay disabled.
    scanning = false;
    refreshScanLock();
}

void MainWindow::showDevices(const QList<Device_t> &devices)
{
    // Without interfaces and without a record of where the devices answered, the list is shown
    // with that context empty.
    showDevices(devices, {});
}

void MainWindow::showDevices(const QList<Device_t> &devices, const QList<interfaces_t> &interfaces)
{
    clearDeviceViews();
    listDevices(devices, interfaces, {});
}

// The list goes first: the selection handlers that the emptied table calls then find no device.
void MainWindow::clearDeviceViews()
{
    deviceList.clear();
    deviceWarnings.clear();
    // There is nothing to export until listDevices() has put a list in place again.
    ui->actionExport_List->setEnabled(false);
    infoPageUnit->clear();
    configPageUnit->clear();
    deviceTableUnit->clear();
}

// Rows of an earlier list never stay: each row's device index is a position in this list.
void MainWindow::listDevices(const QList<Device_t> &devices,
                             const QList<interfaces_t> &interfaces,
                             const QHash<QString, QString> &answeredOn)
{
    // The list is emptied before the table here too, so a selection change caused by clearing the
    // table finds no device to show. Assigning the new list first would let old rows point at new
    // devices.
    deviceList.clear();
    deviceTableUnit->clear();
    deviceList = devices;
    // The context and the warnings are set before the table is filled. Filling may select a row,
    // and its handlers then read both for that row's device.
    configPageUnit->setScanContext(interfaces, answeredOn);
    deviceWarnings = DeviceWarnings::forDevices(deviceList, interfaces);
    ui->actionExport_List->setEnabled(!deviceList.isEmpty());
    deviceTableUnit->fillDeviceTable(deviceList.size());
    // One flag per device, at the device's index and initially false: a list of three devices
    // gives three flags. Flags of the previous list must not stay, since the same index may now
    // mean another device.
    selectedDevices.clear();
    for (int i = 0; i < deviceList.size(); ++i)
        selectedDevices.append(false);
}

// ---- device table (its logic is DeviceTable's)

void MainWindow::onHideFilterComboBox()
{
    deviceTableUnit->toggleFilter();
}

void MainWindow::onHideDevice()
{
    deviceTableUnit->applyGroupFilter();
}

// The group choice follows the current device, and so do the update page's selectors.
void MainWindow::onChangeFilterLabel()
{
    // The three steps depend on their order. Aligning the group may change the combo box, whose
    // signal leads through onHideDevice() to applyGroupFilter() before the call returns, so this
    // slot can be entered again. The firmware filter is updated last, when the group choice has
    // settled.
    updatePageUnit->updateFirmwareSelectors();
    deviceTableUnit->alignGroupFilter();
    updatePageUnit->updateFirmwareFilter();
}

// ---- update page (its logic is UpdatePage's)

void MainWindow::onChooseFirmware()
{
    // Two buttons share this slot, and sender() tells which of them was pressed. It has to be read
    // here, in the object that receives the signal; if the slot is called directly, it gives null.
    updatePageUnit->chooseFirmware(sender());
}

void MainWindow::onCheckFirmwarePath()
{
    // As with the buttons, the sender tells which of the two path fields was edited.
    updatePageUnit->checkFirmwarePath(sender());
}

void MainWindow::onButtonUpFwPressed()
{
    updatePageUnit->updatePressed();
}

void MainWindow::onButtonUpFwPressed2()
{
    updatePageUnit->updatePressed2();
}

void MainWindow::onEnableManualIP()
{
    updatePageUnit->enableManualIp();
}

void MainWindow::onSelectedtoUpdate()
{
    updatePageUnit->selectedToUpdate();
}

void MainWindow::onWriteFwUpLog(QString message)
{
    updatePageUnit->writeLog(message);
}

void MainWindow::onChangeFwProgressBar(int value)
{
    updatePageUnit->changeProgressBar(value);
}

void MainWindow::onRemoveSelectedDev(int index)
{
    updatePageUnit->removeSelectedDevice(index);
}

void MainWindow::onStopUpdateProcedure()
{
    updatePageUnit->stopUpdateProcedure();
}

void MainWindow::onUpdateNextDevice()
{
    updatePageUnit->updateNextDevice();
}

void MainWindow::onDownloadLog()
{
    updatePageUnit->downloadLog();
}

void MainWindow::onStopUpdateQueue()
{
    updatePageUnit->stopQueue();
}

// ---- information page and web interface (their logic is InfoPage's)

void MainWindow::onWriteAddInfo()
{
    infoPageUnit->writeAddInfo();
}

void MainWindow::onShowWebInterface()
{
    infoPageUnit->showWebInterface();
}

void MainWindow::onOpenWebInterface()
{
    infoPageUnit->openWebInterface();
}

// ---- configuration page (its logic is ConfigPage's)

void MainWindow::onShowDeviceNetwSet()
{
    configPageUnit->showDeviceNetwSet();
}

void MainWindow::onUseSuggestedAddress()
{
    configPageUnit->useSuggestedAddress();
}

// The first selection ends the start's pending state; "Save" waits for a running scan.
void MainWindow::onEnableSave()
{
    deviceTableUnit->noteRowSelected();
    // The wish is stored even if a scan is running. A row selected while the scan's result is
    // being listed finds scanning true, so Save stays disabled for now and refreshScanLock()
    // enables it afterwards.
    saveWanted = true;
    ui->saveConfBtn->setEnabled(!scanning);
}

void MainWindow::onChangeTableNetwSetState()
{
    configPageUnit->changeTableNetwSetState();
}

void MainWindow::onSaveNewConfiguration()
{
    configPageUnit->saveNewConfiguration();
}

// ---- multi-device network configuration

void MainWindow::onShowAdvancedNetwConf()
{
    QList<QStringList> rows;
    rows.reserve(deviceList.size());
    for (const Device_t &device : qAsConst(deviceList)) {
        // The position of each field is fixed: rowMacColumn expects the MAC address in column 2
        // when the rows come back from the dialog. A new column in front of it would make the
        // error report name the wrong values.
        rows.append({device.group,
                     device.serialNumber,
                     device.macAddress,
                     device.ipAddress,
                     device.subnetMask,
                     device.gateway});
    }

    auto *dialog = new NewNetwSettings(this);
    networkDialogs.append(dialog);
    connect(dialog, &NewNetwSettings::signalApplyChanges, dialog, [this, dialog] {
        // Applied, it waits disabled for its end.
        networkDialogs.removeAll(dialog);
        // The rows are copied out first. Applying them shows a message and rescans, both of which
        // let events run, and the same rows are needed again for the confirmation.
        const QList<QStringList> applied = dialog->tableRows();
        applyConfigurationTable(applied);
        dialog->deleteLater();
        // After the rescan: whether each row's device answers at its new settings.
        NewNetwSettings::openConfirmation(this, applied, deviceList);
    });
    connect(dialog, &NewNetwSettings::signalClose, dialog, &QObject::deleteLater);
    dialog->setTable(rows);
    dialog->setInterfaces(networkInterfaces->interfaceList);
    // The dialog was added to networkDialogs above, so this call gives its Apply button the
    // present state. Later locks and unlocks reach it through the same list for as long as it is
    // open.
    setMultiDeviceApplyEnabled(!scanning && !updateControlsLocked);
    dialog->show();
}

void MainWindow::applyConfigurationTable(const QList<QStringList> &rows)
{
    // The rows carry no device code: the MAC finds it in the last scan, and only the rows of
    // devices behind a bridge get the bridge's IP-SETUP.
    const QList<bool> bridgeRows = changeNetworkConfiguration::bridgeRows(rows, deviceList);
    QList<int> rejectedRows;
    const bool allSent = senderFactory()->applyRows(
            networkInterfaces->interfaceList, rows, &rejectedRows, bridgeRows);

    const QString title = tr("Upload csv-file");
    if (allSent) {
        MessageBoxes::information(this, title, tr("upload completed!"));
    } else {
        // If the sender fails without naming any row, this general line is the whole message.
        QString text = tr("Error: incorrect file");
        if (!rejectedRows.isEmpty()) {
            QStringList unsent;
            for (int index : qAsConst(rejectedRows)) {
                // Both value() calls accept a missing row or a short one and give an empty text.
                // Row index 4 without a MAC address is then reported as "row 5", counted from one
                // as a reader would.
                const QString mac = rows.value(index).value(rowMacColumn).trimmed();
                unsent << (mac.isEmpty() ? tr("row %1, without MAC address").arg(index + 1) : mac);
            }
            text += QLatin1String("\n\n") +
                    tr("Not sent to the devices with these MAC addresses:") + QLatin1Char('\n') +
                    unsent.join(QLatin1Char('\n'));
        }
        MessageBoxes::critical(this, title, text);
    }

    // The rescan follows a failure as well: some rows may have been sent before or beside the
    // rejected ones, and those devices can now have new addresses.
    onScanDevices();
}

// ---- tools and Help

void MainWindow::onShowNetworksTable()
{
    // This is a second NetworkInterfaces object, used as the dialog. The window's own object keeps
    // the list for scans and takes the edited one only through the signal.
    auto *dialog = new NetworkInterfaces(this);
    connect(dialog,
            &NetworkInterfaces::signalUpdateNetworkList,
            this,
            [this, dialog](const QList<interfaces_t> &list) {
                onSaveNetworkList(list);
                // deleteLater() is needed because this code runs inside a signal of the dialog,
                // which must still exist when the signal returns.
                dialog->deleteLater();
            });
    connect(dialog, &NetworkInterfaces::signalClose, dialog, &QObject::deleteLater);
    networkInterfaces->refreshInterfaces();
    dialog->showInterfaces(networkInterfaces->interfaceList);
    dialog->show();
}

void MainWindow::onShowSettings()
{
    auto *dialog = new Settings(this);
    // The dialog is filled before its signals are connected, so setting the present values cannot
    // come back as changes and be written to the store.
    dialog->setScanTime(float(client->scanTime));
    dialog->setUpdateTimeout(float(updateTimeout));
    dialog->setManualIp(manualIpOption);
    dialog->setUnicast(client->sendUnicast);
    dialog->setStartIp(client->startIp);
    dialog->setEndIp(client->endIp);
    dialog->setNThreads(client->nThreads());
    dialog->setWaitWritten(client->waitWritten);
    dialog->setWaitRead(client->waitRead);
    dialog->setWaitConnected(client->waitConnected);

    // The running component always takes the value; the store keeps only what it accepts.
    connect(dialog, &Settings::signalChangeBroadcastTime, this, [this](int time) {
        // Both targets are written separately: the client uses the value from now on, and config
        // keeps it for the next start.
        client->scanTime = time;
        config.setScanTime(time);
    });
    connect(dialog, &Settings::signalChangeTimeout, this, [this](int time) {
        updateTimeout = time;
        config.setUpdateTimeout(time);
    });
    connect(dialog, &Settings::signalChangeFlagManualIP, this, [this](bool flag) {
        // Unticking the box first lets the update page give up the manual address while the frame
        // is still on screen. With flag true the box is left alone and the frame merely appears.
        manualIpOption = flag;
        // A hidden manual address must not stay in force unseen.
        if (!flag)
            ui->checkBoxManualIP->setChecked(false);
        ui->frameManualIp->setVisible(flag);
        config.setManualIp(flag);
    });
    connect(dialog, &Settings::signalChangeFlagUnicast, this, [this](bool flag) {
        client->sendUnicast = flag;
        config.setSendUnicast(flag);
    });
    // A field that holds no address gives the null address: the range in force stays, as the
    // file's does, instead of a range that sends nothing.
    connect(dialog, &Settings::signalChangeStartIp, this, [this](const QHostAddress &ip) {
        if (!ip.isNull())
            client->startIp = ip;
        // The store gets the address even if it is null and decides for itself, while the client
        // above keeps its old start address in that case.
        config.setStartIp(ip);
    });
    connect(dialog, &Settings::signalChangeEndIp, this, [this](const QHostAddress &ip) {
        if (!ip.isNull())
            client->endIp = ip;
        config.setEndIp(ip);
    });
    connect(dialog, &Settings::signalChangeNumbeOfThreads, this, [this](int number) {
        client->setNThreads(number);
        config.setNThreads(number);
    });
    connect(dialog, &Settings::signalChangeWaitForBytesWritten, this, [this](int time) {
        client->waitWritten = time;
        config.setWaitWritten(time);
    });
    connect(dialog, &Settings::signalChangeWaitForReadyRead, this, [this](int time) {
        client->waitRead = time;
        config.setWaitRead(time);
    });
    connect(dialog, &Settings::signalChangeWaitForConnected, this, [this](int time) {
        client->waitConnected = time;
        config.setWaitConnected(time);
    });
    connect(dialog, &Settings::signalClose, dialog, &QObject::deleteLater);
    dialog->show();
}

void MainWindow::onSaveNetworkList(QList<interfaces_t> list)
{
    // The comparison avoids replacing the list when the dialog returns it unchanged.
    if (networkInterfaces->interfaceList != list)
        networkInterfaces->interfaceList = list;
}

void MainWindow::onShowChangelog()
{
    showTextDialog(QLatin1String(changelogPath), tr("Changelog"));
}

void MainWindow::onShowAbout()
{
    showTextDialog(QLatin1String(aboutPath), tr("About"));
}

void MainWindow::onShowSupportedDev()
{
    showTextDialog(QLatin1String(supportedDevicesPath), tr("Supported Devices"));
}

void MainWindow::showTextDialog(const QString &resourcePath, const QString &title)
{
    // A resource that cannot be opened gives an empty text, so the dialog still appears, with its
    // title and no content.
    const QString text = Dialog::readText(resourcePath);
    auto *dialog = new Dialog(this);
    // The dialog is not modal and no pointer to it is kept, so it has to delete itself when it is
    // closed. If it is still open at the end, the window deletes it as its parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->showText(text);
    dialog->setWindowTitle(title);
    dialog->show();
}

void MainWindow::checkPreviousInstallation()
{
    // isDir() follows links, so a link to a folder counts as an installation, while a missing path
    // or a plain file ends the check here.
    const QFileInfo folder(QDir::home().filePath(QLatin1String(previousInstallationFolder)));
    if (!folder.isDir())
        return;
    const QString path = folder.absoluteFilePath();
    // Also through links, and from a bin/ folder or a build tree inside it: never offer to
    // delete the installation that is running.
    const QFileInfo running(QCoreApplication::applicationDirPath());
    // The absolute paths compare the locations as they are written, the canonical ones after links
    // have been resolved. Either match is enough to leave the folder alone, so a program started
    // through a link is recognised too.
    if (PreviousInstallation::liesInFolder(running.absoluteFilePath(), path) ||
        PreviousInstallation::liesInFolder(running.canonicalFilePath(),
                                           folder.canonicalFilePath())) {
        return;
    }
    const QMessageBox::StandardButton answer = MessageBoxes::question(
            this,
            tr("Previous Installation Found"),
            tr("A previous installation was found in:\n%1\n\nDo you want to remove it?").arg(path));
    // Only an explicit Yes deletes anything; any other answer leaves the folder, and the question
    // comes again at the next start.
    if (answer != QMessageBox::Yes)
        return;
    // A failed removal is reported and nothing more, so the start goes on with the old folder, or
    // what is left of it, in place.
    if (!PreviousInstallation::removeEntry(folder)) {
        MessageBoxes::warning(
                this, tr("Error"), tr("Unable to remove old installation at:\n%1").arg(path));
    }
}

// ---- export

void MainWindow::onExportList()
{
    // The menu action is disabled for an empty list, but the slot can also be called directly.
    if (deviceList.isEmpty())
        return;
    // A copy: the dialog runs an event loop, and a scan started meanwhile empties the list.
    const QList<Device_t> devices = deviceList;
    // The warnings are copied together with the devices because the two lists are matched by
    // index; a copy of only one could be paired with the result of a later scan.
    const QList<QStringList> warnings = deviceWarnings;

    const QString csvFilter = tr("CSV files (*.csv)");
    const QString jsonFilter = tr("JSON files (*.json)");
    // CSV is the format if the dialog leaves the filter untouched.
    QString selectedFilter = csvFilter;
    const QString proposed = QDir::homePath() + QLatin1String("/lumetra-devices.csv");
    QString path = exportFileDialog(this,
                                    tr("Export List"),
                                    proposed,
                                    csvFilter + QLatin1String(";;") + jsonFilter,
                                    &selectedFilter);
    if (path.isEmpty())
        return;

    // The name's suffix decides; a name without one takes the chosen filter's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool json = selectedFilter == jsonFilter;
    // With the JSON filter chosen, "list" becomes "list.json", "list.csv" is written as CSV, and
    // "list.txt" keeps its name but receives JSON, since an unknown suffix leaves the choice to
    // the filter.
    if (suffix == QLatin1String("json"))
        json = true;
    else if (suffix == QLatin1String("csv"))
        json = false;
    else if (suffix.isEmpty())
        path += json ? QLatin1String(".json") : QLatin1String(".csv");

    const QString text = json ? DeviceFormat::toJson(devices, warnings)
                              : DeviceFormat::toCsv(devices, warnings);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The chain
    // stops at the first step that fails, so an existing file keeps its old content and
    // errorString() describes that step.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        MessageBoxes::critical(this,
                               tr("Export List"),
                               tr("The list could not be written to %1: %2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
