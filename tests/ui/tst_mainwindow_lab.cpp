/*
 * Drives a real MainWindow against a lab network and compares what a scan yields with the
 * addresses listed in the lab file. initTestCase reads those addresses once for all tests, while
 * init and cleanup give each test a fresh window and message box recorder. A test starts the scan
 * by button, action, key or onScanDevices and reads the table straight afterwards, which relies on
 * the scan being finished when that call returns. Whole sets of addresses are compared sorted, so
 * row order is checked separately, against devices().
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "discovery/catalog.h"
#include "labcontrol.h"
#include "ui/networkinterfaces.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

// The window scanning a lab network of simulated instruments: the table it fills, the keyboard
// scan during the start page, and the interfaces chosen in the dialog.
class tst_MainWindowLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyboardScanDuringStartPage();
    void scanFillsTheTableInScanOrder();
    void scanControlsAreLockedDuringAScan();
    void rescanClearsTheSorting();
    void interfaceDialogChoosesTheScannedNetworks();

private:
    // Searches all descendants of the window by object name and type. It gives null if either
    // differs, so the names passed here must follow the widgets' object names.
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    QStringList tableAddresses() const;
    void setInterface(const QString &name, bool selected, const char *button);

    // Sorted as text, the same way as tableAddresses() sorts, so the two lists can be compared
    // directly.
    QStringList m_labAddresses;
    // Members are destroyed in reverse order, so the home outlives the recorder, and the recorder
    // outlives the window.
    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void tst_MainWindowLab::initTestCase()
{
    // A skip in initTestCase leaves out all the test functions, not just this one.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
    UiTest::useShortLabWaits();
    const QJsonObject lab = LabControl::labFile();
    // A missing key yields an empty array and adds nothing; the count checked below catches that.
    for (const char *kind : {"instruments", "bridges"}) {
        for (const QJsonValue &entry : lab.value(QLatin1String(kind)).toArray())
            m_labAddresses << entry.toObject().value(QStringLiteral("ip")).toString();
    }
    m_labAddresses.sort();
    // Keeps the later comparisons meaningful: with an empty list, a scan that found nothing would
    // pass.
    QCOMPARE(m_labAddresses.size(), 8);
}

void tst_MainWindowLab::init()
{
    // Created before the window and released after it in cleanup, so its life also spans the
    // window's constructor and destructor.
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = std::make_unique<MainWindow>();
}

void tst_MainWindowLab::cleanup()
{
    // The window goes first, so that a box requested while it is being destroyed still counts in
    // the check below. A recorded request fails the test even if its own checks passed.
    window.reset();
    QVERIFY(boxes->requests.isEmpty());
    boxes.reset();
}

// Reads column 4 of each row. Duplicates are kept, so a device listed twice makes the comparison
// with the expected list fail.
QStringList tst_MainWindowLab::tableAddresses() const
{
    QStringList addresses;
    for (int row = 0; row < table()->rowCount(); ++row)
        addresses << table()->item(row, 4)->text();
    addresses.sort();
    return addresses;
}

void tst_MainWindowLab::keyboardScanDuringStartPage()
{
    window->show();
    QApplication::setActiveWindow(window.get());
    // Key shortcuts are matched against the active window, so the key must not be sent before
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *stack = child<QStackedWidget>("stackedWidget");
    QCOMPARE(stack->currentIndex(), 1);

    // "New Scan" is Space; the scan runs inside the key's handling.
    QTest::keyClick(window.get(), Qt::Key_Space);
    // Needs no waiting, as the scan has ended when keyClick returns. The change from page 1 to
    // page 0 may come later, hence the timeout of ten seconds below.
    QCOMPARE(tableAddresses(), m_labAddresses);
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 0, 10000);
}

void tst_MainWindowLab::scanFillsTheTableInScanOrder()
{
    child<QPushButton>("scanBtn")->click();
    const QList<Device_t> devices = window->devices();
    QCOMPARE(devices.size(), m_labAddresses.size());
    QCOMPARE(table()->rowCount(), devices.size());
    // Section -1 means that no column is sorted, the condition for row n to show devices.at(n).
    QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), -1);

    for (int row = 0; row < devices.size(); ++row) {
        const Device_t &device = devices.at(row);
        // All six cells carry the device's index in UserRole, not just the first: in row 3 each
        // holds 3. The index moves with the cell when the table is sorted, so it still leads to
        // the right device.
        for (int column = 0; column < 6; ++column)
            QCOMPARE(table()->item(row, column)->data(Qt::UserRole).toInt(), row);
        QCOMPARE(table()->item(row, 2)->text(), device.group);
        QCOMPARE(table()->item(row, 3)->text(), device.moduleId);
        QCOMPARE(table()->item(row, 4)->text(), device.ipAddress);
        QCOMPARE(table()->item(row, 5)->text(), device.firmwareVersion);
        // Checked apart from the picture, so that a failure tells a code without a catalog image
        // from an image that did not reach the cell.
        QVERIFY2(!catalogImage(device.code).isEmpty(), qPrintable(device.code));
        const QPixmap picture = table()->item(row, 1)->data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY2(!picture.isNull(), qPrintable(device.code));
        const UiTest::TableTick box = UiTest::tableTick(table(), row);
        QVERIFY(box);
        QCOMPARE(box->isEnabled(), device.code != QLatin1String("3100"));
    }

    // What the instruments said about themselves, on the information page.
    QStringList codes;
    for (const Device_t &device : devices)
        codes << device.code;
    codes.sort();
    // Sorted because the order of discovery is not fixed here. 2100 appears twice: two instruments
    // share that code and both must be kept.
    QCOMPARE(codes, QStringList({"1100", "1600", "1900", "2100", "2100", "3100", "4200", "6100"}));
    for (int row = 0; row < devices.size(); ++row) {
        if (devices.at(row).ipAddress != QLatin1String("10.20.0.20"))
            continue;
        // Making the cell current takes the place of a click. The information table is read at
        // once, so it has to be filled within this call; its eleventh and last row, index 10, is
        // the location.
        table()->setCurrentCell(row, 2);
        auto *info = child<QTableWidget>("tableInfo");
        QCOMPARE(info->rowCount(), 11);
        QCOMPARE(info->item(10, 0)->text(), QStringLiteral("LOCATION"));
        QCOMPARE(info->item(10, 1)->text(), QStringLiteral("rack 3"));
    }
    QVERIFY(child<QPushButton>("scanBtn")->isEnabled());
    QVERIFY(child<QAction>("actionNew_Scan")->isEnabled());
}

void tst_MainWindowLab::scanControlsAreLockedDuringAScan()
{
    // Runs in the event processing of the scan's first wait step.
    bool ran = false;
    // The flags start with the values the test rejects, so a callback that did not run cannot pass
    // for a locked control.
    bool scanEnabled = true;
    bool actionEnabled = true;
    int rowsDuringScan = -1;
    // A zero timer fires when events are next processed. Nothing does so before onScanDevices() is
    // called, so the callback lands inside the scan.
    QTimer::singleShot(0, this, [&] {
        ran = true;
        scanEnabled = child<QPushButton>("scanBtn")->isEnabled();
        actionEnabled = child<QAction>("actionNew_Scan")->isEnabled();
        rowsDuringScan = table()->rowCount();
        // A second scan asked for meanwhile does not start inside this one; it runs after it.
        child<QAction>("actionNew_Scan")->trigger();
    });
    window->onScanDevices();
    QVERIFY(ran);
    QVERIFY(!scanEnabled);
    QVERIFY(!actionEnabled);
    QCOMPARE(rowsDuringScan, 0);
    // Each address is there once, although two scans were asked for: eight rows, not sixteen.
    QCOMPARE(tableAddresses(), m_labAddresses);
}

void tst_MainWindowLab::rescanClearsTheSorting()
{
    window->onScanDevices();
    table()->sortByColumn(4, Qt::DescendingOrder);
    QCOMPARE(table()->item(0, 4)->text(), QStringLiteral("192.168.0.50"));
    QCOMPARE(table()->item(table()->rowCount() - 1, 4)->text(), QStringLiteral("10.20.0.10"));

    // Scans while the table is still sorted. A sorting left active would move rows as they are
    // filled, and row and device index would no longer agree.
    window->onScanDevices();
    QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), -1);
    for (int row = 0; row < table()->rowCount(); ++row) {
        QCOMPARE(table()->item(row, 4)->data(Qt::UserRole).toInt(), row);
        QCOMPARE(table()->item(row, 4)->text(), window->devices().at(row).ipAddress);
    }
}

// Opens the dialog, sets the tick of the named interface and presses the button with the given
// object name, which decides whether the change is applied or dropped. Column 0 holds the check
// box as a cell widget, column 1 the interface name.
void tst_MainWindowLab::setInterface(const QString &name, bool selected, const char *button)
{
    child<QAction>("actionSelect_network_interfaces")->trigger();
    QPointer<NetworkInterfaces> dialog = window->findChild<NetworkInterfaces *>();
    QVERIFY(dialog);
    auto *interfaces = dialog->findChild<QTableWidget *>(QStringLiteral("tableInterfaces"));
    bool found = false;
    for (int row = 0; row < interfaces->rowCount(); ++row) {
        if (interfaces->item(row, 1)->text() != name)
            continue;
        found = true;
        qobject_cast<QCheckBox *>(interfaces->cellWidget(row, 0))->setChecked(selected);
    }
    QVERIFY(found);
    dialog->findChild<QPushButton *>(QLatin1String(button))->click();
    // The pointer turns null once the dialog is deleted. Waiting for that keeps the next findChild
    // from returning the old dialog.
    QTRY_VERIFY(dialog.isNull());
}

void tst_MainWindowLab::interfaceDialogChoosesTheScannedNetworks()
{
    QStringList lab0Only;
    for (const QString &address : qAsConst(m_labAddresses)) {
        if (address.startsWith(QLatin1String("192.168.0.")))
            lab0Only << address;
    }
    // Five of the eight addresses are on this network, so leaving lab1 out must remove three rows.
    QCOMPARE(lab0Only.size(), 5);

    // Unticked and applied: the next scan leaves lab1 out.
    setInterface(QStringLiteral("lab1"), false, "saveNetworksBtn");
    window->onScanDevices();
    QCOMPARE(tableAddresses(), lab0Only);

    // Reopened, it shows lab1 unticked; ticking it and pressing Cancel changes nothing.
    child<QAction>("actionSelect_network_interfaces")->trigger();
    QPointer<NetworkInterfaces> dialog = window->findChild<NetworkInterfaces *>();
    QVERIFY(dialog);
    auto *interfaces = dialog->findChild<QTableWidget *>(QStringLiteral("tableInterfaces"));
    QCOMPARE(interfaces->rowCount(), 2);
    for (int row = 0; row < interfaces->rowCount(); ++row) {
        const bool lab1 = interfaces->item(row, 1)->text() == QLatin1String("lab1");
        // Exactly the lab1 row must be unticked; the other one keeps its tick.
        QCOMPARE(qobject_cast<QCheckBox *>(interfaces->cellWidget(row, 0))->isChecked(), !lab1);
    }
    dialog->findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    QTRY_VERIFY(dialog.isNull());

    // Really changes the tick before cancelling, so the unchanged result of the next scan shows
    // that the edit was discarded.
    setInterface(QStringLiteral("lab1"), true, "cancelBtn");
    window->onScanDevices();
    QCOMPARE(tableAddresses(), lab0Only);

    setInterface(QStringLiteral("lab1"), true, "saveNetworksBtn");
    window->onScanDevices();
    QCOMPARE(tableAddresses(), m_labAddresses);
}

QTEST_MAIN(tst_MainWindowLab)
#include "tst_mainwindow_lab.moc"
