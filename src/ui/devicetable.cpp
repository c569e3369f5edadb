#include "devicetable.h"
#include "ui_mainwindow.h"

#include "discovery/catalog.h"
#include "iptablewidgetitem.h"
#include "uiresources.h"

#include <QCheckBox>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

constexpr int devicePictureSize = 90;
constexpr int selectionColumnWidth = 80;
constexpr int iconColumnWidth = 96;

// The group digit of a device code: its first digit, with 4 (the driver and its bridge) counted
// as 1 (power supplies); 0 when the code does not start with a digit.
int deviceGroupDigit(const QString &code)
{
    if (code.isEmpty() || code.at(0) < QLatin1Char('0') || code.at(0) > QLatin1Char('9'))
        return 0;
    const int digit = code.at(0).unicode() - '0';
    return digit == 4 ? 1 : digit;
}

// A round mark in the state's colour: a ring while waiting, a dot while running, a tick, a
// cross, a clock's hands, a bar. Painted afresh each time (a few times per device and queue):
// no pixmap outlives the application.
QIcon rowStateIcon(DeviceTable::RowState state)
{
    using State = DeviceTable::RowState;
    QColor colour(0x75, 0x75, 0x75);
    if (state == State::Running)
        colour = QColor(0x47, 0x85, 0xff);
    else if (state == State::Completed)
        colour = QColor(0x2e, 0x7d, 0x32);
    else if (state == State::Failed)
        colour = QColor(0xc6, 0x28, 0x28);
    else if (state == State::TimedOut)
        colour = QColor(0xb2, 0x6a, 0x00);

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF round(1.5, 1.5, 13, 13);
    if (state == State::Waiting) {
        painter.setPen(QPen(colour, 2));
        painter.drawEllipse(round);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(round);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (state == State::Completed) {
            painter.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5.5}}));
        } else if (state == State::Failed) {
            painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        } else if (state == State::TimedOut) {
            painter.drawPolyline(QPolygonF({{8, 4.5}, {8, 8}, {11, 9.5}}));
        } else if (state == State::NotStarted) {
            painter.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        }
    }
    painter.end();
    // The table is locked while a queue runs: the states keep their colours all the same.
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
}

} // namespace

DeviceTable::DeviceTable(const Context &context, QObject *parent)
    : QObject(parent)
    , window(context.window)
    , ui(context.ui)
    , deviceList(context.deviceList)
    , deviceWarnings(context.deviceWarnings)
{
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(SelectionColumn, QHeaderView::Fixed);
    header->resizeSection(SelectionColumn, selectionColumnWidth);
    header->setSectionResizeMode(IconColumn, QHeaderView::Fixed);
    header->resizeSection(IconColumn, iconColumnWidth);
    for (int column : {GroupColumn, ModuleIdColumn, IpColumn})
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    table->hideColumn(SelectionColumn);
}

void DeviceTable::clear()
{
    ui->tableWidgetDeviceFirstTable->setRowCount(0);
}

void DeviceTable::setSelectionColumnVisible(bool visible)
{
    ui->tableWidgetDeviceFirstTable->setColumnHidden(SelectionColumn, !visible);
}

void DeviceTable::fillDeviceTable(int count)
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
            items[IpColumn]->setIcon(window->style()->standardIcon(QStyle::SP_MessageBoxWarning));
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
        connect(checkBox, &QCheckBox::stateChanged, this, &DeviceTable::signalTicksChanged);
    }

    table->setSortingEnabled(true);
    refreshRowVisibility();
}

// ---- rows and their devices

int DeviceTable::rowCount() const
{
    return ui->tableWidgetDeviceFirstTable->rowCount();
}

int DeviceTable::deviceIndexOfRow(int row) const
{
    const QTableWidgetItem *item = ui->tableWidgetDeviceFirstTable->item(row, SelectionColumn);
    if (!item)
        return -1;
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    return ok && index >= 0 && index < deviceList.size() ? index : -1;
}

int DeviceTable::rowOfDevice(int index) const
{
    if (index < 0)
        return -1;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (deviceIndexOfRow(row) == index)
            return row;
    }
    return -1;
}

const Device_t *DeviceTable::deviceOfRow(int row) const
{
    const int index = deviceIndexOfRow(row);
    return index >= 0 ? &deviceList.at(index) : nullptr;
}

const Device_t *DeviceTable::deviceOf(const QTableWidgetItem *item) const
{
    if (!item)
        return nullptr;
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    return ok && index >= 0 && index < deviceList.size() ? &deviceList.at(index) : nullptr;
}

const Device_t *DeviceTable::currentDevice() const
{
    return deviceOf(ui->tableWidgetDeviceFirstTable->currentItem());
}

int DeviceTable::currentDeviceIndex() const
{
    const QTableWidgetItem *item = ui->tableWidgetDeviceFirstTable->currentItem();
    if (!deviceOf(item))
        return -1;
    return item->data(Qt::UserRole).toInt();
}

// ---- selection ticks

QCheckBox *DeviceTable::selectionBox(int row) const
{
    return qobject_cast<QCheckBox *>(
            ui->tableWidgetDeviceFirstTable->cellWidget(row, SelectionColumn));
}

bool DeviceTable::hasTick(int row) const
{
    return selectionBox(row) != nullptr;
}

bool DeviceTable::isTicked(int row) const
{
    const QCheckBox *box = selectionBox(row);
    return box && box->isChecked();
}

void DeviceTable::setTicked(int row, bool ticked)
{
    if (QCheckBox *box = selectionBox(row))
        box->setChecked(ticked);
}

bool DeviceTable::isTickEnabled(int row) const
{
    const QCheckBox *box = selectionBox(row);
    return box && box->isEnabled();
}

void DeviceTable::setTickEnabled(int row, bool enabled)
{
    if (QCheckBox *box = selectionBox(row))
        box->setEnabled(enabled);
}

// ---- group filter

void DeviceTable::toggleFilter()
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

void DeviceTable::switchFilterOff()
{
    filterOff = false;
    toggleFilter();
}

void DeviceTable::highlightFilterButton(bool highlighted)
{
    ui->filterBtn->setStyleSheet(highlighted ? selectedButtonStyle() : QString());
}

void DeviceTable::refreshRowVisibility()
{
    if (filterOff) {
        QTableWidget *table = ui->tableWidgetDeviceFirstTable;
        for (int row = 0; row < table->rowCount(); ++row)
            table->showRow(row);
        return;
    }
    emit signalFilterLabelWanted();
    applyGroupFilter();
}

void DeviceTable::applyGroupFilter()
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

void DeviceTable::alignGroupFilter()
{
    if (firstSelectionPending)
        return;
    if (const Device_t *device = currentDevice()) {
        // A device outside the three groups (the tools, MicroTCA) leaves the choice as it is.
        const int group = deviceGroupDigit(device->code);
        if (group >= 1 && group <= ui->comboBoxDeviceFilter->count())
            ui->comboBoxDeviceFilter->setCurrentIndex(group - 1);
    }
}

// ---- states of an update queue

QString DeviceTable::rowStateText(RowState state)
{
    switch (state) {
    case RowState::None:
        break;
    case RowState::Waiting:
        return tr("Waiting");
    case RowState::Running:
        return tr("Running");
    case RowState::Completed:
        return tr("Completed");
    case RowState::Failed:
        return tr("Failed");
    case RowState::TimedOut:
        return tr("Timed out");
    case RowState::NotStarted:
        return tr("Not started");
    }
    return QString();
}

void DeviceTable::setRowState(int deviceIndex, RowState state)
{
    const int row = rowOfDevice(deviceIndex);
    if (row < 0)
        return;
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    QTableWidgetItem *item = table->item(row, SelectionColumn);
    if (!item) {
        item = new QTableWidgetItem;
        item->setData(Qt::UserRole, deviceIndex);
        table->setItem(row, SelectionColumn, item);
    }
    if (state == RowState::None) {
        item->setData(Qt::DecorationRole, QVariant());
        item->setData(Qt::ToolTipRole, QVariant());
        item->setData(Qt::AccessibleTextRole, QVariant());
        return;
    }
    const QString text = rowStateText(state);
    item->setData(Qt::DecorationRole, rowStateIcon(state));
    item->setData(Qt::ToolTipRole, text);
    item->setData(Qt::AccessibleTextRole, text);
}

void DeviceTable::clearRowStates()
{
    for (int row = 0; row < rowCount(); ++row)
        setRowState(deviceIndexOfRow(row), RowState::None);
}
