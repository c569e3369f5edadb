/*
 * Changes settings through the dialog's own widgets and follows each value to three places: a
 * dialog opened afterwards, which shows what is in force, the settings file, and a dialog of a
 * newly started window, which shows what survived. A test that needs preset values writes the file
 * first and then creates the window. The helpers address widgets by object name and file keys by
 * path, both as maps, so a data row lists little more than what changes. The window is destroyed
 * before the file gets its final check.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "app/appconfig.h"
#include "ui/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// The keys the dialog edits, with what a first start writes.
const QVariantMap defaultFile = {
        {"scan/scanTime", "200"},
        {"scan/sendUnicast", "false"},
        {"scan/startIp", "192.168.0.1"},
        {"scan/endIp", "192.168.0.254"},
        {"update/timeout", "120000"},
        {"update/manualIp", "false"},
        {"tcp/nThreads", "10"},
        {"tcp/waitWritten", "1000"},
        {"tcp/waitRead", "1000"},
        {"tcp/waitConnected", "1000"},
};

// Lays the changes over the base, replacing values of the same key, and turns them into strings
// because readFile() returns strings: 1500 becomes "1500" and true becomes "true". The base comes
// by value, so the caller's map stays as it was.
QVariantMap merged(QVariantMap base, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        base.insert(it.key(), it.value().toString());
    return base;
}

} // namespace

// The window's side of the settings dialog: the dialog filled with the values in force, each
// applied value taken by the running component and kept by the settings file only when the
// file's range allows it, and the dialog's end.
class tst_WindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void applyReachesTheWindow_data();
    void applyReachesTheWindow();
    void dialogsShowTheValuesInForce();
    void applyWithoutChangesKeepsTheFile();
    void cancelChangesNothing();
    void manualIpOffUnticksTheHiddenOption();
    void unreadableRangeFieldKeepsTheRangeInForce_data();
    void unreadableRangeFieldKeepsTheRangeInForce();

private:
    void writeFile(const QVariantMap &values) const;
    QVariantMap readFile() const;
    Settings *openSettings();
    void edit(Settings *dialog, const QVariantMap &edits);
    void compareShown(Settings *dialog, const QVariantMap &expected);

    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

// The window is not created here, since a test with preset values has to write them before the
// window starts. The check for a missing file makes sure that keys a test does not preset begin at
// their defaults.
void tst_WindowSettings::init()
{
    // A settings file of its own for every test.
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
    QVERIFY(!QFileInfo::exists(AppConfig::filePath()));
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
}

void tst_WindowSettings::cleanup()
{
    // The window goes first, while the recorder and the home still exist. The check then also
    // covers message boxes raised during its destruction; none of these tests expects one.
    window.reset();
    QVERIFY(boxes->requests.isEmpty());
    boxes.reset();
    home.reset();
}

// Adds the given keys to the file and leaves the others alone; an empty map sets none. sync() puts
// the values on disk before the window reads them, and makes status() report a failed write.
void tst_WindowSettings::writeFile(const QVariantMap &values) const
{
    QSettings file(AppConfig::filePath(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.setValue(it.key(), it.value());
    file.sync();
    QCOMPARE(file.status(), QSettings::NoError);
}

// Reads the keys named in defaultFile and no others. A missing key gives an empty string, which
// differs from every default, so it shows up in a comparison. Values come back as strings,
// matching what merged() produces.
QVariantMap tst_WindowSettings::readFile() const
{
    QSettings file(AppConfig::filePath(), QSettings::IniFormat);
    QVariantMap values;
    for (auto it = defaultFile.cbegin(); it != defaultFile.cend(); ++it)
        values.insert(it.key(), file.value(it.key()).toString());
    return values;
}

// Several dialogs can be open at once, so the new one is found by comparing the window's children
// before and after the action. Returns null when the action opened none.
Settings *tst_WindowSettings::openSettings()
{
    const QList<Settings *> before = window->findChildren<Settings *>();
    window->findChild<QAction *>(QStringLiteral("actionSettings"))->trigger();
    for (Settings *dialog : window->findChildren<Settings *>()) {
        if (!before.contains(dialog))
            return dialog;
    }
    return nullptr;
}

// Sets each named widget by its type and fails on a name that is missing or of another kind. The
// map is walked in key order, so checkBoxEnableUnicast is set before lineEditStart, and
// lineEditStart before lineEditStop. That order counts, because the range field edited last
// decides whether Apply is enabled.
void tst_WindowSettings::edit(Settings *dialog, const QVariantMap &edits)
{
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        QWidget *widget = dialog->findChild<QWidget *>(it.key());
        QVERIFY2(widget, qPrintable(it.key()));
        if (auto *spinBox = qobject_cast<QDoubleSpinBox *>(widget))
            spinBox->setValue(it.value().toDouble());
        else if (auto *checkBox = qobject_cast<QCheckBox *>(widget))
            checkBox->setChecked(it.value().toBool());
        else if (auto *lineEdit = qobject_cast<QLineEdit *>(widget))
            lineEdit->setText(it.value().toString());
        else
            QFAIL(qPrintable(it.key()));
    }
}

// Checks the widgets named in the map; the others may show anything. Spin box values are doubles,
// such as 0.35 for 350 ms, hence the small tolerance in place of an exact comparison.
void tst_WindowSettings::compareShown(Settings *dialog, const QVariantMap &expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QWidget *widget = dialog->findChild<QWidget *>(it.key());
        QVERIFY2(widget, qPrintable(it.key()));
        if (auto *spinBox = qobject_cast<QDoubleSpinBox *>(widget)) {
            QVERIFY2(qAbs(spinBox->value() - it.value().toDouble()) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(spinBox->value())));
        } else if (auto *checkBox = qobject_cast<QCheckBox *>(widget)) {
            QVERIFY2(checkBox->isChecked() == it.value().toBool(), qPrintable(it.key()));
        } else if (auto *lineEdit = qobject_cast<QLineEdit *>(widget)) {
            QCOMPARE(lineEdit->text(), it.value().toString());
        } else {
            QFAIL(qPrintable(it.key()));
        }
    }
}

// A value can be in force without being stored, so the rows list the two apart: inForce is what
// the next dialog shows, stored is what changes in the file. Where a value is not stored,
// restarted falls back to what the file still holds. Scan time and time-out are shown in seconds
// and filed in milliseconds; the waits are in milliseconds in both.
void tst_WindowSettings::applyReachesTheWindow_data()
{
    QTest::addColumn<QVariantMap>("preset");    // the file before the window starts
    QTest::addColumn<QVariantMap>("edits");     // widget of the dialog: value set
    QTest::addColumn<QVariantMap>("inForce");   // widget of the next dialog: value shown
    QTest::addColumn<QVariantMap>("stored");    // keys of the file that change
    QTest::addColumn<QVariantMap>("restarted"); // widget of a dialog after a restart: value
    QTest::addColumn<int>("poolThreads");
    QTest::addColumn<bool>("manualIpFrame");

    const QVariantMap none;
    // 1.5 s in the dialog becomes 1500 in the file.
    QTest::newRow("scan time 1.5 s: runs and is stored")
            << none << QVariantMap{{"doubleSpinBoxBroadcastTime", 1.5}}
            << QVariantMap{{"doubleSpinBoxBroadcastTime", 1.5}}
            << QVariantMap{{"scan/scanTime", 1500}}
            << QVariantMap{{"doubleSpinBoxBroadcastTime", 1.5}} << 10 << false;
    // The running window takes the 0, the file keeps its 200, and so the next start shows 0.2 s
    // again.
    QTest::newRow("scan time 0: runs, not stored")
            << none << QVariantMap{{"doubleSpinBoxBroadcastTime", 0.0}}
            << QVariantMap{{"doubleSpinBoxBroadcastTime", 0.0}} << none
            << QVariantMap{{"doubleSpinBoxBroadcastTime", 0.2}} << 10 << false;
    QTest::newRow("scan time 99.99 s: above the file's range, runs, not stored")
            << none << QVariantMap{{"doubleSpinBoxBroadcastTime", 99.99}}
            << QVariantMap{{"doubleSpinBoxBroadcastTime", 99.99}} << none
            << QVariantMap{{"doubleSpinBoxBroadcastTime", 0.2}} << 10 << false;
    // 999 s is filed as 999000. Together with the next row, where 1000 s is not stored, this pins
    // down the upper end of the file's range.
    QTest::newRow("update time-out 999 s: the largest stored")
            << none << QVariantMap{{"doubleSpinBoxTimeout", 999.0}}
            << QVariantMap{{"doubleSpinBoxTimeout", 999.0}}
            << QVariantMap{{"update/timeout", 999000}}
            << QVariantMap{{"doubleSpinBoxTimeout", 999.0}} << 10 << false;
    QTest::newRow("update time-out 1000 s: runs, not stored")
            << none << QVariantMap{{"doubleSpinBoxTimeout", 1000.0}}
            << QVariantMap{{"doubleSpinBoxTimeout", 1000.0}} << none
            << QVariantMap{{"doubleSpinBoxTimeout", 120.0}} << 10 << false;
    QTest::newRow("update time-out 0: runs, not stored")
            << none << QVariantMap{{"doubleSpinBoxTimeout", 0.0}}
            << QVariantMap{{"doubleSpinBoxTimeout", 0.0}} << none
            << QVariantMap{{"doubleSpinBoxTimeout", 120.0}} << 10 << false;
    QTest::newRow("manual IP option on: frame shown, stored")
            << none << QVariantMap{{"checkBoxEnable", true}}
            << QVariantMap{{"checkBoxEnable", true}} << QVariantMap{{"update/manualIp", true}}
            << QVariantMap{{"checkBoxEnable", true}} << 10 << true;
    // The preset turns the option on first, so that switching it off is a real change and false
    // has to replace true in the file.
    QTest::newRow("manual IP option off: frame hidden, stored")
            << QVariantMap{{"update/manualIp", true}} << QVariantMap{{"checkBoxEnable", false}}
            << QVariantMap{{"checkBoxEnable", false}}
            << QVariantMap{{"update/manualIp", false}}
            << QVariantMap{{"checkBoxEnable", false}} << 10 << false;
    // Threads are a plain count, so 20 is the same number in the dialog, the file and the pool.
    QTest::newRow("threads 20: the worker pool follows, stored")
            << none << QVariantMap{{"doubleSpinBoxThreadsNumber", 20.0}}
            << QVariantMap{{"doubleSpinBoxThreadsNumber", 20.0}}
            << QVariantMap{{"tcp/nThreads", 20}}
            << QVariantMap{{"doubleSpinBoxThreadsNumber", 20.0}} << 20 << false;
    // Three numbers differ here: the dialog goes on showing 0, the pool runs with 1 thread, and a
    // restart brings back the 10 from the file.
    QTest::newRow("threads 0: runs with one worker, not stored")
            << none << QVariantMap{{"doubleSpinBoxThreadsNumber", 0.0}}
            << QVariantMap{{"doubleSpinBoxThreadsNumber", 0.0}} << none
            << QVariantMap{{"doubleSpinBoxThreadsNumber", 10.0}} << 1 << false;
    QTest::newRow("wait for bytes written 500 ms: stored")
            << none << QVariantMap{{"doubleSpinBoxWaitForBytesWritten", 500.0}}
            << QVariantMap{{"doubleSpinBoxWaitForBytesWritten", 500.0}}
            << QVariantMap{{"tcp/waitWritten", 500}}
            << QVariantMap{{"doubleSpinBoxWaitForBytesWritten", 500.0}} << 10 << false;
    QTest::newRow("wait for ready read 0 ms: runs, not stored")
            << none << QVariantMap{{"doubleSpinBoxWaitForReadyRead", 0.0}}
            << QVariantMap{{"doubleSpinBoxWaitForReadyRead", 0.0}} << none
            << QVariantMap{{"doubleSpinBoxWaitForReadyRead", 1000.0}} << 10 << false;
    QTest::newRow("wait for connected 10000 ms: stored")
            << none << QVariantMap{{"doubleSpinBoxWaitForConnected", 10000.0}}
            << QVariantMap{{"doubleSpinBoxWaitForConnected", 10000.0}}
            << QVariantMap{{"tcp/waitConnected", 10000}}
            << QVariantMap{{"doubleSpinBoxWaitForConnected", 10000.0}} << 10 << false;

    // The same map serves as edits, as values in force and as values after a restart, since all of
    // it is stored.
    const QVariantMap range = {{"checkBoxEnableUnicast", true},
                               {"lineEditStart", "10.0.0.5"},
                               {"lineEditStop", "10.0.0.60"}};
    QTest::newRow("unicast range: flag and both addresses stored")
            << none << range << range
            << QVariantMap{{"scan/sendUnicast", true},
                           {"scan/startIp", "10.0.0.5"},
                           {"scan/endIp", "10.0.0.60"}}
            << range << 10 << false;
    QVariantMap broadcastStart = range;
    broadcastStart.insert("lineEditStart", "255.255.255.255");
    QTest::newRow("broadcast start address: runs, not stored")
            << none << broadcastStart << broadcastStart
            << QVariantMap{{"scan/sendUnicast", true}, {"scan/endIp", "10.0.0.60"}}
            << merged(range, {{"lineEditStart", "192.168.0.1"}}) << 10 << false;
    QVariantMap loopbackEnd = range;
    loopbackEnd.insert("lineEditStop", "127.0.0.1");
    QTest::newRow("loopback end address: runs, not stored")
            << none << loopbackEnd << loopbackEnd
            << QVariantMap{{"scan/sendUnicast", true}, {"scan/startIp", "10.0.0.5"}}
            << merged(range, {{"lineEditStop", "192.168.0.254"}}) << 10 << false;
    // Just the flag is edited in this row. Both addresses come from the preset and must outlast an
    // Apply with unicast off, in force as well as in the file.
    const QVariantMap unicastOff = {{"checkBoxEnableUnicast", false},
                                    {"lineEditStart", "10.0.0.5"},
                                    {"lineEditStop", "10.0.0.60"}};
    QTest::newRow("unicast off: the range stays as it was")
            << QVariantMap{{"scan/sendUnicast", true},
                           {"scan/startIp", "10.0.0.5"},
                           {"scan/endIp", "10.0.0.60"}}
            << QVariantMap{{"checkBoxEnableUnicast", false}} << unicastOff
            << QVariantMap{{"scan/sendUnicast", false}} << unicastOff << 10 << false;

    // Four settings of different kinds in one Apply; 0.5 s and 60 s become 500 and 60000, the
    // other two keep their numbers.
    const QVariantMap several = {{"doubleSpinBoxBroadcastTime", 0.5},
                                 {"doubleSpinBoxTimeout", 60.0},
                                 {"doubleSpinBoxThreadsNumber", 4.0},
                                 {"doubleSpinBoxWaitForReadyRead", 300.0}};
    QTest::newRow("several values in one Apply")
            << none << several << several
            << QVariantMap{{"scan/scanTime", 500},
                           {"update/timeout", 60000},
                           {"tcp/nThreads", 4},
                           {"tcp/waitRead", 300}}
            << several << 4 << false;
}

void tst_WindowSettings::applyReachesTheWindow()
{
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, edits);
    QFETCH(QVariantMap, inForce);
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, restarted);
    QFETCH(int, poolThreads);
    QFETCH(bool, manualIpFrame);

    writeFile(preset);
    window = UiTest::offlineWindow();
    QPointer<Settings> dialog = openSettings();
    QVERIFY(dialog);
    edit(dialog, edits);
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    // The click has to make the dialog close and be destroyed, which may need further turns of the
    // event loop; QTRY_VERIFY keeps it running while it waits. A disabled Apply button would
    // ignore the click and fail here.
    QTRY_VERIFY(dialog.isNull());

    // In force at once: the next dialog is filled from the running components.
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), poolThreads);
    // isHidden() tells whether the frame itself was hidden, whatever the state of the window
    // around it; isVisible() would also depend on its parents being shown.
    QCOMPARE(!window->findChild<QFrame *>(QStringLiteral("frameManualIp"))->isHidden(),
             manualIpFrame);
    QPointer<Settings> next = openSettings();
    QVERIFY(next);
    compareShown(next, inForce);
    // Closed without Apply, so that this look at the values cannot change the file checked next.
    next->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
    QTRY_VERIFY(next.isNull());

    // Kept by the file only where its range allows.
    window.reset();
    // The expected file is built in layers, the later ones winning: defaults, preset, stored
    // changes. With the option switched off, manualIp goes from "false" to "true" and back to
    // "false". All ten keys are compared, so an unwanted change to another key fails as well.
    QCOMPARE(readFile(), merged(merged(defaultFile, preset), stored));

    // The next start works with what the file kept.
    window = UiTest::offlineWindow();
    QPointer<Settings> afterRestart = openSettings();
    QVERIFY(afterRestart);
    compareShown(afterRestart, restarted);
}

void tst_WindowSettings::dialogsShowTheValuesInForce()
{
    // None of these values equals its default, so a field that was not filled from the file stands
    // out. The three waits differ from each other too, which reveals a mix-up among them.
    writeFile({{"scan/scanTime", 350},
               {"update/timeout", 60000},
               {"update/manualIp", true},
               {"scan/sendUnicast", true},
               {"scan/startIp", "10.1.0.1"},
               {"scan/endIp", "10.1.0.9"},
               {"tcp/nThreads", 7},
               {"tcp/waitWritten", 300},
               {"tcp/waitRead", 400},
               {"tcp/waitConnected", 500}});
    window = UiTest::offlineWindow();
    // The file's milliseconds appear as seconds in the first two fields, 350 as 0.35 and 60000 as
    // 60; the waits stay in milliseconds.
    const QVariantMap shown = {{"doubleSpinBoxBroadcastTime", 0.35},
                               {"doubleSpinBoxTimeout", 60.0},
                               {"checkBoxEnable", true},
                               {"checkBoxEnableUnicast", true},
                               {"lineEditStart", "10.1.0.1"},
                               {"lineEditStop", "10.1.0.9"},
                               {"doubleSpinBoxThreadsNumber", 7.0},
                               {"doubleSpinBoxWaitForBytesWritten", 300.0},
                               {"doubleSpinBoxWaitForReadyRead", 400.0},
                               {"doubleSpinBoxWaitForConnected", 500.0}};

    // Several at once, each its own non-modal child of the window.
    Settings *first = openSettings();
    // Opened while the first dialog is still there. openSettings() returns a dialog that was not
    // open before, or null, so the second must be a different object.
    Settings *second = openSettings();
    QVERIFY(first);
    QVERIFY(second);
    QVERIFY(first != second);
    for (Settings *dialog : {first, second}) {
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->parentWidget(), window.get());
        compareShown(dialog, shown);
    }
}

void tst_WindowSettings::applyWithoutChangesKeepsTheFile()
{
    writeFile({{"scan/sendUnicast", true}, {"scan/startIp", "10.2.0.1"}, {"tcp/nThreads", 3}});
    window = UiTest::offlineWindow();
    // Read after the window has started, so that whatever a start writes belongs to the reference
    // and only the effect of Apply is measured.
    const QVariantMap before = readFile();
    QPointer<Settings> dialog = openSettings();
    QVERIFY(dialog);
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QTRY_VERIFY(dialog.isNull());
    window.reset();
    QCOMPARE(readFile(), before);
    // Makes sure the reference holds the preset address; had the start replaced it, the comparison
    // above would still have passed.
    QCOMPARE(before.value("scan/startIp").toString(), QStringLiteral("10.2.0.1"));
}

void tst_WindowSettings::cancelChangesNothing()
{
    // No file is written first, so the window makes a first start, and the comparison at the end
    // can use defaultFile as it is.
    window = UiTest::offlineWindow();
    QPointer<Settings> dialog = openSettings();
    QVERIFY(dialog);
    // All three differ from the defaults 0.2, off and 10, so an edit that got through would show.
    const QVariantMap edits = {{"doubleSpinBoxBroadcastTime", 3.0},
                               {"checkBoxEnable", true},
                               {"doubleSpinBoxThreadsNumber", 30.0}};
    edit(dialog, edits);
    dialog->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
    QTRY_VERIFY(dialog.isNull());

    QPointer<Settings> next = openSettings();
    QVERIFY(next);
    compareShown(next,
                 {{"doubleSpinBoxBroadcastTime", 0.2},
                  {"checkBoxEnable", false},
                  {"doubleSpinBoxThreadsNumber", 10.0}});
    QVERIFY(window->findChild<QFrame *>(QStringLiteral("frameManualIp"))->isHidden());
    // The global pool belongs to the process and outlives a window, so it may still have an
    // earlier test's count when this test begins. The 10 therefore shows two things: the start set
    // it, and the cancelled 30 did not reach it.
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 10);
    window.reset();
    QCOMPARE(readFile(), defaultFile);
}

void tst_WindowSettings::manualIpOffUnticksTheHiddenOption()
{
    writeFile({{"update/manualIp", true}});
    window = UiTest::offlineWindow();
    // Both widgets are the window's own, not the dialog's, so the pointers stay valid while
    // dialogs come and go.
    auto *frame = window->findChild<QFrame *>(QStringLiteral("frameManualIp"));
    auto *option = window->findChild<QCheckBox *>(QStringLiteral("checkBoxManualIP"));
    QVERIFY(!frame->isHidden());
    // Ticked while the frame is shown, to give the later switch-off something to undo.
    option->setChecked(true);

    QPointer<Settings> dialog = openSettings();
    QVERIFY(dialog);
    edit(dialog, {{"checkBoxEnable", false}});
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    // Checked right after the click, without waiting: the window has to follow before the click
    // returns, not when the dialog is destroyed.
    QVERIFY(frame->isHidden());
    QVERIFY(!option->isChecked());

    // Shown again, it starts unticked.
    QTRY_VERIFY(dialog.isNull());
    dialog = openSettings();
    QVERIFY(dialog);
    edit(dialog, {{"checkBoxEnable", true}});
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QVERIFY(!frame->isHidden());
    // Showing the frame again must not bring back the tick set at the beginning.
    QVERIFY(!option->isChecked());
}

// Two mirrored rows, so that each end of the range is once the unreadable one.
void tst_WindowSettings::unreadableRangeFieldKeepsTheRangeInForce_data()
{
    QTest::addColumn<QString>("badField");
    QTest::addColumn<QString>("goodField");

    // The field edited last decides whether Apply is enabled, so the other one may hold no
    // address when Apply is pressed.
    QTest::newRow("start unreadable, end edited last") << "lineEditStart"
                                                       << "lineEditStop";
    QTest::newRow("end unreadable, start edited last") << "lineEditStop"
                                                       << "lineEditStart";
}

void tst_WindowSettings::unreadableRangeFieldKeepsTheRangeInForce()
{
    QFETCH(QString, badField);
    QFETCH(QString, goodField);

    writeFile({{"scan/sendUnicast", true},
               {"scan/startIp", "10.0.0.5"},
               {"scan/endIp", "10.0.0.60"}});
    window = UiTest::offlineWindow();
    QPointer<Settings> dialog = openSettings();
    QVERIFY(dialog);
    // 300 does not fit into one part of an IPv4 address, so this text is no address. It goes in
    // first, because the readable field has to be the one edited last.
    dialog->findChild<QLineEdit *>(badField)->setText(QStringLiteral("10.0.0.300"));
    dialog->findChild<QLineEdit *>(goodField)->setText(QStringLiteral("10.0.0.7"));
    auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"));
    // click() does nothing on a disabled button, so this check tells a refused Apply apart from
    // one that went wrong later.
    QVERIFY(apply->isEnabled());
    apply->click();
    QTRY_VERIFY(dialog.isNull());

    // In force: the unreadable field's address as it was, the other as edited.
    const QVariantMap before = {{"lineEditStart", "10.0.0.5"}, {"lineEditStop", "10.0.0.60"}};
    QVariantMap inForce = before;
    inForce.insert(goodField, "10.0.0.7");
    QPointer<Settings> next = openSettings();
    QVERIFY(next);
    compareShown(next, inForce);
    next->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
    QTRY_VERIFY(next.isNull());

    // The file agrees.
    window.reset();
    // Translates the widget's name into the key its address is filed under.
    const QString goodKey =
            goodField == QLatin1String("lineEditStart") ? "scan/startIp" : "scan/endIp";
    QCOMPARE(readFile(),
             merged(defaultFile,
                    {{"scan/sendUnicast", true},
                     {"scan/startIp", "10.0.0.5"},
                     {"scan/endIp", "10.0.0.60"},
                     {goodKey, "10.0.0.7"}}));
}

// Supplies main() with a QApplication, which the window and its dialogs need before any widget can
// be created.
QTEST_MAIN(tst_WindowSettings)
#include "tst_windowsettings.moc"
