/*
 * Tests the dialog that shows and edits the network settings of several devices in one table. Rows
 * of six texts go in through setTable(), are changed by cell edits, an imported plan or numbering,
 * and come back from tableRows() in displayed order, where they are compared with rows derived
 * from threeDevices. Spies count the apply and close signals, and press() delivers the mouse click
 * or key that should or should not cause them. Where a button opens a prompt or a message box,
 * recorders created beforehand answer it and keep what was asked. The last test covers the
 * read-only variant that sets applied rows against the devices found afterwards.
 */
#include "ui/newnetwsettings.h"
#include "uitestsupport.h"

#include "netconfig/addressplan.h"
#include "ui/prompts.h"
#include "ui/uiresources.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

using Rows = QList<QStringList>;

// Three devices as the window lists them: family, serial number, MAC, IP, mask, gateway.
const QStringList powerSupply{"Power Supplies",
                              "1001",
                              "00:1B:2C:00:00:01",
                              "192.168.0.30",
                              "255.255.255.0",
                              "192.168.0.1"};
const QStringList beamline{"Beamline Instrumentation",
                           "2002",
                           "00:1B:2C:00:00:02",
                           "192.168.0.9",
                           "255.255.0.0",
                           "192.168.0.254"};
const QStringList transducer{
        "Current Transducers", "3003", "00:1B:2C:00:00:03", "10.0.0.5", "255.0.0.0", "10.0.0.1"};
// In neither ascending nor descending order of any column, so any sort shows.
const Rows threeDevices{powerSupply, beamline, transducer};

// Null when no descendant has both this object name and this type. The names are plain strings, so
// renaming a widget in the dialog shows up only when the tests run.
template<typename T>
T *child(NewNetwSettings &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// What the dialog shows at the moment it asks the window to apply.
struct ApplyMoment
{
    // The start values of the flags are the opposite of what apply() expects, so a signal that
    // never arrives cannot pass as a success.
    int count = 0;
    QString waitText;
    bool applyEnabled = true;
    bool closeEnabled = true;
    Rows rows;
};

// A spy keeps only signal arguments; this reads the widgets while the signal is being emitted,
// before control returns to the dialog. The connection ends with the dialog, its context object.
// moment is captured by reference and has to exist for as long as the signal can be sent.
void watchApply(NewNetwSettings &dialog, ApplyMoment &moment)
{
    QObject::connect(&dialog, &NewNetwSettings::signalApplyChanges, &dialog, [&dialog, &moment] {
        ++moment.count;
        moment.waitText = child<QLabel>(dialog, "labelWait")->text();
        moment.applyEnabled = child<QPushButton>(dialog, "applyBtn")->isEnabled();
        moment.closeEnabled = child<QPushButton>(dialog, "closeBtn")->isEnabled();
        moment.rows = dialog.tableRows();
    });
}

// Return and Enter are two key codes, the main key and the one on the keypad, so a dialog that
// handles one may miss the other. Space is the key a QPushButton normally reacts to, and here it
// is expected to do nothing.
enum class Press { MouseClick, ReturnKey, EnterKey, SpaceKey };

// Reports failure by its result, because QVERIFY returns without a value and cannot be used in a
// function that returns bool. Callers wrap the call in QVERIFY, so a missing button or a focus
// that was not obtained fails the test and is not mistaken for a press without effect.
bool press(NewNetwSettings &dialog, const char *buttonName, Press how)
{
    auto *button = child<QPushButton>(dialog, buttonName);
    if (button == nullptr)
        return false;
    // The mouse event is sent to the button directly, so this way works on a dialog that was never
    // shown. The keys below need a shown, active window, as the button must hold the focus.
    if (how == Press::MouseClick) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    if (!UiTest::showAndActivate(dialog))
        return false;
    button->setFocus(Qt::TabFocusReason);
    // setFocus() is only a request. Without this check a key test could report on a button that
    // never had the focus.
    if (QApplication::focusWidget() != button)
        return false;
    const Qt::Key key = how == Press::ReturnKey  ? Qt::Key_Return
                        : how == Press::EnterKey ? Qt::Key_Enter
                                                 : Qt::Key_Space;
    QTest::keyClick(button, key);
    return true;
}

} // namespace

// Needed for the addColumn<Press>() and QFETCH calls below, and placed at global scope because the
// macro specialises a Qt template there. Rows needs no such line: Qt handles a QList of a known
// type by itself.
Q_DECLARE_METATYPE(Press)

// The multi-device network configuration dialog: form, table in and out, Apply and Cancel.
class tst_NewNetwSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void formTexts_data();
    void formTexts();
    void tableSetup();
    void buttons_data();
    void buttons();
    void accessibleNames();

    void setTable_data();
    void setTable();
    void setTableAgainReplacesRows();
    void setTableWhileSortedKeepsRowsTogether();
    void cells_data();
    void cells();
    void editByKeyboard_data();
    void editByKeyboard();
    void rowsInDisplayedOrder_data();
    void rowsInDisplayedOrder();

    void apply_data();
    void apply();
    void spaceOnApplyDoesNothing();
    void cancel_data();
    void cancel();
    void unfinishedPressDoesNothing_data();
    void unfinishedPressDoesNothing();

    void importPlan_data();
    void importPlan();
    void exportPlan_data();
    void exportPlan();
    void exportRefusesACellThatIsNoAddress();
    void numberFrom_data();
    void numberFrom();
    void cancelledPromptsChangeNothing();
    void confirmation();
};

// Runs ahead of all tests, so the resources are set up before the first dialog is built and before
// buttons() loads icons by path.
void tst_NewNetwSettings::initTestCase()
{
    initUiResources();
}

void tst_NewNetwSettings::formTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");

    QTest::newRow("explanation") << "label"
                                 << "This window allows you to modify the network configuration of "
                                    "multiple devices in a single view";
    QTest::newRow("wait text empty at start") << "labelWait"
                                              << "";
    QTest::newRow("cancel button") << "closeBtn"
                                   << "Cancel";
    QTest::newRow("apply button") << "applyBtn"
                                  << "Apply";
}

void tst_NewNetwSettings::formTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, text);

    NewNetwSettings dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Device(s) Network Configuration"));
    QWidget *widget = dialog.findChild<QWidget *>(object);
    QVERIFY2(widget != nullptr, qPrintable(object));
    // Labels and push buttons have no common base class with text(), but both have a text
    // property, so one test body serves both kinds of widget.
    QCOMPARE(widget->property("text").toString(), text);
}

void tst_NewNetwSettings::tableSetup()
{
    NewNetwSettings dialog;
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    QVERIFY(table != nullptr);

    // The order matters beyond the captions: the tests address cells by column number, with 2 for
    // the MAC, 3 for the IP address, 4 for the mask and 5 for the gateway. Moving a column means
    // changing those numbers too.
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers.append(table->horizontalHeaderItem(column)->text());
    QCOMPARE(headers,
             (QStringList{"Family",
                          "Serial Number",
                          "MAC Address",
                          "IP Address",
                          "Subnet Mask",
                          "Gateway"}));
    QCOMPARE(table->horizontalHeader()->defaultSectionSize(), 160);
    // Of the six columns only 0 to 4 are compared; the last one stretches and does not keep the
    // default 160.
    for (int column = 0; column < table->columnCount() - 1; ++column)
        QCOMPARE(table->columnWidth(column), 160);
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table->isSortingEnabled());
    // Starting to type on a cell is not among the triggers, so a stray key does not overwrite an
    // address. The edit key, F2 on most platforms, does open the editor, and editByKeyboard()
    // relies on that.
    QCOMPARE(table->editTriggers(),
             QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed);
    QCOMPARE(table->rowCount(), 0);
}

// The rows come from a shared helper, which has to name its columns object and iconPath as fetched
// below.
void tst_NewNetwSettings::buttons_data()
{
    UiTest::addCancelApplyButtonRows();
}

void tst_NewNetwSettings::buttons()
{
    QFETCH(QString, object);
    QFETCH(QString, iconPath);

    NewNetwSettings dialog;
    auto *button = dialog.findChild<QPushButton *>(object);
    QVERIFY(button != nullptr);
    // Return also finishes a cell edit in the table, so no button may pick it up as a default
    // button would.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
    QVERIFY(button->isEnabled());

    const QIcon expected(iconPath);
    QVERIFY(!expected.isNull());
    QVERIFY(!button->icon().isNull());
    // QIcon has no comparison by content, so both icons are drawn at the same size and the images
    // compared.
    QCOMPARE(button->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage());
}

// The name is asked of the accessibility interface and not of the accessibleName property, because
// a button without that property still offers its text as a name. The interface belongs to Qt and
// must not be deleted here.
void tst_NewNetwSettings::accessibleNames()
{
    NewNetwSettings dialog;
    const QList<QWidget *> controls{child<QWidget>(dialog, "tableNetwSet"),
                                    child<QWidget>(dialog, "closeBtn"),
                                    child<QWidget>(dialog, "applyBtn")};
    for (QWidget *widget : controls) {
        QVERIFY(widget != nullptr);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible != nullptr);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
    }
}

// The rule behind these rows: the fill stops at the first row with fewer than six texts. Rows
// before it stay, rows after it are dropped even when complete, so power supply, five texts,
// transducer leaves one row. A row with more than six counts as complete and loses the surplus.
void tst_NewNetwSettings::setTable_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("expected");

    QStringList fiveTexts = beamline;
    fiveTexts.removeLast();
    QStringList sevenTexts = beamline;
    sevenTexts.append(QStringLiteral("extra"));
    // Texts that are no addresses go in unchanged: filling the table does not validate, exporting
    // does.
    const QStringList unreadable{"Power Supplies", "Unknown", "Unknown", "", "", ""};

    QTest::newRow("three devices in list order") << threeDevices << threeDevices;
    QTest::newRow("a row of five texts stops the fill")
            << Rows{powerSupply, fiveTexts, transducer} << Rows{powerSupply};
    QTest::newRow("a short first row: nothing shown") << Rows{fiveTexts, powerSupply} << Rows{};
    QTest::newRow("an empty row stops the fill")
            << Rows{powerSupply, {}, beamline} << Rows{powerSupply};
    QTest::newRow("texts beyond six are not shown")
            << Rows{sevenTexts, transducer} << Rows{beamline, transducer};
    QTest::newRow("unknown and empty texts are kept") << Rows{unreadable} << Rows{unreadable};
    QTest::newRow("no devices") << Rows{} << Rows{};
}

void tst_NewNetwSettings::setTable()
{
    QFETCH(Rows, rows);
    QFETCH(Rows, expected);

    NewNetwSettings dialog;
    dialog.setTable(rows);

    // Blank rows left behind by a fill that stopped early would show in this count.
    QCOMPARE(child<QTableWidget>(dialog, "tableNetwSet")->rowCount(), expected.size());
    QCOMPARE(dialog.tableRows(), expected);
}

// Going from three rows to one shows both that nothing is appended and that no old row is left
// below the new one.
void tst_NewNetwSettings::setTableAgainReplacesRows()
{
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    dialog.setTable(Rows{beamline});

    QCOMPARE(dialog.tableRows(), Rows{beamline});
}

// While a QTableWidget is sorted, setting an item in the sorted column can move its row at once,
// and the remaining texts of that device would then land in another row. Sorting by the IP column
// before the fill provokes exactly this, so setTable() must not let the table sort until the rows
// are complete.
void tst_NewNetwSettings::setTableWhileSortedKeepsRowsTogether()
{
    NewNetwSettings dialog;
    child<QTableWidget>(dialog, "tableNetwSet")->sortByColumn(3, Qt::AscendingOrder);
    dialog.setTable(threeDevices);

    // Sorted by the IP address text, each row still complete.
    QCOMPARE(dialog.tableRows(), (Rows{transducer, powerSupply, beamline}));
}

// The first three columns say which device a row belongs to, and an imported plan finds its row by
// the MAC, so only the settings in columns 3 to 5 may be edited.
void tst_NewNetwSettings::cells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editable");

    QTest::newRow("family: read-only") << 0 << false;
    QTest::newRow("serial number: read-only") << 1 << false;
    QTest::newRow("MAC address: read-only") << 2 << false;
    QTest::newRow("IP address: editable") << 3 << true;
    QTest::newRow("subnet mask: editable") << 4 << true;
    QTest::newRow("gateway: editable") << 5 << true;
}

void tst_NewNetwSettings::cells()
{
    QFETCH(int, column);
    QFETCH(bool, editable);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");

    const QColor grey(128, 128, 128);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, column);
        QVERIFY(item != nullptr);
        QCOMPARE(bool(item->flags() & Qt::ItemIsEditable), editable);
        // Read-only cells lose the edit flag alone. They stay enabled and selectable, so a row can
        // still be picked by clicking any of its cells.
        QVERIFY(item->flags() & Qt::ItemIsEnabled);
        QVERIFY(item->flags() & Qt::ItemIsSelectable);
        // Both sides are bool, so this fails for a grey editable cell as well as for a read-only
        // cell in another colour.
        QCOMPARE(item->foreground().color() == grey, !editable);
        QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
    }
}

void tst_NewNetwSettings::editByKeyboard_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editable");

    QTest::newRow("family cannot be edited") << 0 << false;
    QTest::newRow("serial number cannot be edited") << 1 << false;
    QTest::newRow("MAC address cannot be edited") << 2 << false;
    QTest::newRow("IP address is edited") << 3 << true;
    QTest::newRow("subnet mask is edited") << 4 << true;
    QTest::newRow("gateway is edited") << 5 << true;
}

// Whether editing began is read from the focus: F2 opens a line edit that takes it, while on a
// read-only cell it stays with the table and the cast gives null. Read-only columns must then
// leave all rows as they were.
void tst_NewNetwSettings::editByKeyboard()
{
    QFETCH(int, column);
    QFETCH(bool, editable);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    QVERIFY(UiTest::showAndActivate(dialog));
    table->setFocus(Qt::TabFocusReason);
    // Focus may arrive only once the event loop has run, hence the retry.
    QTRY_COMPARE(QApplication::focusWidget(), table);
    table->setCurrentCell(1, column);

    const QString typed = QStringLiteral("10.20.30.40");
    QTest::keyClick(table, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QCOMPARE(editor != nullptr, editable);
    if (editor != nullptr) {
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // No column has been sorted yet, so the edited device stays at index 1 and the expected rows
    // need no reordering.
    Rows expected = threeDevices;
    if (editable)
        expected[1][column] = typed;
    // The item delegate commits a Return through the event loop.
    QTRY_COMPARE(dialog.tableRows(), expected);
}

void tst_NewNetwSettings::rowsInDisplayedOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("headerClick");
    QTest::addColumn<int>("order");
    QTest::addColumn<Rows>("expected");

    // Column -1 means that nothing is sorted; the order value is then not used.
    QTest::newRow("unsorted: list order") << -1 << false << int(Qt::AscendingOrder) << threeDevices;
    QTest::newRow("header click on family: ascending")
            << 0 << true << int(Qt::AscendingOrder) << Rows{beamline, transducer, powerSupply};
    QTest::newRow("header click on subnet mask: ascending as text")
            << 4 << true << int(Qt::AscendingOrder) << Rows{transducer, beamline, powerSupply};
    QTest::newRow("serial number descending")
            << 1 << false << int(Qt::DescendingOrder) << Rows{transducer, beamline, powerSupply};
    QTest::newRow("IP address ascending as text")
            << 3 << false << int(Qt::AscendingOrder) << Rows{transducer, powerSupply, beamline};
    QTest::newRow("gateway descending")
            << 5 << false << int(Qt::DescendingOrder) << Rows{beamline, powerSupply, transducer};
}

void tst_NewNetwSettings::rowsInDisplayedOrder()
{
    QFETCH(int, column);
    QFETCH(bool, headerClick);
    QFETCH(int, order);
    QFETCH(Rows, expected);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    if (headerClick) {
        QVERIFY(UiTest::showAndActivate(dialog));
        QHeaderView *header = table->horizontalHeader();
        // The middle of the section, since a press near its edge would grab the resize handle
        // instead of sorting. With columns 160 wide and the header not scrolled, column 4 starts
        // at 640 and is clicked at 720.
        const QPoint centre(header->sectionViewportPosition(column) +
                                    header->sectionSize(column) / 2,
                            header->height() / 2);
        // A header is a scroll area, so its mouse events belong to the viewport, in whose
        // coordinates the point was computed.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(header->sortIndicatorSection(), column);
        QCOMPARE(int(header->sortIndicatorOrder()), order);
    } else if (column >= 0) {
        table->sortByColumn(column, Qt::SortOrder(order));
    }

    QCOMPARE(dialog.tableRows(), expected);
    // The MAC differs for each device, so comparing it is enough to tie tableRows() to the order
    // the table itself shows, not to an order kept elsewhere in the dialog.
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(table->item(row, 2)->text(), expected.at(row).at(2));
}

void tst_NewNetwSettings::apply_data()
{
    QTest::addColumn<Press>("how");

    QTest::newRow("mouse click on Apply") << Press::MouseClick;
    QTest::newRow("Return on the focused Apply") << Press::ReturnKey;
    QTest::newRow("Enter on the focused Apply") << Press::EnterKey;
}

// Checks the state at the moment the signal is sent, not after it. By then the wait text is shown,
// both buttons are off and tableRows() already holds the edited address, so a receiver can read
// the rows straight from the dialog.
void tst_NewNetwSettings::apply()
{
    QFETCH(Press, how);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    // Changes the item directly, with the same result as a finished cell edit. The table is
    // unsorted, so row 0 is the power supply.
    child<QTableWidget>(dialog, "tableNetwSet")
            ->item(0, 3)
            ->setText(QStringLiteral("192.168.0.31"));
    ApplyMoment moment;
    watchApply(dialog, moment);
    QSignalSpy applied(&dialog, &NewNetwSettings::signalApplyChanges);
    QSignalSpy closed(&dialog, &NewNetwSettings::signalClose);

    QVERIFY(press(dialog, "applyBtn", how));

    QCOMPARE(applied.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(moment.count, 1);
    QCOMPARE(moment.waitText,
             QStringLiteral("Wait for the network configurations to be updated..."));
    // With both buttons off before the receiver starts, neither a second Apply nor a Cancel can be
    // clicked during the update.
    QVERIFY(!moment.applyEnabled);
    QVERIFY(!moment.closeEnabled);
    Rows expected = threeDevices;
    expected[0][3] = QStringLiteral("192.168.0.31");
    QCOMPARE(moment.rows, expected);
}

// A QPushButton is clicked by Space unless that is suppressed, so this test fails as soon as the
// dialog's own key handling is lost. press() has confirmed that the button held the focus, so the
// key did reach it.
void tst_NewNetwSettings::spaceOnApplyDoesNothing()
{
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    QSignalSpy applied(&dialog, &NewNetwSettings::signalApplyChanges);
    QSignalSpy closed(&dialog, &NewNetwSettings::signalClose);

    QVERIFY(press(dialog, "applyBtn", Press::SpaceKey));

    QCOMPARE(applied.count(), 0);
    QCOMPARE(closed.count(), 0);
    // Together with the two button checks this catches an Apply that went half way: form locked or
    // wait text set, but no signal sent.
    QCOMPARE(child<QLabel>(dialog, "labelWait")->text(), QString());
    QVERIFY(child<QPushButton>(dialog, "applyBtn")->isEnabled());
    QVERIFY(child<QPushButton>(dialog, "closeBtn")->isEnabled());
}

void tst_NewNetwSettings::cancel_data()
{
    QTest::addColumn<Press>("how");
    // The expected number of close signals: 1 when the press counts, 0 when it is ignored.
    QTest::addColumn<int>("closes");

    QTest::newRow("mouse click on Cancel") << Press::MouseClick << 1;
    QTest::newRow("Return on the focused Cancel") << Press::ReturnKey << 1;
    QTest::newRow("Space on the focused Cancel does nothing") << Press::SpaceKey << 0;
}

// Cancel only sends signalClose. It must not enter the waiting state of Apply, so the wait text
// stays empty and Apply stays enabled, although the table holds rows that could be sent.
void tst_NewNetwSettings::cancel()
{
    QFETCH(Press, how);
    QFETCH(int, closes);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    QSignalSpy applied(&dialog, &NewNetwSettings::signalApplyChanges);
    QSignalSpy closed(&dialog, &NewNetwSettings::signalClose);

    QVERIFY(press(dialog, "closeBtn", how));

    QCOMPARE(closed.count(), closes);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(child<QLabel>(dialog, "labelWait")->text(), QString());
    QVERIFY(child<QPushButton>(dialog, "applyBtn")->isEnabled());
}

void tst_NewNetwSettings::unfinishedPressDoesNothing_data()
{
    UiTest::addUnfinishedPressRows("applyBtn", "closeBtn");
}

// Two ways to give up a press: dragging the mouse off the button before the release, or losing the
// focus while the mouse button is down. Neither may apply or close, and the wait text must stay
// empty, as it would be set by an Apply that had begun.
void tst_NewNetwSettings::unfinishedPressDoesNothing()
{
    QFETCH(QString, button);
    QFETCH(bool, dragOff);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    QSignalSpy applied(&dialog, &NewNetwSettings::signalApplyChanges);
    QSignalSpy closed(&dialog, &NewNetwSettings::signalClose);
    QVERIFY(UiTest::showAndActivate(dialog));

    auto *target = dialog.findChild<QPushButton *>(button);
    QVERIFY(target != nullptr);
    if (dragOff) {
        QVERIFY(UiTest::pressAndDragOff(target));
    } else {
        const QPoint inside = target->rect().center();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, inside);
        QVERIFY(target->isDown());
        child<QTableWidget>(dialog, "tableNetwSet")->setFocus(Qt::OtherFocusReason);
        // Confirms that the press is already dropped, so the release inside the button that
        // follows has nothing to complete.
        QVERIFY(!target->isDown());
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, inside);
    }

    QCOMPARE(applied.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(child<QLabel>(dialog, "labelWait")->text(), QString());
}

namespace {

// Answers every file and text prompt with the next of answers and keeps what was asked.
class PromptRecorder
{
public:
    // Replaces the handler for all prompts, not just those of one dialog, so use one recorder at a
    // time and create it before a button is clicked. The handler captures this, which means that a
    // recorder must not be copied or moved while it is installed.
    PromptRecorder()
    {
        Prompts::setHandler([this](const Prompts::Request &request) {
            requests.append(request);
            // Once the answers are used up, the null string makes a prompt look cancelled;
            // cancelledPromptsChangeNothing() builds on that.
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // The handler points at this object, so it has to be removed before the object is gone.
    ~PromptRecorder() { Prompts::setHandler(nullptr); }

    QList<Prompts::Request> requests;
    // Taken from the front, one for each prompt, so they must be in the order in which the dialog
    // asks.
    QStringList answers;
};

// Returns an empty path when the file cannot be opened or is written short, for the caller to
// check. The file is flushed and closed when the QFile goes out of scope, so it is complete before
// the dialog reads it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

// Takes the row by value, so the shared device constants stay as they are, and replaces columns 3
// to 5 only.
QStringList replacedCells(QStringList row, const QString &ip, const QString &mask,
                          const QString &gateway)
{
    row[3] = ip;
    row[4] = mask;
    row[5] = gateway;
    return row;
}

// Goes through the selection model because rows have to add up; selectRow() can replace the
// selection made for the row before. The Rows flag widens the index in column 0 to the whole row.
void selectRows(NewNetwSettings &dialog, const QList<int> &rows)
{
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    table->clearSelection();
    for (int row : rows) {
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

} // namespace

void tst_NewNetwSettings::importPlan_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("boxes"); // "kind:part of the text"

    const QByteArray header = "macAddress,ipAddress,subnetMask,gateway,dhcp\n";
    // The plan lists the devices in another order than the table, writes one MAC in lower case and
    // leaves dhcp empty in one row, and still both devices are found. The beamline is not in the
    // plan and keeps its cells.
    QTest::newRow("two rows of the table filled, the third left")
            << header + "00:1b:2c:00:00:03,10.0.0.50,255.255.255.0,10.0.0.1,0\n"
                        "00:1B:2C:00:00:01,192.168.0.130,255.255.255.0,192.168.0.1,\n"
            << Rows{replacedCells(powerSupply, "192.168.0.130", "255.255.255.0", "192.168.0.1"),
                    beamline, replacedCells(transducer, "10.0.0.50", "255.255.255.0", "10.0.0.1")}
            << QStringList();
    QTest::newRow("a plan row without a device, one with DHCP, a warning: listed")
            << header + "00:1B:2C:00:00:02,192.168.0.131,255.255.0.0,10.1.0.1,0\n"
                        "00:1B:2C:00:00:09,192.168.0.139,255.255.255.0,192.168.0.1,0\n"
                        "00:1B:2C:00:00:03,10.0.0.51,255.0.0.0,10.0.0.1,1\n"
            << Rows{powerSupply,
                    replacedCells(beamline, "192.168.0.131", "255.255.0.0", "10.1.0.1"),
                    transducer}
            << QStringList{"information:1 row(s) filled in; nothing is sent until Apply.",
                           "information:These rows of the plan have no device in this "
                           "list:\n00:1B:2C:00:00:09 (line 3)",
                           "information:switch DHCP on, which this dialog does not "
                           "send (use lumetra-cli set-network --plan); their cells were left as "
                           "they were:\n00:1B:2C:00:00:03 (line 4)",
                           "information:Warning: line 2, gateway: the gateway 10.1.0.1 lies "
                           "outside the new subnet 192.168.0.0/16"};
    QTest::newRow("a refused plan changes nothing")
            << header + "00:1B:2C:00:00:01,192.168.0.130,255.255.255.0,192.168.0.1,0\n"
                        "00:1B:2C:00:00:02,192.168.0.130,255.255.255.0,192.168.0.1,0\n"
            << threeDevices
            << QStringList{"critical:The plan cannot be used; nothing was changed.\n\nline 3, "
                           "ipAddress: 192.168.0.130 is given to the instrument on line 2 "
                           "already"};
    // The test stores each plan as plan.csv, so JSON must be recognised by its content. Exporting
    // differs: there the file name decides the format.
    QTest::newRow("json, in a table sorted by address")
            << QByteArray("[{\"macAddress\": \"00:1B:2C:00:00:02\", \"ipAddress\": "
                          "\"192.168.0.8\", \"subnetMask\": \"255.255.0.0\", \"gateway\": "
                          "\"192.168.0.254\"}]")
            << Rows{powerSupply,
                    replacedCells(beamline, "192.168.0.8", "255.255.0.0", "192.168.0.254"),
                    transducer}
            << QStringList();
}

// The recorders come before the dialog so that neither the file prompt nor a message box waits for
// a user. The path is the only answer, so a second prompt would count as cancelled and also show
// in the number of requests.
void tst_NewNetwSettings::importPlan()
{
    QFETCH(QByteArray, plan);
    QFETCH(Rows, rows);
    QFETCH(QStringList, boxes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFile(dir, "plan.csv", plan);
    QVERIFY(!path.isEmpty());
    UiTest::MessageBoxRecorder recorder;
    PromptRecorder prompts;
    prompts.answers << path;
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    // Sorted, so that the filled rows move if the dialog left the sorting on.
    table->sortByColumn(3, Qt::AscendingOrder);
    QTest::mouseClick(child<QPushButton>(dialog, "importBtn"), Qt::LeftButton);

    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.at(0).kind, Prompts::Kind::OpenFile);
    QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Import Plan"));
    QCOMPARE(prompts.requests.at(0).parent, &dialog);
    QVERIFY(prompts.requests.at(0).filter.contains("*.csv *.json"));

    // The rows compared by MAC: the table may sort them anew.
    Rows got = dialog.tableRows();
    QCOMPARE(got.size(), rows.size());
    std::sort(got.begin(), got.end(), [](const QStringList &a, const QStringList &b) {
        return a.at(2) < b.at(2);
    });
    QCOMPARE(got, rows);

    // The entries of boxes are parts of one message box, not separate boxes; an empty list means
    // that none may appear.
    QCOMPARE(recorder.requests.size(), boxes.isEmpty() ? 0 : 1);
    for (const QString &box : boxes) {
        // Only the first colon separates the kind from the text. The others, such as those of a
        // MAC address, stay in the second part.
        const QString kind = box.section(':', 0, 0);
        const QString part = box.section(':', 1);
        const MessageBoxes::Request &request = recorder.requests.first();
        QCOMPARE(request.kind, kind == "critical" ? MessageBoxes::Kind::Critical
                                                  : MessageBoxes::Kind::Information);
        QCOMPARE(request.title, QStringLiteral("Import Plan"));
        QVERIFY2(request.text.contains(part), qPrintable(request.text));
    }
}

// The extension chooses the format whatever its case, so plan.JSON must begin as a JSON array and
// not with the CSV header.
void tst_NewNetwSettings::exportPlan_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("firstChars");

    QTest::newRow("csv") << "plan.csv" << "group,serialNumber,macAddress,ipAddress";
    QTest::newRow("json by its name") << "plan.JSON" << "[";
}

void tst_NewNetwSettings::exportPlan()
{
    QFETCH(QString, name);
    QFETCH(QString, firstChars);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    UiTest::MessageBoxRecorder recorder;
    PromptRecorder prompts;
    prompts.answers << dir.filePath(name);
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    // Changed after the fill, so the file shows whether the export takes the cells as they are now
    // or the rows given to setTable().
    child<QTableWidget>(dialog, "tableNetwSet")->item(1, 3)->setText("192.168.0.99");
    QTest::mouseClick(child<QPushButton>(dialog, "exportBtn"), Qt::LeftButton);
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.at(0).kind, Prompts::Kind::SaveFile);
    QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Export Plan"));
    QVERIFY(recorder.requests.isEmpty());

    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.peek(200).startsWith(firstChars.toUtf8()));
    file.close();
    // The plan reads back as the table, DHCP off.
    const AddressPlan::Result plan = AddressPlan::readFile(dir.filePath(name));
    QCOMPARE(plan.status, AddressPlan::Status::Valid);
    const Rows table = dialog.tableRows();
    QCOMPARE(plan.rows.size(), table.size());
    for (int i = 0; i < table.size(); ++i) {
        const AddressPlanRow &row = plan.rows.at(i);
        // The addresses of the parsed plan are turned back into text by QHostAddress to be
        // comparable with the cells. Comparing by index also requires the file to keep the
        // displayed order.
        QCOMPARE((QStringList{row.group, row.serialNumber, row.macAddress,
                              QHostAddress(row.ip).toString(), QHostAddress(row.mask).toString(),
                              QHostAddress(row.gateway).toString()}),
                 table.at(i));
        QVERIFY(!row.dhcp);
    }
}

// Calls exportPlan() with a path, so no prompt is involved. The cells must be checked before the
// file is created, because a refused export may leave no file behind. The message counts rows from
// 1, so the cell changed in table row 2 is reported as row 3.
void tst_NewNetwSettings::exportRefusesACellThatIsNoAddress()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    UiTest::MessageBoxRecorder recorder;
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    child<QTableWidget>(dialog, "tableNetwSet")->item(2, 5)->setText("10.0.0");
    QVERIFY(!dialog.exportPlan(dir.filePath("plan.csv")));
    QVERIFY(!QFile::exists(dir.filePath("plan.csv")));
    QCOMPARE(recorder.requests.size(), 1);
    QCOMPARE(recorder.requests.at(0).kind, MessageBoxes::Kind::Critical);
    QCOMPARE(recorder.requests.at(0).text,
             QStringLiteral("The table is no plan; nothing was written.\n\nrow 3: '10.0.0' is "
                            "not an IPv4 address"));
}

// Numbering gives the selected rows free addresses from the first one upward, with the mask of the
// interface whose subnet holds that address. It is all or nothing: when too few addresses are
// free, the table stays as it was and a message gives the count.
void tst_NewNetwSettings::numberFrom_data()
{
    QTest::addColumn<QList<interfaces_t>>("interfaces");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("addresses"); // of the three rows afterwards
    QTest::addColumn<QStringList>("masks");
    QTest::addColumn<QString>("box"); // empty: none

    const QList<interfaces_t> lab = {{"lab0", "192.168.0.31", "255.255.255.0", true}};
    // From .29 on, .30 is the old address of row 0 and .31 the interface's own, so both are passed
    // over and the rows get .29, .32 and .33. A selected row's old address therefore counts as
    // used too.
    QTest::newRow("the interface's subnet; the used addresses skipped")
            << lab << QList<int>{0, 1, 2} << "192.168.0.29"
            << QStringList{"192.168.0.29", "192.168.0.32", "192.168.0.33"}
            << QStringList{"255.255.255.0", "255.255.255.0", "255.255.255.0"} << "";
    // The order of selecting does not matter: row 0 gets .8 and row 2 gets .10, because .9 belongs
    // to row 1. That row is not selected and also keeps its mask.
    QTest::newRow("rows in their displayed order, an unselected row's address kept")
            << lab << QList<int>{2, 0} << "192.168.0.8"
            << QStringList{"192.168.0.8", "192.168.0.9", "192.168.0.10"}
            << QStringList{"255.255.255.0", "255.255.0.0", "255.255.255.0"} << "";
    QTest::newRow("no interface on it: the first selected row's mask")
            << QList<interfaces_t>() << QList<int>{2} << "10.0.0.1"
            << QStringList{"192.168.0.30", "192.168.0.9", "10.0.0.2"}
            << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"} << "";
    // Only .253 is left: .254 is the beamline's gateway and .255 the broadcast address of the /24.
    QTest::newRow("not enough before the broadcast address: nothing changed")
            << lab << QList<int>{0, 1, 2} << "192.168.0.253"
            << QStringList{"192.168.0.30", "192.168.0.9", "10.0.0.5"}
            << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"}
            << "From 192.168.0.253 on, the subnet 192.168.0.0/24 has free addresses for 1 of "
               "the 3 rows; nothing was changed.";
    // The addresses that no host takes cost the walk no time: 0.0.0.0/8 and the loopback
    // block are passed over in one step, and it ends where multicast begins.
    const QList<interfaces_t> low = {{"low", "1.0.0.1", "240.0.0.0", true}};
    QTest::newRow("0.0.0.0/8 passed over")
            << low << QList<int>{0, 1, 2} << "0.0.0.1"
            << QStringList{"1.0.0.0", "1.0.0.2", "1.0.0.3"}
            << QStringList{"240.0.0.0", "240.0.0.0", "240.0.0.0"} << "";
    const QList<interfaces_t> wide = {{"wide", "126.0.0.1", "128.0.0.0", true}};
    QTest::newRow("the loopback block ends the walk: nothing changed")
            << wide << QList<int>{0, 1, 2} << "126.255.255.254"
            << QStringList{"192.168.0.30", "192.168.0.9", "10.0.0.5"}
            << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"}
            << "From 126.255.255.254 on, the subnet 0.0.0.0/1 has free addresses for 2 of the 3 "
               "rows; nothing was changed.";
    const QList<interfaces_t> whole = {{"whole", "10.0.0.1", "0.0.0.0", true}};
    QTest::newRow("the loopback block passed over")
            << whole << QList<int>{0, 1, 2} << "126.255.255.255"
            << QStringList{"126.255.255.255", "128.0.0.0", "128.0.0.1"}
            << QStringList{"0.0.0.0", "0.0.0.0", "0.0.0.0"} << "";
    const QList<interfaces_t> upper = {{"upper", "192.0.0.1", "192.0.0.0", true}};
    QTest::newRow("no host address from multicast on: nothing changed")
            << upper << QList<int>{0, 1, 2} << "223.255.255.254"
            << QStringList{"192.168.0.30", "192.168.0.9", "10.0.0.5"}
            << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"}
            << "From 223.255.255.254 on, the subnet 192.0.0.0/2 has free addresses for 2 of "
               "the 3 rows; nothing was changed.";
    // The prompt appears even without a selection, with nothing proposed; the message follows only
    // after it is answered.
    QTest::newRow("nothing selected") << lab << QList<int>() << "192.168.0.40"
                                      << QStringList{"192.168.0.30", "192.168.0.9", "10.0.0.5"}
                                      << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"}
                                      << "Select the rows to number first.";
    QTest::newRow("not an address") << lab << QList<int>{0} << "192.168.0"
                                    << QStringList{"192.168.0.30", "192.168.0.9", "10.0.0.5"}
                                    << QStringList{"255.255.255.0", "255.255.0.0", "255.0.0.0"}
                                    << "'192.168.0' is not an IPv4 address (four decimal octets).";
}

// Checks all three rows in each case, so rows that were not selected and runs that were refused
// are compared with their old values too.
void tst_NewNetwSettings::numberFrom()
{
    QFETCH(QList<interfaces_t>, interfaces);
    QFETCH(QList<int>, selected);
    QFETCH(QString, first);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, masks);
    QFETCH(QString, box);

    UiTest::MessageBoxRecorder recorder;
    PromptRecorder prompts;
    prompts.answers << first;
    NewNetwSettings dialog;
    dialog.setInterfaces(interfaces);
    dialog.setTable(threeDevices);
    selectRows(dialog, selected);
    QTest::mouseClick(child<QPushButton>(dialog, "numberBtn"), Qt::LeftButton);
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.at(0).kind, Prompts::Kind::Text);
    QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Number From"));
    // The first selected row's address is proposed.
    QCOMPARE(prompts.requests.at(0).value,
             selected.isEmpty() ? QString()
                                : threeDevices.at(*std::min_element(selected.begin(),
                                                                    selected.end()))
                                          .at(3));

    const Rows rows = dialog.tableRows();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.at(i).at(3), addresses.at(i));
        QCOMPARE(rows.at(i).at(4), masks.at(i));
        QCOMPARE(rows.at(i).at(5), threeDevices.at(i).at(5));
    }
    QCOMPARE(recorder.requests.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QCOMPARE(recorder.requests.at(0).text, box);
}

// The recorder has no answers, so all three prompts come back cancelled. Row 0 is selected so that
// numbering would have a row to change. Cancelling is no error, hence no message box.
void tst_NewNetwSettings::cancelledPromptsChangeNothing()
{
    UiTest::MessageBoxRecorder recorder;
    PromptRecorder prompts;
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    selectRows(dialog, {0});
    for (const char *button : {"importBtn", "exportBtn", "numberBtn"})
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
    QCOMPARE(prompts.requests.size(), 3);
    QCOMPARE(dialog.tableRows(), threeDevices);
    QVERIFY(recorder.requests.isEmpty());
}

// Compares applied rows with the devices of a later scan, matched by MAC: the devices are passed
// in another order than the rows. The four rows cover the four answers of the last column.
void tst_NewNetwSettings::confirmation()
{
    Device_t moved;
    moved.code = "1100";
    moved.macAddress = "00:1B:2C:00:00:01";
    moved.ipAddress = "192.168.0.130";
    moved.subnetMask = "255.255.255.0";
    moved.gateway = "192.168.0.1";
    Device_t stayed = moved;
    stayed.macAddress = "00:1B:2C:00:00:02";
    stayed.ipAddress = "192.168.0.9";
    stayed.subnetMask = "255.255.0.0";
    stayed.gateway = "192.168.0.254";
    // The last two rows share a MAC that the scan did not find. The third has valid settings and
    // is reported as not found; the fourth has 10.0.0, which is no address, and is reported as not
    // sent.
    const Rows applied = {replacedCells(powerSupply, "192.168.0.130", "255.255.255.0",
                                        "192.168.0.1"),
                          replacedCells(beamline, "192.168.0.131", "255.255.0.0",
                                        "192.168.0.254"),
                          transducer,
                          replacedCells(transducer, "10.0.0", "255.0.0.0", "10.0.0.1")};

    QWidget parent;
    // The dialog is still open when the call returns and deletes itself once closed. QPointer
    // turns null at that moment, which a plain pointer would not show.
    QPointer<NewNetwSettings> dialog =
            NewNetwSettings::openConfirmation(&parent, applied, {stayed, moved});
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), &parent);
    auto *table = child<QTableWidget>(*dialog, "tableNetwSet");
    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("After Rescan"));
    // The seventh column is for display only: tableRows() still returns six texts for each row.
    QCOMPARE(dialog->tableRows(), applied);
    const QStringList expected = {"answers at its new settings",
                                  "answers at 192.168.0.9 (mask 255.255.0.0, gateway "
                                  "192.168.0.254)",
                                  "not found", "not sent"};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(table->item(row, 6)->text(), expected.at(row));
        // Includes columns 3 to 5, which are editable in the normal dialog.
        for (int column = 0; column < 7; ++column)
            QVERIFY(!(table->item(row, column)->flags() & Qt::ItemIsEditable));
    }
    // The buttons that would change cells or send settings are hidden, while the rows can still be
    // exported.
    for (const char *name : {"applyBtn", "importBtn", "numberBtn"})
        QVERIFY2(child<QPushButton>(*dialog, name)->isHidden(), name);
    QVERIFY(!child<QPushButton>(*dialog, "exportBtn")->isHidden());
    QCOMPARE(child<QPushButton>(*dialog, "closeBtn")->text(), QStringLiteral("Close"));
    QTest::mouseClick(child<QPushButton>(*dialog, "closeBtn"), Qt::LeftButton);
    // Deletion happens through the event loop after the click, so the pointer is polled until it
    // is null.
    QTRY_VERIFY(dialog.isNull());

    // Without applied rows there is nothing to confirm, so no dialog is made, even though a device
    // was found.
    QVERIFY(!NewNetwSettings::openConfirmation(&parent, {}, {moved}));
}

QTEST_MAIN(tst_NewNetwSettings)

#include "tst_newnetwsettings.moc"
