#pragma once

#include "discovery/device.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
namespace Ui {
class MainWindow;
}
QT_END_NAMESPACE

// The device table of the main window: its rows, one per device of the last scan, each carrying
// the device's index in deviceList; the group filter and the text filter above the table; the
// selection ticks of the update queue, checkable items drawn by one delegate. Every page finds the
// device of a row through this unit, never through the row number.
class DeviceTable : public QObject
{
    Q_OBJECT

public:
    // What the table works on; the window owns all of it and outlives the table.
    struct Context
    {
        QWidget *window;
        Ui::MainWindow *ui;
        const QList<Device_t> &deviceList;
        const QList<QStringList> &deviceWarnings;
    };

    explicit DeviceTable(const Context &context, QObject *parent = nullptr);

    // The columns of the table.
    enum Column {
        SelectionColumn = 0,
        IconColumn = 1,
        GroupColumn = 2,
        ModuleIdColumn = 3,
        IpColumn = 4,
        FirmwareColumn = 5
    };

    // Empties the table.
    void clear();
    // Appends one row per device of deviceList, from index 0 to count - 1, in list order. The
    // table neither sorts nor paints meanwhile, and takes its rows at once.
    void fillDeviceTable(int count);
    // Only the update page shows the selection column.
    void setSelectionColumnVisible(bool visible);

    int rowCount() const;
    // The device index a row shows; -1 for a row without one.
    int deviceIndexOfRow(int row) const;
    // The row that shows a device index; -1 for none.
    int rowOfDevice(int index) const;
    const Device_t *deviceOfRow(int row) const;
    // The device a table item stands for, through its device index; null for none.
    const Device_t *deviceOf(const QTableWidgetItem *item) const;
    const Device_t *currentDevice() const;
    // The device index of the current row; -1 for none.
    int currentDeviceIndex() const;

    // The selection ticks, by row. A change of a tick reaches signalTicksChanged().
    bool hasTick(int row) const;
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    bool isTickEnabled(int row) const;
    void setTickEnabled(int row, bool enabled);

    // Where a device stands in the running or last update queue, shown until the next scan as
    // the icon, tooltip and accessible text of its row's selection column; None shows nothing.
    enum class RowState { None, Waiting, Running, Completed, Failed, TimedOut, NotStarted };
    // By device index, whatever row shows the device now.
    void setRowState(int deviceIndex, RowState state);
    void clearRowStates();
    static QString rowStateText(RowState state);

    // The group filter: toggled by its button and action, applied on a change of its choice.
    bool isFilterOff() const { return filterOff; }
    void toggleFilter();
    void switchFilterOff();
    void applyGroupFilter();
    // Sets the group choice to the current device's group, once a row has been selected.
    void alignGroupFilter();
    // The first change of the table's selection ends the start's pending state.
    void noteRowSelected() { firstSelectionPending = false; }

    // The text filter: a row is shown only while its device's address, MAC, serial number,
    // group, module ID or firmware contains the text, whatever the case (as well as the group
    // filter's choice, when that is on).
    static bool matchesText(const Device_t &device, const QString &text);
    // Puts the keyboard into the text filter, its text selected.
    void focusTextFilter();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A row's selection tick changed.
    void signalTicksChanged();
    // The filter is about to be applied with the group choice: the window aligns the choice
    // and the pages that follow it (onChangeFilterLabel).
    void signalFilterLabelWanted();

private:
    void refreshRowVisibility();
    // The state of the row that shows the device index.
    void showRowState(int row, int deviceIndex, RowState state);
    // Shows the rows that both filters let through (the group filter only while it is on).
    void applyFilters();
    void highlightFilterButton(bool highlighted);
    QTableWidgetItem *selectionItem(int row) const;
    void noteTickChange(QTableWidgetItem *item);
    QPixmap devicePicture(const Device_t &device);

    QWidget *window;
    Ui::MainWindow *ui;
    const QList<Device_t> &deviceList;
    const QList<QStringList> &deviceWarnings;
    // The widgets this unit watches, compared by address only in its event filter.
    QTableWidget *tableWidget;
    QLineEdit *filterField;
    bool filterOff = false;
    bool firstSelectionPending = true;
    // The tick of each device index as last reported, so that only a change of a tick (not of
    // its item's flags) reaches signalTicksChanged().
    QList<bool> reportedTicks;
    // Each picture scaled once, by its path; a null pixmap for one that does not load.
    QHash<QString, QPixmap> pictures;
};
