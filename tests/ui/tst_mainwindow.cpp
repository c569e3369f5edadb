/*
 * Drives a whole MainWindow through its child widgets, found by object name, and checks what a
 * user would see. Before each test a recorder for message boxes and a new window are made; the
 * test then feeds in devices with showDevices() or a scanner of its own and reads back the table,
 * the pages and the recorded requests. Table cells carry their device's index in Qt::UserRole,
 * which links a row to its device after sorting. Tests of the start-up itself drop the window
 * first, prepare the home folder or the settings, and then build another one.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "app/appconfig.h"
#include "ui/dialog.h"
#include "ui/iptablewidgetitem.h"
#include "ui/networkinterfaces.h"
#include "ui/newnetwsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <optional>

#include <unistd.h>

using UiTest::device;

// The main window without a network: its start-up state, the device table fed through
// showDevices(), the information page, the web button, keys, Help viewers and the clean-up of
// an old installation.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // supplies the rows for the test of the same name, and init() and cleanup() run around each
    // single row.
    void initTestCase();
    void init();
    void cleanup();

    void startUpState();
    void startPageThenDevicePage();
    void menusAndActions();
    void manualIpSettingShowsItsFrame();
    void keysOnFocusedButtons_data();
    void keysOnFocusedButtons();
    void fullScreenTwiceReturnsToNormal();
    void scanProgressArithmetic();
    void updateControlsLock_data();
    void updateControlsLock();
    void scanIsNeverEnteredTwice_data();
    void scanIsNeverEnteredTwice();
    void pageButtons();

    void tableRowsInListOrder();
    void sortByIpIsNumeric();
    void selectionAfterSortShowsThatRowsDevice();
    void newListClearsTheSortIndicator();
    void filter_data();
    void filter();
    void filterOffShowsEveryRow();
    void filterOnBeforeAnySelectionUsesPowerSupplies();
    void selectionAlignsTheFilter_data();
    void selectionAlignsTheFilter();
    void pagesSwitchTheFilterOff_data();
    void pagesSwitchTheFilterOff();

    void infoPageRows_data();
    void infoPageRows();
    void infoPageExtraInfo();
    void infoPageEmptyWithoutSelection();
    void infoPageShowsLabelsWhole();
    void webButtonVisibility_data();
    void webButtonVisibility();
    void webButtonOpensOnlyIpv4Addresses_data();
    void webButtonOpensOnlyIpv4Addresses();

    void networkDialogApplyAndCancel();
    void helpViewers_data();
    void helpViewers();

    void previousInstallationAbsent();
    void previousInstallationKeptOnNo();
    void previousInstallationRemovedOnYes();
    void previousInstallationUndeletableFile();
    void previousInstallationNeverFollowsLinks();
    void previousInstallationThatIsALink();
    void previousInstallationIsTheRunningOne_data();
    void previousInstallationIsTheRunningOne();

    void everyControlHasAnAccessibleName();
    void tabOrder();

private:
    template<typename T>
    T *child(const char *name) const
    {
        // A name that matches no child, or a child of another type, gives null after a warning
        // that names it. Callers that use the result at once stop right after that message, so the
        // warning is the place to look.
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no child %s", name);
        return widget;
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    QStringList visibleCodes() const;
    int rowOfDevice(int index) const;
    void selectDevice(int index);
    QString oldInstallation() const;
    void makeOldInstallation() const;
    static QList<Device_t> groupDevices();

    // One home folder serves the whole run, so cleanup() has to remove what a test left in it.
    std::unique_ptr<UiTest::TemporaryHome> home;
    // Made anew for each test, so that the list of requests starts empty and an answer set by one
    // test does not carry over to the next.
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void tst_MainWindow::initTestCase()
{
    // Made before the first window, because a starting window looks in the home folder for an old
    // installation.
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
}

void tst_MainWindow::init()
{
    // The recorder has to exist before the window: building the window can already ask whether to
    // remove an old installation, and that question must find an answer without a user.
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = UiTest::offlineWindow();
}

void tst_MainWindow::cleanup()
{
    // The window goes first, so that the recorder is still in place while the window is being
    // destroyed.
    window.reset();
    boxes.reset();
    // Never through a link: one of them points at the running test's own folder.
    if (QFileInfo(oldInstallation()).isSymLink())
        QVERIFY(QFile::remove(oldInstallation()));
    else
        QDir(oldInstallation()).removeRecursively();
    // Qt's test mode for standard paths keeps its files under ~/.qttest. With that folder gone,
    // settings stored there by one test do not reach the window of the next.
    QDir(home->path() + QStringLiteral("/.qttest")).removeRecursively();
}

QString tst_MainWindow::oldInstallation() const
{
    // The folder that the start-up check looks at. It is only named here; tests create it as a
    // real folder or as a link.
    return home->path() + QStringLiteral("/Quorvix/Lumetra");
}

void tst_MainWindow::makeOldInstallation() const
{
    // Creating lib/ creates its parent folders as well. The three files lie at the top, in a
    // subfolder and under a hidden name, so a removal that leaves out subfolders or hidden files
    // leaves something behind. A failed QVERIFY here ends only this helper, not the test that
    // called it.
    QVERIFY(QDir().mkpath(oldInstallation() + QStringLiteral("/lib")));
    for (const char *name : {"/lumetra", "/lib/libQt5Core.so.5", "/.hidden"}) {
        QFile file(oldInstallation() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
}

QList<Device_t> tst_MainWindow::groupDevices()
{
    QList<Device_t> list;
    // Four codes belong to the power supplies, two to the beamline devices and one to the current
    // transducers; 6100 and 5100 belong to no filter group. The order is mixed, so that a result
    // cannot be right merely because it follows the list.
    const QStringList codes = {
            "2100", "1100", "3100", "1F80", "6100", "4100", "5100", "4200", "2180"};
    for (int i = 0; i < codes.size(); ++i)
        list << device(codes.at(i), QStringLiteral("192.168.0.%1").arg(10 + i));
    return list;
}

QStringList tst_MainWindow::visibleCodes() const
{
    // The table has no column for the code, so it is looked up in the window's device list through
    // the index stored in the cell. The result is sorted as text and thus does not depend on the
    // row order; "1F80" comes after "1100" and before "4100".
    QStringList codes;
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (!table()->isRowHidden(row))
            codes << window->devices().at(table()->item(row, 1)->data(Qt::UserRole).toInt()).code;
    }
    codes.sort();
    return codes;
}

int tst_MainWindow::rowOfDevice(int index) const
{
    // Searches by the stored index and not by position, because a sort moves the rows. Hidden rows
    // are found too, and an index that is not in the table gives -1.
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->item(row, 2)->data(Qt::UserRole).toInt() == index)
            return row;
    }
    return -1;
}

void tst_MainWindow::selectDevice(int index)
{
    // Makes the row current, which is what fills the information page and sets the web button. If
    // a check in here fails, only this helper returns; the caller goes on with a test already
    // marked as failed.
    const int row = rowOfDevice(index);
    QVERIFY(row >= 0);
    table()->setCurrentCell(row, 2);
    QCOMPARE(table()->currentRow(), row);
}

// ---- window shell

void tst_MainWindow::startUpState()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Lumetra"));
    QVERIFY(!window->windowIcon().isNull());
    // The start page has index 1. Too little time has passed since the window was built for its
    // timer to have switched to the device page.
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(),
             QStringLiteral("homePage"));
    QVERIFY(!child<QLabel>("labelHomeLogo")->pixmap(Qt::ReturnByValue).isNull());

    // Other tests use these indices as bare numbers: 0 for the update page, 1 for information and
    // 2 for configuration. Reordering the pages would break them.
    auto *right = child<QStackedWidget>("stackedWidgetPageRight");
    QCOMPARE(right->currentIndex(), 1);
    QCOMPARE(right->currentWidget()->objectName(), QStringLiteral("pageInfo"));
    QCOMPARE(right->widget(0)->objectName(), QStringLiteral("pageUpdate"));
    QCOMPARE(right->widget(2)->objectName(), QStringLiteral("pageConfigure"));

    QFile selectedStyle(QStringLiteral(":/files/resources/btnSelected.qss"));
    QVERIFY(selectedStyle.open(QIODevice::ReadOnly));
    const QString selected = QString::fromLatin1(selectedStyle.readAll());
    QVERIFY(!selected.isEmpty());
    // The button of the open page is the one that is disabled and carries the "selected" style
    // sheet; the other two are enabled and have none.
    QVERIFY(!child<QPushButton>("infoBtn")->isEnabled());
    QCOMPARE(child<QPushButton>("infoBtn")->styleSheet(), selected);
    QVERIFY(child<QPushButton>("updateBtn")->isEnabled());
    QVERIFY(child<QPushButton>("updateBtn")->styleSheet().isEmpty());
    QVERIFY(child<QPushButton>("configBtn")->isEnabled());
    QVERIFY(child<QPushButton>("configBtn")->styleSheet().isEmpty());

    // The filter is off: the combo box collapsed and out of the tab chain.
    auto *combo = child<QComboBox>("comboBoxDeviceFilter");
    QCOMPARE(combo->maximumWidth(), 0);
    QCOMPARE(combo->focusPolicy(), Qt::NoFocus);
    // The index of an entry is the group number that the filter tests pass to setCurrentIndex(),
    // so the order matters as much as the texts.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("Power Supplies"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Beamline Instrumentation"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Current Transducers"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Apply Filter"));
    QVERIFY(child<QPushButton>("filterBtn")->styleSheet().isEmpty());

    // isHidden() tells whether the widget itself was hidden. The window has not been shown here,
    // so isVisible() would be false for every child and would prove nothing.
    QVERIFY(child<QFrame>("frameWeb")->isHidden());
    QVERIFY(child<QFrame>("frameDevIP")->isHidden());
    QVERIFY(child<QFrame>("frameManualIp")->isHidden());
    QVERIFY(table()->isColumnHidden(0));
    QCOMPARE(child<QProgressBar>("progressBar")->value(), 0);
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->value(), 0);
    QCOMPARE(child<QPushButton>("scanBtn")->text(), QStringLiteral("Scan"));
    QCOMPARE(child<QPushButton>("webBtn")->text(), QStringLiteral("Gui"));
    QVERIFY(child<QPushButton>("filterBtn")->text().isEmpty());
    QVERIFY(!child<QPushButton>("filterBtn")->icon().isNull());
    QCOMPARE(child<QPushButton>("scanBtn")->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(child<QProgressBar>("progressBar")->minimumWidth() >= 150);

    // The device table.
    QCOMPARE(table()->columnCount(), 6);
    const QStringList headers = {
            "Selection", "Icon", "Group", "Module ID", "IP Address", "Firmware"};
    for (int column = 0; column < headers.size(); ++column)
        QCOMPARE(table()->horizontalHeaderItem(column)->text(), headers.at(column));
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(table()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(table()->isSortingEnabled());
    QVERIFY(table()->horizontalHeader()->isSortIndicatorShown());
    QVERIFY(table()->verticalHeader()->isHidden());
    QVERIFY(!table()->wordWrap());
    QCOMPARE(table()->textElideMode(), Qt::ElideMiddle);
    QVERIFY(!table()->isCornerButtonEnabled());
    QHeaderView *header = table()->horizontalHeader();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Fixed);
    // 80 px asked, but no section is narrower than the header's minimum of 95 px.
    QCOMPARE(header->minimumSectionSize(), 95);
    // A hidden section has the size 0, so the column is shown for the measurement and hidden again
    // afterwards.
    table()->showColumn(0);
    QCOMPARE(header->sectionSize(0), 95);
    table()->hideColumn(0);
    QCOMPARE(header->defaultSectionSize(), 100);
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::Fixed);
    // The device pictures are scaled to at most 90 px, which leaves 6 px of this column around
    // them.
    QCOMPARE(header->sectionSize(1), 96);
    for (int column : {2, 3, 4})
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Stretch);

    // The information page: empty, two columns of 150 px and the rest of the pane.
    auto *info = child<QTableWidget>("tableInfo");
    QCOMPARE(info->columnCount(), 2);
    QCOMPARE(info->horizontalHeaderItem(0)->text(), QStringLiteral("Property"));
    QCOMPARE(info->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    QCOMPARE(info->columnWidth(0), 150);
    QVERIFY(info->columnWidth(1) >= 280);
    QVERIFY(!info->showGrid());
    // The page may have rows before a device is selected, but they have no items.
    for (int row = 0; row < info->rowCount(); ++row) {
        QVERIFY(!info->item(row, 0));
        QVERIFY(!info->item(row, 1));
    }

    // The configuration page: labels, locked grey "unknown" and a disabled DHCP box.
    QCOMPARE(child<QLabel>("LabelConfigureTitle")->text(),
             QStringLiteral("Change Device Configurations:"));
    QVERIFY(!child<QPushButton>("saveConfBtn")->isEnabled());
    auto *config = child<QTableWidget>("tableDeviceConfig");
    QCOMPARE(config->rowCount(), 4);
    QCOMPARE(config->columnCount(), 2);
    QVERIFY(config->horizontalHeader()->isHidden());
    QVERIFY(config->verticalHeader()->isHidden());
    const QStringList labels = {"New IP Address:", "New Subnet Mask:", "New Gateway:", "DHCP:"};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(config->item(row, 0)->text(), labels.at(row));
        // The label cells are locked for good reason of layout as well as content: only column 1
        // holds values, and those are locked too while no device is selected.
        QVERIFY(!(config->item(row, 0)->flags() & Qt::ItemIsEditable));
    }
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(config->item(row, 1)->text(), QStringLiteral("unknown"));
        QCOMPARE(config->item(row, 1)->foreground().color(), QColor(128, 128, 128));
        QVERIFY(!(config->item(row, 1)->flags() & Qt::ItemIsEditable));
    }
    // The DHCP row holds a check box as cell widget; the item beneath it has a single space as its
    // text, not "unknown".
    QCOMPARE(config->item(3, 1)->text(), QStringLiteral(" "));
    auto *dhcp = qobject_cast<QCheckBox *>(config->cellWidget(3, 1));
    QVERIFY(dhcp);
    QVERIFY(!dhcp->isChecked());
    QVERIFY(!dhcp->isEnabled());
    QCOMPARE(dhcp->text(), QStringLiteral("N.A."));

    // The update page as it starts.
    QCOMPARE(child<QLabel>("labelUpdateTitle")->text(), QStringLiteral("Firmware Upgrade"));
    QCOMPARE(child<QCheckBox>("checkBoxManualIP")->text(), QStringLiteral("Enable Manual IP"));
    QCOMPARE(child<QLineEdit>("lineEditSetManualIP")->text(), QStringLiteral("192.168.0.10"));
    QVERIFY(child<QWidget>("widgetFirmware2")->isHidden());
    QVERIFY(!child<QWidget>("widgetFirmware1")->isHidden());
    QCOMPARE(child<QLabel>("selectFirmwareLabel_4")->text(), QStringLiteral("Select Firmware"));
    for (const char *name : {"lineEditFirmware1", "lineEditFirmware2"})
        QVERIFY(child<QLineEdit>(name));
    for (const char *name :
         {"chooseFirmwareBtn", "chooseFirmware2Btn", "updateFwBtn", "updateFw2Btn", "dowloadLog"}) {
        QVERIFY(child<QPushButton>(name));
    }
    // Stop beside the first update button, usable only while a queue runs.
    auto *stop = child<QPushButton>("stopUpdateBtn");
    QVERIFY(stop);
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    QVERIFY(!stop->isEnabled());
    QCOMPARE(stop->parentWidget(), child<QWidget>("widgetFirmware1"));
    QCOMPARE(stop->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->text(), QStringLiteral("0%"));
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware"));
    QVERIFY(child<QFrame>("updateContainer"));
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->maximum(), 100);

    // Without an old installation in the home folder, starting up asks nothing.
    QVERIFY(boxes->requests.isEmpty());
}

void tst_MainWindow::startPageThenDevicePage()
{
    // The window from init() is dropped and a new one built after the clock has started. The
    // measured time therefore covers the whole life of the start page, whose timer cannot have
    // begun earlier than the clock.
    window.reset();
    QElapsedTimer elapsed;
    elapsed.start();
    window = UiTest::offlineWindow();
    auto *stack = child<QStackedWidget>("stackedWidget");
    QCOMPARE(stack->currentIndex(), 1);
    QTest::qWait(1000);
    // On a slow machine the one-second wait may take much longer, and the page may then rightly
    // have changed. The check is made only while less than 1800 ms have passed.
    if (elapsed.elapsed() < 1800)
        QCOMPARE(stack->currentIndex(), 1);
    // Polls until the device page appears. The limit of 10 s is generous, since only the lower
    // bound is checked exactly.
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentIndex(), 0, 10000);
    // A coarse timer may fire up to 5 % early.
    QVERIFY(elapsed.elapsed() >= 1900);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("devicePage"));
    // A little more waiting shows that the device page stays once it has been reached.
    QTest::qWait(100);
    QCOMPARE(stack->currentIndex(), 0);
}

void tst_MainWindow::menusAndActions()
{
    auto *menuBar = child<QMenuBar>("menuBar");
    QVERIFY(menuBar);
    QCOMPARE(window->menuBar(), menuBar);
    const QList<QAction *> menus = menuBar->actions();
    QCOMPARE(menus.size(), 4);
    const QStringList names = {"menuFile", "menuView", "menuTools", "menuHelp"};
    const QStringList titles = {"File", "View", "Tools", "Help"};
    const QList<QStringList> contents = {
            {"New Scan", "Export List...", "-", "Quit"},
            {"Toggle Full Screen", "-", "Apply Filter"},
            {"Check for updates",
             "-",
             "Select network interfaces",
             "Settings",
             "-",
             "Device(s) Network Configuration"},
            {"Changelog", "Show supported devices", "About"},
    };
    for (int i = 0; i < menus.size(); ++i) {
        QMenu *menu = menus.at(i)->menu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), names.at(i));
        QCOMPARE(menu->title(), titles.at(i));
        QStringList texts;
        // A separator is written as "-", so that one list of strings checks the texts, their order
        // and the grouping at once.
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, contents.at(i));
    }

    // Space is a shortcut of the whole window. This is why a focused button must not react to it,
    // as keysOnFocusedButtons() checks.
    QCOMPARE(child<QAction>("actionNew_Scan")->shortcut(), QKeySequence(Qt::Key_Space));
    QCOMPARE(child<QAction>("actionQuit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(child<QAction>("actionToogle_Full_Screen")->shortcut(), QKeySequence(Qt::Key_F11));
    QCOMPARE(child<QAction>("actionToogle_Full_Screen")->statusTip(),
             QStringLiteral("Toggle Full Screen"));
    QCOMPARE(child<QAction>("actionApply_Filter")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+F")));
    for (const char *name : {"actionCheck_for_updates",
                             "actionSelect_network_interfaces",
                             "actionSettings",
                             "actionAdvanced_network_config",
                             "actionChangelog",
                             "actionShow_supported_devices",
                             "actionAbout"}) {
        QVERIFY(child<QAction>(name));
    }

    // "Apply Filter" toggles the filter, and so does its button.
    child<QAction>("actionApply_Filter")->trigger();
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Remove Filter"));
    // The filter's state shows in the width of the combo box: QWIDGETSIZE_MAX lifts the limit, and
    // 0 collapses the box while it stays in the layout.
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->maximumWidth(), QWIDGETSIZE_MAX);
    QVERIFY(!child<QPushButton>("filterBtn")->styleSheet().isEmpty());
    child<QPushButton>("filterBtn")->click();
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Apply Filter"));
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->maximumWidth(), 0);
    QVERIFY(child<QPushButton>("filterBtn")->styleSheet().isEmpty());
}

void tst_MainWindow::manualIpSettingShowsItsFrame()
{
    // The setting is read while a window starts, so the one from init() is of no use here and goes
    // before the setting is changed.
    window.reset();
    {
        // The block ends the life of this AppConfig before the next window reads the stored value.
        AppConfig config;
        config.setManualIp(true);
    }
    window = UiTest::offlineWindow();
    QVERIFY(!child<QFrame>("frameManualIp")->isHidden());
    QVERIFY(child<QFrame>("frameDevIP")->isHidden());
}

void tst_MainWindow::keysOnFocusedButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("Return clicks") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter clicks") << int(Qt::Key_Enter) << true;
    // A plain QPushButton would click on Space. Here the key belongs to New Scan, so the button
    // has to leave it alone.
    QTest::newRow("Space does not click") << int(Qt::Key_Space) << false;
    QTest::newRow("a letter does not click") << int(Qt::Key_A) << false;
}

void tst_MainWindow::keysOnFocusedButtons()
{
    QFETCH(int, key);
    QFETCH(bool, clicks);

    // Straight to the button, as a key press reaching a focused button: no shortcut involved.
    auto *button = child<QPushButton>("configBtn");
    QSignalSpy clicked(button, &QPushButton::clicked);
    QKeyEvent press(QEvent::KeyPress,
                    key,
                    Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    // The release is sent as well, because a QPushButton clicks on the release of Space and not on
    // the press. With the press alone, the Space row would pass even for an ordinary button.
    QKeyEvent release(QEvent::KeyRelease,
                      key,
                      Qt::NoModifier,
                      key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);

    QCOMPARE(clicked.count(), clicks ? 1 : 0);
    // The effect is checked besides the signal: a click opens the configuration page, index 2, and
    // otherwise the information page, index 1, stays open.
    QCOMPARE(child<QStackedWidget>("stackedWidgetPageRight")->currentIndex(), clicks ? 2 : 1);
}

void tst_MainWindow::fullScreenTwiceReturnsToNormal()
{
    window->show();
    QApplication::setActiveWindow(window.get());
    // A shortcut is delivered only to an active window, so F11 sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *action = child<QAction>("actionToogle_Full_Screen");
    QCOMPARE(action->text(), QStringLiteral("Toggle Full Screen"));

    QTest::keyClick(window.get(), Qt::Key_F11);
    // The window system may carry out the change of state later, so the state is polled and not
    // read once.
    QTRY_VERIFY(window->isFullScreen());
    QCOMPARE(action->text(), QStringLiteral("Show Normal"));

    QTest::keyClick(window.get(), Qt::Key_F11);
    QTRY_VERIFY(!window->isFullScreen());
    QCOMPARE(action->text(), QStringLiteral("Toogle Full Screen"));
}

void tst_MainWindow::scanProgressArithmetic()
{
    auto *bar = child<QProgressBar>("progressBar");
    // The argument is a step, not a position: 0 empties the bar, 100 fills it, and the other
    // values used here are added to what it shows. Eighty steps of 1 give 80, and after a reset 5
    // and 7 give 12.
    window->onUpdateScanProgressBar(0);
    QCOMPARE(bar->value(), 0);
    for (int step = 0; step < 80; ++step)
        window->onUpdateScanProgressBar(1);
    QCOMPARE(bar->value(), 80);
    window->onUpdateScanProgressBar(100);
    QCOMPARE(bar->value(), 100);
    window->onUpdateScanProgressBar(0);
    QCOMPARE(bar->value(), 0);
    window->onUpdateScanProgressBar(5);
    window->onUpdateScanProgressBar(7);
    QCOMPARE(bar->value(), 12);
}

void tst_MainWindow::updateControlsLock_data()
{
    QTest::addColumn<bool>("manualIp");
    QTest::newRow("device table follows") << false;
    QTest::newRow("manual address: device table untouched") << true;
}

void tst_MainWindow::updateControlsLock()
{
    QFETCH(bool, manualIp);
    child<QCheckBox>("checkBoxManualIP")->setChecked(manualIp);
    // Ticking the manual address locks the table itself; enabled again, the table shows what
    // the lock below leaves alone.
    table()->setEnabled(true);
    // The widgets that setUpdateControlsEnabled() switches together. The device table is not in
    // the list, because its state depends on the manual address and is checked by itself.
    const QStringList widgets = {"scanBtn",
                                 "infoBtn",
                                 "configBtn",
                                 "updateBtn",
                                 "updateFwBtn",
                                 "updateFw2Btn",
                                 "chooseFirmwareBtn",
                                 "chooseFirmware2Btn",
                                 "lineEditFirmware1",
                                 "lineEditFirmware2",
                                 "tableDeviceConfig",
                                 "saveConfBtn",
                                 "checkBoxManualIP",
                                 "lineEditSetManualIP"};
    window->setUpdateControlsEnabled(false);
    for (const QString &name : widgets)
        QVERIFY2(!window->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(!child<QAction>("actionNew_Scan")->isEnabled());
    // The expected value is manualIp itself: without a manual address the table is locked with the
    // rest, and with one it stays enabled as set above.
    QCOMPARE(table()->isEnabled(), manualIp);

    window->setUpdateControlsEnabled(true);
    // Unlocking enables each of these widgets whatever its state was before; infoBtn and
    // saveConfBtn, for example, are disabled when the window starts.
    for (const QString &name : widgets)
        QVERIFY2(window->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(child<QAction>("actionNew_Scan")->isEnabled());
    QVERIFY(table()->isEnabled());
}

void tst_MainWindow::scanIsNeverEnteredTwice_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("scans");

    // What is done from the event processing of the first scan, and how many scans run in all.
    QTest::newRow("Scan button: disabled") << "scanBtn" << 1;
    // The action's signal sent by code reaches the slot even so: a rescan asked for, which
    // waits. (Qt 5's trigger() of a disabled action sends it; Qt 6's sends nothing.)
    QTest::newRow("New Scan action: disabled") << "actionNew_Scan" << 2;
    QTest::newRow("Save: disabled") << "saveConfBtn" << 1;
    QTest::newRow("update button: disabled") << "updateFwBtn" << 1;
    QTest::newRow("second update button: disabled") << "updateFw2Btn" << 1;
    QTest::newRow("multi-device dialog's Apply: disabled") << "applyBtn" << 1;
    QTest::newRow("multi-device action: disabled") << "actionAdvanced_network_config" << 1;
    // Unlike the buttons, these last two rows call the window's slots directly, so no disabled
    // control stands in the way. The request has to be remembered and carried out once the running
    // scan has ended.
    QTest::newRow("rescan asked for: runs after the scan") << "onScanDevices" << 2;
    QTest::newRow("update queue ends: its rescan runs after the scan") << "onUpdateNextDevice" << 2;
}

// Each scan returns a list of another length; the table must end with the last one, every row
// naming its own device.
void tst_MainWindow::scanIsNeverEnteredTwice()
{
    QFETCH(QString, request);
    QFETCH(int, scans);

    // The first scan finds three devices and the second one only. A row or an index left over from
    // the longer list would point past the end of the shorter one, which makes a wrong order of
    // the two visible.
    const QList<QList<Device_t>> results = {{device("1100", "192.168.0.10"),
                                             device("2100", "192.168.0.11"),
                                             device("4200", "192.168.0.12")},
                                            {device("3100", "10.0.0.3")}};
    window->showDevices({device("1100", "192.168.0.50"), device("2100", "192.168.0.51")});
    // Saving a configuration needs a selected device. Without this step the Save button would be
    // disabled already, and its row would say nothing about the lock during a scan.
    selectDevice(1);
    QVERIFY(child<QPushButton>("saveConfBtn")->isEnabled());
    window->onShowAdvancedNetwConf();
    // The QPointer turns null if the dialog is deleted, so the check at the end can tell that the
    // dialog lived through the scans.
    QPointer<NewNetwSettings> dialog = window->findChild<NewNetwSettings *>();
    QVERIFY(dialog);
    auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"));
    QVERIFY(apply->isEnabled());

    const QStringList buttons = {"scanBtn", "saveConfBtn", "updateFwBtn", "updateFw2Btn"};
    const QStringList actions = {"actionNew_Scan", "actionAdvanced_network_config"};
    // calls counts the scans, depth is the number running at the moment, and nested counts those
    // that began while another was running.
    int calls = 0;
    int depth = 0;
    int nested = 0;
    QStringList enabledDuringScan;
    // This function takes the place of the network scan and runs inside onScanDevices(). It refers
    // to local variables of the test, so no scan may start after the test function has returned.
    window->setScanner([&](const QList<interfaces_t> &) {
        // The comparison adds 1 when a scan is already running, which must be tested before depth
        // is raised for this one.
        nested += depth > 0;
        ++depth;
        const int call = calls++;
        // What a scan's event processing may deliver, with the controls as they are now.
        const auto noteEnabled = [&] {
            // The names are collected, not checked on the spot, so that the comparison at the end
            // prints which controls were enabled during a scan.
            for (const QString &name : buttons) {
                if (child<QPushButton>(qPrintable(name))->isEnabled())
                    enabledDuringScan << name;
            }
            for (const QString &name : actions) {
                if (child<QAction>(qPrintable(name))->isEnabled())
                    enabledDuringScan << name;
            }
            if (apply->isEnabled())
                enabledDuringScan << QStringLiteral("applyBtn");
        };
        noteEnabled();
        // Only the first scan makes the request. If the second made it too, each rescan would ask
        // for another one.
        if (call == 0) {
            if (request == QLatin1String("onScanDevices"))
                window->onScanDevices();
            else if (request == QLatin1String("onUpdateNextDevice"))
                window->onUpdateNextDevice();
            else if (request == QLatin1String("applyBtn"))
                apply->click();
            else if (actions.contains(request))
                emit child<QAction>(qPrintable(request))->triggered(false);
            else
                child<QPushButton>(qPrintable(request))->click();
            // Delivers what the request may have queued while the scan is still running. A rescan
            // started from here would raise nested.
            QCoreApplication::processEvents();
            // Whatever the request did, the lock holds to the end of this scan.
            noteEnabled();
        }
        --depth;
        // value() gives an empty list for a third scan or later, so an unexpected scan fails the
        // count below and does not stop the test with an index out of range.
        return results.value(call);
    });
    window->onScanDevices();

    // No events are processed between the scan and this check, so a rescan that waited must have
    // run before onScanDevices() returned.
    QCOMPARE(calls, scans);
    QCOMPARE(nested, 0);
    QCOMPARE(enabledDuringScan, QStringList());
    const QList<Device_t> last = results.at(scans - 1);
    QCOMPARE(window->devices().size(), last.size());
    QCOMPARE(table()->rowCount(), last.size());
    for (int row = 0; row < table()->rowCount(); ++row) {
        // The stored index leads from the row to its device in the last result. With value(), a
        // stale index gives an empty record, and the addresses then differ.
        const int index = table()->item(row, 4)->data(Qt::UserRole).toInt();
        QCOMPARE(table()->item(row, 4)->text(), last.value(index).ipAddress);
    }
    // Nothing is left locked.
    for (const char *name : {"scanBtn", "updateFwBtn", "updateFw2Btn", "saveConfBtn"})
        QVERIFY2(child<QPushButton>(name)->isEnabled(), name);
    for (const QString &name : actions)
        QVERIFY2(child<QAction>(qPrintable(name))->isEnabled(), qPrintable(name));
    QVERIFY(dialog);
    QVERIFY(apply->isEnabled());
}

void tst_MainWindow::pageButtons()
{
    auto *right = child<QStackedWidget>("stackedWidgetPageRight");
    auto *info = child<QPushButton>("infoBtn");
    auto *config = child<QPushButton>("configBtn");
    auto *update = child<QPushButton>("updateBtn");
    // Ticked before each change of page to show the difference: opening the configuration page
    // clears the manual address, opening the information page leaves it ticked.
    child<QCheckBox>("checkBoxManualIP")->setChecked(true);

    config->click();
    QCOMPARE(right->currentIndex(), 2);
    QVERIFY(info->isEnabled());
    QVERIFY(update->isEnabled());
    QVERIFY(!config->isEnabled());
    QVERIFY(info->styleSheet().isEmpty());
    QVERIFY(!config->styleSheet().isEmpty());
    QVERIFY(!child<QCheckBox>("checkBoxManualIP")->isChecked());
    // Column 0 holds the ticks for the firmware update, so neither of these two pages shows it.
    QVERIFY(table()->isColumnHidden(0));

    child<QCheckBox>("checkBoxManualIP")->setChecked(true);
    info->click();
    QCOMPARE(right->currentIndex(), 1);
    QVERIFY(!info->isEnabled());
    QVERIFY(config->isEnabled());
    QVERIFY(!info->styleSheet().isEmpty());
    QVERIFY(config->styleSheet().isEmpty());
    QVERIFY(child<QCheckBox>("checkBoxManualIP")->isChecked());
    QVERIFY(table()->isColumnHidden(0));
}

// ---- device table

void tst_MainWindow::tableRowsInListOrder()
{
    // Four cases in one list: an ordinary power supply, a current transducer, whose tick is
    // disabled, a code that is not in the catalogue, and a supply with a brand of its own.
    QList<Device_t> list = {device("1100", "192.168.0.10"),
                            device("3100", "10.0.0.3"),
                            device("ZZZZ", "10.0.0.4"),
                            device("1900", "10.0.0.5")};
    list[3].brand = QStringLiteral("MIRANTE");
    window->showDevices(list);

    QCOMPARE(table()->rowCount(), list.size());
    // -1 means that no column is marked as sorted; the rows are in the order of the list.
    QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), -1);
    for (int row = 0; row < list.size(); ++row) {
        for (int column = 0; column < 6; ++column) {
            QVERIFY(table()->item(row, column));
            // Each of the six cells carries the index, so any column may be used to get from a row
            // to its device. Other tests read it from columns 1, 2 and 4.
            QCOMPARE(table()->item(row, column)->data(Qt::UserRole).toInt(), row);
        }
        QCOMPARE(table()->item(row, 2)->text(), list.at(row).group);
        QCOMPARE(table()->item(row, 3)->text(), list.at(row).moduleId);
        QCOMPARE(table()->item(row, 4)->text(), list.at(row).ipAddress);
        QCOMPARE(table()->item(row, 5)->text(), list.at(row).firmwareVersion);
        // The address cell has to be of this class, because its operator< is what makes the column
        // sort by number.
        QVERIFY(dynamic_cast<IpTableWidgetItem *>(table()->item(row, 4)));
        for (int column = 2; column < 6; ++column)
            QCOMPARE(table()->item(row, column)->textAlignment(), int(Qt::AlignCenter));
        QVERIFY(table()->item(row, 1)->text().isEmpty());
        QVERIFY(table()->item(row, 0)->text().isEmpty());

        // The tick: a checkable item drawn in the middle of its cell, no widget of its own.
        const UiTest::TableTick box = UiTest::tableTick(table(), row);
        QVERIFY(box);
        QVERIFY(!table()->cellWidget(row, 0));
        QVERIFY(box->text().isEmpty());
        QVERIFY(!box->isChecked());
        QCOMPARE(box->deviceIndex(), row);
        // A current transducer, 3100, is the only one here that cannot be ticked for an update.
        QCOMPARE(box->isEnabled(), list.at(row).code != QLatin1String("3100"));
    }

    // Pictures, scaled to fit 90 x 90; none for a code outside the catalogue.
    for (int row : {0, 1, 3}) {
        const QPixmap picture = table()->item(row, 1)->data(Qt::DecorationRole).value<QPixmap>();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= 90 && picture.height() <= 90);
        // At least one side is exactly 90 px: the picture is made as large as fits with its
        // proportions kept, not just limited.
        QVERIFY(picture.width() == 90 || picture.height() == 90);
    }
    // An unknown code leaves the role unset. That is different from an empty picture, which would
    // still be a valid value.
    QVERIFY(!table()->item(2, 1)->data(Qt::DecorationRole).isValid());
    // The brand picture of the four-quadrant supply differs from its plain one.
    Device_t plain = list.at(3);
    plain.brand.clear();
    // The two records differ in the brand alone, so a difference between the pictures can come
    // only from it.
    window->showDevices({plain, list.at(3)});
    QVERIFY(table()->item(0, 1)->data(Qt::DecorationRole).value<QPixmap>().toImage() !=
            table()->item(1, 1)->data(Qt::DecorationRole).value<QPixmap>().toImage());
}

void tst_MainWindow::sortByIpIsNumeric()
{
    window->showDevices({device("1100", "192.168.0.2"),
                         device("1200", "192.168.0.10"),
                         device("1300", "10.0.0.1")});
    table()->sortByColumn(4, Qt::AscendingOrder);
    QStringList ips;
    for (int row = 0; row < 3; ++row)
        ips << table()->item(row, 4)->text();
    QCOMPARE(ips, QStringList({"10.0.0.1", "192.168.0.2", "192.168.0.10"}));

    // Every cell of a row, the check box too, moves with the row.
    for (int row = 0; row < 3; ++row) {
        const int index = table()->item(row, 4)->data(Qt::UserRole).toInt();
        // Sorting moves the table's rows but not the window's device list. After it, a row number
        // is no longer an index into devices(), and only the stored index is.
        QCOMPARE(window->devices().at(index).ipAddress, ips.at(row));
        for (int column = 0; column < 6; ++column)
            QCOMPARE(table()->item(row, column)->data(Qt::UserRole).toInt(), index);
        QCOMPARE(UiTest::tableTick(table(), row)->deviceIndex(), index);
    }
}

void tst_MainWindow::selectionAfterSortShowsThatRowsDevice()
{
    window->showDevices({device("1100", "192.168.0.2", "A"),
                         device("1200", "192.168.0.10", "B"),
                         device("1300", "10.0.0.1", "C")});
    table()->sortByColumn(4, Qt::AscendingOrder);
    table()->setCurrentCell(1, 3);
    auto *info = child<QTableWidget>("tableInfo");
    // Row 1 now shows 192.168.0.2, device 0; device 1 (the same row number) is 192.168.0.10.
    QCOMPARE(info->item(0, 1)->text(), QStringLiteral("A"));
    QCOMPARE(info->item(6, 1)->text(), QStringLiteral("192.168.0.2"));

    table()->sortByColumn(3, Qt::DescendingOrder);
    table()->setCurrentCell(0, 3);
    // In descending order of the module ID the rows are C, B, A, so row 0 is device 2. Row 6 of
    // the information page is the IP address.
    QCOMPARE(info->item(0, 1)->text(), QStringLiteral("C"));
    QCOMPARE(info->item(6, 1)->text(), QStringLiteral("10.0.0.1"));
}

void tst_MainWindow::newListClearsTheSortIndicator()
{
    // The addresses are neither ascending nor descending, so the list order can be told from both
    // sorted orders.
    const QList<Device_t> list = {device("1100", "192.168.0.30"),
                                  device("1200", "192.168.0.2"),
                                  device("1300", "192.168.0.10")};
    window->showDevices(list);
    table()->sortByColumn(4, Qt::AscendingOrder);
    QCOMPARE(table()->item(0, 4)->text(), QStringLiteral("192.168.0.2"));

    window->showDevices(list);
    // If the old sort stayed in force while the new list was filled in, the rows would come out as
    // .2, .10, .30 and not in the order of the scan. Clearing the indicator ends that sort, while
    // the user can still sort again.
    QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), -1);
    QCOMPARE(table()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(table()->item(row, 4)->text(), list.at(row).ipAddress);
        QCOMPARE(table()->item(row, 4)->data(Qt::UserRole).toInt(), row);
    }
    QVERIFY(table()->isSortingEnabled());
}

void tst_MainWindow::filter_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("shown");
    // The group is wider than its name: it includes the supply in recovery, 1F80, the bridge,
    // 4100, and the driver, 4200.
    QTest::newRow("Power Supplies") << 0 << QStringList({"1100", "1F80", "4100", "4200"});
    QTest::newRow("Beamline Instrumentation") << 1 << QStringList({"2100", "2180"});
    QTest::newRow("Current Transducers") << 2 << QStringList({"3100"});
}

void tst_MainWindow::filter()
{
    QFETCH(int, group);
    QFETCH(QStringList, shown);
    window->showDevices(groupDevices());
    // The filter is switched on before the group is chosen, because the combo box has no effect
    // while it is off.
    child<QPushButton>("filterBtn")->click();
    child<QComboBox>("comboBoxDeviceFilter")->setCurrentIndex(group);
    QCOMPARE(visibleCodes(), shown);
    // 6100 (tools) and 5100 (MicroTCA) are in no group.
    QVERIFY(!visibleCodes().contains(QStringLiteral("6100")));
    QVERIFY(!visibleCodes().contains(QStringLiteral("5100")));

    // The filter survives a new list.
    window->showDevices(groupDevices());
    QCOMPARE(visibleCodes(), shown);
}

void tst_MainWindow::filterOffShowsEveryRow()
{
    window->showDevices(groupDevices());
    child<QPushButton>("filterBtn")->click();
    // The combo box starts at index 0, so the four power supplies are shown.
    QCOMPARE(visibleCodes().size(), 4);
    child<QPushButton>("filterBtn")->click();
    QCOMPARE(visibleCodes().size(), groupDevices().size());
    // With the filter off, the combo box changes nothing.
    child<QComboBox>("comboBoxDeviceFilter")->setCurrentIndex(2);
    QCOMPARE(visibleCodes().size(), groupDevices().size());
}

void tst_MainWindow::filterOnBeforeAnySelectionUsesPowerSupplies()
{
    window->showDevices(groupDevices());
    // Without a current row there is no device to take the group from, so the combo box's first
    // entry decides.
    QCOMPARE(table()->currentRow(), -1);
    child<QAction>("actionApply_Filter")->trigger();
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->currentText(),
             QStringLiteral("Power Supplies"));
    QCOMPARE(visibleCodes(), QStringList({"1100", "1F80", "4100", "4200"}));
}

void tst_MainWindow::selectionAlignsTheFilter_data()
{
    // The codes are selected one after the other. Where there are two, the second belongs to no
    // group, and the choice made by the first has to remain.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("comboText");
    QTest::addColumn<QStringList>("shown");

    const QStringList power = {"1100", "1F80", "4100", "4200"};
    const QStringList beamline = {"2100", "2180"};
    QTest::newRow("power supply") << QStringList{"1100"} << "Power Supplies" << power;
    QTest::newRow("driver counts as power supply")
            << QStringList{"4200"} << "Power Supplies" << power;
    QTest::newRow("beamline") << QStringList{"2180"} << "Beamline Instrumentation" << beamline;
    QTest::newRow("current transducer")
            << QStringList{"3100"} << "Current Transducers" << QStringList{"3100"};
    QTest::newRow("tester leaves the choice as it was")
            << QStringList{"2100", "6100"} << "Beamline Instrumentation" << beamline;
    QTest::newRow("MicroTCA leaves the choice as it was")
            << QStringList{"3100", "5100"} << "Current Transducers" << QStringList{"3100"};
}

void tst_MainWindow::selectionAlignsTheFilter()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, comboText);
    QFETCH(QStringList, shown);

    const QList<Device_t> list = groupDevices();
    window->showDevices(list);
    // The selections are made while the filter is off. For 2100 followed by 6100 the result must
    // still be the beamline group, so it cannot be worked out from the last selected row alone:
    // the earlier selection has to leave its mark.
    for (const QString &code : selected) {
        for (int index = 0; index < list.size(); ++index) {
            if (list.at(index).code == code)
                selectDevice(index);
        }
    }
    child<QPushButton>("filterBtn")->click();
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->currentText(), comboText);
    QCOMPARE(visibleCodes(), shown);
}

void tst_MainWindow::pagesSwitchTheFilterOff_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("configuration page") << "configBtn";
    QTest::newRow("information page") << "infoBtn";
}

void tst_MainWindow::pagesSwitchTheFilterOff()
{
    QFETCH(QString, page);
    window->showDevices(groupDevices());
    // Start from the other page: the button of the open page is disabled.
    if (page == QLatin1String("infoBtn"))
        child<QPushButton>("configBtn")->click();
    auto *button = window->findChild<QPushButton *>(page);
    QVERIFY(button->isEnabled());
    child<QPushButton>("filterBtn")->click();
    // The filter is really on before the page changes: four of the nine rows are shown.
    QCOMPARE(visibleCodes().size(), 4);
    button->click();
    QVERIFY(!button->isEnabled());
    // Opening the page brings back all nine rows, collapses the combo box and resets the action's
    // text, the same state as after switching the filter off by hand.
    QCOMPARE(visibleCodes().size(), groupDevices().size());
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->maximumWidth(), 0);
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Apply Filter"));
}

// ---- information page and web interface

void tst_MainWindow::infoPageRows_data()
{
    QTest::addColumn<QString>("dhcp");
    QTest::addColumn<QString>("shown");
    // Only "1" and "0" are taken as a known state. The other texts, the empty one included, are
    // shown as not available.
    QTest::newRow("DHCP on") << "1"
                             << "ON";
    QTest::newRow("DHCP off") << "0"
                              << "OFF";
    QTest::newRow("DHCP empty") << ""
                                << "Not Available";
    QTest::newRow("DHCP unknown") << "Unknown"
                                  << "Not Available";
    QTest::newRow("DHCP NA") << "NA"
                             << "Not Available";
}

void tst_MainWindow::infoPageRows()
{
    QFETCH(QString, dhcp);
    QFETCH(QString, shown);
    Device_t record = device("1100", "192.168.0.50");
    record.brand = QStringLiteral("HALVERN");
    record.dhcp = dhcp;
    // The record is the second device, so a page that showed the first device whatever is selected
    // would fail.
    window->showDevices({device("2100", "192.168.0.20"), record});
    auto *bar = child<QProgressBar>("progressBar");
    // A value other than 0, so that the last check can see that selecting a device resets the bar.
    bar->setValue(100);

    selectDevice(1);
    auto *info = child<QTableWidget>("tableInfo");
    const QList<QPair<QString, QString>> rows = {
            {"Module ID:", record.moduleId},
            {"Group:", record.group},
            {"Device Description:", record.description},
            {"Serial Number:", record.serialNumber},
            {"Firmware Version:", record.firmwareVersion},
            {"MAC Address:", record.macAddress},
            {"IP Address:", record.ipAddress},
            {"SubnetMask:", record.subnetMask},
            {"Gateway:", record.gateway},
            {"DHCP:", shown},
    };
    QCOMPARE(info->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(info->item(row, 0)->text(), rows.at(row).first);
        QCOMPARE(info->item(row, 1)->text(), rows.at(row).second);
    }
    // Neither the code nor the brand is shown.
    for (int row = 0; row < info->rowCount(); ++row) {
        QVERIFY(info->item(row, 1)->text() != QLatin1String("HALVERN"));
        QVERIFY(info->item(row, 1)->text() != QLatin1String("1100"));
    }
    QCOMPARE(bar->value(), 0);
}

void tst_MainWindow::infoPageExtraInfo()
{
    Device_t record = device("2100", "10.20.0.20");
    // Each entry holds one name and its value. The names are not in alphabetical order, so a page
    // that sorted them would show ALPHA first and fail.
    record.extraInfo = {{{"ZETA", "z"}}, {{"ALPHA", "a"}}, {{"LOCATION", "rack 3"}}};
    window->showDevices({record});
    selectDevice(0);
    auto *info = child<QTableWidget>("tableInfo");
    // Ten fixed rows and three extra ones; the extra ones begin at row 10.
    QCOMPARE(info->rowCount(), 13);
    QCOMPARE(info->item(10, 0)->text(), QStringLiteral("ZETA"));
    QCOMPARE(info->item(10, 1)->text(), QStringLiteral("z"));
    QCOMPARE(info->item(11, 0)->text(), QStringLiteral("ALPHA"));
    QCOMPARE(info->item(11, 1)->text(), QStringLiteral("a"));
    QCOMPARE(info->item(12, 0)->text(), QStringLiteral("LOCATION"));
    QCOMPARE(info->item(12, 1)->text(), QStringLiteral("rack 3"));
}

void tst_MainWindow::infoPageEmptyWithoutSelection()
{
    window->showDevices({device("1100", "192.168.0.50")});
    selectDevice(0);
    auto *info = child<QTableWidget>("tableInfo");
    QCOMPARE(info->rowCount(), 10);
    QVERIFY(!child<QFrame>("frameWeb")->isHidden());
    // The current item and the selection are separate in Qt's views. Both are cleared, which
    // leaves the table as if nothing had been chosen.
    table()->setCurrentItem(nullptr);
    table()->clearSelection();
    QCOMPARE(info->rowCount(), 0);
    QVERIFY(child<QFrame>("frameWeb")->isHidden());

    // A new list empties the page too.
    selectDevice(0);
    QCOMPARE(info->rowCount(), 10);
    // The list is the same as before, and still the page is emptied: a new list ends the selection
    // even when the device is in it again.
    window->showDevices({device("1100", "192.168.0.50")});
    QCOMPARE(info->rowCount(), 0);
    QVERIFY(child<QFrame>("frameWeb")->isHidden());
}

void tst_MainWindow::infoPageShowsLabelsWhole()
{
    Device_t record = device("2100", "192.168.0.20");
    // One extra row with a long label, to see whether the first column grows with its contents.
    record.extraInfo = {{{"Calibration certificate number:", "QX-2024-00017"}}};
    window->resize(1280, 800);
    QVERIFY(UiTest::showAndActivate(*window));
    // Ends the start page at once. The information page lies on the device page, and it gets its
    // real size only when it is visible.
    window->timeout();
    window->showDevices({record});
    selectDevice(0);

    auto *info = child<QTableWidget>("tableInfo");
    QVERIFY(info->isVisible());
    QCOMPARE(info->rowCount(), 11);
    // The text of a cell with the margins that the item delegate keeps on both sides.
    const int margins =
            2 * (info->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, info) + 1);
    const QFontMetrics metrics(info->font());
    for (int row = 0; row < info->rowCount(); ++row) {
        const QString label = info->item(row, 0)->text();
        // The label with its margins has to fit the column, or the view would cut it short. The
        // message gives the label and the width that was too small.
        QVERIFY2(metrics.horizontalAdvance(label) + margins <= info->columnWidth(0),
                 qPrintable(QStringLiteral("%1: %2 px").arg(label).arg(info->columnWidth(0))));
    }
    // The column may grow for a long label but does not get narrower than the 150 px it starts
    // with.
    QVERIFY(info->columnWidth(0) >= 150);
    // The values take the rest of the pane.
    QCOMPARE(info->columnViewportPosition(1) + info->columnWidth(1), info->viewport()->width());
    // The long label does not take its room from the values: they keep at least the 280 px that
    // startUpState() also asks for.
    QVERIFY(info->columnWidth(1) >= 280);
}

void tst_MainWindow::webButtonVisibility_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("visible");
    // The button is for power supplies with a web page. It is a smaller set than the filter's
    // group of the same name: 4100 and 4200 pass that filter but have no button here.
    QTest::newRow("bipolar power supply") << "1100" << true;
    QTest::newRow("monopolar power supply") << "1400" << true;
    QTest::newRow("four-quadrant power supply") << "1900" << true;
    QTest::newRow("power supply in recovery") << "1F80" << true;
    QTest::newRow("Varnox driver") << "4200" << false;
    QTest::newRow("serial bridge") << "4100" << false;
    QTest::newRow("quench detector") << "1600" << false;
    QTest::newRow("beamline") << "2100" << false;
    QTest::newRow("beamline recovery") << "2180" << false;
    QTest::newRow("current transducer") << "3100" << false;
    QTest::newRow("tester") << "6100" << false;
    QTest::newRow("MicroTCA") << "5100" << false;
    QTest::newRow("unknown code") << "ZZZZ" << false;
}

void tst_MainWindow::webButtonVisibility()
{
    QFETCH(QString, code);
    QFETCH(bool, visible);
    QList<QUrl> opened;
    // Takes the place of the web browser: the address is recorded, and true reports that it was
    // opened.
    window->setUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    window->showDevices({device(code, "192.168.0.50"), device("2100", "192.168.0.60")});
    selectDevice(0);
    QCOMPARE(!child<QFrame>("frameWeb")->isHidden(), visible);
    // click() does not ask whether the button is shown. For devices without a web page, hiding the
    // frame is therefore not what keeps the list empty; the click itself must open nothing.
    child<QPushButton>("webBtn")->click();
    if (visible)
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("http://192.168.0.50/"))}));
    else
        QVERIFY(opened.isEmpty());

    // A second selection shows that the button is set again for each device and does not keep the
    // state of the one before.
    selectDevice(1);
    QVERIFY(child<QFrame>("frameWeb")->isHidden());
}

void tst_MainWindow::webButtonOpensOnlyIpv4Addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("dotted IPv4") << "10.20.0.30" << true;
    QTest::newRow("path appended") << "192.168.0.50/../evil" << false;
    // In a URL the text before "@" is a user name, so the host would not be the text that was
    // given.
    QTest::newRow("user info") << "evil.example@192.168.0.50" << false;
    QTest::newRow("host name") << "example.com" << false;
    QTest::newRow("port") << "192.168.0.50:8080" << false;
    // Some parsers read a number with a leading zero as octal, and 050 would then mean 40. Such an
    // ambiguous address is not opened.
    QTest::newRow("leading zero") << "192.168.0.050" << false;
    QTest::newRow("short form") << "10.1" << false;
    QTest::newRow("trailing space") << "192.168.0.50 " << false;
    QTest::newRow("IPv6") << "fe80::1" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Unknown") << "Unknown" << false;
}

void tst_MainWindow::webButtonOpensOnlyIpv4Addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QList<QUrl> opened;
    window->setUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    window->showDevices({device("1100", address)});
    selectDevice(0);
    child<QPushButton>("webBtn")->click();
    if (opens) {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).toString(), QStringLiteral("http://") + address + QLatin1Char('/'));
        QCOMPARE(opened.at(0).host(), address);
    } else {
        QVERIFY(opened.isEmpty());
    }
}

// ---- tools and Help

void tst_MainWindow::networkDialogApplyAndCancel()
{
    // The dialog is opened once for each button. In the second round, exactly one dialog may be
    // found, so the first one must really be gone.
    for (const char *button : {"cancelBtn", "saveNetworksBtn"}) {
        child<QAction>("actionSelect_network_interfaces")->trigger();
        const QList<NetworkInterfaces *> dialogs = window->findChildren<NetworkInterfaces *>();
        QCOMPARE(dialogs.size(), 1);
        QPointer<NetworkInterfaces> dialog = dialogs.first();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        // The expected list is built by the same functions from this machine's own addresses, so
        // the test does not depend on which network interfaces exist.
        QCOMPARE(dialog->interfaceList, buildInterfaceList(hostAddressEntries(), {}));
        dialog->findChild<QPushButton *>(QLatin1String(button))->click();
        // Both end the dialog once control is back in the event loop.
        QTRY_VERIFY(dialog.isNull());
    }
}

void tst_MainWindow::helpViewers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("resource");
    QTest::newRow("changelog") << "actionChangelog"
                               << "Changelog"
                               << ":/otherFiles/changelogNEW.md";
    QTest::newRow("supported devices") << "actionShow_supported_devices"
                                       << "Supported Devices"
                                       << ":/files/resources/supportedDevices";
    QTest::newRow("about") << "actionAbout"
                           << "About"
                           << ":/files/resources/about";
}

void tst_MainWindow::helpViewers()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QString, resource);
    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is decoded as Latin-1, in the same way as the viewer reads it, so the
    // comparison covers the full text.
    const QString text = QString::fromLatin1(file.readAll());

    auto *trigger = window->findChild<QAction *>(action);
    // Triggered twice on purpose: each trigger opens a viewer of its own and does not bring the
    // first one back.
    trigger->trigger();
    trigger->trigger();
    const QList<Dialog *> dialogs = window->findChildren<Dialog *>();
    QCOMPARE(dialogs.size(), 2);
    for (Dialog *dialog : dialogs) {
        QCOMPARE(dialog->windowTitle(), title);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText(), text);
    }
    QPointer<Dialog> first = dialogs.first();
    first->close();
    // Qt::WA_DeleteOnClose deletes the dialog later, from the event loop, so the pointer is
    // polled. The other viewer is not affected by it.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(window->findChildren<Dialog *>().size(), 1);
}

// ---- previous installation

void tst_MainWindow::previousInstallationAbsent()
{
    // The window under test is the one from init(), which started with no old folder in place.
    QVERIFY(!QFileInfo::exists(oldInstallation()));
    QVERIFY(boxes->requests.isEmpty());
}

void tst_MainWindow::previousInstallationKeptOnNo()
{
    // The question is asked while a window starts. The one from init() is dropped, the folder is
    // prepared and the answer is set, and only then is the window built that is to ask. The tests
    // below follow the same order.
    window.reset();
    makeOldInstallation();
    boxes->answer = QMessageBox::No;
    window = UiTest::offlineWindow();

    QCOMPARE(boxes->requests.size(), 1);
    const MessageBoxes::Request question = boxes->requests.at(0);
    QCOMPARE(question.kind, MessageBoxes::Kind::Question);
    QCOMPARE(question.parent, window.get());
    QCOMPARE(question.title, QStringLiteral("Previous Installation Found"));
    QCOMPARE(question.text,
             QStringLiteral("A previous installation was found in:\n%1\n\n"
                            "Do you want to remove it?")
                     .arg(oldInstallation()));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // After No, the files are untouched.
    QVERIFY(QFileInfo::exists(oldInstallation() + QStringLiteral("/lumetra")));

    // Asked again at the next start.
    window = UiTest::offlineWindow();
    QCOMPARE(boxes->requests.size(), 2);
}

void tst_MainWindow::previousInstallationRemovedOnYes()
{
    window.reset();
    makeOldInstallation();
    boxes->answer = QMessageBox::Yes;
    window = UiTest::offlineWindow();
    QCOMPARE(boxes->requests.size(), 1);
    QVERIFY(!QFileInfo::exists(oldInstallation()));
    // Only the installation's own folder is removed; its parent stays, though it is empty now.
    QVERIFY(QFileInfo(home->path() + QStringLiteral("/Quorvix")).isDir());
}

void tst_MainWindow::previousInstallationUndeletableFile()
{
    window.reset();
    makeOldInstallation();
    const QString locked = oldInstallation() + QStringLiteral("/locked");
    const QString stuck = locked + QStringLiteral("/stuck.dat");
    // On Unix, deleting a file needs write permission on the folder that holds it, not on the
    // file. This is why the lock is put on a folder with a file inside.
    QVERIFY(QDir().mkpath(locked));
    QFile file(stuck);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // As root, permissions do not stop a deletion: mark the file immutable instead.
    bool immutable = false;
    if (geteuid() == 0) {
        // execute() returns 0 only if chattr ran and succeeded. Where the tool is missing or the
        // file system has no such flag, the test is skipped, because the deletion would then
        // succeed.
        immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}) == 0;
        if (!immutable)
            QSKIP("running as root where files cannot be made immutable");
    } else {
        // Reading and entering the folder stay allowed, so the file can be found but not deleted.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Undone on every way out of the test, a failed check included. Otherwise cleanup() could not
    // remove the folder, and the next tests would find an old installation.
    const auto unlock = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
        else
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    boxes->answer = QMessageBox::Yes;
    window = UiTest::offlineWindow();
    // The question comes first and the warning second, once the removal has failed.
    QCOMPARE(boxes->requests.size(), 2);
    const MessageBoxes::Request warning = boxes->requests.at(1);
    QCOMPARE(warning.kind, MessageBoxes::Kind::Warning);
    QCOMPARE(warning.title, QStringLiteral("Error"));
    QCOMPARE(warning.text,
             QStringLiteral("Unable to remove old installation at:\n%1").arg(oldInstallation()));
    QCOMPARE(warning.parent, window.get());

    QVERIFY(QFileInfo::exists(stuck));
    const QStringList left =
            QDir(oldInstallation())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // One file that cannot be deleted does not stop the rest: the program file, lib/ and the
    // hidden file are gone, and only the folder with the locked file remains. QDir::Hidden is
    // needed to notice a hidden file left behind.
    QCOMPARE(left, QStringList{QStringLiteral("locked")});
}

void tst_MainWindow::previousInstallationNeverFollowsLinks()
{
    window.reset();
    makeOldInstallation();
    // A folder outside the old installation that the links lead to. Its contents must survive,
    // while the links themselves are deleted.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString precious = outside.filePath(QStringLiteral("precious.txt"));
    QFile file(precious);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    // Three kinds of link: to a folder, to a file from within a subfolder, and to nothing. For the
    // last, exists() is false, so a removal that asks this first would pass it over, and its
    // folder could not be deleted.
    QVERIFY(QFile::link(outside.path(), oldInstallation() + QStringLiteral("/linkToFolder")));
    QVERIFY(QFile::link(precious, oldInstallation() + QStringLiteral("/lib/linkToFile")));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("gone")),
                        oldInstallation() + QStringLiteral("/dangling")));

    boxes->answer = QMessageBox::Yes;
    window = UiTest::offlineWindow();
    QCOMPARE(boxes->requests.size(), 1);
    QVERIFY(!QFileInfo::exists(oldInstallation()));
    // exists() follows a link and is false for one that leads nowhere, so it takes this second
    // check to be sure that no link is left under the name.
    QVERIFY(!QFileInfo(oldInstallation()).isSymLink());
    QVERIFY(QFileInfo(outside.path()).isDir());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep"));
}

void tst_MainWindow::previousInstallationThatIsALink()
{
    window.reset();
    QTemporaryDir target;
    QVERIFY(target.isValid());
    QFile file(target.filePath(QStringLiteral("lumetra")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Only the parent folder is made, because the link itself takes the name of the old
    // installation.
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/Quorvix")));
    QVERIFY(QFile::link(target.path(), oldInstallation()));

    boxes->answer = QMessageBox::Yes;
    window = UiTest::offlineWindow();
    QCOMPARE(boxes->requests.size(), 1);
    // The link is removed and the folder it leads to is left whole, with its file.
    QVERIFY(!QFileInfo(oldInstallation()).isSymLink());
    QVERIFY(!QFileInfo::exists(oldInstallation()));
    QVERIFY(QFileInfo::exists(target.filePath(QStringLiteral("lumetra"))));
}

void tst_MainWindow::previousInstallationIsTheRunningOne_data()
{
    // 0 stands for the running folder and a positive number for so many parents above it. -1 is a
    // marker for the folder with the shortened name, which the test makes itself.
    QTest::addColumn<int>("levelsUp");
    QTest::addColumn<bool>("asked");

    // The old folder, a link to the running executable's folder or to one of its parents.
    QTest::newRow("the running folder itself") << 0 << false;
    QTest::newRow("the executable in a subfolder (bin/)") << 1 << false;
    QTest::newRow("the executable deep in a build tree") << 3 << false;
    // Its path is the running folder's path cut short, but the executable is not inside it.
    QTest::newRow("a folder whose name starts the running folder's") << -1 << true;
}

void tst_MainWindow::previousInstallationIsTheRunningOne()
{
    QFETCH(int, levelsUp);
    QFETCH(bool, asked);

    window.reset();
    // The canonical path has its links resolved, so the folder names cut from it below are real
    // ones.
    const QString running = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    QString target = running;
    // Each step drops the last part of the path: three levels up from /a/b/c/d is /a.
    for (int level = 0; level < levelsUp; ++level)
        target = QFileInfo(target).path();
    std::optional<QString> made;
    if (levelsUp < 0) {
        // For /x/tests this gives /x/test. A comparison that only asks whether the running path
        // begins with the old one would take the two for related, so the check has to end at a
        // folder boundary.
        target.chop(1);
        // A folder name of one letter would leave nothing but the slash, and a folder that exists
        // already is not the test's to use.
        if (target.endsWith(QLatin1Char('/')) || QFileInfo::exists(target))
            QSKIP("no free folder name beside the running folder");
        QVERIFY(QDir().mkdir(target));
        // Set only after the folder was made, so that the guard below removes nothing else.
        // rmdir() also leaves a folder alone that is not empty.
        made = target;
    }
    const auto removeMade = qScopeGuard([&] {
        if (made)
            QDir().rmdir(*made);
    });
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/Quorvix")));
    QVERIFY(QFile::link(target, oldInstallation()));

    // A Yes would remove the folder: answered No, so that nothing goes whatever is asked.
    boxes->answer = QMessageBox::No;
    window = UiTest::offlineWindow();
    QCOMPARE(boxes->requests.size(), asked ? 1 : 0);
    // The link is still there in either case: no question means no removal, and a question was
    // answered No.
    QVERIFY(QFileInfo(oldInstallation()).isSymLink());
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationFilePath()));
}

// ---- keyboard and accessibility

void tst_MainWindow::everyControlHasAnAccessibleName()
{
    // With devices in the table the rule is checked on a filled window, and one of the two has a
    // disabled tick.
    window->showDevices({device("1100", "192.168.0.50"), device("3100", "192.168.0.51")});
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *widget : widgets) {
        // Buttons and progress bars count even if they do not take the focus by Tab, since they
        // too are announced to the user by name.
        const bool control = (widget->focusPolicy() & Qt::TabFocus) ||
                             qobject_cast<QAbstractButton *>(widget) ||
                             qobject_cast<QProgressBar *>(widget);
        // Popups such as the combo box's list are windows of their own; the toolkit's own parts
        // (a table's corner button, the menu bar's overflow button) are not ours to name.
        if (!control || widget->window() != window.get() ||
            widget->inherits("QTableCornerButton") ||
            widget->objectName().startsWith(QLatin1String("qt_"))) {
            continue;
        }
        ++checked;
        QVERIFY2(!widget->accessibleName().isEmpty(),
                 qPrintable(QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                          widget->metaObject()->className())));
    }
    // A lower bound, so that the test cannot pass because the conditions above left out nearly
    // everything.
    QVERIFY(checked >= 25);
    // These buttons have only a picture, so the tool tip is the one text that a user can see for
    // them.
    for (const char *name : {"filterBtn", "chooseFirmwareBtn", "chooseFirmware2Btn"}) {
        QVERIFY(child<QPushButton>(name)->text().isEmpty());
        QVERIFY(!child<QPushButton>(name)->toolTip().isEmpty());
    }
}

void tst_MainWindow::tabOrder()
{
    const QStringList expected = {"scanBtn",
                                  "infoBtn",
                                  "updateBtn",
                                  "configBtn",
                                  "filterBtn",
                                  "comboBoxDeviceFilter",
                                  "webBtn",
                                  "tableWidgetDeviceFirstTable",
                                  "checkBoxManualIP",
                                  "lineEditSetManualIP",
                                  "lineEditFirmware1",
                                  "chooseFirmwareBtn",
                                  "updateFwBtn",
                                  "lineEditFirmware2",
                                  "chooseFirmware2Btn",
                                  "updateFw2Btn",
                                  "plainTextEditFirmware",
                                  "dowloadLog",
                                  "tableInfo",
                                  "tableDeviceConfig",
                                  "saveConfBtn"};
    QStringList chain;
    // The focus chain also contains widgets that are hidden or take no focus at the moment, such
    // as the collapsed combo box. The order can thus be checked for all pages at once, without
    // opening them.
    QWidget *widget = child<QWidget>("scanBtn");
    do {
        // Names outside the list, such as containers, are passed over; only the relative order of
        // the listed ones counts. The walk ends after one full round or when enough names are
        // collected, so a missing widget does not make it endless.
        if (expected.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != child<QWidget>("scanBtn") && chain.size() < expected.size());
    QCOMPARE(chain, expected);

    // Every page button reached by the keyboard works with Return.
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The start page's end, without waiting for it.
    window->timeout();
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    child<QPushButton>("configBtn")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(child<QStackedWidget>("stackedWidgetPageRight")->currentIndex(), 2);
    // The button that was just pressed is disabled with its page open and cannot keep the focus.
    // It must have gone to another widget, or the keyboard would be left without a place in the
    // window.
    QVERIFY(QApplication::focusWidget());
    child<QPushButton>("infoBtn")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(child<QStackedWidget>("stackedWidgetPageRight")->currentIndex(), 1);
    // Ctrl+F switches the filter on and opens the combo box to the keyboard.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    // While the filter is off the combo box has Qt::NoFocus, so it needs this policy again to be
    // reached by Tab.
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(child<QAction>("actionApply_Filter")->text(), QStringLiteral("Remove Filter"));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
