/*
 * Fills the device table and manages its ticks, update states and two filters. Each item stores
 * its device's index in deviceList under Qt::UserRole, so a row still leads to its device after
 * sorting, and row numbers must not be used as device indexes. Filters only hide rows.
 * reportedTicks, indexed by device, remembers the last tick state announced; itemChanged leads to
 * noteTickChange(), which compares with it and emits a signal only on a real change. clear()
 * empties rows and memory together, and fillDeviceTable() builds both up again.
 */
#include "devicetable.h"
#include "ui_mainwindow.h"

#include "discovery/catalog.h"
#include "iptablewidgetitem.h"
#include "uiresources.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int devicePictureSize = 90;
constexpr int selectionColumnWidth = 80;
constexpr int iconColumnWidth = 96;
constexpr qreal disabledTickOpacity = 0.4;

// The group digit of a device code: its first digit, with 4 (the driver and its bridge) counted
// as 1 (power supplies); 0 when the code does not start with a digit.
int deviceGroupDigit(const QString &code)
{
    // Comparing with '0' and '9' keeps out digits of other scripts, so the subtraction stays
    // within 0 to 9. A code starting with 2 gives 2, one starting with 4 gives 1, one starting
    // with a letter gives 0.
    if (code.isEmpty() || code.at(0) < QLatin1Char('0') || code.at(0) > QLatin1Char('9'))
        return 0;
    const int digit = code.at(0).unicode() - '0';
    return digit == 4 ? 1 : digit;
}

// A tick can be changed while its item is user-checkable; an item without that flag shows its
// tick greyed.
bool tickEnabled(Qt::ItemFlags flags)
{
    // Both flags are needed: an item that is checkable but disabled cannot be turned either.
    return (flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsEnabled);
}

// Draws the selection ticks in the middle of their cells and turns them on a click or the select
// key: one delegate for the column, not a widget per row.
class SelectionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // Noted before the flag is cleared below. The flag is there only for items with a check
        // state, so a cell without one is drawn without a tick.
        const bool hasTick = cell.features & QStyleOptionViewItem::HasCheckIndicator;
        const QRect tick = tickRect(cell);
        // The cell as any other (background, selection, focus), then the tick.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        // With the indicator flag gone, the style does not draw a second tick at its usual place.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        if (!hasTick)
            return;

        QStyleOptionViewItem box(cell);
        box.rect = tick;
        // The cell has already drawn the focus frame, so the box must not draw one of its own.
        box.state = cell.state & ~QStyle::State_HasFocus;
        const bool enabled = tickEnabled(index.flags());
        if (!enabled) {
            // Greyed as a disabled check box is, whatever the style makes of the state alone.
            box.state &= ~QStyle::State_Enabled;
            box.palette.setCurrentColorGroup(QPalette::Disabled);
        }
        switch (cell.checkState) {
        case Qt::Unchecked:
            box.state |= QStyle::State_Off;
            break;
        case Qt::PartiallyChecked:
            box.state |= QStyle::State_NoChange;
            break;
        case Qt::Checked:
            box.state |= QStyle::State_On;
            break;
        }
        // The view uses the same painter for its other cells, so the opacity must be put back.
        painter->save();
        if (!enabled)
            painter->setOpacity(disabledTickOpacity);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
        painter->restore();
    }

    // True means the event is used up; false leaves it to the view. The base class would test
    // clicks against the style's usual indicator place, while paint() centres the tick, so both
    // methods here go through tickRect().
    bool editorEvent(QEvent *event,
                     QAbstractItemModel *model,
                     const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QVariant value = index.data(Qt::CheckStateRole);
        // Turned away are cells without a check state, ticks that are locked, and a table that is
        // disabled as a whole.
        if (!value.isValid() || !tickEnabled(model->flags(index)) ||
            !(option.state & QStyle::State_Enabled)) {
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QStyleOptionViewItem cell(option);
            initStyleOption(&cell, index);
            // Other buttons, and clicks beside the tick, fall through to the view's normal
            // handling.
            if (mouse->button() != Qt::LeftButton || !tickRect(cell).contains(mouse->pos()))
                return false;
            // The press is taken, so a click on a tick does not select its row.
            if (event->type() != QEvent::MouseButtonRelease)
                return true;
            // The tick turns on release. A double click arrives as press, release, double click,
            // release, so it turns the tick twice and ends where it began.
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        // Anything but Checked becomes Checked, including a partly checked state.
        const Qt::CheckState state = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked
                                             ? Qt::Unchecked
                                             : Qt::Checked;
        // Changing the model raises itemChanged, which is how noteTickChange() learns of the click
        // or key.
        return model->setData(index, state, Qt::CheckStateRole);
    }

private:
    // The indicator's own size, in the middle of the cell.
    static QRect tickRect(const QStyleOptionViewItem &cell)
    {
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        QStyleOptionViewItem probe(cell);
        // Set on the copy so that the style returns the size of an indicator whatever the caller's
        // features are. Only the size is used; the style's position is ignored.
        probe.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QSize size =
                style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &probe, widget).size();
        return QStyle::alignedRect(cell.direction, Qt::AlignCenter, size, cell.rect);
    }
};


// A round mark in the state's colour: a ring while waiting, a dot while running, a tick, a
// cross, a clock's hands, a bar. Painted afresh each time (a few times per device and queue):
// no pixmap outlives the application.
QIcon rowStateIcon(DeviceTable::RowState state)
{
    using State = DeviceTable::RowState;
    // Grey stays for the states not named below, such as Waiting and NotStarted.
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
    // The circle runs from 1.5 to 14.5. The ring's pen, 2 wide, adds 1 on each side, so it reaches
    // from 0.5 to 15.5 and is not cut off by the 16-pixel pixmap.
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
    // The painter must let go of the pixmap before the icon takes it.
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
    , tableWidget(context.ui->tableWidgetDeviceFirstTable)
    , filterField(context.ui->lineEditDeviceFilter)
{
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    QHeaderView *header = table->horizontalHeader();
    // Tick and picture columns keep a fixed width; the three columns named below share the space
    // left over.
    header->setSectionResizeMode(SelectionColumn, QHeaderView::Fixed);
    header->resizeSection(SelectionColumn, selectionColumnWidth);
    header->setSectionResizeMode(IconColumn, QHeaderView::Fixed);
    header->resizeSection(IconColumn, iconColumnWidth);
    for (int column : {GroupColumn, ModuleIdColumn, IpColumn})
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    // The ticks exist from the first fill but stay out of sight until
    // setSelectionColumnVisible(true).
    table->hideColumn(SelectionColumn);
    // A view does not own its delegate, so this object is made the parent and deletes it.
    table->setItemDelegateForColumn(SelectionColumn, new SelectionDelegate(this));
    connect(table, &QTableWidget::itemChanged, this, &DeviceTable::noteTickChange);

    // Both filters end in eventFilter(), which tells the two widgets apart by pointer.
    table->installEventFilter(this);
    ui->lineEditDeviceFilter->installEventFilter(this);
    connect(ui->lineEditDeviceFilter, &QLineEdit::textChanged, this, &DeviceTable::applyFilters);
}

void DeviceTable::clear()
{
    // Rows and remembered ticks go together. Left behind, an old true would make the first tick of
    // the next device at that index look already reported.
    ui->tableWidgetDeviceFirstTable->setRowCount(0);
    reportedTicks.clear();
}

void DeviceTable::setSelectionColumnVisible(bool visible)
{
    ui->tableWidgetDeviceFirstTable->setColumnHidden(SelectionColumn, !visible);
}

// Pictures are loaded and scaled once per path and then taken from the cache. A file that fails to
// load is cached as a null pixmap, so it is not tried again for each row. The proportions are
// kept: 180 by 120 becomes 90 by 60.
QPixmap DeviceTable::devicePicture(const Device_t &device)
{
    const QString path = deviceImagePath(device.code, device.brand);
    if (path.isEmpty())
        return QPixmap();
    auto cached = pictures.constFind(path);
    if (cached == pictures.constEnd()) {
        QPixmap pixmap;
        if (pixmap.load(path)) {
            pixmap = pixmap.scaled(devicePictureSize,
                                   devicePictureSize,
                                   Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
        }
        cached = pictures.insert(path, pixmap);
    }
    return *cached;
}

// Appends rows for the first count devices of the list below the rows already there, so clear()
// has to come first when the list is shown afresh.
void DeviceTable::fillDeviceTable(int count)
{
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells would land in another device's row.
    table->setSortingEnabled(false);
    // No sort column, so switching sorting on again at the end leaves the rows in the order of the
    // list.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    // Limits count to the devices there are: 5 with three devices gives 3, and a negative count
    // gives 0.
    const int rows = qMax(0, qMin(count, deviceList.size()));
    const int firstRow = table->rowCount();
    if (rows > 0) {
        // Painted once, when the rows are all there.
        const bool updates = table->updatesEnabled();
        // The previous setting is restored afterwards, not simply switched on, so a caller that
        // holds back painting itself is not overruled.
        table->setUpdatesEnabled(false);
        table->setRowCount(firstRow + rows);
        const QIcon warningIcon = window->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        // noteTickChange() ignores an index without an entry here, so each device gets one. It
        // starts false, matching the unticked item made below.
        while (reportedTicks.size() < deviceList.size())
            reportedTicks.append(false);

        for (int index = 0; index < rows; ++index) {
            const Device_t &device = deviceList.at(index);
            const int row = firstRow + index;

            auto *tick = new QTableWidgetItem;
            Qt::ItemFlags tickFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            // A current transducer still gets a tick, but without this flag it is drawn greyed and
            // cannot be turned by click or key.
            if (!isCurrentTransducer(device.code))
                tickFlags |= Qt::ItemIsUserCheckable;
            tick->setFlags(tickFlags);
            tick->setCheckState(Qt::Unchecked);
            tick->setData(Qt::AccessibleTextRole,
                          tr("Update %1 at %2").arg(device.group, device.ipAddress));

            auto *picture = new QTableWidgetItem;
            const QPixmap pixmap = devicePicture(device);
            // Without a picture the cell stays empty; its accessible text is set in either case.
            if (!pixmap.isNull())
                picture->setData(Qt::DecorationRole, pixmap);
            picture->setData(Qt::AccessibleTextRole, device.description);

            // The position in this array is the column number, so the order must match the column
            // constants; items[IpColumn] below relies on it.
            QTableWidgetItem *const items[] = {
                    tick,
                    picture,
                    new QTableWidgetItem(device.group),
                    new QTableWidgetItem(device.moduleId),
                    new IpTableWidgetItem(device.ipAddress),
                    new QTableWidgetItem(device.firmwareVersion),
            };
            // An index without warnings gives an empty list, and the address then gets neither
            // icon nor tooltip.
            const QStringList warnings = deviceWarnings.value(index);
            if (!warnings.isEmpty()) {
                items[IpColumn]->setIcon(warningIcon);
                items[IpColumn]->setToolTip(warnings.join(QLatin1Char('\n')));
            }
            for (int column = 0; column < int(std::size(items)); ++column) {
                // Set on each cell, not only the first, because currentDevice() starts from
                // whichever cell is current.
                items[column]->setData(Qt::UserRole, index);
                if (column >= GroupColumn)
                    items[column]->setTextAlignment(Qt::AlignCenter);
                table->setItem(row, column, items[column]);
            }
        }
        table->setUpdatesEnabled(updates);
    }

    table->setSortingEnabled(true);
    // New rows start visible, so filters already in force have to be applied to them, and this
    // also holds when no row was added.
    refreshRowVisibility();
}

// ---- rows and their devices

int DeviceTable::rowCount() const
{
    return ui->tableWidgetDeviceFirstTable->rowCount();
}

// Reads the index from the row's first cell and gives -1 if the cell is missing, holds no number
// or points outside the list. After sorting, row 0 may well hold device 7.
int DeviceTable::deviceIndexOfRow(int row) const
{
    const QTableWidgetItem *item = ui->tableWidgetDeviceFirstTable->item(row, SelectionColumn);
    if (!item)
        return -1;
    // An item without stored data also converts to 0; only this flag tells that from device 0.
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    return ok && index >= 0 && index < deviceList.size() ? index : -1;
}

// Searches row by row, since sorting can put a device anywhere. Hidden rows are found too. Loops
// over many devices should walk the rows instead.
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

// The pointer leads into deviceList, so it holds only until that list changes; keep a copy if
// events may run in between.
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
    // Checks that the stored index exists and is in range, so the number below can be returned as
    // it is.
    if (!deviceOf(item))
        return -1;
    return item->data(Qt::UserRole).toInt();
}

// ---- selection ticks

QTableWidgetItem *DeviceTable::selectionItem(int row) const
{
    QTableWidgetItem *item = ui->tableWidgetDeviceFirstTable->item(row, SelectionColumn);
    // A cell made by showRowState() has an icon but no check state, and must not count as a tick.
    return item && item->data(Qt::CheckStateRole).isValid() ? item : nullptr;
}

bool DeviceTable::hasTick(int row) const
{
    return selectionItem(row) != nullptr;
}

bool DeviceTable::isTicked(int row) const
{
    const QTableWidgetItem *item = selectionItem(row);
    return item && item->checkState() == Qt::Checked;
}

// Works on locked ticks as well and does nothing in a row without one. A real change is reported
// through noteTickChange().
void DeviceTable::setTicked(int row, bool ticked)
{
    if (QTableWidgetItem *item = selectionItem(row))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool DeviceTable::isTickEnabled(int row) const
{
    const QTableWidgetItem *item = selectionItem(row);
    return item && tickEnabled(item->flags());
}

void DeviceTable::setTickEnabled(int row, bool enabled)
{
    QTableWidgetItem *item = selectionItem(row);
    // Setting flags raises itemChanged even when nothing differs, so an unchanged state stops
    // here.
    if (!item || tickEnabled(item->flags()) == enabled)
        return;
    // Locking removes only the checkable flag, so the cell can still be selected. Unlocking adds
    // both flags that tickEnabled() asks for.
    item->setFlags(enabled ? item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                           : item->flags() & ~Qt::ItemIsUserCheckable);
}

// Every change of an item comes here; only a tick that changed is reported, once. Read from the
// item alone: asking an item for its row searches the table.
void DeviceTable::noteTickChange(QTableWidgetItem *item)
{
    if (!item || !item->data(Qt::CheckStateRole).isValid())
        return;
    bool ok = false;
    const int index = item->data(Qt::UserRole).toInt(&ok);
    if (!ok || index < 0 || index >= reportedTicks.size())
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    // Icons, tooltips and flags raise the same signal. Their tick equals the remembered one, so
    // they end here.
    if (reportedTicks.at(index) == ticked)
        return;
    // Stored before the signal, so a slot that changes ticks itself meets an up-to-date record.
    reportedTicks[index] = ticked;
    emit signalTicksChanged();
}

// ---- group filter

void DeviceTable::toggleFilter()
{
    QComboBox *comboBox = ui->comboBoxDeviceFilter;
    if (!filterOff) {
        // Collapsed, the box leaves the tab chain too, so the keyboard cannot reach it unseen.
        if (comboBox->hasFocus())
            ui->filterBtn->setFocus();
        // The box is squeezed to zero width rather than hidden, which is why its focus policy has
        // to change with it.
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
    // Pretends the filter is on, so that toggleFilter() takes its switching-off branch whatever
    // the state was before.
    filterOff = false;
    toggleFilter();
}

void DeviceTable::highlightFilterButton(bool highlighted)
{
    ui->filterBtn->setStyleSheet(highlighted ? selectedButtonStyle() : QString());
}

void DeviceTable::refreshRowVisibility()
{
    // Sent before the filters run, so a directly connected slot has finished by the time
    // applyFilters() reads the combo box.
    if (!filterOff)
        emit signalFilterLabelWanted();
    applyFilters();
}

void DeviceTable::applyGroupFilter()
{
    // While the group filter is off, the choice in the combo box has no effect on the rows.
    if (filterOff)
        return;
    applyFilters();
}

// One matching field is enough, and upper and lower case count as equal. An empty text matches
// each device, so an empty filter field hides nothing.
bool DeviceTable::matchesText(const Device_t &device, const QString &text)
{
    if (text.isEmpty())
        return true;
    for (const QString *field : {&device.ipAddress,
                                 &device.macAddress,
                                 &device.serialNumber,
                                 &device.group,
                                 &device.moduleId,
                                 &device.firmwareVersion}) {
        if (field->contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void DeviceTable::applyFilters()
{
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    const QString text = ui->lineEditDeviceFilter->text().trimmed();
    // Entry 0 of the box stands for group 1, entry 1 for group 2.
    const int shownGroup = ui->comboBoxDeviceFilter->currentIndex() + 1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, IconColumn);
        if (!item)
            continue;
        const Device_t *device = deviceOf(item);
        // A row must pass both filters. One without a device passes the text filter but counts as
        // group digit 0 in the group filter. The driver, whose code starts with 4, shows under
        // group 1.
        bool shown = !device || matchesText(*device, text);
        if (!filterOff)
            shown = shown && deviceGroupDigit(device ? device->code : QString()) == shownGroup;
        // Equal values mean the row is in the wrong state, such as hidden but to be shown. Rows
        // already right are left alone, which spares the table needless layout work.
        if (table->isRowHidden(row) == shown)
            table->setRowHidden(row, !shown);
    }
}

void DeviceTable::focusTextFilter()
{
    ui->lineEditDeviceFilter->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the first key typed replaces it.
    ui->lineEditDeviceFilter->selectAll();
}

// Escape in the text filter empties it. Space on a tick that can change turns it, rather than
// reaching the window's Space shortcut (New Scan).
bool DeviceTable::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends this event before it looks for a shortcut. Accepting it makes the key arrive as an
    // ordinary key press, which SelectionDelegate::editorEvent() then uses to turn the tick.
    if (watched == tableWidget && event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QTableWidgetItem *current = tableWidget->currentItem();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && current &&
            current->column() == SelectionColumn && !tableWidget->isColumnHidden(SelectionColumn) &&
            current->data(Qt::CheckStateRole).isValid() && tickEnabled(current->flags())) {
            event->accept();
            return true;
        }
    }
    // Clearing the field raises textChanged and so shows the rows again. With the field already
    // empty, Escape goes on to its usual handling.
    if (watched == filterField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        !filterField->text().isEmpty()) {
        filterField->clear();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DeviceTable::alignGroupFilter()
{
    if (firstSelectionPending)
        return;
    if (const Device_t *device = currentDevice()) {
        // A device outside the three groups (the tools, MicroTCA) leaves the choice as it is.
        const int group = deviceGroupDigit(device->code);
        // The upper limit follows the entries in the box: with three entries, digit 3 selects
        // index 2, while digits 0 and 5 select nothing.
        if (group >= 1 && group <= ui->comboBoxDeviceFilter->count())
            ui->comboBoxDeviceFilter->setCurrentIndex(group - 1);
    }
}

// ---- states of an update queue

QString DeviceTable::rowStateText(RowState state)
{
    switch (state) {
    // None has no wording and ends in the empty string below.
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
    // A device that has no row in the table is passed over silently.
    if (row >= 0)
        showRowState(row, deviceIndex, state);
}

// Puts the state into the first cell beside the tick, or removes it for None. The tick itself is
// not touched, and noteTickChange() therefore stays quiet.
void DeviceTable::showRowState(int row, int deviceIndex, RowState state)
{
    QTableWidget *table = ui->tableWidgetDeviceFirstTable;
    QTableWidgetItem *item = table->item(row, SelectionColumn);
    if (!item) {
        if (state == RowState::None)
            return;
        // The new cell gets the device index, so that deviceIndexOfRow() can read it, but no check
        // state, so hasTick() stays false for it.
        item = new QTableWidgetItem;
        item->setData(Qt::UserRole, deviceIndex);
        table->setItem(row, SelectionColumn, item);
    }
    if (state == RowState::None) {
        // An invalid value empties the role, so the icon, the tooltip and the spoken description
        // disappear together.
        item->setData(Qt::DecorationRole, QVariant());
        item->setData(Qt::ToolTipRole, QVariant());
        item->setData(Qt::AccessibleDescriptionRole, QVariant());
        return;
    }
    // The tick keeps its accessible name ("Update … at …"); the state is its description.
    const QString text = rowStateText(state);
    item->setData(Qt::DecorationRole, rowStateIcon(state));
    item->setData(Qt::ToolTipRole, text);
    item->setData(Qt::AccessibleDescriptionRole, text);
}

// Row by row: asking for each device's row again would search the table once per row.
void DeviceTable::clearRowStates()
{
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const int index = deviceIndexOfRow(row);
        // Rows that lead to no device in the list are left as they are.
        if (index >= 0)
            showRowState(row, index, RowState::None);
    }
}
