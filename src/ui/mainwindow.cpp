#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "buttonkeys.h"
#include "dialog.h"
#include "discovery/catalog.h"
#include "discovery/client.h"
#include "discovery/devicewarnings.h"
#include "iptablewidgetitem.h"
#include "messageboxes.h"
#include "netconfig/changenetworkconfiguration.h"
#include "netconfig/netconfigprotocol.h"
#include "networkinterfaces.h"
#include "newnetwsettings.h"
#include "report/deviceformat.h"
#include "settings.h"
#include "uiresources.h"
#include "updatepage.h"
#include "updates.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QPixmap>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>

#include <optional>

namespace {

constexpr int splashTimeMs = 2000;

const char styleSheetPath[] = ":/files/resources/styleSheet.qss";
const char selectedButtonStylePath[] = ":/files/resources/btnSelected.qss";
const char changelogPath[] = ":/otherFiles/changelogNEW.md";
const char supportedDevicesPath[] = ":/files/resources/supportedDevices";
const char aboutPath[] = ":/files/resources/about";

// Inside the home folder.
const char previousInstallationFolder[] = "Quorvix/Lumetra";

enum MainPage { DevicePage = 0, HomePage = 1 };
enum RightPage { FirmwareUpdatePage = 0, InfoPage = 1, ConfigurePage = 2 };
enum DeviceColumn {
    SelectionColumn = 0,
    IconColumn = 1,
    GroupColumn = 2,
    ModuleIdColumn = 3,
    IpColumn = 4,
    FirmwareColumn = 5
};

constexpr int devicePictureSize = 90;
constexpr int selectionColumnWidth = 80;
constexpr int iconColumnWidth = 96;
constexpr int infoLabelColumnWidth = 150;

// The configuration table: three address rows, then the DHCP row.
constexpr int configAddressRows = 3;
constexpr int configDhcpRow = 3;
constexpr int configRows = 4;
constexpr int configValueColumn = 1;
const QColor lockedTextColour(128, 128, 128);
const QColor openTextColour(Qt::black);

// The Varnox driver and the tester keep their subnet mask and gateway: these fixed values go
// with every address they are given.
const char fixedSubnetMask[] = "255.255.255.0";
const char fixedGateway[] = "192.168.0.1";

// The MAC address in a row of the multi-device dialog.
constexpr int rowMacColumn = 2;

QString readStyle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

// The group digit of a device code: its first digit, with 4 (the driver and its bridge) counted
// as 1 (power supplies); 0 when the code does not start with a digit.
int deviceGroupDigit(const QString &code)
{
    if (code.isEmpty() || code.at(0) < QLatin1Char('0') || code.at(0) > QLatin1Char('9'))
        return 0;
    const int digit = code.at(0).unicode() - '0';
    return digit == 4 ? 1 : digit;
}

bool openInBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool servesWebInterface(const QString &code)
{
    return isPowerSupply(code) && !isVarnoxDevice(code) && !isQuenchDetector(code);
}

QString infoLabel(int key)
{
    return QCoreApplication::translate(infoLabelsContext,
                                       infoLabels.value(key).toLatin1().constData());
}

QString dhcpText(const QString &dhcp)
{
    if (dhcp == QLatin1String("1"))
        return MainWindow::tr("ON");
    if (dhcp == QLatin1String("0"))
        return MainWindow::tr("OFF");
    return MainWindow::tr("Not Available");
}

// Why the configuration page's values were refused, for a user who has to correct them.
QString rejectedEntryText(changeNetworkConfiguration::Check reason,
                          const QString &macText,
                          const QString &addressText,
                          const QString &maskText,
                          const QString &gatewayText)
{
    const auto describe = [](const QString &text, const QString &missing, const QString &wrong) {
        return text.trimmed().isEmpty() ? missing : wrong.arg(text);
    };
    QString problem = MainWindow::tr("The new network settings were refused.");
    switch (reason) {
    case changeNetworkConfiguration::Check::InvalidMac:
        problem = MainWindow::tr("The MAC address of the device (\"%1\") cannot be read.")
                          .arg(macText);
        break;
    case changeNetworkConfiguration::Check::InvalidAddress:
        problem = describe(addressText,
                           MainWindow::tr("No new IP address was entered."),
                           MainWindow::tr("\"%1\" is not a valid IP address for the device."));
        break;
    case changeNetworkConfiguration::Check::InvalidMask:
        problem = describe(maskText,
                           MainWindow::tr("No new subnet mask was entered."),
                           MainWindow::tr("\"%1\" is not a valid subnet mask."));
        break;
    case changeNetworkConfiguration::Check::InvalidGateway:
        problem = describe(gatewayText,
                           MainWindow::tr("No new gateway was entered."),
                           MainWindow::tr("\"%1\" is not a valid gateway address."));
        break;
    case changeNetworkConfiguration::Check::InvalidPort:
    case changeNetworkConfiguration::Check::Valid:
        break;
    }
    return problem + QLatin1String("\n\n") +
           MainWindow::tr("Nothing was sent; the device keeps its current settings.");
}

// True when the path is the folder or anything below it.
bool liesInFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    const QString below = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.compare(folder, sensitivity) == 0 || path.startsWith(below, sensitivity);
}

// Removes an entry without ever following a link: a link goes as a link (never its target), a
// folder with everything in it. Returns false when anything stayed; the rest is removed anyway.
bool removeEntry(const QFileInfo &entry)
{
    const QString path = entry.absoluteFilePath();
    // Asked before isDir(), which follows links.
    if (entry.isSymLink() || entry.isJunction())
        return QFile::remove(path) || QDir().rmdir(path);
    if (!entry.isDir()) {
        if (QFile::remove(path))
            return true;
        // A read-only file cannot be deleted on Windows.
        return QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteUser) &&
               QFile::remove(path);
    }
    bool removedAll = true;
    const QFileInfoList children = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children)
        removedAll = removeEntry(child) && removedAll;
    return QDir().rmdir(path) && removedAll;
}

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
    , urlOpener(openInBrowser)
    , fwDefaultDir(QDir::currentPath())
{
    client = std::make_unique<Client>();
    networkInterfaces = std::make_unique<NetworkInterfaces>(NetworkInterfaces::ListOnly);
    networkInterfaces->refreshInterfaces();
    setScanner(nullptr);
    setSenderFactory(nullptr);
    setExportFileDialog(nullptr);

    initUiResources();
    ui->setupUi(this);
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);
    updatePageUnit = new UpdatePage(
            {this, ui, config, deviceList, selectedDevices, updateTimeout, fwDefaultDir}, this);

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

    onHideFilterComboBox();

    ui->progressBar->setValue(0);
    ui->progressBarFirmware->setValue(0);

    lockConfigCells();
    updateFirmwareSelectors();
    highlightPageButtons(true, false, false);
    resetConfigureTable();

    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(SelectionColumn, QHeaderView::Fixed);
    header->resizeSection(SelectionColumn, selectionColumnWidth);
    header->setSectionResizeMode(IconColumn, QHeaderView::Fixed);
    header->resizeSection(IconColumn, iconColumnWidth);
    for (int column : {GroupColumn, ModuleIdColumn, IpColumn})
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    table->hideColumn(SelectionColumn);

    ui->frameDevIP->hide();
    ui->frameWeb->hide();
    // Labels whole, however the font and the translation make them, and never narrower than
    // 150 px; values across the rest of the pane.
    QHeaderView *infoHeader = ui->tableInfo->horizontalHeader();
    infoHeader->setMinimumSectionSize(infoLabelColumnWidth);
    infoHeader->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    infoHeader->setSectionResizeMode(1, QHeaderView::Stretch);

    qApp->setStyleSheet(readStyle(QLatin1String(styleSheetPath)));

    checkPreviousInstallation();

    splashTimer = new QTimer(this);
    connect(splashTimer, &QTimer::timeout, this, &MainWindow::timeout);
    splashTimer->start(splashTimeMs);
    showMainPage(HomePage);

    connect(ui->filterBtn, &QPushButton::released, this, &MainWindow::onHideFilterComboBox);
    connect(ui->actionApply_Filter, &QAction::triggered, this, &MainWindow::onHideFilterComboBox);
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
    connect(ui->actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit);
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

    // The pages rely on this order of the selection handlers.
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onWriteAddInfo);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onShowDeviceNetwSet);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onEnableSave);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onChangeFilterLabel);
    connect(table, &QTableWidget::itemSelectionChanged, this, &MainWindow::onShowWebInterface);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::setUrlOpener(UrlOpener opener)
{
    urlOpener = opener ? std::move(opener) : UrlOpener(openInBrowser);
}

void MainWindow::setScanner(Scanner scanner)
{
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
    senderFactory = [] { return std::make_unique<changeNetworkConfiguration>(); };
}

void MainWindow::setExportFileDialog(SaveFileDialog dialog)
{
    exportFileDialog = dialog ? std::move(dialog) : SaveFileDialog(askExportFileName);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return handlePushButtonKey(watched, event) || QMainWindow::eventFilter(watched, event);
}

void MainWindow::timeout()
{
    splashTimer->stop();
    showMainPage(DevicePage);
}

void MainWindow::showMainPage(int index)
{
    ui->stackedWidget->setCurrentIndex(index);
    QCoreApplication::processEvents();
}

void MainWindow::highlightPageButtons(bool info, bool update, bool config)
{
    const QString style = readStyle(QLatin1String(selectedButtonStylePath));
    ui->infoBtn->setStyleSheet(info ? style : QString());
    ui->updateBtn->setStyleSheet(update ? style : QString());
    ui->configBtn->setStyleSheet(config ? style : QString());
}

void MainWindow::highlightFilterButton(bool highlighted)
{
    ui->filterBtn->setStyleSheet(highlighted ? readStyle(QLatin1String(selectedButtonStylePath))
                                             : QString());
}

void MainWindow::setUpdateControlsEnabled(bool enabled)
{
    updateControlsLocked = !enabled;
    saveWanted = enabled;
    // What could start a scan or send settings waits for a running scan to end.
    const bool free = enabled && !scanning;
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
    ui->saveConfBtn->setEnabled(!scanning && saveWanted);
    setMultiDeviceApplyEnabled(free);
}

void MainWindow::setMultiDeviceApplyEnabled(bool enabled)
{
    ui->actionAdvanced_network_config->setEnabled(enabled);
    networkDialogs.removeAll(nullptr);
    for (NewNetwSettings *dialog : qAsConst(networkDialogs)) {
        if (auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("applyBtn")))
            apply->setEnabled(enabled);
    }
}

// The button of the open page is disabled and highlighted; only the update page shows the
// selection column.
void MainWindow::showRightPage(int page)
{
    ui->infoBtn->setEnabled(page != InfoPage);
    ui->updateBtn->setEnabled(page != FirmwareUpdatePage);
    ui->configBtn->setEnabled(page != ConfigurePage);
    highlightPageButtons(page == InfoPage, page == FirmwareUpdatePage, page == ConfigurePage);
    ui->stackedWidgetPageRight->setCurrentIndex(page);
    ui->tableWidgetDeviceFirstTable->setColumnHidden(SelectionColumn, page != FirmwareUpdatePage);
}

void MainWindow::onShowAdditionalInfoPage()
{
    switchFilterOff();
    showRightPage(InfoPage);
}

void MainWindow::onShowConfigureDevicePage()
{
    switchFilterOff();
    ui->checkBoxManualIP->setChecked(false);
    showRightPage(ConfigurePage);
}

void MainWindow::onFullScreen()
{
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
    if (value == 0 || value == 100)
        ui->progressBar->setValue(value);
    else
        ui->progressBar->setValue(ui->progressBar->value() + value);
    QCoreApplication::processEvents();
}

// ---- device table

// The scan lets events run, and what arrives meanwhile may ask for a scan of its own (an upgrade
// queue ending, a save): never a second scan inside the first, nor a lost one. The request
// waits and runs when the running scan has ended.
void MainWindow::onScanDevices()
{
    if (scanning) {
        rescanPending = true;
        return;
    }
    scanning = true;
    refreshScanLock();

    do {
        rescanPending = false;
        clearDeviceViews();
        QCoreApplication::processEvents();

        networkInterfaces->refreshInterfaces();
        const QList<interfaces_t> interfaces = networkInterfaces->interfaceList;
        const QList<Device_t> found = scanner(interfaces);
        client->clearDevices();
        // Before the list: listing it may select a row and offer its suggestion.
        for (const Device_t &device : found) {
            const QString via = client->answeredOn(device.macAddress);
            if (!via.isEmpty())
                answeredOn.insert(device.macAddress, via);
        }
        listDevices(found, interfaces);
    } while (rescanPending);

    scanning = false;
    refreshScanLock();
}

void MainWindow::showDevices(const QList<Device_t> &devices)
{
    showDevices(devices, {});
}

void MainWindow::showDevices(const QList<Device_t> &devices, const QList<interfaces_t> &interfaces)
{
    clearDeviceViews();
    listDevices(devices, interfaces);
}

// The list goes first: the selection handlers that the emptied table calls then find no device.
void MainWindow::clearDeviceViews()
{
    deviceList.clear();
    deviceWarnings.clear();
    answeredOn.clear();
    ui->actionExport_List->setEnabled(false);
    ui->tableInfo->setRowCount(0);
    resetConfigureTable();
    ui->tableWidgetDeviceFirstTable->setRowCount(0);
    ui->frameWeb->hide();
}

// Rows of an earlier list never stay: each row's device index is a position in this list.
void MainWindow::listDevices(const QList<Device_t> &devices, const QList<interfaces_t> &interfaces)
{
    deviceList.clear();
    ui->tableWidgetDeviceFirstTable->setRowCount(0);
    deviceList = devices;
    listInterfaces = interfaces;
    deviceWarnings = DeviceWarnings::forDevices(deviceList, listInterfaces);
    ui->actionExport_List->setEnabled(!deviceList.isEmpty());
    fillDeviceTable(deviceList.size());
    selectedDevices.clear();
    for (int i = 0; i < deviceList.size(); ++i)
        selectedDevices.append(false);
}

void MainWindow::fillDeviceTable(int count)
{
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    table->setSortingEnabled(false);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    QHash<QString, QPixmap> pictures;
    const int rows = qMin(count, deviceList.size());
    for (int index = 0; index < rows; ++index) {
        const Device_t &device = deviceList.at(index);
        const int row = table->rowCount();
        table->insertRow(row);

        auto *checkBox = new QCheckBox;
        checkBox->setStyleSheet(QStringLiteral("padding-left: 33px;"));
        checkBox->setProperty("deviceIndex", index);
        checkBox->setEnabled(!isCurrentTransducer(device.code));
        checkBox->setAccessibleName(tr("Update %1 at %2").arg(device.group, device.ipAddress));

        auto *picture = new QTableWidgetItem;
        const QString picturePath = deviceImagePath(device.code, device.brand);
        if (!picturePath.isEmpty()) {
            auto cached = pictures.find(picturePath);
            if (cached == pictures.end()) {
                QPixmap pixmap;
                if (pixmap.load(picturePath)) {
                    pixmap = pixmap.scaled(devicePictureSize,
                                           devicePictureSize,
                                           Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
                }
                cached = pictures.insert(picturePath, pixmap);
            }
            if (!cached->isNull())
                picture->setData(Qt::DecorationRole, *cached);
        }
        picture->setData(Qt::AccessibleTextRole, device.description);

        QTableWidgetItem *const items[] = {
                new QTableWidgetItem,
                picture,
                new QTableWidgetItem(device.group),
                new QTableWidgetItem(device.moduleId),
                new IpTableWidgetItem(device.ipAddress),
                new QTableWidgetItem(device.firmwareVersion),
        };
        const QStringList warnings = deviceWarnings.value(index);
        if (!warnings.isEmpty()) {
            items[IpColumn]->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            items[IpColumn]->setToolTip(warnings.join(QLatin1Char('\n')));
        }
        for (int column = 0; column < int(std::size(items)); ++column) {
            items[column]->setData(Qt::UserRole, index);
            if (column >= GroupColumn)
                items[column]->setTextAlignment(Qt::AlignCenter);
        }

        table->setCellWidget(row, SelectionColumn, checkBox);
        for (int column = 0; column < int(std::size(items)); ++column)
            table->setItem(row, column, items[column]);
        connect(checkBox, &QCheckBox::stateChanged, this, &MainWindow::onSelectedtoUpdate);
    }

    table->setSortingEnabled(true);
    refreshRowVisibility();
}

const Device_t *MainWindow::deviceOf(const QTableWidgetItem *item) const
{
    if (!item)
        return nullptr;
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    return ok && index >= 0 && index < deviceList.size() ? &deviceList.at(index) : nullptr;
}

const Device_t *MainWindow::currentDevice() const
{
    return deviceOf(ui->tableWidgetDeviceFirstTable->currentItem());
}

void MainWindow::onHideFilterComboBox()
{
    QComboBox *comboBox = ui->comboBoxDeviceFilter;
    if (!filterOff) {
        // Collapsed, the box leaves the tab chain too, so the keyboard cannot reach it unseen.
        if (comboBox->hasFocus())
            ui->filterBtn->setFocus();
        comboBox->setMaximumWidth(0);
        comboBox->setFocusPolicy(Qt::NoFocus);
        filterOff = true;
        ui->actionApply_Filter->setText(tr("Apply Filter"));
        highlightFilterButton(false);
    } else {
        comboBox->setMaximumWidth(QWIDGETSIZE_MAX);
        comboBox->setFocusPolicy(Qt::StrongFocus);
        filterOff = false;
        ui->actionApply_Filter->setText(tr("Remove Filter"));
        highlightFilterButton(true);
    }
    refreshRowVisibility();
}

void MainWindow::switchFilterOff()
{
    filterOff = false;
    onHideFilterComboBox();
}

void MainWindow::refreshRowVisibility()
{
    if (filterOff) {
        QTableWidget *table = ui->tableWidgetDeviceFirstTable;
        for (int row = 0; row < table->rowCount(); ++row)
            table->showRow(row);
        return;
    }
    onChangeFilterLabel();
    onHideDevice();
}

void MainWindow::onHideDevice()
{
    if (filterOff)
        return;
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    const int shownGroup = ui->comboBoxDeviceFilter->currentIndex() + 1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, IconColumn);
        if (!item)
            continue;
        const Device_t *device = deviceOf(item);
        table->setRowHidden(row, deviceGroupDigit(device ? device->code : QString()) != shownGroup);
    }
}

void MainWindow::onChangeFilterLabel()
{
    updateFirmwareSelectors();
    if (!firstSelectionPending) {
        if (const Device_t *device = currentDevice()) {
            // A device outside the three groups (the tools, MicroTCA) leaves the choice as it is.
            const int group = deviceGroupDigit(device->code);
            if (group >= 1 && group <= ui->comboBoxDeviceFilter->count())
                ui->comboBoxDeviceFilter->setCurrentIndex(group - 1);
        }
    }
    updateFirmwareFilter();
}

// ---- update page (its logic is UpdatePage's)

void MainWindow::onShowPageFwUpgrade()
{
    updatePageUnit->showPage();
    showRightPage(FirmwareUpdatePage);
}

void MainWindow::onChooseFirmware()
{
    updatePageUnit->chooseFirmware(sender());
}

void MainWindow::onCheckFirmwarePath()
{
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

void MainWindow::startFirmwareUpdate(const QString &firmwarePath)
{
    updatePageUnit->startFirmwareUpdate(firmwarePath);
}

void MainWindow::lockIncompatibleSelections()
{
    updatePageUnit->lockIncompatibleSelections();
}

void MainWindow::updateFirmwareSelectors()
{
    updatePageUnit->updateFirmwareSelectors();
}

void MainWindow::updateFirmwareFilter()
{
    updatePageUnit->updateFirmwareFilter();
}

// ---- information page and web interface

void MainWindow::onWriteAddInfo()
{
    QTableWidget *info = ui->tableInfo;
    info->setRowCount(0);
    const Device_t *device = currentDevice();
    if (!device)
        return;

    const auto appendRow = [info](const QString &label, const QString &value) {
        const int row = info->rowCount();
        info->insertRow(row);
        info->setItem(row, 0, new QTableWidgetItem(label));
        info->setItem(row, 1, new QTableWidgetItem(value));
    };
    // Fields by their index in the record; the code (0) and the brand (4) are not shown.
    for (int key : {1, 2, 3, 5, 6, 7, 8, 9, 10})
        appendRow(infoLabel(key), device->field(key));
    appendRow(infoLabel(11), dhcpText(device->dhcp));
    for (const QMap<QString, QString> &entry : device->extraInfo) {
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            appendRow(it.key(), it.value());
    }
    const QStringList warnings = deviceWarnings.value(
            ui->tableWidgetDeviceFirstTable->currentItem()->data(Qt::UserRole).toInt());
    if (!warnings.isEmpty())
        appendRow(tr("Warning:"), warnings.join(QLatin1Char('\n')));

    ui->progressBar->setValue(0);
}

void MainWindow::onShowWebInterface()
{
    const Device_t *device = currentDevice();
    ui->frameWeb->setVisible(device && servesWebInterface(device->code));
}

void MainWindow::onOpenWebInterface()
{
    const Device_t *device = currentDevice();
    if (!device || !servesWebInterface(device->code))
        return;
    // The address is a text the instrument sent: only a plain IPv4 address becomes a page to open.
    QHostAddress address;
    if (!address.setAddress(device->ipAddress) ||
        address.protocol() != QAbstractSocket::IPv4Protocol ||
        address.toString() != device->ipAddress) {
        return;
    }
    urlOpener(QUrl(QLatin1String("http://") + device->ipAddress + QLatin1Char('/'),
                   QUrl::TolerantMode));
}

// ---- configuration page

void MainWindow::lockConfigCells()
{
    QTableWidget *table = ui->tableDeviceConfig;
    const auto lock = [table](int row, int column) {
        if (QTableWidgetItem *item = table->item(row, column))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    };
    for (int row = 0; row < configRows; ++row)
        lock(row, 0);
    for (int row = 0; row < configAddressRows; ++row)
        lock(row, 1);
}

void MainWindow::resetConfigureTable()
{
    QTableWidget *table = ui->tableDeviceConfig;
    table->setRowCount(0);
    const QString labels[configRows] = {
            tr("New IP Address:"), tr("New Subnet Mask:"), tr("New Gateway:"), tr("DHCP:")};
    for (int row = 0; row < configRows; ++row) {
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(labels[row]));
        if (row != configDhcpRow) {
            auto *value = new QTableWidgetItem(tr("unknown"));
            value->setForeground(lockedTextColour);
            table->setItem(row, 1, value);
            continue;
        }
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral(" ")));
        auto *dhcp = new QCheckBox(tr("N.A."));
        dhcp->setChecked(false);
        dhcp->setEnabled(false);
        dhcp->setAccessibleName(tr("DHCP"));
        table->setCellWidget(row, 1, dhcp);
    }
    lockConfigCells();
    showAddressSuggestion(nullptr);
    QCoreApplication::processEvents();
}

void MainWindow::setConfigValue(int row, const QString &text, bool greyed)
{
    auto *item = new QTableWidgetItem(text);
    item->setForeground(greyed ? lockedTextColour : openTextColour);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ui->tableDeviceConfig->setItem(row, configValueColumn, item);
    if (greyed)
        lockConfigCells();
}

QCheckBox *MainWindow::dhcpCheckBox() const
{
    return qobject_cast<QCheckBox *>(
            ui->tableDeviceConfig->cellWidget(configDhcpRow, configValueColumn));
}

void MainWindow::onShowDeviceNetwSet()
{
    const Device_t *current = currentDevice();
    if (!current)
        return;
    // A copy: the rebuild below lets events run, and a scan started meanwhile empties the list.
    const Device_t device = *current;
    resetConfigureTable();

    setConfigValue(0, device.ipAddress, false);
    if (!isVarnoxDevice(device.code) && !isGpioTester(device.code)) {
        setConfigValue(1, device.subnetMask, false);
        setConfigValue(2, device.gateway, false);
        QCheckBox *dhcp = dhcpCheckBox();
        if (dhcp && isPowerSupply(device.code) && !isPowerSupplyRecovery(device.code)) {
            dhcp->setEnabled(true);
            dhcp->setText(QString());
            connect(dhcp, &QCheckBox::stateChanged, this, &MainWindow::onChangeTableNetwSetState);
            // Ticking reaches onChangeTableNetwSetState(), which locks the stored values.
            dhcp->setChecked(device.dhcp == QLatin1String("1"));
        }
    }
    if (isPowerSupplyRecovery(device.code) || isBeamlineRecovery(device.code)) {
        setConfigValue(0, device.ipAddress, true);
        setConfigValue(1, device.subnetMask, true);
        setConfigValue(2, device.gateway, true);
    }
    showAddressSuggestion(&device);
}

// Offered only for a device outside every selected subnet, and filled in only on request.
void MainWindow::showAddressSuggestion(const Device_t *device)
{
    suggestedAddress.clear();
    if (device)
        suggestedAddress = DeviceWarnings::suggestedAddress(
                *device, deviceList, listInterfaces, answeredOn.value(device->macAddress));
    const bool offered = !suggestedAddress.isEmpty();
    ui->labelSuggestedAddress->setText(
            offered ? tr("Free address on this computer's subnet: %1").arg(suggestedAddress)
                    : QString());
    ui->labelSuggestedAddress->setVisible(offered);
    ui->suggestAddressBtn->setVisible(offered);
    refreshSuggestionButton();
}

void MainWindow::refreshSuggestionButton()
{
    const QTableWidgetItem *address = ui->tableDeviceConfig->item(0, configValueColumn);
    ui->suggestAddressBtn->setEnabled(!suggestedAddress.isEmpty() && address
                                      && (address->flags() & Qt::ItemIsEditable));
}

void MainWindow::onUseSuggestedAddress()
{
    const QTableWidgetItem *address = ui->tableDeviceConfig->item(0, configValueColumn);
    if (suggestedAddress.isEmpty() || !address || !(address->flags() & Qt::ItemIsEditable))
        return;
    setConfigValue(0, suggestedAddress, false);
}

void MainWindow::onEnableSave()
{
    firstSelectionPending = false;
    saveWanted = true;
    ui->saveConfBtn->setEnabled(!scanning);
}

void MainWindow::onChangeTableNetwSetState()
{
    const Device_t *device = currentDevice();
    const QCheckBox *dhcp = dhcpCheckBox();
    if (!device || !dhcp)
        return;
    const bool greyed = dhcp->isChecked();
    setConfigValue(0, device->ipAddress, greyed);
    setConfigValue(1, device->subnetMask, greyed);
    setConfigValue(2, device->gateway, greyed);
    refreshSuggestionButton();
}

// A value still being typed counts too: the text of an editor left open goes into its cell.
void MainWindow::commitConfigEdits()
{
    QTableWidget *table = ui->tableDeviceConfig;
    for (int row = 0; row < configAddressRows; ++row) {
        const QTableWidgetItem *item = table->item(row, configValueColumn);
        if (!item || !(item->flags() & Qt::ItemIsEditable))
            continue;
        const QModelIndex index = table->model()->index(row, configValueColumn);
        if (QWidget *editor = table->indexWidget(index))
            table->itemDelegate()->setModelData(editor, table->model(), index);
    }
}

void MainWindow::onSaveNewConfiguration()
{
    // These two texts are never translated.
    const QString noDeviceTitle = QStringLiteral("Save Network Configuration");
    const QString noDeviceText = QStringLiteral("ERROR: no devices selected!");
    if (!currentDevice()) {
        MessageBoxes::critical(this, noDeviceTitle, noDeviceText);
        return;
    }

    commitConfigEdits();
    setUpdateControlsEnabled(false);
    QCoreApplication::processEvents();

    const Device_t *current = currentDevice();
    if (!current) {
        setUpdateControlsEnabled(true);
        MessageBoxes::critical(this, noDeviceTitle, noDeviceText);
        return;
    }
    const Device_t device = *current;

    QTableWidget *table = ui->tableDeviceConfig;
    const auto cellText = [table](int row) {
        const QTableWidgetItem *item = table->item(row, configValueColumn);
        return item ? item->text() : QString();
    };
    const QString addressText = cellText(0);
    QString maskText = cellText(1);
    QString gatewayText = cellText(2);
    const QCheckBox *dhcp = dhcpCheckBox();
    const quint32 dhcpSwitch = dhcp && dhcp->isChecked() ? NetConfig::dhcpOn : NetConfig::dhcpOff;
    if (isVarnoxDevice(device.code) || isGpioTester(device.code)) {
        maskText = QLatin1String(fixedSubnetMask);
        gatewayText = QLatin1String(fixedGateway);
    }
    // Strict dotted decimal: "010" is not octal here, nor "192.168.1" a shorthand.
    const quint32 ip = changeNetworkConfiguration::parseAddressText(addressText).value_or(0);
    const quint32 mask = changeNetworkConfiguration::parseAddressText(maskText).value_or(0);
    const quint32 gateway = changeNetworkConfiguration::parseAddressText(gatewayText).value_or(0);
    // A device address that cannot be read gets its directed copy nowhere but the host.
    const std::optional<quint32> currentAddress =
            changeNetworkConfiguration::parseAddressText(device.ipAddress);
    const QHostAddress destination =
            currentAddress ? QHostAddress(*currentAddress) : QHostAddress(QHostAddress::AnyIPv4);

    // The IP-SETUP names its target by two MAC bytes only, and any bridge with the same two
    // bytes takes the address: it goes out for a device behind a bridge only.
    const changeNetworkConfiguration::IpSetup ipSetup =
            isVarnoxDevice(device.code) ? changeNetworkConfiguration::IpSetup::Send
                                        : changeNetworkConfiguration::IpSetup::Skip;

    networkInterfaces->refreshInterfaces();
    const std::unique_ptr<changeNetworkConfiguration> sender = senderFactory();
    const bool sent = sender->sendNewConfiguration(networkInterfaces->interfaceList,
                                                   device.macAddress,
                                                   NetConfig::instrumentCommandPort,
                                                   ip,
                                                   mask,
                                                   gateway,
                                                   dhcpSwitch,
                                                   destination,
                                                   ipSetup);

    const QString title = tr("Save Network Configuration");
    if (!sent) {
        const changeNetworkConfiguration::Check reason = changeNetworkConfiguration::checkValues(
                device.macAddress, NetConfig::instrumentCommandPort, ip, mask, gateway);
        MessageBoxes::critical(
                this,
                title,
                rejectedEntryText(reason, device.macAddress, addressText, maskText, gatewayText));
    } else if (isGpioTester(device.code)) {
        MessageBoxes::information(this, title, tr("IP changed! reboot device to apply."));
    } else {
        MessageBoxes::information(this, title, tr("Wait for the configuration to be applied"));
    }

    setUpdateControlsEnabled(true);
    onScanDevices();
}

// ---- multi-device network configuration

void MainWindow::onShowAdvancedNetwConf()
{
    QList<QStringList> rows;
    rows.reserve(deviceList.size());
    for (const Device_t &device : qAsConst(deviceList)) {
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
        applyConfigurationTable(dialog->tableRows());
        dialog->deleteLater();
    });
    connect(dialog, &NewNetwSettings::signalClose, dialog, &QObject::deleteLater);
    dialog->setTable(rows);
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
        QString text = tr("Error: incorrect file");
        if (!rejectedRows.isEmpty()) {
            QStringList unsent;
            for (int index : qAsConst(rejectedRows)) {
                const QString mac = rows.value(index).value(rowMacColumn).trimmed();
                unsent << (mac.isEmpty() ? tr("row %1, without MAC address").arg(index + 1) : mac);
            }
            text += QLatin1String("\n\n") +
                    tr("Not sent to the devices with these MAC addresses:") + QLatin1Char('\n') +
                    unsent.join(QLatin1Char('\n'));
        }
        MessageBoxes::critical(this, title, text);
    }

    onScanDevices();
}

// ---- tools and Help

void MainWindow::onShowNetworksTable()
{
    auto *dialog = new NetworkInterfaces(this);
    connect(dialog,
            &NetworkInterfaces::signalUpdateNetworkList,
            this,
            [this, dialog](const QList<interfaces_t> &list) {
                onSaveNetworkList(list);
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
        client->scanTime = time;
        config.setScanTime(time);
    });
    connect(dialog, &Settings::signalChangeTimeout, this, [this](int time) {
        updateTimeout = time;
        config.setUpdateTimeout(time);
    });
    connect(dialog, &Settings::signalChangeFlagManualIP, this, [this](bool flag) {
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
    const QString text = Dialog::readText(resourcePath);
    auto *dialog = new Dialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->showText(text);
    dialog->setWindowTitle(title);
    dialog->show();
}

void MainWindow::checkPreviousInstallation()
{
    const QFileInfo folder(QDir::home().filePath(QLatin1String(previousInstallationFolder)));
    if (!folder.isDir())
        return;
    const QString path = folder.absoluteFilePath();
    // Also through links, and from a bin/ folder or a build tree inside it: never offer to
    // delete the installation that is running.
    const QFileInfo running(QCoreApplication::applicationDirPath());
    if (liesInFolder(running.absoluteFilePath(), path) ||
        liesInFolder(running.canonicalFilePath(), folder.canonicalFilePath())) {
        return;
    }
    const QMessageBox::StandardButton answer = MessageBoxes::question(
            this,
            tr("Previous Installation Found"),
            tr("A previous installation was found in:\n%1\n\nDo you want to remove it?").arg(path));
    if (answer != QMessageBox::Yes)
        return;
    if (!removeEntry(folder)) {
        MessageBoxes::warning(
                this, tr("Error"), tr("Unable to remove old installation at:\n%1").arg(path));
    }
}

// ---- export

void MainWindow::onExportList()
{
    if (deviceList.isEmpty())
        return;
    // A copy: the dialog runs an event loop, and a scan started meanwhile empties the list.
    const QList<Device_t> devices = deviceList;
    const QList<QStringList> warnings = deviceWarnings;

    const QString csvFilter = tr("CSV files (*.csv)");
    const QString jsonFilter = tr("JSON files (*.json)");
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
    if (suffix == QLatin1String("json"))
        json = true;
    else if (suffix == QLatin1String("csv"))
        json = false;
    else if (suffix.isEmpty())
        path += json ? QLatin1String(".json") : QLatin1String(".csv");

    const QString text = json ? DeviceFormat::toJson(devices, warnings)
                              : DeviceFormat::toCsv(devices, warnings);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        MessageBoxes::critical(this,
                               tr("Export List"),
                               tr("The list could not be written to %1: %2")
                                       .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
