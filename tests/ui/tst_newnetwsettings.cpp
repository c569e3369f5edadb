#include "ui/newnetwsettings.h"
#include "uitestsupport.h"

#include "ui/uiresources.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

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

template<typename T>
T *child(NewNetwSettings &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// What the dialog shows at the moment it asks the window to apply.
struct ApplyMoment
{
    int count = 0;
    QString waitText;
    bool applyEnabled = true;
    bool closeEnabled = true;
    Rows rows;
};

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

enum class Press { MouseClick, ReturnKey, EnterKey, SpaceKey };

bool press(NewNetwSettings &dialog, const char *buttonName, Press how)
{
    auto *button = child<QPushButton>(dialog, buttonName);
    if (button == nullptr)
        return false;
    if (how == Press::MouseClick) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    if (!UiTest::showAndActivate(dialog))
        return false;
    button->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != button)
        return false;
    const Qt::Key key = how == Press::ReturnKey  ? Qt::Key_Return
                        : how == Press::EnterKey ? Qt::Key_Enter
                                                 : Qt::Key_Space;
    QTest::keyClick(button, key);
    return true;
}

} // namespace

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
};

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
    QCOMPARE(widget->property("text").toString(), text);
}

void tst_NewNetwSettings::tableSetup()
{
    NewNetwSettings dialog;
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    QVERIFY(table != nullptr);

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
    for (int column = 0; column < table->columnCount() - 1; ++column)
        QCOMPARE(table->columnWidth(column), 160);
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table->isSortingEnabled());
    QCOMPARE(table->editTriggers(),
             QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed);
    QCOMPARE(table->rowCount(), 0);
}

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
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
    QVERIFY(button->isEnabled());

    const QIcon expected(iconPath);
    QVERIFY(!expected.isNull());
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage());
}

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

void tst_NewNetwSettings::setTable_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Rows>("expected");

    QStringList fiveTexts = beamline;
    fiveTexts.removeLast();
    QStringList sevenTexts = beamline;
    sevenTexts.append(QStringLiteral("extra"));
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

    QCOMPARE(child<QTableWidget>(dialog, "tableNetwSet")->rowCount(), expected.size());
    QCOMPARE(dialog.tableRows(), expected);
}

void tst_NewNetwSettings::setTableAgainReplacesRows()
{
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    dialog.setTable(Rows{beamline});

    QCOMPARE(dialog.tableRows(), Rows{beamline});
}

void tst_NewNetwSettings::setTableWhileSortedKeepsRowsTogether()
{
    NewNetwSettings dialog;
    child<QTableWidget>(dialog, "tableNetwSet")->sortByColumn(3, Qt::AscendingOrder);
    dialog.setTable(threeDevices);

    // Sorted by the IP address text, each row still complete.
    QCOMPARE(dialog.tableRows(), (Rows{transducer, powerSupply, beamline}));
}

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
        QVERIFY(item->flags() & Qt::ItemIsEnabled);
        QVERIFY(item->flags() & Qt::ItemIsSelectable);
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

void tst_NewNetwSettings::editByKeyboard()
{
    QFETCH(int, column);
    QFETCH(bool, editable);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    auto *table = child<QTableWidget>(dialog, "tableNetwSet");
    QVERIFY(UiTest::showAndActivate(dialog));
    table->setFocus(Qt::TabFocusReason);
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
        const QPoint centre(header->sectionViewportPosition(column) +
                                    header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(header->sortIndicatorSection(), column);
        QCOMPARE(int(header->sortIndicatorOrder()), order);
    } else if (column >= 0) {
        table->sortByColumn(column, Qt::SortOrder(order));
    }

    QCOMPARE(dialog.tableRows(), expected);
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

void tst_NewNetwSettings::apply()
{
    QFETCH(Press, how);

    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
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
    QVERIFY(!moment.applyEnabled);
    QVERIFY(!moment.closeEnabled);
    Rows expected = threeDevices;
    expected[0][3] = QStringLiteral("192.168.0.31");
    QCOMPARE(moment.rows, expected);
}

void tst_NewNetwSettings::spaceOnApplyDoesNothing()
{
    NewNetwSettings dialog;
    dialog.setTable(threeDevices);
    QSignalSpy applied(&dialog, &NewNetwSettings::signalApplyChanges);
    QSignalSpy closed(&dialog, &NewNetwSettings::signalClose);

    QVERIFY(press(dialog, "applyBtn", Press::SpaceKey));

    QCOMPARE(applied.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(child<QLabel>(dialog, "labelWait")->text(), QString());
    QVERIFY(child<QPushButton>(dialog, "applyBtn")->isEnabled());
    QVERIFY(child<QPushButton>(dialog, "closeBtn")->isEnabled());
}

void tst_NewNetwSettings::cancel_data()
{
    QTest::addColumn<Press>("how");
    QTest::addColumn<int>("closes");

    QTest::newRow("mouse click on Cancel") << Press::MouseClick << 1;
    QTest::newRow("Return on the focused Cancel") << Press::ReturnKey << 1;
    QTest::newRow("Space on the focused Cancel does nothing") << Press::SpaceKey << 0;
}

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
        QVERIFY(!target->isDown());
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, inside);
    }

    QCOMPARE(applied.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(child<QLabel>(dialog, "labelWait")->text(), QString());
}

QTEST_MAIN(tst_NewNetwSettings)

#include "tst_newnetwsettings.moc"
