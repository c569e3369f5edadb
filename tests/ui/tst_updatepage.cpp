/*
 * Drives the update page through a real MainWindow: tests find widgets by object name or call the
 * window's slots, then check widgets, recorded message boxes, the log and what fake instruments
 * received. For each test, init() builds a fresh window, puts recorders in place of the file
 * dialogs and opens the update page; cleanup() takes it down again. Queue tests follow one path:
 * write a firmware file, put its path in a selector, tick devices, click, and wait for the message
 * box that ends the run. Devices are named by their index in the shown list, not by table row,
 * because most of these tests sort the table first. Tests that count rescans install their own
 * scanner before the queue can end.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "app/appconfig.h"
#include "fakeinstrument.h"
#include "ui/devicetable.h"
#include "ui/updatepage.h"
#include "upgrade/updatequeue.h"
#include "upgraderun.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

using UiTest::device;

namespace {

// Generous: a device at a fake peer takes well under a second.
constexpr int queueTimeoutMs = 30000;

// Answers of the fake power supply. The three command replies end in a carriage return and line
// feed, the installation output in a line feed alone.
const char psVersion[] = "#VER:PS:2.14\r\n";
const char statusOff[] = "#MST:0\r\n";
const char rebootAck[] = "#AK\r\n";
const char installed[] = "#ACK\n";

// A power supply that takes an upload and installs it.
FakeInstrument::Script powerSupply()
{
    // The base of the other working power supplies: they copy this script and change one or two
    // settings, so a change here reaches them too.
    FakeInstrument::Script script;
    script.replies = {{"VER", psVersion}, {"MST", statusOff}, {"MREBOOT", rebootAck}};
    script.installOutput = {installed};
    return script;
}

// A power supply whose output is on: it refuses the upgrade before the first step.
FakeInstrument::Script outputOn()
{
    // insert() replaces the MST reply that powerSupply() has set, so the status is the one
    // difference between this device and one that can be upgraded.
    FakeInstrument::Script script = powerSupply();
    script.replies.insert("MST", "#MST:1\r\n");
    return script;
}

// A power supply that reports its installation's progress, each report in a read of its own.
FakeInstrument::Script reportingProgress()
{
    // The gaps keep the five pieces apart, so that the reports cannot arrive joined in one read.
    // They also keep the device running long enough for stopAfterTheFirst() to press Stop and look
    // at the rows in the meantime.
    FakeInstrument::Script script = powerSupply();
    script.installOutput = {"Installing firmware\n", "$:20\n", "$:60\n", "$:100\n", installed};
    script.installGapMs = 150;
    return script;
}

// A power supply that stops reading the upload: the worker waits in it until it is stopped.
FakeInstrument::Script neverReadsTheUpload()
{
    // This works only with an image larger than the socket buffers can swallow: a small one would
    // be written completely even though nobody reads it. quitDuringAnUpgrade() therefore pairs it
    // with 32 MiB.
    FakeInstrument::Script script = powerSupply();
    script.readUpload = false;
    return script;
}

// The two literals join into a single line. The failure box quotes the line after the device's
// address, so the text must match the log character for character.
const char failureText[] = "CRITICAL: module is in ON mode! PLEASE PUT IT IN OFF BEFORE TO PERFORM "
                           "A FIRMWARE UPDATE";

// An address where nothing listens: every connection is refused at once.
FakeInstrument::Script switchedOff()
{
    // Replies are not needed, as neither port accepts a connection. The object still supplies an
    // address for the device list.
    FakeInstrument::Script script;
    script.listenCommand = false;
    script.listenUpload = false;
    return script;
}

// An S3 record of a beamline image, with its byte count and checksum.
QByteArray sRecord(quint32 address, const QByteArray &data)
{
    // The record is built in binary first, since the checksum is taken over bytes and not over
    // their hex digits.
    QByteArray bytes;
    // The count covers what follows it: four address bytes, the data and one checksum byte. 16
    // data bytes give 4 + 16 + 1 = 21, or 0x15. It has to fit in one byte, so data may be at most
    // 250 bytes long.
    bytes.append(char(4 + data.size() + 1));
    // The address goes out with its highest byte first: 0x1000 becomes 00 00 10 00.
    for (int i = 3; i >= 0; --i)
        bytes.append(char((address >> (8 * i)) & 0xFF));
    bytes.append(data);
    // The checksum is the ones' complement of the low byte of the sum over count, address and
    // data. For 16 zero bytes at 0x1000 the sum is 0x15 + 0x10 = 0x25, so the record ends in DA.
    int sum = 0;
    for (char byte : qAsConst(bytes))
        sum += quint8(byte);
    bytes.append(char(~sum & 0xFF));
    return "S3" + bytes.toHex().toUpper() + "\r\n";
}

// One question of a file dialog.
struct DialogCall
{
    // seam() fills this by position in a braced list, so the order of the fields must stay that of
    // the dialog's parameters.
    QWidget *parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
};

// Answers a file dialog instead of a user and keeps what was asked.
struct DialogRecorder
{
    // The returned function keeps a pointer to this recorder, so the recorder must stay at its
    // address for as long as the page may open a dialog. The fixture's two recorders are members
    // that init() assigns in place, which leaves their addresses unchanged.
    UpdatePage::FileDialog seam()
    {
        return [this](QWidget *parent,
                      const QString &caption,
                      const QString &dir,
                      const QString &filter) {
            // The call is recorded before it is answered, so a cancelled dialog counts as well.
            calls.append({parent, caption, dir, filter});
            // Without an answer the dialog returns an empty string, which is how a cancelled
            // QFileDialog reports itself. A fresh recorder therefore cancels until a test sets an
            // answer.
            return answer ? answer(dir) : QString();
        };
    }

    QList<DialogCall> calls;
    // Gets the proposed folder or file path, so a test can accept the proposal by returning it
    // unchanged.
    std::function<QString(const QString &dir)> answer;
};

} // namespace

// The update page of the main window: selection rules, file choice and filters, the queue of
// workers against fake power supplies on loopback, progress and the saved log.
class tst_UpdatePage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through the private slots: initTestCase() runs once, while init()
    // and cleanup() run around each test and again for each of its data rows. A slot whose name
    // ends in _data supplies the rows for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void showPageResetsTheLog();
    void selectionRules_data();
    void selectionRules();
    void manualModeUnticksAndLocksTheTable();
    void finishedDeviceUnticksItsRowInASortedTable();
    void rowStatesFollowTheirDevices();
    void driverShowsTheSecondSelector_data();
    void driverShowsTheSecondSelector();
    void fileFilterByDevice_data();
    void fileFilterByDevice();
    void fileFilterKeptWithoutCurrentItem();
    void chooseFirmwareFillsTheSelector_data();
    void chooseFirmwareFillsTheSelector();
    void droppedFileBecomesItsPath_data();
    void droppedFileBecomesItsPath();
    void progressArithmetic_data();
    void progressArithmetic();
    void startRefused_data();
    void startRefused();
    void unfinishedPressStartsNothing_data();
    void unfinishedPressStartsNothing();

    void threePowerSuppliesInIndexOrder();
    void failureKeepsTheRestQueued();
    void filteredQueueUpgradesTheTickedDevicesOnly();
    void secondSelectorStartsWithItsFile();
    void idleAgainAfterAWorkerWithNothingToDo();
    void nextDeviceWithoutAFileEndsTheLock();

    void queueWithAFailureInTheMiddle_data();
    void queueWithAFailureInTheMiddle();
    void stopAfterTheFirst();
    void quitDuringAnUpgrade_data();
    void quitDuringAnUpgrade();
    void quitWithoutAnUpgradeClosesAtOnce();
    void timeLeftForABeamlineImage();

    void logColoursProblemsAndWarnings();
    void logSavedUnderTheProposedName();
    void logThatCannotBeSavedIsReported();
    void emptyLogOpensNoDialog();

private:
    // Searches the whole tree below the window, actions included. Callers use the result
    // unchecked, so for a renamed widget the warning is what tells which name was not found.
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no child %s", name);
        return widget;
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    // Gives the log as whole lines, which the tests compare entire with contains() and indexOf().
    // An empty log gives a list of one empty string, not an empty list.
    QStringList log() const
    {
        return child<QPlainTextEdit>("plainTextEditFirmware")
                ->toPlainText()
                .split(QLatin1Char('\n'));
    }
    int rowOfDevice(int index) const;
    UiTest::TableTick box(int index) const;
    // The state the selection column shows for a device: tooltip and accessible text, which
    // must agree, and an icon; empty when none.
    QString rowState(int index) const;
    void selectDevice(int index);
    void showDevices(const QStringList &codes);
    QString writeFirmwareFile(const QString &name, const QByteArray &bytes) const;
    bool idle() const;

    // Made once for the whole class and kept between tests, unlike the other members, which init()
    // renews. Settings saved there can outlast a test, so tests compare with AppConfig instead of
    // assuming a first-run value.
    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> files;
    DialogRecorder openDialog;
    DialogRecorder saveDialog;
    // Counts rescans. The scanners that tests install raise it and hand back rescanResult, which
    // they read when called and not when installed, so the list may be set after the scanner.
    int scans = 0;
    QList<Device_t> rescanResult;
};

void tst_UpdatePage::initTestCase()
{
    // The temporary home is in place before init() builds the first window, so that no test works
    // on the user's own home folder.
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
}

void tst_UpdatePage::init()
{
    // The recorder exists before the window does, so that a box opened during construction would
    // reach it too.
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = UiTest::offlineWindow();
    // Clears the calls and answers of the previous test before the seams are handed to the new
    // page.
    openDialog = DialogRecorder();
    saveDialog = DialogRecorder();
    window->updatePage()->setOpenFileDialog(openDialog.seam());
    window->updatePage()->setSaveFileDialog(saveDialog.seam());
    // Must be set before a queue starts. quitDuringAnUpgrade() replaces it with a timing that
    // waits longer in the upload.
    window->updatePage()->setWorkerTiming(quickTiming());
    files = std::make_unique<QTemporaryDir>();
    QVERIFY(files->isValid());
    scans = 0;
    rescanResult.clear();
    // Opens the page by its button, as a user does. Tests therefore start with an empty log, the
    // bar at 0 and the selection column shown; showPageResetsTheLog() checks exactly this reset.
    child<QPushButton>("updateBtn")->click();
    QCOMPARE(child<QStackedWidget>("stackedWidgetPageRight")->currentIndex(), 0);
}

void tst_UpdatePage::cleanup()
{
    // The window goes first: its page still holds functions that point to the dialog recorders,
    // and its boxes go to the recorder released next.
    window.reset();
    boxes.reset();
    // The files of a failed test stay on disk, so that the images and saved logs can be inspected
    // afterwards.
    if (QTest::currentTestFailed())
        files->setAutoRemove(false);
    files.reset();
    // The home outlives the test, so the folder that logSavedUnderTheProposedName() creates is
    // removed here and cannot influence a later test.
    QDir(home->path() + QStringLiteral("/Downloads")).removeRecursively();
}

// Column 2 carries the device index in its user role, and the index moves with the item when the
// table is sorted. Returns -1 for a device that is not shown.
int tst_UpdatePage::rowOfDevice(int index) const
{
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->item(row, 2)->data(Qt::UserRole).toInt() == index)
            return row;
    }
    return -1;
}

// Looks the row up again on each call, so a test can sort or rescan between two calls. A handle
// kept across a rescan would refer to a row that has been replaced.
UiTest::TableTick tst_UpdatePage::box(int index) const
{
    return UiTest::tableTick(table(), rowOfDevice(index));
}

// Returns a marker in angle brackets when the parts of a state disagree. No test expects such a
// text, so the comparison fails and its message shows what was found.
QString tst_UpdatePage::rowState(int index) const
{
    const QTableWidgetItem *item = table()->item(rowOfDevice(index), 0);
    if (!item)
        return QStringLiteral("<no item>");
    const QString tip = item->data(Qt::ToolTipRole).toString();
    const QString accessible = item->data(Qt::AccessibleDescriptionRole).toString();
    const bool icon = !item->data(Qt::DecorationRole).value<QIcon>().isNull();
    // An icon must be there exactly when the tooltip has text. With "Waiting" and an icon, true is
    // compared with false and the state passes; with an icon but no text, true equals true and the
    // mismatch is reported.
    if (tip != accessible || icon == tip.isEmpty())
        return QStringLiteral("<tooltip %1, accessible text %2, icon %3>")
                .arg(tip, accessible, icon ? "yes" : "no");
    return tip;
}

// A check that fails in here ends this helper but not the calling test, which runs on although it
// is already marked as failed.
void tst_UpdatePage::selectDevice(int index)
{
    const int row = rowOfDevice(index);
    QVERIFY(row >= 0);
    // Making the cell current is what lets the page follow the selection, with its selectors,
    // labels and file filter.
    table()->setCurrentCell(row, 2);
    QCOMPARE(table()->currentRow(), row);
}

// Device i gets 10 + i as the last part of its address, so six codes get 10 to 15. With two digits
// throughout, sorting by text and sorting by number give the same order. Nothing has to listen at
// these addresses, so the helper suits tests that start no upgrade on them.
void tst_UpdatePage::showDevices(const QStringList &codes)
{
    QList<Device_t> list;
    for (int i = 0; i < codes.size(); ++i)
        list << device(codes.at(i), QStringLiteral("192.168.0.%1").arg(10 + i));
    window->showDevices(list);
}

// Returns an empty path when the file cannot be opened or is written short. A folder within the
// name must exist already, as QFile does not create one. The file is closed on return, so its
// content is complete when a worker opens it.
QString tst_UpdatePage::writeFirmwareFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = files->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Every control of the lock usable again.
bool tst_UpdatePage::idle() const
{
    // The answer is false as soon as one control is disabled. So !idle() says that the lock has
    // begun, not that each control is locked. isEnabled() also turns false when a parent widget is
    // disabled.
    for (const char *name : {"scanBtn",
                             "updateFwBtn",
                             "updateFw2Btn",
                             "chooseFirmwareBtn",
                             "lineEditFirmware1",
                             "checkBoxManualIP"}) {
        if (!window->findChild<QWidget *>(QLatin1String(name))->isEnabled())
            return false;
    }
    return window->findChild<QAction *>(QStringLiteral("actionNew_Scan"))->isEnabled();
}

// ---- page, selection and selectors

void tst_UpdatePage::showPageResetsTheLog()
{
    // Puts the log, the bar and manual mode into a used state first, since a reset could not be
    // seen on a page that is still fresh.
    window->onWriteFwUpLog(QStringLiteral("old line"));
    window->onChangeFwProgressBar(50);
    child<QCheckBox>("checkBoxManualIP")->setChecked(true);
    child<QPushButton>("infoBtn")->click();
    // The selection column belongs to the update page alone and disappears when another page
    // opens.
    QVERIFY(table()->isColumnHidden(0));

    child<QPushButton>("updateBtn")->click();
    QCOMPARE(child<QStackedWidget>("stackedWidgetPageRight")->currentIndex(), 0);
    QVERIFY(!table()->isColumnHidden(0));
    // The button of the open page is disabled and styled, and this marks it as current; the
    // buttons of the other pages can be pressed.
    QVERIFY(!child<QPushButton>("updateBtn")->isEnabled());
    QVERIFY(!child<QPushButton>("updateBtn")->styleSheet().isEmpty());
    QVERIFY(child<QPushButton>("infoBtn")->isEnabled());
    QVERIFY(child<QPushButton>("configBtn")->isEnabled());
    QVERIFY(!child<QCheckBox>("checkBoxManualIP")->isChecked());
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->value(), 0);
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText().isEmpty());
}

void tst_UpdatePage::selectionRules_data()
{
    // tick and untick are carried out in the order given. Positions in enabled are device indices,
    // not table rows.
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("tick");
    QTest::addColumn<QList<int>>("untick");
    QTest::addColumn<QList<bool>>("enabled");

    // Index 4 is the current transducer and is locked even before anything is ticked. The two 1900
    // devices at 0 and 2 show that devices of one code can be ticked together.
    const QStringList mixed = {"1900", "1100", "1900", "2100", "3100", "4200"};
    QTest::newRow("at start: all but the current transducer")
            << mixed << QList<int>() << QList<int>()
            << QList<bool>{true, true, true, true, false, true};
    QTest::newRow("1900 ticked: only its code stays")
            << mixed << QList<int>{0} << QList<int>()
            << QList<bool>{true, false, true, false, false, false};
    // Ticks index 2 before 0: the second tick must be possible after the first, and the order must
    // not change the result.
    QTest::newRow("two 1900 ticked: only its code stays")
            << mixed << QList<int>{2, 0} << QList<int>()
            << QList<bool>{true, false, true, false, false, false};
    QTest::newRow("1900 unticked: all again but the current transducer")
            << mixed << QList<int>{0} << QList<int>{0}
            << QList<bool>{true, true, true, true, false, true};
    // The driver at index 2 has the same code as the ticked one at 1 and is locked all the same.
    // Unlike the 1900 rows above, a driver is upgraded alone.
    QTest::newRow("driver ticked: every other row locked")
            << QStringList{"1100", "4200", "4200", "2100"} << QList<int>{1} << QList<int>()
            << QList<bool>{false, true, false, false};
    QTest::newRow("bridge ticked: every other row locked")
            << QStringList{"4100", "4100", "1100"} << QList<int>{1} << QList<int>()
            << QList<bool>{false, true, false};
}

void tst_UpdatePage::selectionRules()
{
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, tick);
    QFETCH(QList<int>, untick);
    QFETCH(QList<bool>, enabled);

    showDevices(codes);
    // Sorted so that rows and device indices differ.
    table()->sortItems(4, Qt::DescendingOrder);
    // The handle is fetched for each device separately, so the ticks land on the right rows
    // although the table is sorted backwards.
    for (int index : tick)
        box(index)->setChecked(true);
    for (int index : untick)
        box(index)->setChecked(false);

    QList<bool> actual;
    // The states are gathered first and compared as a whole, so a mismatch is reported by its
    // device index.
    for (int index = 0; index < codes.size(); ++index)
        actual << box(index)->isEnabled();
    QCOMPARE(actual, enabled);
}

void tst_UpdatePage::manualModeUnticksAndLocksTheTable()
{
    showDevices({"1100", "1100"});
    // Both devices are ticked beforehand, so that entering manual mode has something to clear.
    box(0)->setChecked(true);
    box(1)->setChecked(true);
    auto *manual = child<QCheckBox>("checkBoxManualIP");
    // isHidden() asks for the widget's own flag. isVisible() would be false for each child here,
    // because this test never shows the window.
    QVERIFY(child<QFrame>("frameDevIP")->isHidden());

    manual->setChecked(true);
    QVERIFY(!child<QFrame>("frameDevIP")->isHidden());
    QVERIFY(!table()->isEnabled());
    QVERIFY(!box(0)->isChecked());
    QVERIFY(!box(1)->isChecked());

    manual->setChecked(false);
    QVERIFY(child<QFrame>("frameDevIP")->isHidden());
    QVERIFY(table()->isEnabled());
}

// The worker names devices by index; the row that shows the device is found however the table
// is sorted, and the queue flags follow.
void tst_UpdatePage::finishedDeviceUnticksItsRowInASortedTable()
{
    showDevices({"1100", "1100", "1100", "1100", "1100", "1100"});
    table()->sortItems(4, Qt::DescendingOrder);
    // The descending sort turns the rows into 5, 4, 3, 2, 1, 0, so device 4 is in row 1 and device
    // 1 in row 4. Both are ticked: code that took the index 4 for a row would untick device 1, and
    // the checks below would notice.
    QCOMPARE(rowOfDevice(4), 1);
    QCOMPARE(rowOfDevice(1), 4);
    box(4)->setChecked(true);
    box(1)->setChecked(true);

    window->onRemoveSelectedDev(4);
    QVERIFY(!box(4)->isChecked());
    QVERIFY(box(1)->isChecked());

    window->onRemoveSelectedDev(1);
    QVERIFY(!box(1)->isChecked());
    // Nothing is left: the queue ends (no worker, which would need a firmware file).
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });
    window->onUpdateNextDevice();
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Firmware Upgrade"));
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));
    // A queue that ends without a failure scans again, once. rescanResult is empty here, so the
    // scan finds no devices.
    QCOMPARE(scans, 1);
}

// A state belongs to a device: it stays with its row through sorting and goes with the scan.
void tst_UpdatePage::rowStatesFollowTheirDevices()
{
    showDevices({"1100", "1100", "1100"});
    DeviceTable *devices = window->deviceTable();
    devices->setRowState(2, DeviceTable::RowState::TimedOut);
    devices->setRowState(0, DeviceTable::RowState::Waiting);
    // There are three devices, so index 7 matches no row. The call must leave the states of the
    // others as they are.
    devices->setRowState(7, DeviceTable::RowState::Failed);
    table()->sortItems(4, Qt::DescendingOrder);
    // Sorted in descending order, device 2 moves to the top row, and its state has to move with
    // it.
    QCOMPARE(rowOfDevice(2), 0);
    QCOMPARE(rowState(0), QStringLiteral("Waiting"));
    QCOMPARE(rowState(1), QString());
    QCOMPARE(rowState(2), QStringLiteral("Timed out"));
    table()->sortItems(3, Qt::AscendingOrder);
    QCOMPARE(rowState(2), QStringLiteral("Timed out"));

    // None takes the state from one device, while clearRowStates() below takes it from those that
    // still have one.
    devices->setRowState(2, DeviceTable::RowState::None);
    QCOMPARE(rowState(2), QString());
    devices->clearRowStates();
    QCOMPARE(rowState(0), QString());

    devices->setRowState(1, DeviceTable::RowState::Completed);
    QCOMPARE(rowState(1), QStringLiteral("Completed"));
    // The same codes are shown again: even an identical list starts without states.
    showDevices({"1100", "1100", "1100"});
    QCOMPARE(rowState(1), QString());
}

void tst_UpdatePage::driverShowsTheSecondSelector_data()
{
    QTest::addColumn<QString>("code");
    // Tells whether the second selector must be visible; the label of the first selector changes
    // along with it.
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("firstLabel");

    QTest::newRow("power supply: one selector") << "1100" << false << "Select Firmware";
    QTest::newRow("driver: two processors") << "4200" << true << "Communication Firmware";
    QTest::newRow("driver behind its bridge: two processors")
            << "4100" << true << "Communication Firmware";
    QTest::newRow("beamline: one selector") << "2100" << false << "Select Firmware";
}

void tst_UpdatePage::driverShowsTheSecondSelector()
{
    QFETCH(QString, code);
    QFETCH(bool, second);
    QFETCH(QString, firstLabel);

    // The driver at index 0 is selected first, so that the second selector is already showing. A
    // device with one processor must then hide it again, rather than merely leave it hidden.
    showDevices({"4200", "1100", code});
    selectDevice(0);
    QVERIFY(!child<QWidget>("widgetFirmware2")->isHidden());
    selectDevice(2);
    QCOMPARE(!child<QWidget>("widgetFirmware2")->isHidden(), second);
    QCOMPARE(child<QLabel>("selectFirmwareLabel_4")->text(), firstLabel);
    if (second)
        QCOMPARE(child<QLabel>("labelSelectFirmware2")->text(), QStringLiteral("Control Firmware"));
}

void tst_UpdatePage::fileFilterByDevice_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("filter");

    // Each filter offers the family's own file type first and any file second. Devices without a
    // type of their own get only the second part.
    const QString hex = QStringLiteral("Firmware files (*.hex);;All files (*.*)");
    const QString flash = QStringLiteral("Firmware files (*.flash);;All files (*.*)");
    const QString updt = QStringLiteral("Firmware files (*.updt);;All files (*.*)");
    QTest::newRow("driver") << "4200" << hex;
    QTest::newRow("driver's bridge") << "4100" << hex;
    QTest::newRow("quench detector") << "1600" << flash;
    QTest::newRow("power supply") << "1100" << updt;
    QTest::newRow("power supply in recovery") << "1F80" << updt;
    QTest::newRow("beamline") << "2100" << flash;
    QTest::newRow("current transducer") << "3100"
                                        << "All files (*.*)";
    QTest::newRow("outside every family") << "6100"
                                          << "All files (*.*)";
}

void tst_UpdatePage::fileFilterByDevice()
{
    QFETCH(QString, code);
    QFETCH(QString, filter);

    // Another kind first, so the row's filter is its own.
    showDevices({code == QLatin1String("3100") ? "4200" : "3100", code});
    selectDevice(0);
    // Selecting another kind of device first leaves a different filter in place, and this
    // selection must replace it.
    selectDevice(1);
    child<QPushButton>("chooseFirmwareBtn")->click();
    QCOMPARE(openDialog.calls.size(), 1);
    QCOMPARE(openDialog.calls.at(0).filter, filter);
    // The static accessor must return the same text that the dialog was given.
    QCOMPARE(UpdatePage::firmwareFileFilter(), filter);
}

void tst_UpdatePage::fileFilterKeptWithoutCurrentItem()
{
    showDevices({"2100", "4200"});
    // Selecting the beamline device sets the filter for .flash files, which must then survive the
    // loss of the selection.
    selectDevice(0);
    table()->setCurrentItem(nullptr);
    table()->clearSelection();
    QVERIFY(!table()->currentItem());
    // Without a current item there is no device to take a filter from, so the slot must keep the
    // last one. The driver in the list would have given .hex, which shows up in the comparison
    // below if the slot fell back on another row.
    window->onChangeFilterLabel();
    child<QPushButton>("chooseFirmware2Btn")->click();
    QCOMPARE(openDialog.calls.size(), 1);
    QCOMPARE(openDialog.calls.at(0).filter,
             QStringLiteral("Firmware files (*.flash);;All files (*.*)"));
}

void tst_UpdatePage::chooseFirmwareFillsTheSelector_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("lineEdit");
    // The line edit that must stay empty when the button in the same row is used.
    QTest::addColumn<QString>("other");

    QTest::newRow("first selector") << "chooseFirmwareBtn"
                                    << "lineEditFirmware1"
                                    << "lineEditFirmware2";
    QTest::newRow("second selector") << "chooseFirmware2Btn"
                                     << "lineEditFirmware2"
                                     << "lineEditFirmware1";
}

void tst_UpdatePage::chooseFirmwareFillsTheSelector()
{
    QFETCH(QString, button);
    QFETCH(QString, lineEdit);
    QFETCH(QString, other);

    // The file lies in a folder of its own, so the remembered folder can be told from the root of
    // the temporary directory.
    QVERIFY(QDir(files->path()).mkpath(QStringLiteral("images")));
    const QString chosen = writeFirmwareFile(QStringLiteral("images/ps.updt"), "image");
    QVERIFY(!chosen.isEmpty());
    auto *choose = window->findChild<QPushButton *>(button);
    auto *edit = window->findChild<QLineEdit *>(lineEdit);
    auto *progress = child<QProgressBar>("progressBarFirmware");

    // Cancelled: nothing changes.
    window->onWriteFwUpLog(QStringLiteral("earlier"));
    window->onChangeFwProgressBar(50);
    choose->click();
    // The cancelled dialog was still asked once. Its parent is null, unlike that of the save
    // dialog, which gets the window.
    QCOMPARE(openDialog.calls.size(), 1);
    QCOMPARE(openDialog.calls.at(0).parent, nullptr);
    QCOMPARE(openDialog.calls.at(0).caption, QStringLiteral("Open Firmware File"));
    // Compared with the stored setting and not with a fixed path, because an earlier row or test
    // may already have changed the remembered folder.
    QCOMPARE(openDialog.calls.at(0).dir, AppConfig().fwDefaultDir());
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(progress->value(), 50);

    // Captures the path by value, as the recorder keeps the function beyond this statement.
    openDialog.answer = [chosen](const QString &) { return chosen; };
    choose->click();
    QCOMPARE(edit->text(), chosen);
    QVERIFY(window->findChild<QLineEdit *>(other)->text().isEmpty());
    // A newly chosen file also discards the bar and the log of the previous run.
    QCOMPARE(progress->value(), 0);
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText().isEmpty());
    const QString folder = QFileInfo(chosen).absolutePath();
    QCOMPARE(AppConfig().fwDefaultDir(), folder);

    choose->click();
    QCOMPARE(openDialog.calls.size(), 3);
    // This is the third dialog, after the cancelled and the answered one, and it opens in the
    // folder of the file chosen before.
    QCOMPARE(openDialog.calls.at(2).dir, folder);

    // The chooser of the other selector, or anything else, never fills this one.
    window->onChooseFirmware();
    // Called without a button click behind it, the slot opens no dialog, so the count stays at
    // three.
    QCOMPARE(openDialog.calls.size(), 3);
}

void tst_UpdatePage::droppedFileBecomesItsPath_data()
{
    QTest::addColumn<QString>("lineEdit");
    // Text that follows the URL in the drop. The page has to remove a line end, or the path would
    // name no existing file.
    QTest::addColumn<QString>("trailer");

    QTest::newRow("first selector") << "lineEditFirmware1"
                                    << "";
    QTest::newRow("first selector, URL with a line end") << "lineEditFirmware1"
                                                         << "\r\n";
    QTest::newRow("second selector") << "lineEditFirmware2"
                                     << "";
}

void tst_UpdatePage::droppedFileBecomesItsPath()
{
    QFETCH(QString, lineEdit);
    QFETCH(QString, trailer);

    // Both the folder and the file name contain a space, so the URL must be turned back into
    // exactly the path on disk.
    QVERIFY(QDir(files->path()).mkpath(QStringLiteral("dropped here")));
    const QString path = writeFirmwareFile(QStringLiteral("dropped here/ps 2.updt"), "image");
    QVERIFY(!path.isEmpty());
    auto *edit = window->findChild<QLineEdit *>(lineEdit);
    window->onWriteFwUpLog(QStringLiteral("earlier"));
    window->onChangeFwProgressBar(70);

    // What a drop of the file inserts.
    edit->setText(QUrl::fromLocalFile(path).toString() + trailer);
    // The line edit ends up with the plain local path, without the file scheme and without the
    // line end.
    QCOMPARE(edit->text(), path);
    // A dropped file has the same effects as a chosen one: the bar and the log are cleared, and
    // the folder is remembered for the next dialog.
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->value(), 0);
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText().isEmpty());
    const QString folder = QFileInfo(path).absolutePath();
    QCOMPARE(AppConfig().fwDefaultDir(), folder);

    child<QPushButton>("chooseFirmwareBtn")->click();
    QCOMPARE(openDialog.calls.size(), 1);
    QCOMPARE(openDialog.calls.at(0).dir, folder);

    // Typed texts are left alone.
    for (const QString &typed : {QStringLiteral("/opt/fw/ps.updt"),
                                 QStringLiteral("http://example.invalid/ps.updt"),
                                 QStringLiteral("/...")}) {
        // Only a file URL is rewritten. A plain path, a web address and the placeholder must stay
        // exactly as entered.
        edit->setText(typed);
        QCOMPARE(edit->text(), typed);
    }
}

void tst_UpdatePage::progressArithmetic_data()
{
    // The values reach the bar one after the other. In these rows 50, 70, 80, 95 and 100 set the
    // bar, while small steps such as 1, 2, 3 and 45 are added to it.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("bar");

    QTest::newRow("0, 1, 2, 1 add up") << QList<int>{0, 1, 2, 1} << 4;
    QTest::newRow("100 sets the bar") << QList<int>{0, 1, 2, 1, 100} << 100;
    // 100 + 1 = 101 wraps to 0, so the cycle is 101 steps long.
    QTest::newRow("1 at 100 wraps to 0") << QList<int>{0, 1, 2, 1, 100, 1} << 0;
    QTest::newRow("50, 70, 80, 95 set the bar") << QList<int>{0, 3, 50, 2, 70, 80, 95} << 95;
    // 60 + 45 = 105, and 105 - 101 = 4. A cycle of 100 steps would leave 5.
    QTest::newRow("a sum past 100 wraps") << QList<int>{0, 60, 45} << 4;
}

// The bar starts at 0 in each row, because init() builds a new window for it.
void tst_UpdatePage::progressArithmetic()
{
    QFETCH(QList<int>, values);
    QFETCH(int, bar);
    for (int value : values)
        window->onChangeFwProgressBar(value);
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->value(), bar);
}

void tst_UpdatePage::startRefused_data()
{
    QTest::addColumn<QString>("button");
    // An empty text and the placeholder go into the selectors as they are; any other value is the
    // name of a file that the test creates.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const QString firmware = QStringLiteral("Firmware");
    const QString invalid = QStringLiteral("ERROR: Please select a valid firmware!");
    QTest::newRow("first selector empty") << "updateFwBtn"
                                          << "" << true << firmware << invalid;
    QTest::newRow("first selector placeholder") << "updateFwBtn"
                                                << "/..." << true << firmware << invalid;
    QTest::newRow("second selector empty") << "updateFw2Btn"
                                           << "" << true << firmware << invalid;
    QTest::newRow("second selector placeholder") << "updateFw2Btn"
                                                 << "/..." << true << firmware << invalid;
    // The file is a real one here, so the missing tick is the only reason left to refuse.
    QTest::newRow("nothing ticked") << "updateFwBtn"
                                    << "ps.updt" << false << "Devices to Update"
                                    << "ERROR: Select the devices to update!";
}

void tst_UpdatePage::startRefused()
{
    QFETCH(QString, button);
    QFETCH(QString, path);
    QFETCH(bool, ticked);
    QFETCH(QString, title);
    QFETCH(QString, text);

    showDevices({"4200", "1100"});
    if (ticked)
        box(1)->setChecked(true);
    const QString file = path.isEmpty() || path == QLatin1String("/...")
                                 ? path
                                 : writeFirmwareFile(path, "image");
    // Both selectors get the same text, so the outcome does not depend on which of them the
    // pressed button reads.
    child<QLineEdit>("lineEditFirmware1")->setText(file);
    child<QLineEdit>("lineEditFirmware2")->setText(file);

    window->findChild<QPushButton *>(button)->click();
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Critical);
    QCOMPARE(boxes->requests.at(0).title, title);
    QCOMPARE(boxes->requests.at(0).text, text);
    // A refused start must not leave the lock behind, or the user could not correct the input.
    QVERIFY(idle());
    // No worker ran: it would have logged its banner by now.
    QTest::qWait(100);
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText().isEmpty());
    // The refusal takes no device from the queue: a ticked device can be tried again at once.
    QCOMPARE(box(1)->isChecked(), ticked);
}

// ---- the queue against fake power supplies

void tst_UpdatePage::unfinishedPressStartsNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("update pressed and dragged off") << "updateFwBtn";
    QTest::newRow("second update pressed and dragged off") << "updateFw2Btn";
}

void tst_UpdatePage::unfinishedPressStartsNothing()
{
    QFETCH(QString, button);
    showDevices({"4200", "1100"});
    box(1)->setChecked(true);
    // A ticked device and a file in both selectors give a start what it asks for, so if nothing
    // happens, the unfinished press is the reason.
    const QString file = writeFirmwareFile(QStringLiteral("Varnox_Control_DSP.hex"), "image");
    child<QLineEdit>("lineEditFirmware1")->setText(file);
    child<QLineEdit>("lineEditFirmware2")->setText(file);
    // The press is made with mouse events, which need a window that is shown and active.
    QVERIFY(UiTest::showAndActivate(*window));
    auto *target = window->findChild<QPushButton *>(button);
    QVERIFY(target);
    // Shown explicitly, so that the press does not depend on which selectors the page displays for
    // the current device.
    target->show();
    QVERIFY(UiTest::pressAndDragOff(target));
    // Gives a worker started by mistake the time to write its first log lines before the log is
    // checked.
    QTest::qWait(100);
    QVERIFY(boxes->requests.isEmpty());
    QVERIFY(idle());
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText().isEmpty());
    QVERIFY(box(1)->isChecked());
}

void tst_UpdatePage::threePowerSuppliesInIndexOrder()
{
    FakeInstrument first(powerSupply());
    FakeInstrument second(powerSupply());
    FakeInstrument third(powerSupply());
    FakeInstrument other(powerSupply());
    // Index 1 is a beamline device between the power supplies. It cannot be ticked along with
    // them, so the queue has to step over a gap, from 0 to 2.
    const QList<Device_t> list = {device("1100", first.address(), "A"),
                                  device("2100", other.address(), "B"),
                                  device("1100", second.address(), "C"),
                                  device("1100", third.address(), "D")};
    window->showDevices(list);
    // Rows in the reverse of the device order.
    table()->sortItems(3, Qt::DescendingOrder);
    // The rows now read 3, 2, 1, 0. A queue that followed the rows would start with device 3,
    // while the expected order is 0, 2, 3.
    QCOMPARE(rowOfDevice(3), 0);
    // The scan at the end of the queue returns the same devices, so the table is full again when
    // its rows are counted at the end.
    rescanResult = list;
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });

    const QByteArray image(40000, 'u');
    const QString path = writeFirmwareFile(QStringLiteral("ps.updt"), image);
    QVERIFY(!path.isEmpty());
    child<QLineEdit>("lineEditFirmware1")->setText(path);
    for (int index : {0, 2, 3})
        box(index)->setChecked(true);
    // Ticking a 1100 device locks the row of the other code.
    QVERIFY(!box(1)->isEnabled());

    // Each device leaves the queue while the controls are locked.
    QList<int> taken;
    // Stays true only if the controls and the table were locked at each moment a device was taken.
    bool lockedWhileTaken = true;
    // A tick is an item of the table: its untick is a change of the item from ticked.
    QHash<QTableWidgetItem *, int> watched;
    // itemChanged also reports new tooltips and icons. The previous tick is remembered so that
    // only a change from ticked to unticked counts, and each device is recorded once.
    QHash<QTableWidgetItem *, bool> wasTicked;
    for (int index : {0, 2, 3}) {
        // Keyed by item and not by row. The items stay the same until the rescan replaces them,
        // and by then the devices have been taken.
        watched.insert(box(index).item(), index);
        wasTicked.insert(box(index).item(), true);
    }
    connect(table(), &QTableWidget::itemChanged, this, [&](QTableWidgetItem *item) {
        if (!watched.contains(item))
            return;
        const bool ticked = item->checkState() == Qt::Checked;
        const bool unticked = wasTicked.value(item) && !ticked;
        wasTicked[item] = ticked;
        if (!unticked)
            return;
        taken << watched.value(item);
        lockedWhileTaken = lockedWhileTaken && !idle() && !table()->isEnabled();
    });

    child<QPushButton>("updateFwBtn")->click();
    // The lock is set within the click itself, before the event loop runs again, so a second press
    // cannot slip in.
    QVERIFY(!idle());
    // The box ends the queue, and waiting for it keeps the event loop running, through which the
    // workers report back to the window.
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);

    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Firmware Upgrade"));
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));
    QCOMPARE(scans, 1);
    QCOMPARE(taken, QList<int>({0, 2, 3}));
    QVERIFY(lockedWhileTaken);
    QVERIFY(idle());
    QVERIFY(table()->isEnabled());
    QVERIFY(!child<QCheckBox>("checkBoxManualIP")->isChecked());

    for (const FakeInstrument *instrument : {&first, &second, &third}) {
        // Compares the content and not just the size, so a lost, repeated or reordered block in
        // the upload would be noticed if the bytes no longer matched.
        QCOMPARE(instrument->uploaded(), image);
        QVERIFY(instrument->commands().contains(QStringLiteral("MREBOOT")));
    }
    // Not a single connection: the device that was not ticked is not even asked for its version.
    QCOMPARE(other.commandConnections(), 0);
    QCOMPARE(other.uploadConnections(), 0);

    // One log for the whole queue, in device-index order.
    const QStringList lines = log();
    // Looks for the whole line with the address, so this relies on each fake instrument having an
    // address of its own.
    const int at0 = lines.indexOf(QStringLiteral("Device IP: ") + list.at(0).ipAddress);
    const int at2 = lines.indexOf(QStringLiteral("Device IP: ") + list.at(2).ipAddress);
    const int at3 = lines.indexOf(QStringLiteral("Device IP: ") + list.at(3).ipAddress);
    // indexOf() gives -1 for a missing line. With the first at 0 or later and the others strictly
    // rising, the three lines are proved to be present and in order.
    QVERIFY(at0 >= 0);
    QVERIFY(at0 < at2);
    QVERIFY(at2 < at3);
    QCOMPARE(lines.count(QStringLiteral("FIRMWARE SUCCESSFULLY UPDATED!")), 3);
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->value(), 100);
    // The rescan filled the table again.
    QCOMPARE(table()->rowCount(), list.size());
}

// The switched-off device is in the middle, so the test sees both sides of a failure: what was
// finished before it stays finished, and what comes after it is not touched.
void tst_UpdatePage::failureKeepsTheRestQueued()
{
    FakeInstrument first(powerSupply());
    FakeInstrument off(switchedOff());
    FakeInstrument third(powerSupply());
    const QList<Device_t> list = {device("1100", first.address()),
                                  device("1100", off.address()),
                                  device("1100", third.address())};
    window->showDevices(list);
    rescanResult = list;
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });
    const QByteArray image(1000, 'u');
    const QString path = writeFirmwareFile(QStringLiteral("ps.updt"), image);
    child<QLineEdit>("lineEditFirmware1")->setText(path);
    for (int index : {0, 1, 2})
        box(index)->setChecked(true);

    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Critical);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Firmware Upgrade"));
    // The box names the device and, without a CRITICAL or ERROR line, the run's last line.
    QCOMPARE(boxes->requests.at(0).text,
             QStringLiteral("ERROR: Updating failed!\n\n") + off.address() +
                     QStringLiteral(": Device Unconnected! exit..."));
    QVERIFY(idle());
    // A failed queue does not rescan. The rows stay as they are, and the third device keeps its
    // tick for the next press.
    QCOMPARE(scans, 0);
    QCOMPARE(first.uploaded(), image);
    QVERIFY(log().contains(QStringLiteral("Device Unconnected! exit...")));
    QVERIFY(!box(0)->isChecked());
    // The failed device loses its tick like the completed one, so the next press goes on with the
    // third and does not repeat the failure.
    QVERIFY(!box(1)->isChecked());
    QVERIFY(box(2)->isChecked());
    // The queue waits for the user.
    QTest::qWait(300);
    // No connection after the pause: the queue does not go on by itself once the box is closed.
    QCOMPARE(third.commandConnections(), 0);

    // The file is still in the selector and the third device is still ticked, so pressing the
    // button is enough to continue.
    child<QPushButton>("updateFwBtn")->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes->requests.size(), 2, queueTimeoutMs);
    QCOMPARE(boxes->requests.at(1).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(1).text, QStringLiteral("Device succesfuly updated!"));
    QCOMPARE(third.uploaded(), image);
    // Still one upload: the second press did not send the image to the finished device again.
    QCOMPARE(first.uploadConnections(), 1);
    QCOMPARE(scans, 1);
    QVERIFY(idle());
}

// The text filter hides rows, not ticks: the ticked devices are upgraded whatever is shown, and
// the devices shown but not ticked are left alone.
void tst_UpdatePage::filteredQueueUpgradesTheTickedDevicesOnly()
{
    FakeInstrument first(powerSupply());
    FakeInstrument second(powerSupply());
    FakeInstrument third(powerSupply());
    FakeInstrument fourth(powerSupply());
    QList<Device_t> list = {device("1100", first.address(), "A"),
                            device("1100", second.address(), "B"),
                            device("1100", third.address(), "C"),
                            device("1100", fourth.address(), "D")};
    // The serial numbers SERIAL-0 to SERIAL-3 let the filter single out one row. The filter texts
    // are in lower case, so the match must ignore case.
    for (int index = 0; index < list.size(); ++index)
        list[index].serialNumber = QStringLiteral("SERIAL-%1").arg(index);
    window->showDevices(list);
    rescanResult = list;
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });
    const QByteArray image(2000, 'u');
    const QString path = writeFirmwareFile(QStringLiteral("ps.updt"), image);
    child<QLineEdit>("lineEditFirmware1")->setText(path);

    // The first device is ticked before any filter is set, the third while the filter shows only
    // its row. Both ticks must survive the next change of the filter.
    box(0)->setChecked(true);
    auto *filter = child<QLineEdit>("lineEditDeviceFilter");
    filter->setText(QStringLiteral("serial-2"));
    box(2)->setChecked(true);
    // Now only the second is shown; the ticked first and third are hidden.
    filter->setText(QStringLiteral("serial-1"));
    QVERIFY(table()->isRowHidden(rowOfDevice(0)));
    QVERIFY(!table()->isRowHidden(rowOfDevice(1)));
    QVERIFY(table()->isRowHidden(rowOfDevice(2)));
    QVERIFY(box(0)->isChecked());
    QVERIFY(!box(1)->isChecked());
    QVERIFY(box(2)->isChecked());

    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));
    QCOMPARE(first.uploaded(), image);
    QCOMPARE(third.uploaded(), image);
    // One of them is visible and not ticked, the other hidden and not ticked; neither may be
    // contacted.
    for (const FakeInstrument *untouched : {&second, &fourth}) {
        QCOMPARE(untouched->commandConnections(), 0);
        QCOMPARE(untouched->uploadConnections(), 0);
    }
    QCOMPARE(scans, 1);
    // The rescan's rows are filtered by the text still in force.
    QCOMPARE(filter->text(), QStringLiteral("serial-1"));
    // The rescan has built new rows, and they are hidden or shown by the old text without the user
    // entering it again.
    QVERIFY(!table()->isRowHidden(rowOfDevice(1)));
    QVERIFY(table()->isRowHidden(rowOfDevice(3)));
}

void tst_UpdatePage::secondSelectorStartsWithItsFile()
{
    FakeInstrument off(switchedOff());
    window->showDevices({device("4200", off.address())});
    // Both files hold just the Intel HEX end-of-file record. They differ only in their names,
    // which is what this test is about.
    const QString first = writeFirmwareFile(QStringLiteral("communication.hex"), ":00000001FF\n");
    const QString second = writeFirmwareFile(QStringLiteral("control.hex"), ":00000001FF\n");
    // Both selectors are filled, so the log shows which of the two files the second button really
    // used.
    child<QLineEdit>("lineEditFirmware1")->setText(first);
    child<QLineEdit>("lineEditFirmware2")->setText(second);
    box(0)->setChecked(true);

    child<QPushButton>("updateFw2Btn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    // A file that names neither processor is refused before the device is asked anything.
    QCOMPARE(boxes->requests.at(0).text,
             QStringLiteral("ERROR: Updating failed!\n\n") + off.address() +
                     QStringLiteral(": ERROR: wrong Firmware!"));
    // The refusal comes from the file name alone. That is why a switched-off device will do here
    // and the message says nothing about a failed connection.
    QCOMPARE(off.commandConnections(), 0);
    QVERIFY(log().contains(QStringLiteral("Firmware : ") + second));
    QVERIFY(!log().contains(QStringLiteral("Firmware : ") + first));
    QVERIFY(idle());
}

// A worker that finds neither a ticked device nor a manual address ends without an outcome;
// the page does not stay locked behind it.
void tst_UpdatePage::idleAgainAfterAWorkerWithNothingToDo()
{
    showDevices({"1100"});
    auto *manual = child<QCheckBox>("checkBoxManualIP");
    // Manual mode clears the ticks and the address below is left empty, so the worker gets no
    // target from either source.
    manual->setChecked(true);
    child<QLineEdit>("lineEditSetManualIP")->setText(QString());
    // With an existing file the page accepts the start, and it is the worker that discovers it has
    // nothing to do.
    child<QLineEdit>("lineEditFirmware1")->setText(writeFirmwareFile("ps.updt", "image"));

    child<QPushButton>("updateFwBtn")->click();
    QVERIFY(!idle());
    // Waits for the lock to end and not for a box, because no box comes in this case.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), queueTimeoutMs);
    QVERIFY(log().contains(QStringLiteral(
            "Nothing to update: no device is selected and no manual address is set.")));
    QVERIFY(boxes->requests.isEmpty());
    // Still in manual mode, so the table stays locked.
    QVERIFY(manual->isChecked());
    QVERIFY(!table()->isEnabled());
}

// The selectors are locked while a queue runs; should the first one still hold no file when the
// next device is due, the page says so and does not stay locked.
void tst_UpdatePage::nextDeviceWithoutAFileEndsTheLock()
{
    showDevices({"1100", "1100"});
    box(1)->setChecked(true);
    // Sets the lock by hand, as it would be in the middle of a queue, without running a worker.
    window->setUpdateControlsEnabled(false);
    QVERIFY(!idle());

    // Called directly where the end of a worker would normally lead. The selector is still empty,
    // so the page must report this and lift the lock.
    window->onUpdateNextDevice();
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Firmware"));
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("ERROR: Please select a valid firmware!"));
    QVERIFY(idle());
    // The device was not taken, so its tick is still there once a file has been chosen.
    QVERIFY(box(1)->isChecked());
}

// ---- what the page shows of a queue

void tst_UpdatePage::queueWithAFailureInTheMiddle_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("rescan");

    // Sorts by each of the columns 0 to 5, as the states, the bar and the log must follow the
    // device whatever the table is sorted by.
    for (int column = 0; column < 6; ++column)
        QTest::addRow("sorted by column %d", column) << column << false;
    QTest::newRow("after a rescan that reorders the devices") << 4 << true;
}

// Three power supplies, the second refusing: each row shows where its device stands, the bar
// names the device and its place, the box the failing device and why, and the log reads.
void tst_UpdatePage::queueWithAFailureInTheMiddle()
{
    QFETCH(int, column);
    QFETCH(bool, rescan);

    FakeInstrument first(reportingProgress());
    FakeInstrument refusing(outputOn());
    FakeInstrument third(powerSupply());
    FakeInstrument other(powerSupply());
    QList<Device_t> list = {device("1100", first.address(), "A"),
                            device("1100", refusing.address(), "B"),
                            device("1100", third.address(), "C"),
                            device("1100", other.address(), "D")};
    if (rescan) {
        // A first list in another order and a queue run on it, whose end rescans.
        window->showDevices({list.at(3), list.at(2), list.at(1), list.at(0)});
        // This scanner does not raise the counter, so the single scan expected at the end belongs
        // to the second queue.
        window->setScanner([list](const QList<interfaces_t> &) { return list; });
        box(0)->setChecked(true);
        child<QLineEdit>("lineEditFirmware1")->setText(writeFirmwareFile("ps.updt", "x"));
        child<QPushButton>("updateFwBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
        QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));
        // Discards the success box of the preparatory run, so that the counts below start from
        // nothing in both variants.
        boxes->requests.clear();
        QCOMPARE(window->devices().at(0).ipAddress, first.address());
        // The states of the finished queue must not reappear on the devices that now have these
        // indices.
        for (int index = 0; index < list.size(); ++index)
            QCOMPARE(rowState(index), QString());
    } else {
        window->showDevices(list);
    }
    // rescanResult is left empty in this test, so the scan after the last queue empties the table;
    // the final check relies on this.
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });
    table()->sortItems(column, Qt::DescendingOrder);
    // Column 3 follows the names A to D: in descending order the first device is in the last of
    // four rows.
    if (column == 3)
        QCOMPARE(rowOfDevice(0), 3);

    const QByteArray image(2000, 'u');
    child<QLineEdit>("lineEditFirmware1")->setText(writeFirmwareFile("ps.updt", image));
    for (int index : {0, 1, 2})
        box(index)->setChecked(true);
    QCOMPARE(rowState(0), QString());

    // What the rows and the bar show when each device is taken from the queue.
    QStringList statesWhenTaken;
    QStringList barWhenTaken;
    auto *bar = child<QProgressBar>("progressBarFirmware");
    // A tick turning off: the queue takes its device.
    QHash<int, bool> ticked{{0, true}, {1, true}};
    connect(table(), &QTableWidget::itemChanged, this, [&](QTableWidgetItem *item) {
        const int index = item->data(Qt::UserRole).toInt();
        // Column 0 holds both the tick and the state, while changes in other columns are of no
        // interest here.
        if (item->column() != 0 || !ticked.contains(index))
            return;
        const bool checked = item->checkState() == Qt::Checked;
        const bool taken = ticked.value(index) && !checked;
        // Stored before the early return, so that changes of the icon or the tooltip after the
        // untick are not taken for another untick.
        ticked[index] = checked;
        if (!taken)
            return;
        // The fourth device is not in the queue and has an empty state, which is why the expected
        // strings end in a space.
        statesWhenTaken << QStringLiteral("%1 %2 %3 %4")
                                   .arg(rowState(0), rowState(1), rowState(2), rowState(3));
        barWhenTaken << bar->text();
    });
    QStringList barTexts;
    connect(bar, &QProgressBar::valueChanged, this, [&] { barTexts << bar->text(); });

    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Critical);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Firmware Upgrade"));
    QCOMPARE(boxes->requests.at(0).text,
             QStringLiteral("ERROR: Updating failed!\n\n") + refusing.address() +
                     QStringLiteral(": ") + QLatin1String(failureText));

    QCOMPARE(statesWhenTaken,
             QStringList({"Running Waiting Waiting ", "Completed Running Waiting "}));
    // Place and total count the ticked devices and not the rows: there are four devices, but the
    // queue is three long.
    QCOMPARE(barWhenTaken,
             QStringList({first.address() + QStringLiteral(" – 1 of 3: starting…"),
                          refusing.address() + QStringLiteral(" – 2 of 3: starting…")}));
    QVERIFY2(barTexts.contains(first.address() + QStringLiteral(" – 1 of 3: 100%")),
             qPrintable(barTexts.join(QLatin1String(" | "))));
    // The second failed before its first step: its bar starts from nothing.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->text(), refusing.address() + QStringLiteral(" – 2 of 3: 0%"));
    QCOMPARE(rowState(0), QStringLiteral("Completed"));
    QCOMPARE(rowState(1), QStringLiteral("Failed"));
    QCOMPARE(rowState(2), QStringLiteral("Not started"));
    QCOMPARE(rowState(3), QString());
    // Only the third is still ticked, so the next press goes on there.
    QVERIFY(box(2)->isChecked());
    QVERIFY(idle());
    // With no queue running there is nothing to stop.
    QVERIFY(!child<QPushButton>("stopUpdateBtn")->isEnabled());
    QCOMPARE(third.commandConnections(), 0);
    QCOMPARE(first.uploaded(), image);

    // The log: one empty line between the runs; of the installation output only its text with
    // the instrument's own line end, no empty line for each progress report taken out of it.
    const QStringList lines = log();
    const int secondRun = lines.indexOf(QStringLiteral("Device IP: ") + refusing.address());
    // Makes sure that the three lines before it exist, so that mid() below does not start at a
    // negative position.
    QVERIFY(secondRun > 3);
    // The last line of the first run, the one empty line, and the banner of the second run.
    QCOMPARE(lines.mid(secondRun - 3, 3),
             QStringList({"FIRMWARE SUCCESSFULLY UPDATED!",
                          "",
                          " ===  U P D A T E   T H E   D E V I C E  ==="}));
    const int firstRun = lines.indexOf(QStringLiteral("Device IP: ") + first.address());
    // Searching from the first device's run onwards matters after the rescan, when the log already
    // holds the installation of the earlier queue.
    const int installing = lines.indexOf(QStringLiteral("Install new firmware:"), firstRun);
    QVERIFY(installing > 0);
    // Five pieces were sent. The three progress reports and the acknowledgement are gone, and the
    // empty line comes from the line end that the instrument sent after its text.
    QCOMPARE(lines.mid(installing, 4),
             QStringList({"Install new firmware:",
                          "Installing firmware",
                          "",
                          "Update Socket Closed!"}));
    QVERIFY(lines.contains(QStringLiteral("Not started: ") + third.address()));

    // Saved, the log opens with the date, the time and the devices of its runs.
    saveDialog.answer = [this](const QString &) { return files->filePath("saved.txt"); };
    const QDateTime started = QDateTime::currentDateTime();
    child<QPushButton>("dowloadLog")->click();
    QFile saved(files->filePath("saved.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    // Read as UTF-8, and split at the first line end into the header and the log itself.
    const QString text = QString::fromUtf8(saved.readAll());
    const int firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QString header = text.left(firstLineEnd);
    const QRegularExpression headerPattern(
            QStringLiteral("^Lumetra upgrade log of (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d), "
                           "devices: (.*)$"));
    const QRegularExpressionMatch match = headerPattern.match(header);
    QVERIFY2(match.hasMatch(), qPrintable(header));
    const QDateTime stamp =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The date must be close to the time of saving; two minutes in either direction leave room for
    // a slow machine.
    QVERIFY(qAbs(stamp.secsTo(started)) < 120);
    // The log is not cleared between queues: after the rescan it holds the earlier one too.
    QCOMPARE(match.captured(2),
             (rescan ? other.address() + QStringLiteral(", ") : QString()) + first.address() +
                     QStringLiteral(", ") + refusing.address());
    // Below the header the file is exactly the text shown, with nothing added or removed.
    QCOMPARE(text.mid(firstLineEnd + 1),
             child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText());

    // Pressed again, the queue goes on with the third; the first keeps its state.
    child<QPushButton>("updateFwBtn")->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes->requests.size(), 2, queueTimeoutMs);
    QCOMPARE(boxes->requests.at(1).text, QStringLiteral("Device succesfuly updated!"));
    QCOMPARE(third.uploaded(), image);
    // Only the press that emptied the queue scanned; the one that ended in a failure did not.
    QCOMPARE(scans, 1);
    // The rescan at the queue's end showed the devices afresh.
    QCOMPARE(table()->rowCount(), 0);
}

// Stop while the first of three runs: it runs to its end, the others are never started.
void tst_UpdatePage::stopAfterTheFirst()
{
    // The first device reports its progress in slow steps, so it is still installing while Stop is
    // pressed and the rows are checked.
    FakeInstrument first(reportingProgress());
    FakeInstrument second(powerSupply());
    FakeInstrument third(powerSupply());
    const QList<Device_t> list = {device("1100", first.address(), "A"),
                                  device("1100", second.address(), "B"),
                                  device("1100", third.address(), "C")};
    window->showDevices(list);
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });
    // Puts the rows in reverse order, so the devices that were not started must be listed by index
    // and not as they appear in the table.
    table()->sortItems(3, Qt::DescendingOrder);
    const QByteArray image(2000, 'u');
    child<QLineEdit>("lineEditFirmware1")->setText(writeFirmwareFile("ps.updt", image));
    for (int index : {0, 1, 2})
        box(index)->setChecked(true);
    auto *stop = child<QPushButton>("stopUpdateBtn");
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    QVERIFY(!stop->isEnabled());

    child<QPushButton>("updateFwBtn")->click();
    QVERIFY(stop->isEnabled());
    // The untick shows that the device has been taken and its worker is on its way, so Stop is
    // pressed in the middle of a run.
    QTRY_VERIFY_WITH_TIMEOUT(!box(0)->isChecked(), queueTimeoutMs);
    stop->click();
    // One press is enough; the button stays disabled while the running device finishes.
    QVERIFY(!stop->isEnabled());
    QCOMPARE(rowState(0), QStringLiteral("Running"));
    // The table is locked meanwhile; its states keep their colours.
    QVERIFY(!table()->isEnabled());
    // QIcon normally derives a grey picture for a disabled widget. Equal images for both modes
    // prove that the state stays readable in the locked table.
    const QIcon running = table()->item(rowOfDevice(0), 0)->data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(running.pixmap(16, QIcon::Disabled).toImage(),
             running.pixmap(16, QIcon::Normal).toImage());
    QCOMPARE(rowState(1), QStringLiteral("Not started"));
    QCOMPARE(rowState(2), QStringLiteral("Not started"));
    const QString notStarted = second.address() + QStringLiteral(", ") + third.address();
    QVERIFY(log().contains(QStringLiteral("Stop: the upgrade of ") + first.address() +
                           QStringLiteral(" runs to its end; these devices will not be started: ") +
                           notStarted));

    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    // Stopping was the user's wish and the device was upgraded, so the box is information and not
    // an error.
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Firmware Upgrade"));
    QCOMPARE(boxes->requests.at(0).text,
             QStringLiteral("The queue was stopped after ") + first.address() +
                     QStringLiteral(".\n\nNot started: ") + notStarted);
    // The running device got the complete image and its reboot command: Stop does not cut an
    // upgrade short.
    QCOMPARE(first.uploaded(), image);
    QVERIFY(first.commands().contains(QStringLiteral("MREBOOT")));
    QVERIFY(log().contains(QStringLiteral("FIRMWARE SUCCESSFULLY UPDATED!")));
    QVERIFY(log().contains(QStringLiteral("The queue was stopped. Not started: ") + notStarted));
    QCOMPARE(rowState(0), QStringLiteral("Completed"));
    QCOMPARE(rowState(1), QStringLiteral("Not started"));
    QCOMPARE(rowState(2), QStringLiteral("Not started"));
    QVERIFY(idle());
    QVERIFY(!stop->isEnabled());
    // Nothing more is started, and the two stay ticked for the next press.
    QTest::qWait(300);
    for (const FakeInstrument *instrument : {&second, &third}) {
        QCOMPARE(instrument->commandConnections(), 0);
        QCOMPARE(instrument->uploadConnections(), 0);
    }
    QVERIFY(box(1)->isChecked());
    QVERIFY(box(2)->isChecked());
    // A stopped queue does not rescan, so the states and ticks checked above remain visible.
    QCOMPARE(scans, 0);
}

void tst_UpdatePage::quitDuringAnUpgrade_data()
{
    // The two columns cover both ways out, the menu action and the window's close button, each
    // with both answers.
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("yes");

    QTest::newRow("Quit answered No") << false << false;
    QTest::newRow("close answered No") << true << false;
    QTest::newRow("Quit answered Yes") << false << true;
    QTest::newRow("close answered Yes") << true << true;
}

// Quitting or closing while a worker runs asks first. No: the queue goes on. Yes: nothing more
// starts, the worker is asked to stop and the window, responsive meanwhile, closes once it has
// ended.
void tst_UpdatePage::quitDuringAnUpgrade()
{
    QFETCH(bool, closeButton);
    QFETCH(bool, yes);

    // Answered Yes, the first never finishes its upload by itself.
    FakeInstrument first(yes ? neverReadsTheUpload() : powerSupply());
    FakeInstrument second(powerSupply());
    const QList<Device_t> list = {device("1100", first.address(), "A"),
                                  device("1100", second.address(), "B")};
    window->showDevices(list);
    rescanResult = list;
    window->setScanner([this](const QList<interfaces_t> &) {
        // Rescans are counted to tell the outcomes apart: one when the queue runs to its end, none
        // when the user quits.
        ++scans;
        return rescanResult;
    });
    table()->sortItems(4, Qt::DescendingOrder);
    firmwareUpgrade::Timing timing = quickTiming();
    // A long wait in the upload, so that the worker is sure to be in it when asked to stop.
    timing.uploadWriteWaitMs = 2000;
    window->updatePage()->setWorkerTiming(timing);
    // 32 MiB are far more than the connection can buffer, so with a device that does not read, the
    // worker gets stuck in the upload. For the answer No a small image is enough.
    const QByteArray image(yes ? 32 * 1024 * 1024 : 2000, 'u');
    child<QLineEdit>("lineEditFirmware1")->setText(writeFirmwareFile("ps.updt", image));
    box(0)->setChecked(true);
    box(1)->setChecked(true);
    // The window has to be shown here, since the test is about whether it stays open or closes.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The answer is set in advance, because the recorder replies at once while the question is
    // being asked.
    boxes->answer = yes ? QMessageBox::Yes : QMessageBox::No;

    child<QPushButton>("updateFwBtn")->click();
    if (yes) {
        // The log line shows that the upload has begun; the short pause after it lets the worker
        // fill the buffers and settle in its two-second wait.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Firmware upload in progress...")),
                                 queueTimeoutMs);
        QTest::qWait(200);
    } else {
        // The tick going off shows that the first device is being upgraded, which is what the
        // question depends on.
        QTRY_VERIFY_WITH_TIMEOUT(!box(0)->isChecked(), queueTimeoutMs);
    }
    if (closeButton)
        window->close();
    else
        child<QAction>("actionQuit")->trigger();

    // No waiting is needed: the question is asked within the close or quit call itself.
    QCOMPARE(boxes->requests.size(), 1);
    const MessageBoxes::Request question = boxes->requests.at(0);
    QCOMPARE(question.kind, MessageBoxes::Kind::Question);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so a careless press of Enter does not interrupt an upgrade.
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QCOMPARE(question.title, QStringLiteral("Quit"));
    QCOMPARE(question.text,
             QStringLiteral("An upgrade is running on ") + first.address() +
                     QStringLiteral(". Stopping now can leave the instrument without working "
                                    "firmware. Quit anyway?"));
    // Still open after both answers: with Yes the window waits for the worker, with No it does not
    // close at all.
    QVERIFY(window->isVisible());

    if (!yes) {
        // The queue goes on to its end as if nothing was asked.
        QTRY_COMPARE_WITH_TIMEOUT(boxes->requests.size(), 2, queueTimeoutMs);
        QCOMPARE(boxes->requests.at(1).text, QStringLiteral("Device succesfuly updated!"));
        QCOMPARE(first.uploaded(), image);
        QCOMPARE(second.uploaded(), image);
        QCOMPARE(scans, 1);
        QVERIFY(window->isVisible());
        QVERIFY(idle());
        return;
    }

    // The worker was asked to stop, not waited for: it still runs, the window shows that it is
    // finishing and keeps handling events.
    const QList<firmwareUpgrade *> workers = window->findChildren<firmwareUpgrade *>();
    QCOMPARE(workers.size(), 1);
    QVERIFY(workers.at(0)->isRunning());
    QVERIFY(log().contains(QStringLiteral("Quitting: the upgrade of ") + first.address() +
                           QStringLiteral(" is asked to stop; Lumetra closes once it has ended.")));
    QVERIFY(log().contains(QStringLiteral("Not started: ") + second.address()));
    // The bar keeps the address and the place in the queue and replaces only the percentage.
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->text(),
             first.address() + QStringLiteral(" – 1 of 2: stopping…"));
    QVERIFY(!child<QPushButton>("stopUpdateBtn")->isEnabled());
    QVERIFY(!child<QPushButton>("updateFwBtn")->isEnabled());
    QVERIFY(!child<QPushButton>("scanBtn")->isEnabled());
    QCOMPARE(rowState(1), QStringLiteral("Not started"));
    // The timer can fire only when events are handled. It is checked after the window has closed,
    // to show that the wait did not block the event loop.
    bool timerRan = false;
    QTimer::singleShot(0, this, [&timerRan] { timerRan = true; });

    // Asked again meanwhile: no second question, the window waits for the worker.
    window->close();
    QCOMPARE(boxes->requests.size(), 1);

    // The window closes by itself once the worker has ended, without another action from the user.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), queueTimeoutMs);
    QVERIFY(timerRan);
    QCOMPARE(boxes->requests.size(), 1);
    // The worker objects are deleted a little later than the window closes, so this check may take
    // some passes of the event loop.
    QTRY_VERIFY(window->findChildren<firmwareUpgrade *>().isEmpty());
    QCOMPARE(second.commandConnections(), 0);
    QCOMPARE(second.uploadConnections(), 0);
    // The upload was really interrupted: the device received less than the whole image.
    QVERIFY(first.uploaded().size() < image.size());
    QCOMPARE(rowState(0), QStringLiteral("Failed"));
    QCOMPARE(scans, 0);
}

void tst_UpdatePage::quitWithoutAnUpgradeClosesAtOnce()
{
    showDevices({"1100"});
    window->show();
    // The window must really be visible first, or the check that it has closed would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    child<QAction>("actionQuit")->trigger();
    // Checked without waiting, as there is no worker to wait for and no question to answer.
    QVERIFY(!window->isVisible());
    QVERIFY(boxes->requests.isEmpty());
}

// A beamline image: once a few lines have gone, the bar adds the time left.
void tst_UpdatePage::timeLeftForABeamlineImage()
{
    FakeInstrument::Script script;
    script.replies = {{"VER", "#VER:SIRELON:1.2\r\n"}};
    FakeInstrument instrument(script);
    window->showDevices({device("2100", instrument.address())});
    window->setScanner([this](const QList<interfaces_t> &) {
        ++scans;
        return rescanResult;
    });
    QByteArray image;
    for (int line = 0; line < 700; ++line)
        image += sRecord(quint32(0x1000 + 16 * line), QByteArray(16, char(line)));
    child<QLineEdit>("lineEditFirmware1")->setText(writeFirmwareFile("image.flash", image));
    box(0)->setChecked(true);

    auto *bar = child<QProgressBar>("progressBarFirmware");
    QStringList texts;
    // Records the text only when the value of the bar changes, so a new text at the same
    // percentage is not in the list.
    connect(bar, &QProgressBar::valueChanged, this, [&] { texts << bar->text(); });
    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));
    // The device saw as many lines as the image has.
    QCOMPARE(instrument.flashLines(), 700);

    // The address is escaped because its dots would otherwise match any character.
    const QRegularExpression withTimeLeft(QRegularExpression::escape(instrument.address()) +
                                          QStringLiteral(" – 1 of 1: \\d+%, about \\d+ s left"));
    QStringList estimated;
    for (const QString &text : qAsConst(texts)) {
        if (withTimeLeft.match(text).hasMatch())
            estimated << text;
    }
    QVERIFY2(!estimated.isEmpty(), qPrintable(texts.join(QLatin1String(" | "))));
    // Not before a few lines have gone: the reading and erasing steps show the plain percentage.
    QVERIFY(texts.indexOf(estimated.first()) > 3);
    // At the end the text is the plain percentage again, without a time left.
    QCOMPARE(texts.last(), instrument.address() + QStringLiteral(" – 1 of 1: 100%"));
}

// ---- the log

void tst_UpdatePage::logColoursProblemsAndWarnings()
{
    // The first and last lines carry none of the three prefixes and must stay in the default
    // colour; the last mentions a timeout but reports no problem.
    const QStringList lines = {"plain line",
                               "CRITICAL: module is in ON mode!",
                               "ERROR: No response from the device!",
                               "WARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY",
                               "Erase Timeout 20s"};
    for (const QString &line : lines)
        window->onWriteFwUpLog(line);
    // What is left of installation output without its progress lines gives no line.
    window->onWriteFwUpLog(QString());
    window->onWriteFwUpLog(QStringLiteral("\n"));
    auto *view = child<QPlainTextEdit>("plainTextEditFirmware");
    QCOMPARE(view->toPlainText(), lines.join(QLatin1Char('\n')));

    const QColor red(0xc6, 0x28, 0x28);
    const QColor amber(0xb2, 0x6a, 0x00);
    // A default QColor is invalid and stands for a line without colour. It equals the colour
    // variable below when a line has no format.
    const QList<QColor> expected = {QColor(), red, red, amber, QColor()};
    QTextBlock block = view->document()->firstBlock();
    for (int line = 0; line < lines.size(); ++line, block = block.next()) {
        QVERIFY(block.isValid());
        // Reads the additional formats of the block's layout, which colour the display without
        // changing the text. The log can therefore be compared and saved as plain text.
        const QVector<QTextLayout::FormatRange> formats = block.layout()->formats();
        QColor colour;
        if (!formats.isEmpty()) {
            // One range from the first to the last character: the whole line is coloured, not just
            // the prefix.
            QCOMPARE(formats.size(), 1);
            QCOMPARE(formats.at(0).start, 0);
            QCOMPARE(formats.at(0).length, lines.at(line).size());
            colour = formats.at(0).format.foreground().color();
        }
        QCOMPARE(colour, expected.at(line));
    }

    // Saved as it stands: no run, so no first line of its devices.
    saveDialog.answer = [this](const QString &) { return files->filePath("colours.txt"); };
    child<QPushButton>("dowloadLog")->click();
    QFile saved(files->filePath("colours.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(saved.readAll()), lines.join(QLatin1Char('\n')));
}

void tst_UpdatePage::logSavedUnderTheProposedName()
{
    window->onWriteFwUpLog(QStringLiteral("first line"));
    window->onWriteFwUpLog(QStringLiteral("second line"));
    const QString downloads = home->path() + QStringLiteral("/Downloads");
    QVERIFY(QDir().mkpath(downloads));
    // Accepts the proposed path as it is, so the file is written where the page suggested.
    saveDialog.answer = [](const QString &proposal) { return proposal; };

    // The proposed name depends on the time. Taking the time before and after the click gives two
    // allowed names, so the test also passes when the clock moves on in between.
    const QDateTime before = QDateTime::currentDateTime();
    child<QPushButton>("dowloadLog")->click();
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(saveDialog.calls.size(), 1);
    // A copy and not a reference into the list, because the second save adds another call, and
    // this one is still needed then.
    const DialogCall call = saveDialog.calls.at(0);
    QCOMPARE(call.parent, window.get());
    QCOMPARE(call.caption, QStringLiteral("Save File"));
    QCOMPARE(call.filter, QStringLiteral("Text files (*.txt)"));
    const QStringList proposals = {downloads + QLatin1Char('/') + UpdateQueue::logFileName(before),
                                   downloads + QLatin1Char('/') + UpdateQueue::logFileName(after)};
    QVERIFY2(proposals.contains(call.dir), qPrintable(call.dir));
    QVERIFY(QFileInfo(call.dir).fileName().startsWith(QLatin1String("update_log_")));

    QFile saved(call.dir);
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    // The saved text has no line end after its last line and no header, since no upgrade has run.
    QCOMPARE(saved.readAll(), QByteArray("first line\nsecond line"));
    // Closed so that the same object can open the file again after it has been rewritten.
    saved.close();

    // Saved again under the same name, the file holds this log alone.
    child<QPushButton>("infoBtn")->click();
    // Returning to the page clears the log, so the next line is the only one in it.
    child<QPushButton>("updateBtn")->click();
    window->onWriteFwUpLog(QStringLiteral("short"));
    saveDialog.answer = [&call](const QString &) { return call.dir; };
    child<QPushButton>("dowloadLog")->click();
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    // The new text has 5 bytes and the old one 22. If the file were not truncated, the rest of the
    // old log would follow the new one.
    QCOMPARE(saved.readAll(), QByteArray("short"));
    QVERIFY(boxes->requests.isEmpty());
}

void tst_UpdatePage::logThatCannotBeSavedIsReported()
{
    window->onWriteFwUpLog(QStringLiteral("a line"));
    // The folder is never created, so opening the file must fail, whatever the permissions of the
    // temporary directory.
    const QString target = files->filePath(QStringLiteral("missing folder/log.txt"));
    saveDialog.answer = [target](const QString &) { return target; };
    child<QPushButton>("dowloadLog")->click();
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Critical);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Save File"));
    // Only the path is looked for, in the platform's own notation; the remaining wording may
    // change without breaking the test.
    QVERIFY(boxes->requests.at(0).text.contains(QDir::toNativeSeparators(target)));

    // Cancelled: nothing written, nothing said.
    saveDialog.answer = nullptr;
    child<QPushButton>("dowloadLog")->click();
    // The dialog was opened a second time, but the number of boxes stays at the one from the
    // failed attempt.
    QCOMPARE(saveDialog.calls.size(), 2);
    QCOMPARE(boxes->requests.size(), 1);
}

void tst_UpdatePage::emptyLogOpensNoDialog()
{
    // init() has just opened the page, so its log is empty. The button must do nothing then,
    // rather than offer to save an empty file.
    child<QPushButton>("dowloadLog")->click();
    QVERIFY(saveDialog.calls.isEmpty());
    QVERIFY(boxes->requests.isEmpty());
}

// Creates the application object that widgets need and runs the test class. The class and its
// Q_OBJECT macro are in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(tst_UpdatePage)
#include "tst_updatepage.moc"
