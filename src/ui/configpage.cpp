/*
 * Shows the network settings of the current device in a small table and sends the edited values to
 * it. showDeviceNetwSet() rebuilds the table, opens cells according to the device code and works
 * out a suggested address from what setScanContext() stored. saveNewConfiguration() takes in open
 * editors, reads and parses the cells and passes the numbers to a fresh sender. Whether a value
 * may be edited is recorded only in the flags of its cell, which the suggestion button and the
 * save both consult. Some steps let events run, so device records are copied before them.
 */
#include "configpage.h"
#include "ui_mainwindow.h"

#include "devicetable.h"
#include "discovery/catalog.h"
#include "discovery/devicewarnings.h"
#include "messageboxes.h"
#include "netconfig/changenetworkconfiguration.h"
#include "netconfig/netconfigprotocol.h"
#include "networkinterfaces.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHostAddress>

#include <optional>

namespace {

// The configuration table: three address rows, then the DHCP row.
constexpr int configAddressRows = 3;
// Rows 0 to 2 hold the addresses, so the DHCP row has index 3 and the table four rows. The labels
// in resetConfigureTable() follow the same order.
constexpr int configDhcpRow = 3;
constexpr int configRows = 4;
constexpr int configValueColumn = 1;
const QColor lockedTextColour(128, 128, 128);
const QColor openTextColour(Qt::black);

// The Varnox driver and the tester keep their subnet mask and gateway: these fixed values go
// with every address they are given.
const char fixedSubnetMask[] = "255.255.255.0";
const char fixedGateway[] = "192.168.0.1";

// Why the page's values were refused, for a user who has to correct them.
QString rejectedEntryText(changeNetworkConfiguration::Check reason,
                          const QString &macText,
                          const QString &addressText,
                          const QString &maskText,
                          const QString &gatewayText)
{
    // Tells a blank entry from a wrong one. For a refused address, "  " gives "No new IP address
    // was entered.", while "10.0.0" is quoted back as not valid.
    const auto describe = [](const QString &text, const QString &missing, const QString &wrong) {
        return text.trimmed().isEmpty() ? missing : wrong.arg(text);
    };
    QString problem = ConfigPage::tr("The new network settings were refused.");
    switch (reason) {
    case changeNetworkConfiguration::Check::InvalidMac:
        problem = ConfigPage::tr("The MAC address of the device (\"%1\") cannot be read.")
                          .arg(macText);
        break;
    case changeNetworkConfiguration::Check::InvalidAddress:
        problem = describe(addressText,
                           ConfigPage::tr("No new IP address was entered."),
                           ConfigPage::tr("\"%1\" is not a valid IP address for the device."));
        break;
    case changeNetworkConfiguration::Check::InvalidMask:
        problem = describe(maskText,
                           ConfigPage::tr("No new subnet mask was entered."),
                           ConfigPage::tr("\"%1\" is not a valid subnet mask."));
        break;
    case changeNetworkConfiguration::Check::InvalidGateway:
        problem = describe(gatewayText,
                           ConfigPage::tr("No new gateway was entered."),
                           ConfigPage::tr("\"%1\" is not a valid gateway address."));
        break;
    // Neither value points at an entry the user could correct, so the general text set above
    // stays.
    case changeNetworkConfiguration::Check::InvalidPort:
    case changeNetworkConfiguration::Check::Valid:
        break;
    }
    return problem + QLatin1String("\n\n") +
           ConfigPage::tr("Nothing was sent; the device keeps its current settings.");
}

} // namespace

ConfigPage::ConfigPage(const Context &context, QObject *parent)
    : QObject(parent)
    , window(context.window)
    , ui(context.ui)
    , table(context.table)
    , deviceList(context.deviceList)
    , networkInterfaces(context.networkInterfaces)
    , senderFactory(context.senderFactory)
{}

// Takes effect at the next showAddressSuggestion(); a suggestion already on the page is not worked
// out again here.
void ConfigPage::setScanContext(const QList<interfaces_t> &interfaces,
                                const QHash<QString, QString> &answeredOn)
{
    listInterfaces = interfaces;
    this->answeredOn = answeredOn;
}

void ConfigPage::clear()
{
    answeredOn.clear();
    resetConfigureTable();
}

// Takes the edit flag from the four labels and the three address values and leaves the other flags
// and the colours alone. Missing cells are skipped, so it can run on a table that is only partly
// filled.
void ConfigPage::lockConfigCells()
{
    QTableWidget *config = ui->tableDeviceConfig;
    const auto lock = [config](int row, int column) {
        if (QTableWidgetItem *item = config->item(row, column))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    };
    for (int row = 0; row < configRows; ++row)
        lock(row, 0);
    for (int row = 0; row < configAddressRows; ++row)
        lock(row, 1);
}

void ConfigPage::resetConfigureTable()
{
    QTableWidget *config = ui->tableDeviceConfig;
    // Removing the rows also removes the old DHCP check box and its connection, so nothing of the
    // previous device reaches the new page.
    config->setRowCount(0);
    const QString labels[configRows] = {
            tr("New IP Address:"), tr("New Subnet Mask:"), tr("New Gateway:"), tr("DHCP:")};
    for (int row = 0; row < configRows; ++row) {
        config->insertRow(row);
        config->setItem(row, 0, new QTableWidgetItem(labels[row]));
        // Address values start as a grey "unknown" and are locked below. They stay so until
        // setConfigValue() replaces them.
        if (row != configDhcpRow) {
            auto *value = new QTableWidgetItem(tr("unknown"));
            value->setForeground(lockedTextColour);
            config->setItem(row, 1, value);
            continue;
        }
        config->setItem(row, 1, new QTableWidgetItem(QStringLiteral(" ")));
        auto *dhcp = new QCheckBox(tr("N.A."));
        dhcp->setChecked(false);
        dhcp->setEnabled(false);
        dhcp->setAccessibleName(tr("DHCP"));
        config->setCellWidget(row, 1, dhcp);
    }
    lockConfigCells();
    // Withdraws the suggestion of the previous device by hiding its label and button.
    showAddressSuggestion(nullptr);
    // Events run here, so the device list may change before this returns. A caller must not keep a
    // pointer into that list across the call.
    QCoreApplication::processEvents();
}

void ConfigPage::setConfigValue(int row, const QString &text, bool greyed)
{
    // The new item replaces the cell's old one, which the table deletes, so item pointers taken
    // earlier must not be used afterwards.
    auto *item = new QTableWidgetItem(text);
    item->setForeground(greyed ? lockedTextColour : openTextColour);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ui->tableDeviceConfig->setItem(row, configValueColumn, item);
    // Locks all three address rows, not just this one. A later call with greyed false opens its
    // own row again and no other.
    if (greyed)
        lockConfigCells();
}

// Null when the cell holds no check box, as before the first reset; callers test for it.
QCheckBox *ConfigPage::dhcpCheckBox() const
{
    return qobject_cast<QCheckBox *>(
            ui->tableDeviceConfig->cellWidget(configDhcpRow, configValueColumn));
}

void ConfigPage::showDeviceNetwSet()
{
    const Device_t *current = table.currentDevice();
    if (!current)
        return;
    // A copy: the rebuild below lets events run, and a scan started meanwhile empties the list.
    const Device_t device = *current;
    // Starts from locked cells and a disabled "N.A." box, so the steps below only have to open
    // what the device lets change.
    resetConfigureTable();

    setConfigValue(0, device.ipAddress, false);
    // For the Varnox driver and the tester only the address opens. Mask and gateway stay locked at
    // "unknown", and the save puts the fixed values in their place.
    if (!isVarnoxDevice(device.code) && !isGpioTester(device.code)) {
        setConfigValue(1, device.subnetMask, false);
        setConfigValue(2, device.gateway, false);
        QCheckBox *dhcp = dhcpCheckBox();
        // Only a power supply outside recovery gets a working DHCP box; for other devices it stays
        // disabled and unticked.
        if (dhcp && isPowerSupply(device.code) && !isPowerSupplyRecovery(device.code)) {
            dhcp->setEnabled(true);
            dhcp->setText(QString());
            // Connected before the box is set, so that a stored "1" runs the slot. With any other
            // value the box is already unticked, no signal comes and the cells stay open.
            connect(dhcp, &QCheckBox::stateChanged, this, &ConfigPage::changeTableNetwSetState);
            // Ticking reaches changeTableNetwSetState(), which locks the stored values.
            dhcp->setChecked(device.dhcp == QLatin1String("1"));
        }
    }
    // Comes after the opening above and overrides it: a device in recovery shows its values but
    // lets none be changed.
    if (isPowerSupplyRecovery(device.code) || isBeamlineRecovery(device.code)) {
        setConfigValue(0, device.ipAddress, true);
        setConfigValue(1, device.subnetMask, true);
        setConfigValue(2, device.gateway, true);
    }
    // Last, because the state of the suggestion button depends on whether row 0 ended up editable.
    showAddressSuggestion(&device);
}

// Offered only for a device outside every selected subnet, and filled in only on request.
void ConfigPage::showAddressSuggestion(const Device_t *device)
{
    // Emptied first, so a null device leaves no suggestion behind.
    suggestedAddress.clear();
    // A MAC without a recorded reply passes an empty interface address.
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

void ConfigPage::refreshSuggestionButton()
{
    // The lock on the address cell decides. With DHCP ticked the suggestion stays visible, but its
    // button is disabled.
    const QTableWidgetItem *address = ui->tableDeviceConfig->item(0, configValueColumn);
    ui->suggestAddressBtn->setEnabled(!suggestedAddress.isEmpty() && address &&
                                      (address->flags() & Qt::ItemIsEditable));
}

void ConfigPage::useSuggestedAddress()
{
    const QTableWidgetItem *address = ui->tableDeviceConfig->item(0, configValueColumn);
    // The same test as for the button, repeated so that a call while the cell is locked changes
    // nothing.
    if (suggestedAddress.isEmpty() || !address || !(address->flags() & Qt::ItemIsEditable))
        return;
    setConfigValue(0, suggestedAddress, false);
}

// Both ticking and unticking put the stored values back, so text typed before is dropped. Ticked,
// the cells are grey and locked; unticked, they are open.
void ConfigPage::changeTableNetwSetState()
{
    const Device_t *device = table.currentDevice();
    const QCheckBox *dhcp = dhcpCheckBox();
    if (!device || !dhcp)
        return;
    const bool greyed = dhcp->isChecked();
    setConfigValue(0, device->ipAddress, greyed);
    setConfigValue(1, device->subnetMask, greyed);
    setConfigValue(2, device->gateway, greyed);
    // Row 0 has just been locked or opened, so the button has to follow.
    refreshSuggestionButton();
}

// A value still being typed counts too: the text of an editor left open goes into its cell.
void ConfigPage::commitConfigEdits()
{
    QTableWidget *config = ui->tableDeviceConfig;
    for (int row = 0; row < configAddressRows; ++row) {
        const QTableWidgetItem *item = config->item(row, configValueColumn);
        // Locked cells have nothing typed in them and are passed over.
        if (!item || !(item->flags() & Qt::ItemIsEditable))
            continue;
        const QModelIndex index = config->model()->index(row, configValueColumn);
        // Without an open editor this is null and the cell already holds its final text.
        if (QWidget *editor = config->indexWidget(index))
            config->itemDelegate()->setModelData(editor, config->model(), index);
    }
}

void ConfigPage::saveNewConfiguration()
{
    // These two texts are never translated.
    const QString noDeviceTitle = QStringLiteral("Save Network Configuration");
    const QString noDeviceText = QStringLiteral("ERROR: no devices selected!");
    if (!table.currentDevice()) {
        MessageBoxes::critical(window, noDeviceTitle, noDeviceText);
        return;
    }

    // Has to come before the cells are read, and before controls are disabled and events run,
    // while an editor can still be open.
    commitConfigEdits();
    // The exits below send the matching true; a new early return has to do so too, or the controls
    // stay locked.
    emit signalUpdateControlsEnabled(false);
    QCoreApplication::processEvents();

    // Asked again because the events just handled may have changed the row or emptied the list.
    // The copy below then stays valid through the message boxes, which run events as well.
    const Device_t *current = table.currentDevice();
    if (!current) {
        emit signalUpdateControlsEnabled(true);
        MessageBoxes::critical(window, noDeviceTitle, noDeviceText);
        return;
    }
    const Device_t device = *current;

    QTableWidget *config = ui->tableDeviceConfig;
    const auto cellText = [config](int row) {
        const QTableWidgetItem *item = config->item(row, configValueColumn);
        return item ? item->text() : QString();
    };
    // The texts are kept next to the parsed numbers, because a refusal quotes what the user typed.
    const QString addressText = cellText(0);
    QString maskText = cellText(1);
    QString gatewayText = cellText(2);
    const QCheckBox *dhcp = dhcpCheckBox();
    const quint32 dhcpSwitch = dhcp && dhcp->isChecked() ? NetConfig::dhcpOn : NetConfig::dhcpOff;
    // The cells of these devices still read "unknown", so the fixed values must replace them
    // before parsing.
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

    // Done before interfaceList is read below, so the sender works on the refreshed list rather
    // than the one shown with the scan.
    networkInterfaces.refreshInterfaces();
    // Each save gets its own sender, which is destroyed when this function returns.
    const std::unique_ptr<changeNetworkConfiguration> sender = senderFactory();
    const bool sent = sender->sendNewConfiguration(networkInterfaces.interfaceList,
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
        // The sender reports only success or failure, so the reason is found by checking the same
        // values again. If that finds nothing wrong, the message keeps its general wording.
        const changeNetworkConfiguration::Check reason = changeNetworkConfiguration::checkValues(
                device.macAddress, NetConfig::instrumentCommandPort, ip, mask, gateway);
        MessageBoxes::critical(
                window,
                title,
                rejectedEntryText(reason, device.macAddress, addressText, maskText, gatewayText));
    } else if (isGpioTester(device.code)) {
        MessageBoxes::information(window, title, tr("IP changed! reboot device to apply."));
    } else {
        MessageBoxes::information(window, title, tr("Wait for the configuration to be applied"));
    }

    // Reached after a refusal as well as after a send. The controls are freed before the new scan
    // is asked for.
    emit signalUpdateControlsEnabled(true);
    emit signalScanRequested();
}
