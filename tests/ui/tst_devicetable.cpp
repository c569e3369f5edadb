#include "ui/devicetable.h"
#include "uitestsupport.h"

#include "report/deviceformat.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using UiTest::device;

namespace {

// Four devices whose fields differ, so that each text finds the ones it names.
QList<Device_t> filterLab()
{
    struct Fields
    {
        const char *code, *ip, *mac, *serial, *group, *moduleId, *firmware;
    };
    const Fields rows[] = {
            {"1100",
             "192.168.0.10",
             "00:0A:35:00:00:10",
             "SN-A100",
             "Power Supply",
             "PS-ONE",
             "2.14"},
            {"2100", "192.168.1.20", "00:0A:35:00:01:AB", "SN-B200", "Beamline", "BL-TWO", "1.03"},
            {"3100", "10.0.0.7", "00:0A:35:00:02:CD", "SN-C300", "Transducer", "CT-THREE", "3.1"},
            {"4200", "10.0.0.8", "00:0A:35:00:03:EF", "SN-D400", "Driver", "VX-FOUR", "2.0"},
    };
    QList<Device_t> list;
    for (const Fields &fields : rows) {
        Device_t record = device(QLatin1String(fields.code), QLatin1String(fields.ip));
        record.macAddress = QLatin1String(fields.mac);
        record.serialNumber = QLatin1String(fields.serial);
        record.group = QLatin1String(fields.group);
        record.moduleId = QLatin1String(fields.moduleId);
        record.firmwareVersion = QLatin1String(fields.firmware);
        record.description = QStringLiteral("Unique description");
        list.append(record);
    }
    return list;
}

} // namespace

// The device table's text filter above the table, with the group filter: which rows it shows,
// and that ticks, the selected device and its pages follow the device while rows come and go;
// the ticks as items of the table, and Export List whatever is shown.
class tst_DeviceTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldAndTexts();
    void textFilter_data();
    void textFilter();
    void filterSurvivesSortingAndScans();
    void ticksAndSelectionFollowTheDevice();
    void ctrlFAndEscape();
    void tickByMouseAndKeyboard();
    void stateIconBesideTheTick();
    void exportWritesEveryRecordWhateverIsShown();

private:
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no child %s", name);
        return widget;
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    QLineEdit *field() const { return child<QLineEdit>("lineEditDeviceFilter"); }
    int rowOfDevice(int index) const;
    // The device indices of the rows shown, in ascending order.
    QList<int> shownDevices() const;
    void switchGroupFilterOn(int group);

    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void tst_DeviceTable::initTestCase()
{
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
}

void tst_DeviceTable::init()
{
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = UiTest::offlineWindow();
    window->timeout();
}

void tst_DeviceTable::cleanup()
{
    window.reset();
    boxes.reset();
}

int tst_DeviceTable::rowOfDevice(int index) const
{
    return window->deviceTable()->rowOfDevice(index);
}

QList<int> tst_DeviceTable::shownDevices() const
{
    QList<int> shown;
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (!table()->isRowHidden(row))
            shown << table()->item(row, 2)->data(Qt::UserRole).toInt();
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

void tst_DeviceTable::switchGroupFilterOn(int group)
{
    child<QPushButton>("filterBtn")->click();
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Remove Filter"));
    child<QComboBox>("comboBoxDeviceFilter")->setCurrentIndex(group);
}

void tst_DeviceTable::fieldAndTexts()
{
    QVERIFY(field());
    QCOMPARE(field()->placeholderText(), QStringLiteral("Filter by address, MAC, serial, group…"));
    QVERIFY(field()->text().isEmpty());
    QVERIFY(!field()->accessibleName().isEmpty());
    // Above the table, in the same frame.
    QCOMPARE(field()->parentWidget(), table()->parentWidget());
    const QLayout *layout = table()->parentWidget()->layout();
    QVERIFY(layout);
    QVERIFY(layout->indexOf(field()) >= 0);
    QCOMPARE(layout->indexOf(field()) + 1, layout->indexOf(table()));
    QVERIFY(child<QAction>("actionExport_List")->toolTip().contains(QStringLiteral("filters")));
}

void tst_DeviceTable::textFilter_data()
{
    QTest::addColumn<QString>("text");
    // -1: the group filter off; else the combo box's index.
    QTest::addColumn<int>("group");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("no text: every row") << QString() << -1 << QList<int>({0, 1, 2, 3});
    QTest::newRow("part of an address") << "192.168" << -1 << QList<int>({0, 1});
    QTest::newRow("a whole address") << "10.0.0.7" << -1 << QList<int>({2});
    QTest::newRow("MAC, other case") << "01:ab" << -1 << QList<int>({1});
    QTest::newRow("serial number") << "sn-c3" << -1 << QList<int>({2});
    QTest::newRow("group, upper case") << "BEAMLINE" << -1 << QList<int>({1});
    QTest::newRow("module ID") << "vx-" << -1 << QList<int>({3});
    QTest::newRow("firmware") << "2.14" << -1 << QList<int>({0});
    QTest::newRow("text around spaces") << "  sn-b200 " << -1 << QList<int>({1});
    QTest::newRow("description is not searched") << "Unique" << -1 << QList<int>();
    QTest::newRow("code is not searched") << "4200" << -1 << QList<int>();
    QTest::newRow("nothing matches") << "zzz" << -1 << QList<int>();
    QTest::newRow("group filter alone") << QString() << 0 << QList<int>({0, 3});
    QTest::newRow("text and group filter") << "10.0.0" << 0 << QList<int>({3});
    QTest::newRow("text outside the group") << "192.168.1" << 0 << QList<int>();
    QTest::newRow("text in another group") << "sn" << 1 << QList<int>({1});
}

void tst_DeviceTable::textFilter()
{
    QFETCH(QString, text);
    QFETCH(int, group);
    QFETCH(QList<int>, shown);

    window->showDevices(filterLab());
    if (group >= 0)
        switchGroupFilterOn(group);
    field()->setText(text);
    QCOMPARE(shownDevices(), shown);

    // Either order of setting them gives the same rows.
    field()->clear();
    if (group >= 0)
        child<QPushButton>("filterBtn")->click();
    QCOMPARE(shownDevices(), QList<int>({0, 1, 2, 3}));
    field()->setText(text);
    if (group >= 0)
        switchGroupFilterOn(group);
    QCOMPARE(shownDevices(), shown);

    // The group filter off again leaves the text's rows.
    if (group >= 0) {
        child<QPushButton>("filterBtn")->click();
        QList<int> byText;
        for (int index = 0; index < filterLab().size(); ++index) {
            if (DeviceTable::matchesText(filterLab().at(index), text.trimmed()))
                byText << index;
        }
        QCOMPARE(shownDevices(), byText);
    }
}

void tst_DeviceTable::filterSurvivesSortingAndScans()
{
    window->showDevices(filterLab());
    field()->setText(QStringLiteral("10.0.0"));
    table()->sortItems(4, Qt::DescendingOrder);
    QCOMPARE(shownDevices(), QList<int>({2, 3}));
    QCOMPARE(table()->item(0, 4)->text(), QStringLiteral("192.168.1.20"));
    QVERIFY(table()->isRowHidden(0));

    // A new list is filtered by the text in force.
    QList<Device_t> next = filterLab();
    next.append(device("1100", "10.0.0.99"));
    window->showDevices(next);
    QCOMPARE(field()->text(), QStringLiteral("10.0.0"));
    QCOMPARE(shownDevices(), QList<int>({2, 3, 4}));
}

void tst_DeviceTable::ticksAndSelectionFollowTheDevice()
{
    const QList<Device_t> list = {device("1100", "192.168.0.10", "FIRST"),
                                  device("1100", "192.168.0.11", "SECOND"),
                                  device("2100", "192.168.0.12", "THIRD")};
    window->showDevices(list);
    child<QPushButton>("updateBtn")->click();
    table()->sortItems(3, Qt::DescendingOrder);
    UiTest::tableTick(table(), rowOfDevice(0))->setChecked(true);
    UiTest::tableTick(table(), rowOfDevice(1))->setChecked(true);
    QVERIFY(!UiTest::tableTick(table(), rowOfDevice(2))->isEnabled());
    table()->setCurrentCell(rowOfDevice(1), 2);
    QCOMPARE(window->deviceTable()->currentDeviceIndex(), 1);

    const auto infoValue = [this](int row) {
        const QTableWidgetItem *item = child<QTableWidget>("tableInfo")->item(row, 1);
        return item ? item->text() : QString();
    };
    const auto configAddress = [this] {
        const QTableWidgetItem *item = child<QTableWidget>("tableDeviceConfig")->item(0, 1);
        return item ? item->text() : QString();
    };
    QCOMPARE(infoValue(0), QStringLiteral("SECOND"));
    QCOMPARE(configAddress(), QStringLiteral("192.168.0.11"));

    // Only the third shown: the ticked ones are hidden, and keep their ticks and locks.
    field()->setText(QStringLiteral("0.12"));
    QCOMPARE(shownDevices(), QList<int>({2}));
    for (int index : {0, 1})
        QVERIFY(UiTest::tableTick(table(), rowOfDevice(index))->isChecked());
    QVERIFY(!UiTest::tableTick(table(), rowOfDevice(2))->isEnabled());
    QCOMPARE(window->deviceTable()->currentDeviceIndex(), 1);
    QCOMPARE(infoValue(0), QStringLiteral("SECOND"));

    // A sort while filtered moves rows, not ticks.
    table()->sortItems(3, Qt::AscendingOrder);
    QCOMPARE(shownDevices(), QList<int>({2}));

    // Escape brings every row back, each with its tick; the same device is current.
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_Escape);
    QVERIFY(field()->text().isEmpty());
    QCOMPARE(shownDevices(), QList<int>({0, 1, 2}));
    for (int index : {0, 1})
        QVERIFY(UiTest::tableTick(table(), rowOfDevice(index))->isChecked());
    QVERIFY(!UiTest::tableTick(table(), rowOfDevice(2))->isChecked());
    QCOMPARE(window->deviceTable()->currentDeviceIndex(), 1);
    QCOMPARE(table()->item(table()->currentRow(), 3)->text(), QStringLiteral("SECOND"));
    QCOMPARE(configAddress(), QStringLiteral("192.168.0.11"));

    // Unticking a device that is hidden frees the others as when it is shown.
    field()->setText(QStringLiteral("0.12"));
    UiTest::tableTick(table(), rowOfDevice(0))->setChecked(false);
    UiTest::tableTick(table(), rowOfDevice(1))->setChecked(false);
    QVERIFY(!UiTest::tableTick(table(), rowOfDevice(2))->isChecked());
    QVERIFY(UiTest::tableTick(table(), rowOfDevice(2))->isEnabled());
}

void tst_DeviceTable::ctrlFAndEscape()
{
    window->showDevices(filterLab());
    QVERIFY(UiTest::showAndActivate(*window));
    child<QPushButton>("scanBtn")->setFocus();

    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field()));
    QTest::keyClicks(field(), QStringLiteral("sn-d"));
    QCOMPARE(shownDevices(), QList<int>({3}));

    // A space is text here, not New Scan (this window fails the test if it scans).
    QTest::keyClick(field(), Qt::Key_Space);
    QCOMPARE(field()->text(), QStringLiteral("sn-d "));
    QCOMPARE(table()->rowCount(), filterLab().size());

    QTest::keyClick(field(), Qt::Key_Escape);
    QVERIFY(field()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field()));

    // Ctrl+F keeps its part of the group filter: the second one switches it off again.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Apply Filter"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field()));
    QCOMPARE(shownDevices(), QList<int>({0, 1, 2, 3}));
}

void tst_DeviceTable::tickByMouseAndKeyboard()
{
    window->showDevices({device("1100", "192.168.0.10"), device("3100", "192.168.0.11")});
    QVERIFY(UiTest::showAndActivate(*window));
    child<QPushButton>("updateBtn")->click();
    QVERIFY(!table()->isColumnHidden(0));
    QCOMPARE(table()->currentRow(), -1);

    // No widget in the cell: the tick is drawn, and a click in its middle turns it.
    QVERIFY(!table()->cellWidget(0, 0));
    const QPoint middle = table()->visualItemRect(table()->item(0, 0)).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QVERIFY(UiTest::tableTick(table(), 0)->isChecked());
    // Ticking does not select the row.
    QCOMPARE(table()->currentRow(), -1);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
    QVERIFY(!UiTest::tableTick(table(), 0)->isChecked());

    // A current transducer's tick is greyed and stays off.
    const QPoint greyed = table()->visualItemRect(table()->item(1, 0)).center();
    QVERIFY(!UiTest::tableTick(table(), 1)->isEnabled());
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, greyed);
    QVERIFY(!UiTest::tableTick(table(), 1)->isChecked());

    // Space on the current tick turns it (and starts no scan: this window fails the test if it
    // scans); on a greyed one it does nothing to it.
    table()->setFocus();
    table()->setCurrentCell(0, 0);
    QTest::keyClick(table(), Qt::Key_Space);
    QVERIFY(UiTest::tableTick(table(), 0)->isChecked());
    QTest::keyClick(table(), Qt::Key_Space);
    QVERIFY(!UiTest::tableTick(table(), 0)->isChecked());
    QCOMPARE(table()->rowCount(), 2);

    // The ticks say what they do.
    QCOMPARE(UiTest::tableTick(table(), 0)->accessibleName(),
             QStringLiteral("Update Group 1100 at 192.168.0.10"));
}

namespace {

// The smallest rectangle around the pixels in which two images of one size differ; empty when
// they are alike.
QRect differingPixels(const QImage &one, const QImage &other)
{
    QRect box;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (one.pixel(x, y) != other.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// A row's queue state and its tick share the selection cell: the state's icon at one side, the
// tick where it is in every other row, neither over the other, and a click on the icon leaves
// the tick as it is.
void tst_DeviceTable::stateIconBesideTheTick()
{
    window->resize(1000, 700);
    window->showDevices({device("1100", "192.168.0.10"),
                         device("1100", "192.168.0.11"),
                         device("1100", "192.168.0.12"),
                         device("1100", "192.168.0.13")});
    QVERIFY(UiTest::showAndActivate(*window));
    child<QPushButton>("updateBtn")->click();
    QVERIFY(!table()->isColumnHidden(0));
    QCOMPARE(table()->currentRow(), -1);

    // Ticked without a state, ticked with one; and, to tell the two marks apart, a cell with
    // neither and one with the state alone (no check indicator at all).
    DeviceTable *devices = window->deviceTable();
    const int plainRow = 0;
    const int statedRow = 1;
    const int bareRow = 2;
    const int stateOnlyRow = 3;
    const auto failed = DeviceTable::RowState::Failed;
    devices->setTicked(plainRow, true);
    devices->setTicked(statedRow, true);
    devices->setRowState(devices->deviceIndexOfRow(statedRow), failed);
    devices->setRowState(devices->deviceIndexOfRow(stateOnlyRow), failed);
    table()->item(bareRow, 0)->setData(Qt::CheckStateRole, QVariant());
    table()->item(stateOnlyRow, 0)->setData(Qt::CheckStateRole, QVariant());
    QVERIFY(UiTest::tableTick(table(), plainRow)->isEnabled());
    QVERIFY(UiTest::tableTick(table(), statedRow)->isEnabled());

    const QImage view = table()->viewport()->grab().toImage();
    const auto cell = [&](int row) {
        return view.copy(table()->visualItemRect(table()->item(row, 0)));
    };
    const QImage plain = cell(plainRow);
    const QImage stated = cell(statedRow);
    const QImage bare = cell(bareRow);
    const QImage stateOnly = cell(stateOnlyRow);
    for (const QImage *image : {&stated, &bare, &stateOnly})
        QCOMPARE(image->size(), plain.size());

    const QRect tick = differingPixels(plain, bare);
    const QRect icon = differingPixels(stateOnly, bare);
    QVERIFY(!tick.isEmpty());
    QVERIFY(!icon.isEmpty());
    const auto describe = [](const QRect &rect) {
        return QStringLiteral("%1,%2 %3x%4")
                .arg(rect.x())
                .arg(rect.y())
                .arg(rect.width())
                .arg(rect.height());
    };
    QVERIFY2(!icon.intersects(tick),
             qPrintable(QStringLiteral("icon %1 over the tick %2")
                                .arg(describe(icon), describe(tick))));
    // The ticked row with a state is the ticked row without one plus the icon: its tick has not
    // moved.
    QCOMPARE(describe(differingPixels(stated, plain)), describe(icon));

    const QPoint iconMiddle =
            table()->visualItemRect(table()->item(statedRow, 0)).topLeft() + icon.center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, iconMiddle);
    QVERIFY(UiTest::tableTick(table(), statedRow)->isChecked());
}

void tst_DeviceTable::exportWritesEveryRecordWhateverIsShown()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("devices.json"));
    window->setExportFileDialog(
            [&](QWidget *, const QString &, const QString &, const QString &, QString *) {
                return path;
            });
    const QList<Device_t> list = filterLab();
    window->showDevices(list);
    switchGroupFilterOn(1);
    field()->setText(QStringLiteral("sn-b"));
    QCOMPARE(shownDevices(), QList<int>({1}));

    child<QAction>("actionExport_List")->trigger();
    QVERIFY(boxes->requests.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    QCOMPARE(records.size(), list.size());
    QCOMPARE(QJsonDocument(records).toJson(),
             QJsonDocument(DeviceFormat::toJsonArray(list, window->warnings())).toJson());
}

QTEST_MAIN(tst_DeviceTable)
#include "tst_devicetable.moc"
