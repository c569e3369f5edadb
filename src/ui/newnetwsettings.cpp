/*
 * Edits the network settings of devices in a table with one row per device, which is recognised by
 * its MAC address. setTable() fills the table and tableRows() reads it back; in between, typing,
 * importing a plan and numbering change nothing but cells. Apply only emits a signal and leaves
 * the sending to the receiver. After a rescan, showConfirmation() turns the dialog into a
 * read-only report. Methods that write several cells by row number switch sorting off first and
 * put it back last.
 */
#include "newnetwsettings.h"
#include "ui_newnetwsettings.h"

#include "buttonkeys.h"
#include "messageboxes.h"
#include "netconfig/addressplan.h"
#include "netconfig/addressrules.h"
#include "netconfig/changenetworkconfiguration.h"
#include "prompts.h"
#include "uiresources.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QHostAddress>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTableWidgetItem>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A row consists of columns 0 to 5, of which 0 to 2 are read-only. Column 6 exists just in the
// confirmation and lies outside columnCount, so tableRows() and the export leave it out.
constexpr int columnCount = 6;
constexpr int firstEditableColumn = 3;
constexpr int macColumn = 2;
constexpr int addressColumn = 3;
constexpr int maskColumn = 4;
constexpr int gatewayColumn = 5;
constexpr int confirmationColumn = 6;
// Below multicast, the addresses no host takes fill whole /8 blocks (0.0.0.0/8, 127.0.0.0/8).
constexpr quint32 firstMulticast = 0xE0000000u;
// Keeps the first octet. Its complement, 0x00FFFFFF, sets the other three, which takes an address
// to the end of its /8 block.
constexpr quint32 blockMask = 0xFF000000u;
// A message names at most this many rows or faults.
constexpr int maxListedLines = 20;

} // namespace

NewNetwSettings::NewNetwSettings(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::NewNetwSettings>())
{
    initUiResources();
    ui->setupUi(this);
    // Rows stay in the order they were given until the user sorts by a column.
    ui->tableNetwSet->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    // The buttons exist only after setupUi(), so the search for them has to come after it.
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->installEventFilter(this);

    // A press that is dragged off the button, or that loses focus (a message box popping up),
    // is released without a click; only a completed click applies or closes.
    connect(ui->applyBtn, &QPushButton::clicked, this, &NewNetwSettings::onApply);
    connect(ui->closeBtn, &QPushButton::clicked, this, &NewNetwSettings::onClose);
    connect(ui->importBtn, &QPushButton::clicked, this, &NewNetwSettings::onImportPlan);
    connect(ui->exportBtn, &QPushButton::clicked, this, &NewNetwSettings::onExportPlan);
    connect(ui->numberBtn, &QPushButton::clicked, this, &NewNetwSettings::onNumberFrom);
}

NewNetwSettings::~NewNetwSettings() = default;

void NewNetwSettings::setTable(const QList<QStringList> &rows)
{
    QTableWidget *table = ui->tableNetwSet;
    // A sorting table moves a row as soon as its sort cell is set, so the remaining cells of
    // that row would land in another row.
    const QColor readOnlyText(128, 128, 128);
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    table->setRowCount(0);
    // Kept as given, whatever the user types later: numberFrom() treats these addresses as taken
    // even if their cells have changed.
    m_givenRows = rows;

    for (int row = 0; row < rows.size(); ++row) {
        const QStringList &texts = rows.at(row);
        // A row with fewer than six texts ends the filling: neither it nor the rows after it are
        // shown.
        if (texts.size() < columnCount)
            break;
        table->insertRow(row);
        for (int column = 0; column < columnCount; ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            item->setTextAlignment(Qt::AlignCenter);
            if (column < firstEditableColumn) {
                // Only editing is taken away; the cell can still be selected, which numbering by
                // selected rows needs.
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setForeground(readOnlyText);
            }
            table->setItem(row, column, item);
        }
    }

    // Switching sorting on sorts at once by the column marked in the header, so row numbers taken
    // before this line may no longer fit.
    table->setSortingEnabled(sorting);
}

// Gives the rows in the order shown, which after sorting is not the order setTable() got. A cell
// without an item becomes an empty text, so each row has six texts and can be indexed by the
// column constants.
QList<QStringList> NewNetwSettings::tableRows() const
{
    const QTableWidget *table = ui->tableNetwSet;
    QList<QStringList> rows;
    rows.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList texts;
        texts.reserve(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            texts.append(item != nullptr ? item->text() : QString());
        }
        rows.append(texts);
    }
    return rows;
}

void NewNetwSettings::showWaiting()
{
    ui->applyBtn->setEnabled(false);
    ui->closeBtn->setEnabled(false);
    ui->importBtn->setEnabled(false);
    ui->exportBtn->setEnabled(false);
    ui->numberBtn->setEnabled(false);
    ui->labelWait->setText(tr("Wait for the network configurations to be updated..."));
}

void NewNetwSettings::onApply()
{
    // The buttons have to be off before the pending events are handled, or a second click waiting
    // in the queue would start another Apply.
    showWaiting();
    // The sends block the GUI thread; let the wait text reach the screen first.
    QCoreApplication::processEvents();
    emit signalApplyChanges();
}

void NewNetwSettings::onClose()
{
    emit signalClose();
}

bool NewNetwSettings::eventFilter(QObject *watched, QEvent *event)
{
    // A true result ends the event here, so the button does not see a key that
    // handlePushButtonKey() has dealt with.
    return handlePushButtonKey(watched, event) || QDialog::eventFilter(watched, event);
}

// For numberFrom(): the masks of these interfaces can supply the subnet, and their addresses are
// never given to a row.
void NewNetwSettings::setInterfaces(const QList<interfaces_t> &interfaces)
{
    m_interfaces = interfaces;
}

void NewNetwSettings::onImportPlan()
{
    const QString path = Prompts::openFileName(
            this, tr("Import Plan"), QString(), tr("Address plans (*.csv *.json);;All files (*)"));
    if (!path.isEmpty())
        importPlan(path);
}

void NewNetwSettings::onExportPlan()
{
    const QString path = Prompts::saveFileName(this,
                                               tr("Export Plan"),
                                               QStringLiteral("address-plan.csv"),
                                               tr("CSV (*.csv);;JSON (*.json)"));
    if (!path.isEmpty())
        exportPlan(path);
}

void NewNetwSettings::onNumberFrom()
{
    QTableWidget *table = ui->tableNetwSet;
    QString proposed;
    // selectedRows() lists rows whose cells are all selected, in no promised order, so the topmost
    // one is searched for.
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        int first = selected.first().row();
        for (const QModelIndex &index : selected)
            first = std::min(first, index.row());
        if (const QTableWidgetItem *item = table->item(first, addressColumn))
            proposed = item->text();
    }
    const QString first = Prompts::text(
            this, tr("Number From"), tr("First address of the selected rows:"), proposed);
    // An empty text means that the prompt was cancelled or left blank.
    if (!first.isEmpty())
        numberFrom(first);
}

// The plan is read and checked as a whole before a cell is touched, so one that is not valid
// changes nothing. A valid plan gives true even if none of its rows found a device; the notes at
// the end tell the user.
bool NewNetwSettings::importPlan(const QString &path)
{
    const QString title = tr("Import Plan");
    const AddressPlan::Result plan = AddressPlan::readFile(path);
    if (plan.status != AddressPlan::Status::Valid) {
        QStringList lines;
        for (int i = 0; i < plan.errors.size() && i < maxListedLines; ++i)
            lines << plan.errors.at(i).message();
        if (plan.errors.size() > maxListedLines)
            lines << tr("... and %1 more").arg(plan.errors.size() - maxListedLines);
        MessageBoxes::critical(this,
                               title,
                               tr("The plan cannot be used; nothing was changed.") +
                                       QLatin1String("\n\n") + lines.join(QLatin1Char('\n')));
        return false;
    }

    QTableWidget *table = ui->tableNetwSet;
    const bool sorting = table->isSortingEnabled();
    // If the table were sorted by address, setting a new address could move the row, and the mask
    // and gateway would then land in the row of another device.
    table->setSortingEnabled(false);
    QStringList unmatched;
    QStringList dhcpRows;
    int filled = 0;
    for (const AddressPlanRow &row : plan.rows) {
        int tableRow = -1;
        // Compares the parsed addresses, not the texts, so a different spelling that parses to the
        // same value still matches. The first match ends the search.
        for (int r = 0; r < table->rowCount() && tableRow < 0; ++r) {
            const QTableWidgetItem *item = table->item(r, macColumn);
            if (item && changeNetworkConfiguration::parseMacText(item->text()) == row.mac)
                tableRow = r;
        }
        // This comes before the DHCP check, so a plan row that has no device and also switches
        // DHCP on is listed once, as unmatched.
        if (tableRow < 0) {
            unmatched << tr("%1 (line %2)").arg(row.macAddress).arg(row.line);
            continue;
        }
        // Every row of this dialog goes out with DHCP off.
        if (row.dhcp) {
            dhcpRows << tr("%1 (line %2)").arg(row.macAddress).arg(row.line);
            continue;
        }
        // The number is in host byte order: 0xC0A80105 becomes 192.168.1.5. The items exist
        // because setTable() creates one for each of the six columns.
        table->item(tableRow, addressColumn)->setText(QHostAddress(row.ip).toString());
        table->item(tableRow, maskColumn)->setText(QHostAddress(row.mask).toString());
        table->item(tableRow, gatewayColumn)->setText(QHostAddress(row.gateway).toString());
        ++filled;
    }
    table->setSortingEnabled(sorting);

    QStringList notes;
    if (!unmatched.isEmpty()) {
        notes << tr("These rows of the plan have no device in this list:") + QLatin1Char('\n') +
                         unmatched.mid(0, maxListedLines).join(QLatin1Char('\n'));
    }
    if (!dhcpRows.isEmpty()) {
        notes << tr("These rows of the plan switch DHCP on, which this dialog does not send "
                    "(use lumetra-cli set-network --plan); their cells were left as they "
                    "were:") +
                         QLatin1Char('\n') +
                         dhcpRows.mid(0, maxListedLines).join(QLatin1Char('\n'));
    }
    for (const AddressPlan::Issue &issue : plan.warnings)
        notes << tr("Warning: %1").arg(issue.message());
    // If each row of the plan was filled in and there are no warnings, no box appears; the changed
    // cells show the result.
    if (!notes.isEmpty()) {
        MessageBoxes::information(
                this,
                title,
                tr("%n row(s) filled in; nothing is sent until Apply.", "", filled) +
                        QLatin1String("\n\n") + notes.join(QLatin1String("\n\n")));
    }
    return true;
}

// Goes through the whole table before it writes, so that one message can list the faults of
// several rows. A single fault prevents the export, and the file at the path stays as it was.
bool NewNetwSettings::exportPlan(const QString &path)
{
    const QString title = tr("Export Plan");
    QList<AddressPlanRow> rows;
    QStringList faults;
    const QList<QStringList> texts = tableRows();
    for (int i = 0; i < texts.size(); ++i) {
        const QStringList &cells = texts.at(i);
        AddressPlanRow row;
        row.group = cells.value(0);
        row.serialNumber = cells.value(1);
        row.macAddress = cells.value(macColumn).trimmed();
        row.mac = changeNetworkConfiguration::parseMacText(row.macAddress);
        if (row.mac.isEmpty())
            faults << tr("row %1: '%2' is not a MAC address").arg(i + 1).arg(row.macAddress);
        // Each pair joins a column to the field it fills, so the loop body writes straight into
        // row. Messages count rows from 1: index 0 is reported as row 1.
        for (const auto &[column, value] : {std::pair(addressColumn, &row.ip),
                                            std::pair(maskColumn, &row.mask),
                                            std::pair(gatewayColumn, &row.gateway)}) {
            const std::optional<quint32> address =
                    changeNetworkConfiguration::parseAddressText(cells.value(column));
            if (address)
                *value = *address;
            else
                faults << tr("row %1: '%2' is not an IPv4 address")
                                  .arg(i + 1)
                                  .arg(cells.value(column));
        }
        // A faulty row is added as well, which does no harm, since rows is used only when there
        // are no faults.
        rows << row;
    }
    if (!faults.isEmpty()) {
        MessageBoxes::critical(this,
                               title,
                               tr("The table is no plan; nothing was written.") +
                                       QLatin1String("\n\n") +
                                       faults.mid(0, maxListedLines).join(QLatin1Char('\n')));
        return false;
    }
    // The ending of the path decides the format, not the filter picked in the prompt: plan.JSON
    // gives JSON, and a name without an ending gives CSV.
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    const QByteArray data = (json ? AddressPlan::toJson(rows) : AddressPlan::toCsv(rows)).toUtf8();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). After a
    // failed open, a short write or a failed commit, an existing file therefore keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        MessageBoxes::critical(
                this, title, tr("'%1' could not be written: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// Gives the selected rows rising free addresses from the first one on, together with the subnet's
// mask. It works in three stages: find the mask, collect the used addresses, then walk through the
// subnet. The cells are written only when there is an address for each row, so a false result
// leaves the table unchanged.
bool NewNetwSettings::numberFrom(const QString &firstAddress)
{
    const QString title = tr("Number From");
    QTableWidget *table = ui->tableNetwSet;
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows << index.row();
    // In ascending order the topmost selected row gets the lowest address, whatever the order of
    // selection.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) {
        MessageBoxes::information(this, title, tr("Select the rows to number first."));
        return false;
    }
    const std::optional<quint32> first = changeNetworkConfiguration::parseAddressText(firstAddress);
    if (!first) {
        MessageBoxes::critical(
                this,
                title,
                tr("'%1' is not an IPv4 address (four decimal octets).").arg(firstAddress));
        return false;
    }

    // The subnet: the interface's that holds the address, else the first selected row's mask.
    std::optional<quint32> mask;
    // Addresses the walk must skip: those of the interfaces, of the rows as given and of the cells
    // as they stand now.
    QSet<quint32> used;
    for (const interfaces_t &entry : qAsConst(m_interfaces)) {
        const std::optional<quint32> ip = changeNetworkConfiguration::parseAddressText(entry.ip);
        const std::optional<quint32> entryMask =
                changeNetworkConfiguration::parseAddressText(entry.mask);
        if (!ip)
            continue;
        // Added before the subnet is compared, and the loop goes on after a mask is found, so the
        // address of each interface that can be read counts as used.
        used << *ip;
        if (!mask && entryMask && AddressRules::isContiguousMask(*entryMask) &&
            (*ip & *entryMask) == (*first & *entryMask))
            mask = *entryMask;
    }
    if (!mask) {
        const std::optional<quint32> rowMask = changeNetworkConfiguration::parseAddressText(
                table->item(rows.first(), maskColumn)->text());
        if (rowMask && AddressRules::isContiguousMask(*rowMask) && *rowMask != 0)
            mask = *rowMask;
    }
    // The walk below leaves out the lowest and the highest address of the subnet, so a /31 mask,
    // for instance, would leave it none to give.
    if (!mask || AddressRules::prefixLength(*mask) > AddressRules::maxPrefixWithBroadcast) {
        MessageBoxes::critical(this,
                               title,
                               tr("No interface lies on the subnet of %1, and the first selected "
                                  "row has no subnet mask that numbering could use.")
                                       .arg(QHostAddress(*first).toString()));
        return false;
    }

    // Text that is no address, such as an empty cell, is passed over without a message.
    const auto addAddress = [&used](const QString &text) {
        if (const std::optional<quint32> address =
                    changeNetworkConfiguration::parseAddressText(text))
            used << *address;
    };
    // This includes the selected rows. If two devices were given as .20 and .21 and both are
    // numbered from .20, they get .22 and .23, provided those are free.
    for (const QStringList &given : qAsConst(m_givenRows)) {
        addAddress(given.value(addressColumn));
        addAddress(given.value(gatewayColumn));
    }
    // The address cells of the selected rows are about to be overwritten and do not count here.
    // Their gateway cells stay as they are, so those do.
    for (int r = 0; r < table->rowCount(); ++r) {
        if (!rows.contains(r))
            addAddress(table->item(r, addressColumn)->text());
        addAddress(table->item(r, gatewayColumn)->text());
    }

    const quint32 network = *first & *mask;
    const quint32 broadcast = network | ~*mask;
    // No host takes an address of 0.0.0.0/8, of 127.0.0.0/8 or from 224.0.0.0 on: the walk
    // passes over either block in one step and ends where multicast begins, so it takes no
    // more steps than rows and used addresses (and two).
    QStringList addresses;
    // Starts at the first address itself and only goes up, so free addresses below it are not
    // used. The broadcast address ends the walk and is never given out.
    for (quint64 candidate = *first; candidate < broadcast && addresses.size() < rows.size();
         ++candidate) {
        const quint32 address = quint32(candidate);
        if (!AddressRules::nonHostReason(address).isEmpty()) {
            if (address >= firstMulticast)
                break;
            candidate |= ~blockMask;
            continue;
        }
        // The network address can turn up only as the very first candidate, when the user entered
        // it as the start.
        if (address == network || used.contains(address))
            continue;
        addresses << QHostAddress(address).toString();
    }
    if (addresses.size() < rows.size()) {
        MessageBoxes::critical(this,
                               title,
                               tr("From %1 on, the subnet %2 has free addresses for %3 of the "
                                  "%4 rows; nothing was changed.")
                                       .arg(QHostAddress(*first).toString(),
                                            AddressRules::subnetText(*first, *mask))
                                       .arg(addresses.size())
                                       .arg(rows.size()));
        return false;
    }

    const bool sorting = table->isSortingEnabled();
    // rows holds row numbers, which would point to other devices if the table were sorted again
    // after the first new address.
    table->setSortingEnabled(false);
    for (int i = 0; i < rows.size(); ++i) {
        table->item(rows.at(i), addressColumn)->setText(addresses.at(i));
        table->item(rows.at(i), maskColumn)->setText(QHostAddress(*mask).toString());
    }
    table->setSortingEnabled(sorting);
    return true;
}

// Expects a freshly made dialog or one that showWaiting() has locked. It fills the table with the
// applied rows, adds a result column from the rescan and leaves just the controls that suit a
// report.
void NewNetwSettings::showConfirmation(const QList<QStringList> &appliedRows,
                                       const QList<Device_t> &devices)
{
    setTable(appliedRows);
    QTableWidget *table = ui->tableNetwSet;
    table->setSortingEnabled(false);
    // The column has to exist before its header and cells are set, because the table does not take
    // items outside its size.
    table->setColumnCount(confirmationColumn + 1);
    table->setHorizontalHeaderItem(confirmationColumn, new QTableWidgetItem(tr("After Rescan")));
    // Read back from the table because setTable() may have sorted the rows: index r here is table
    // row r, which need not hold for appliedRows.
    const QList<QStringList> applied = tableRows();
    for (int r = 0; r < table->rowCount(); ++r) {
        const QStringList &cells = applied.at(r);
        AddressPlanRow row;
        row.mac = changeNetworkConfiguration::parseMacText(cells.value(macColumn));
        const std::optional<quint32> ip =
                changeNetworkConfiguration::parseAddressText(cells.value(addressColumn));
        const std::optional<quint32> mask =
                changeNetworkConfiguration::parseAddressText(cells.value(maskColumn));
        const std::optional<quint32> gateway =
                changeNetworkConfiguration::parseAddressText(cells.value(gatewayColumn));
        QString text;
        // One unreadable field is enough for this answer, and such a row is not looked up among
        // the devices.
        if (row.mac.isEmpty() || !ip || !mask || !gateway) {
            text = tr("not sent");
        } else {
            row.ip = *ip;
            row.mask = *mask;
            row.gateway = *gateway;
            int found = -1;
            // outcome() hands back the index of the device through found. It is used only for
            // Unchanged, where the text shows the settings that the device reports.
            switch (AddressPlan::outcome(row, devices, &found)) {
            case AddressPlan::Outcome::Confirmed:
                text = tr("answers at its new settings");
                break;
            case AddressPlan::Outcome::Unchanged:
                // The three values go into one arg() call, so a percent sign with a digit inside a
                // value is not taken for a placeholder.
                text = tr("answers at %1 (mask %2, gateway %3)")
                               .arg(devices.at(found).ipAddress,
                                    devices.at(found).subnetMask,
                                    devices.at(found).gateway);
                break;
            case AddressPlan::Outcome::Missing:
                text = tr("not found");
                break;
            }
        }
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(r, confirmationColumn, item);
        // Covers the new column and the three that setTable() leaves editable.
        for (int column = 0; column <= confirmationColumn; ++column) {
            if (QTableWidgetItem *cell = table->item(r, column))
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        }
    }
    // Switched on whatever it was before, so the user can sort by result. It comes after the loop
    // because sorting would move rows while their results are being set.
    table->setSortingEnabled(true);
    ui->label->setText(tr("The rescan after Apply: whether each device answers at its new "
                          "settings"));
    // Export is not hidden: the applied rows can still be saved from the report.
    for (QPushButton *button : {ui->applyBtn, ui->importBtn, ui->numberBtn})
        button->hide();
    ui->closeBtn->setText(tr("Close"));
    ui->closeBtn->setAccessibleName(tr("Close"));
    // Needed if showWaiting() has run on this dialog, since it switches Close off; the wait text
    // is cleared for the same reason.
    ui->closeBtn->setEnabled(true);
    ui->labelWait->clear();
}

// Returns null when nothing was applied. Otherwise the dialog is shown without blocking the caller
// and is deleted after Close, so the pointer must not be used beyond that.
NewNetwSettings *NewNetwSettings::openConfirmation(QWidget *parent,
                                                   const QList<QStringList> &appliedRows,
                                                   const QList<Device_t> &devices)
{
    if (appliedRows.isEmpty())
        return nullptr;
    auto *dialog = new NewNetwSettings(parent);
    dialog->showConfirmation(appliedRows, devices);
    // The signal comes from the dialog's own onClose(), so the deletion has to wait until that
    // call has returned.
    connect(dialog, &NewNetwSettings::signalClose, dialog, &QObject::deleteLater);
    dialog->show();
    return dialog;
}
