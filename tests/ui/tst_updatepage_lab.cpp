/*
 * Drives a real main window against simulated instruments and compares what the window shows with
 * what the simulator recorded. The firmware image is made once for the whole run, while init()
 * resets the lab and builds a new message box recorder and window before each test. A test scans,
 * picks a file through a replaced file dialog, ticks devices, starts the queue and waits for the
 * recorded box. The log, the ticks and the simulator's counters are then checked. Because the lab
 * is reset, most counters are compared as absolute values rather than differences.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "../upgrade/driverlab.h"
#include "labcontrol.h"
#include "ui/updatepage.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Generous: each power supply of the lab takes well under a second.
constexpr int queueTimeoutMs = 60000;

// Twelve characters and the terminating null fill the 13 bytes of an entry. The tests rely on this
// order, since they index into the list and expect the log to follow it.
const char normalSupplies[][13] = {"192.168.0.10", "192.168.0.12", "192.168.0.13"};
const char refusingSupply[] = "192.168.0.11";
const char driver[] = "192.168.0.40";

// The lab's six instruments and the driver found behind its bridge.
constexpr int scannedDevices = 7;

} // namespace

// The window upgrading the simulated power supplies of a lab: the queue from the scan's table to
// the instruments' upload ports, a refusal in the middle of it, and the rescan at its end.
class tst_UpdatePageLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queueUpgradesTheTickedSupplies();
    void refusalInTheMiddleKeepsTheRestQueued();
    void driverFromTheControlSelector();
    void quitDuringAnUploadSendsNothingMore();

private:
    // Finds a widget or action by its object name, so renaming one in the window means changing
    // the string here too.
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    int indexOf(const QString &ip) const;
    UiTest::TableTick box(const QString &ip) const;
    void scanAndChooseTheFile();
    void verifyUpgraded(const QString &ip) const;
    static int broadcastQueries();

    // Made once in initTestCase() and kept for all tests, so it exists before the first window is
    // built.
    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    // Declared after the recorder, so the window is also destroyed first when the members go, as
    // in cleanup().
    std::unique_ptr<MainWindow> window;
    QTemporaryDir files;
    // Path and hash of the shared image, written once in initTestCase(). Tests needing another
    // file replace the open dialog instead of changing these.
    QString firmwarePath;
    QByteArray firmwareSha256;
};

// A skip or a failure here keeps all the tests of the class from running.
void tst_UpdatePageLab::initTestCase()
{
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
    UiTest::useShortLabWaits();

    QVERIFY(files.isValid());
    QByteArray image(48 * 1024, '\0');
    // Random content makes the hash a real check: a truncated, reordered or stale upload would not
    // match it.
    for (char &byte : image)
        byte = char(QRandomGenerator::global()->bounded(256));
    firmwarePath = files.filePath(QStringLiteral("ps.updt"));
    QFile file(firmwarePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    file.close();
    firmwareSha256 = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
}

// The recorder must be in place before the window exists, and the dialogs are replaced because a
// real file dialog would wait for a user.
void tst_UpdatePageLab::init()
{
    QVERIFY(LabControl::reset());
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = std::make_unique<MainWindow>();
    window->updatePage()->setOpenFileDialog(
            [this](QWidget *, const QString &, const QString &, const QString &) {
                return firmwarePath;
            });
    window->updatePage()->setSaveFileDialog(
            [](QWidget *, const QString &, const QString &, const QString &) {
                // QFAIL ends in a bare return, which does not fit a lambda returning QString, so
                // qFail() records the failure and the return follows separately.
                QTest::qFail("the page opened a save dialog", __FILE__, __LINE__);
                return QString();
            });
}

// The window goes first, so the recorder is there for as long as the window lives.
void tst_UpdatePageLab::cleanup()
{
    window.reset();
    boxes.reset();
}

// Position in the window's device list, which is also the number the table rows carry. It is -1
// when the scan did not find the address.
int tst_UpdatePageLab::indexOf(const QString &ip) const
{
    const QList<Device_t> &devices = window->devices();
    for (int index = 0; index < devices.size(); ++index) {
        if (devices.at(index).ipAddress == ip)
            return index;
    }
    return -1;
}

// Goes from address to device index to table row. Column 0 keeps the device index under
// Qt::UserRole, so the lookup does not assume that row and index are equal. An address without a
// row gives a default TableTick.
UiTest::TableTick tst_UpdatePageLab::box(const QString &ip) const
{
    const int index = indexOf(ip);
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->item(row, 0)->data(Qt::UserRole).toInt() == index)
            return UiTest::tableTick(table(), row);
    }
    return UiTest::TableTick();
}

// Reads the simulator's running count for lab0. A missing key reads as 0, so callers compare a
// count from before with one from after.
int tst_UpdatePageLab::broadcastQueries()
{
    return LabControl::stats()
            .value(QStringLiteral("broadcastQueries"))
            .toObject()
            .value(QStringLiteral("lab0"))
            .toInt();
}

void tst_UpdatePageLab::scanAndChooseTheFile()
{
    child<QPushButton>("scanBtn")->click();
    QCOMPARE(window->devices().size(), scannedDevices);
    // The answers' delays keep the lab file's order in the scan.
    QList<int> order;
    for (const char *ip : {"192.168.0.10", "192.168.0.11", "192.168.0.12", "192.168.0.13"})
        order << indexOf(QLatin1String(ip));
    QCOMPARE(order, QList<int>({0, 1, 2, 3}));

    child<QPushButton>("updateBtn")->click();
    child<QPushButton>("chooseFirmwareBtn")->click();
    QCOMPARE(child<QLineEdit>("lineEditFirmware1")->text(), firmwarePath);
}

// Demands exactly one upload and one reboot since the lab was reset, so a repeated upgrade fails
// here just as a missing one does. This lets a test call it again later to show that a supply was
// left alone.
void tst_UpdatePageLab::verifyUpgraded(const QString &ip) const
{
    const QJsonObject record = LabControl::firmware(ip);
    const QJsonArray uploads = record.value(QStringLiteral("uploads")).toArray();
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.at(0).toObject().value(QStringLiteral("sha256")).toString().toLatin1(),
             firmwareSha256);
    QCOMPARE(record.value(QStringLiteral("reboots")).toInt(), 1);
    const QJsonArray commands = record.value(QStringLiteral("commands")).toArray();
    QVERIFY2(commands.contains(QStringLiteral("VER")), qPrintable(ip));
    QVERIFY2(commands.contains(QStringLiteral("MST")), qPrintable(ip));
}

void tst_UpdatePageLab::queueUpgradesTheTickedSupplies()
{
    scanAndChooseTheFile();
    for (const char *ip : normalSupplies)
        box(QLatin1String(ip))->setChecked(true);
    // These two were found by the scan but cannot be ticked for an upgrade.
    QVERIFY(!box(QStringLiteral("192.168.0.20"))->isEnabled());
    QVERIFY(!box(QStringLiteral("192.168.0.30"))->isEnabled());
    // Taken after the first scan, so that only the rescan adds to it: a count of 1 here must be 2
    // at the end.
    const int scansBefore = broadcastQueries();

    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));

    for (const char *ip : normalSupplies)
        verifyUpgraded(QLatin1String(ip));
    // Not ticked, so the queue must not even open a command connection to it.
    QCOMPARE(LabControl::firmware(QLatin1String(refusingSupply))
                     .value(QStringLiteral("commandConnections"))
                     .toInt(),
             0);
    // The whole queue in one log, in the table's device order.
    const QString log = child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText();
    // Each search starts at the previous match, which makes this a check of order as well as
    // presence. A miss gives -1 and stops the test before it could serve as a start position.
    int from = 0;
    for (const char *ip : normalSupplies) {
        from = log.indexOf(QStringLiteral("Device IP: ") + QLatin1String(ip), from);
        QVERIFY2(from >= 0, ip);
    }
    // The rescan at the end of the queue.
    QCOMPARE(broadcastQueries(), scansBefore + 1);
    // Checked without another wait, so the rescan must be complete and the page usable again by
    // the time the box has been seen.
    QCOMPARE(window->devices().size(), scannedDevices);
    QVERIFY(child<QPushButton>("updateFwBtn")->isEnabled());
    QVERIFY(table()->isEnabled());
}

void tst_UpdatePageLab::refusalInTheMiddleKeepsTheRestQueued()
{
    scanAndChooseTheFile();
    const QString first = QLatin1String(normalSupplies[0]);
    const QString last = QLatin1String(normalSupplies[1]);
    for (const QString &ip : {first, QString::fromLatin1(refusingSupply), last})
        box(ip)->setChecked(true);

    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Critical);
    // The box names the device and the first CRITICAL line of its run.
    QCOMPARE(boxes->requests.at(0).text,
             QStringLiteral("ERROR: Updating failed!\n\n192.168.0.11: CRITICAL: module is in ON "
                            "mode! PLEASE PUT IT IN OFF BEFORE TO PERFORM A FIRMWARE UPDATE"));
    verifyUpgraded(first);
    const QJsonObject refused = LabControl::firmware(QLatin1String(refusingSupply));
    QVERIFY(refused.value(QStringLiteral("commands")).toArray().contains(QStringLiteral("MST")));
    // The status was asked for but no upload port opened, so the refusal comes before any firmware
    // is sent.
    QCOMPARE(refused.value(QStringLiteral("uploadConnections")).toInt(), 0);
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")
                    ->toPlainText()
                    .contains(QStringLiteral("CRITICAL: module is in ON mode!")));
    // Supplies that were dealt with lose their tick, whether upgraded or refused. The one not
    // reached keeps it, so the next click continues from there.
    QVERIFY(!box(first)->isChecked());
    QVERIFY(!box(QLatin1String(refusingSupply))->isChecked());
    QVERIFY(box(last)->isChecked());
    QCOMPARE(LabControl::firmware(last).value(QStringLiteral("commandConnections")).toInt(), 0);

    child<QPushButton>("updateFwBtn")->click();
    // The recorder still holds the critical box, so the second run is over when the count reaches
    // 2.
    QTRY_COMPARE_WITH_TIMEOUT(boxes->requests.size(), 2, queueTimeoutMs);
    QCOMPARE(boxes->requests.at(1).kind, MessageBoxes::Kind::Information);
    verifyUpgraded(last);
    // The first was not upgraded a second time.
    verifyUpgraded(first);
}

// The driver's Control DSP programmed from the page's second selector: the file chosen there, the
// sequence run with the lab's short waits, the flash holding the file word for word, the
// information box, and the driver running again for the rescan.
void tst_UpdatePageLab::driverFromTheControlSelector()
{
    // The first block is long enough for a few progress steps and so for a time left.
    const QList<DriverLab::Block> blocks = {{0x3E8000, DriverLab::pattern(8192, 11)},
                                            {0x3F2000, DriverLab::pattern(64, 12)}};
    const QString hexPath = files.filePath(QStringLiteral("Varnox_Control_DSP_2.hex"));
    QVERIFY(DriverLab::writeHexFile(hexPath, blocks));
    window->updatePage()->setOpenFileDialog(
            [hexPath](QWidget *, const QString &, const QString &, const QString &) {
                return hexPath;
            });
    // The dialog and the short waits must be set before the buttons below are clicked.
    window->updatePage()->setWorkerTiming(DriverLab::labTiming());

    child<QPushButton>("scanBtn")->click();
    QCOMPARE(window->devices().size(), scannedDevices);
    const int index = indexOf(QLatin1String(driver));
    QVERIFY(index >= 0);
    QCOMPARE(window->devices().at(index).code, QStringLiteral("4200"));
    child<QPushButton>("updateBtn")->click();
    int row = 0;
    // Stops at rowCount() when no row carries the index, which the check below catches before the
    // row is used.
    while (row < table()->rowCount() && table()->item(row, 0)->data(Qt::UserRole).toInt() != index)
        ++row;
    QVERIFY(row < table()->rowCount());
    table()->setCurrentCell(row, 1);
    // The window is not shown in this test, so isVisible() would be false for any of its widgets.
    // isHidden() tells whether the widget itself was hidden.
    QVERIFY(!child<QWidget>("widgetFirmware2")->isHidden());
    QCOMPARE(child<QLabel>("labelSelectFirmware2")->text(), QStringLiteral("Control Firmware"));
    child<QPushButton>("chooseFirmware2Btn")->click();
    QCOMPARE(child<QLineEdit>("lineEditFirmware2")->text(), hexPath);
    box(QLatin1String(driver))->setChecked(true);

    auto *bar = child<QProgressBar>("progressBarFirmware");
    QStringList barTexts;
    // valueChanged fires only when the number changes, so the list holds one text per distinct
    // step, not one per page written.
    connect(bar, &QProgressBar::valueChanged, this, [&] { barTexts << bar->text(); });
    child<QPushButton>("updateFw2Btn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes->requests.isEmpty(), queueTimeoutMs);
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("Device succesfuly updated!"));
    // Once a few pages had gone, the time left; the pages of 8 KiB give five steps.
    const QRegularExpression withTimeLeft(
            QStringLiteral("^192\\.168\\.0\\.40 – 1 of 1: \\d+%, about \\d+ s left$"));
    QCOMPARE(barTexts.filter(withTimeLeft).size(), 2);

    const QStringList log =
            child<QPlainTextEdit>("plainTextEditFirmware")->toPlainText().split(QLatin1Char('\n'));
    int from = 0;
    for (const char *line : {"Device IP: 192.168.0.40", "Update Varnox Firmware:",
                             "The 'Control DSP' will be programmed...", "Memory erased!",
                             "Writing completed!", "Set Baudrate to 921600...", "Reset DSP..."}) {
        from = log.indexOf(QLatin1String(line), from);
        QVERIFY2(from >= 0, line);
    }
    // Nothing may be logged after this line, not even by the rescan.
    QCOMPARE(log.last(), QStringLiteral("Process completed! wait for restart..."));
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->value(), 100);
    QCOMPARE(child<QProgressBar>("progressBarFirmware")->text(),
             QStringLiteral("192.168.0.40 – 1 of 1: 100%"));

    const QJsonObject module = LabControl::module(QLatin1String(driver));
    // The blocks must be in flash 2 exactly as written to the file, and flash 1 must have no
    // programmed word.
    QVERIFY(DriverLab::flashBlocks(module, 2) == blocks);
    QCOMPARE(DriverLab::programmedWords(module, 1), 0);
    QCOMPARE(module.value(QStringLiteral("baud")).toInt(), 921600);
    QCOMPARE(module.value(QStringLiteral("pinMode")).toString(), QStringLiteral("normal"));
    // The rescan at the end finds the driver running again.
    QCOMPARE(window->devices().size(), scannedDevices);
    QCOMPARE(window->devices().at(indexOf(QLatin1String(driver))).code, QStringLiteral("4200"));
    QVERIFY(child<QPushButton>("updateFw2Btn")->isEnabled());
}

// Quit confirmed while 192.168.0.12 takes its upload slowly: the window waits for the worker,
// closes, and from then on the simulator sees nothing more: the upload ends short and stays so,
// no restart is asked for, and 192.168.0.13 queued behind it is never reached.
void tst_UpdatePageLab::quitDuringAnUploadSendsNothingMore()
{
    // At 3 MiB the upload is still under way when the quit comes. The shared 48 KiB image would
    // never reach the 256 KiB awaited below.
    QByteArray image(3 * 1024 * 1024, '\0');
    for (char &byte : image)
        byte = char(QRandomGenerator::global()->bounded(256));
    const QString largePath = files.filePath(QStringLiteral("large.updt"));
    QFile file(largePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(image), qint64(image.size()));
    file.close();
    window->updatePage()->setOpenFileDialog(
            [largePath](QWidget *, const QString &, const QString &, const QString &) {
                return largePath;
            });

    const QString slow = QLatin1String(normalSupplies[1]);
    const QString next = QLatin1String(normalSupplies[2]);
    child<QPushButton>("scanBtn")->click();
    QCOMPARE(window->devices().size(), scannedDevices);
    child<QPushButton>("updateBtn")->click();
    child<QPushButton>("chooseFirmwareBtn")->click();
    QCOMPARE(child<QLineEdit>("lineEditFirmware1")->text(), largePath);
    box(slow)->setChecked(true);
    box(next)->setChecked(true);
    // The test later tells the closing of the window by isVisible(), which needs a window that was
    // really shown.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // Bytes of the latest upload as the simulator counts them, or -1 before there is one, so
    // waiting for a minimum also waits for the upload to start.
    auto uploadedBytes = [](const QString &ip) {
        const QJsonArray uploads =
                LabControl::firmware(ip).value(QStringLiteral("uploads")).toArray();
        return uploads.isEmpty() ? -1
                                 : uploads.last().toObject().value(QStringLiteral("bytes")).toInt();
    };

    child<QPushButton>("updateFwBtn")->click();
    QTRY_VERIFY_WITH_TIMEOUT(uploadedBytes(slow) >= 256 * 1024, queueTimeoutMs);

    // The question, answered Yes; what the instrument had at that moment.
    QList<MessageBoxes::Request> asked;
    int bytesAtYes = -1;
    // Takes over from the recorder, so this test reads its own list. The byte count is taken
    // before the answer is returned, while the worker has not yet been asked to stop.
    MessageBoxes::setHandler([&](const MessageBoxes::Request &request) {
        asked << request;
        bytesAtYes = uploadedBytes(slow);
        return request.kind == MessageBoxes::Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    // trigger() runs the quit action directly, so the question has been asked and answered when it
    // returns. The window must still be open then, as the worker has not ended.
    child<QAction>("actionQuit")->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
             QStringLiteral("An upgrade is running on 192.168.0.12. Stopping now can leave the "
                            "instrument without working firmware. Quit anyway?"));
    QVERIFY(window->isVisible());

    // The worker stops at its next wait; the window closes once it has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), queueTimeoutMs);
    // Still one request: stopping the worker must not bring up a failure or success box.
    QCOMPARE(asked.size(), 1);
    QVERIFY(child<QPlainTextEdit>("plainTextEditFirmware")
                    ->toPlainText()
                    .contains(QStringLiteral("Quitting: the upgrade of 192.168.0.12 is asked to "
                                             "stop; Lumetra closes once it has ended.")));

    // What had reached the instrument's own buffers when the worker stopped still drains into
    // it at its pace (the rest was dropped by the reset that ended the upload); then the
    // connection is gone and the count stays.
    QTRY_COMPARE_WITH_TIMEOUT(
            LabControl::stats().value(QStringLiteral("uploadsOpen")).toInt(), 0, queueTimeoutMs);
    // Read only after the simulator reports no open upload, since bytes can still arrive until
    // then.
    const int bytesAtEnd = uploadedBytes(slow);
    QTest::qWait(1500);
    QCOMPARE(uploadedBytes(slow), bytesAtEnd);
    // The count cannot fall below what was there at Yes, and it must stay under the full 3145728
    // bytes, or the upload would have finished instead of being stopped.
    QVERIFY2(bytesAtEnd >= bytesAtYes && bytesAtEnd < image.size(),
             qPrintable(QStringLiteral("%1 bytes at Yes, %2 at the end")
                                .arg(bytesAtYes)
                                .arg(bytesAtEnd)));
    qInfo("upload of %d bytes stopped: %d bytes in at the confirmation, %d at the end",
          int(image.size()), bytesAtYes, bytesAtEnd);

    const QJsonObject record = LabControl::firmware(slow);
    QCOMPARE(record.value(QStringLiteral("uploadConnections")).toInt(), 1);
    QCOMPARE(record.value(QStringLiteral("reboots")).toInt(), 0);
    // The whole list is compared, so any command sent after the two that precede the upload fails
    // the test.
    QCOMPARE(record.value(QStringLiteral("commands")).toArray(),
             QJsonArray({QStringLiteral("VER"), QStringLiteral("MST")}));
    const QJsonObject queued = LabControl::firmware(next);
    QCOMPARE(queued.value(QStringLiteral("commandConnections")).toInt(), 0);
    QCOMPARE(queued.value(QStringLiteral("uploadConnections")).toInt(), 0);
    // No rescan either: the window closed.
    QTest::qWait(500);
    // The wait gives a late worker time to appear. None may remain as a child of the closed
    // window, which is hidden but not yet destroyed.
    QVERIFY(window->findChildren<firmwareUpgrade *>().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_UpdatePageLab)
#include "tst_updatepage_lab.moc"
