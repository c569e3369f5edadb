/*
 * Drives the interface selection through its named child widgets, as a user would, and judges it
 * by the public interfaceList and the signals it sends. The usual path is to fill it from
 * sampleList(), flip check boxes through checkBox(), press a button, then compare list and signal
 * counts. Edits stay in the check boxes until Apply carries them into interfaceList, so an edit
 * made before a press shows whether that press saved anything. The rebuild tests read the
 * addresses of the machine they run on and therefore compare with buildInterfaceList() instead of
 * fixed rows.
 */
#include "ui/networkinterfaces.h"
#include "uitestsupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

// The interface selection: its table of check boxes, Apply and Cancel, and the rebuild from the
// host that keeps selections by name.
class tst_NetworkInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void showInterfacesFillsTheTable();
    void applyHandsBackTheEditedList();
    void cancelChangesNothing();
    void unfinishedPressDoesNothing_data();
    void unfinishedPressDoesNothing();
    void refreshKeepsSelectionsByName();
    void listOnlyBuildsItsFormWhenUsed_data();
    void listOnlyBuildsItsFormWhenUsed();

private:
    static QList<interfaces_t> sampleList();
    static QCheckBox *checkBox(NetworkInterfaces &dialog, int row);
};

// Runs before the first test. QSignalSpy stores signal arguments as QVariant, so the list type has
// to be known to the meta-type system before a spy is set on signalUpdateNetworkList.
void tst_NetworkInterfaces::initTestCase()
{
    qRegisterMetaType<QList<interfaces_t>>();
}

// Two entries share the name eth0 but differ in address, so a test can tell handling by row from
// handling by name. The third is the only unselected one, which gives both check box states in one
// list.
QList<interfaces_t> tst_NetworkInterfaces::sampleList()
{
    return {
            {QStringLiteral("eth0"),
             QStringLiteral("192.168.0.5"),
             QStringLiteral("255.255.255.0"),
             true},
            {QStringLiteral("eth0"),
             QStringLiteral("10.1.0.5"),
             QStringLiteral("255.255.0.0"),
             true},
            {QStringLiteral("wlan0"),
             QStringLiteral("172.16.3.9"),
             QStringLiteral("255.255.240.0"),
             false},
    };
}

// The check box is a cell widget in column 0, not a table item, hence cellWidget(). The result is
// null without a table or for a row that has no check box, so fill the dialog before using it.
QCheckBox *tst_NetworkInterfaces::checkBox(NetworkInterfaces &dialog, int row)
{
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableInterfaces"));
    return table ? qobject_cast<QCheckBox *>(table->cellWidget(row, 0)) : nullptr;
}

void tst_NetworkInterfaces::form()
{
    NetworkInterfaces dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Network Interfaces"));
    // Equal minimum and maximum pin the width at 600, while the height is checked only as a
    // starting size.
    QCOMPARE(dialog.width(), 600);
    QCOMPARE(dialog.minimumWidth(), 600);
    QCOMPARE(dialog.maximumWidth(), 600);
    QCOMPARE(dialog.height(), 400);
    QVERIFY(!dialog.windowIcon().isNull());
    QVERIFY(dialog.interfaceList.isEmpty());

    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableInterfaces"));
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("IP"));
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("Mask"));
    QCOMPARE(table->horizontalHeader()->sectionSize(0), 10);
    QCOMPARE(table->horizontalHeader()->sectionSize(1), 100);
    QCOMPARE(table->horizontalHeader()->sectionSize(2), 200);
    // The last section takes whatever the first three leave, so column 3 has no width of its own
    // to compare.
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(table->verticalHeader()->isHidden());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);

    auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"));
    auto *apply = dialog.findChild<QPushButton *>(QStringLiteral("saveNetworksBtn"));
    QVERIFY(cancel && apply);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(apply->text(), QStringLiteral("Apply"));
    // In a QDialog an auto-default button can be clicked by Return while the focus is elsewhere;
    // neither button may react that way.
    QVERIFY(!cancel->autoDefault());
    QVERIFY(!apply->autoDefault());
    QVERIFY(!cancel->icon().isNull());
    QVERIFY(!apply->icon().isNull());
    QCOMPARE(apply->iconSize(), QSize(24, 24));
}

void tst_NetworkInterfaces::showInterfacesFillsTheTable()
{
    NetworkInterfaces dialog;
    const QList<interfaces_t> list = sampleList();
    dialog.showInterfaces(list);
    QCOMPARE(dialog.interfaceList, list);

    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableInterfaces"));
    QCOMPARE(table->rowCount(), list.size());
    for (int row = 0; row < list.size(); ++row) {
        // Ends the test at a row without a check box, before the next lines dereference the
        // pointer.
        QVERIFY(checkBox(dialog, row));
        QCOMPARE(checkBox(dialog, row)->isChecked(), list.at(row).selected);
        QVERIFY(!checkBox(dialog, row)->accessibleName().isEmpty());
        QCOMPARE(table->item(row, 1)->text(), list.at(row).name);
        QCOMPARE(table->item(row, 2)->text(), list.at(row).ip);
        QCOMPARE(table->item(row, 3)->text(), list.at(row).mask);
        // The enum is cast because QCOMPARE wants the same type on both sides.
        for (int column = 1; column <= 3; ++column)
            QCOMPARE(table->item(row, column)->textAlignment(), int(Qt::AlignCenter));
    }

    // A second call replaces the rows.
    dialog.showInterfaces(list.mid(0, 1));
    // Appending instead of replacing would give 4 rows here, three from the first call and one
    // from the second.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(dialog.interfaceList.size(), 1);
}

// Row 0 goes from ticked to unticked and row 2 the other way. Row 1 shares the name eth0 with row
// 0 and must stay selected, which shows that Apply reads the table row by row and not by name.
void tst_NetworkInterfaces::applyHandsBackTheEditedList()
{
    NetworkInterfaces dialog;
    dialog.showInterfaces(sampleList());
    QSignalSpy update(&dialog, &NetworkInterfaces::signalUpdateNetworkList);
    QSignalSpy close(&dialog, &NetworkInterfaces::signalClose);

    checkBox(dialog, 0)->setChecked(false);
    checkBox(dialog, 2)->setChecked(true);
    dialog.findChild<QPushButton *>(QStringLiteral("saveNetworksBtn"))->click();

    QCOMPARE(update.count(), 1);
    // Apply reports through the update signal alone; it does not also ask to be closed.
    QCOMPARE(close.count(), 0);
    QList<interfaces_t> expected = sampleList();
    expected[0].selected = false;
    expected[2].selected = true;
    QCOMPARE(update.at(0).at(0).value<QList<interfaces_t>>(), expected);
    QCOMPARE(dialog.interfaceList, expected);
}

// The edit matters: without it the last comparison would hold even if Cancel saved the table.
void tst_NetworkInterfaces::cancelChangesNothing()
{
    NetworkInterfaces dialog;
    dialog.showInterfaces(sampleList());
    QSignalSpy update(&dialog, &NetworkInterfaces::signalUpdateNetworkList);
    QSignalSpy close(&dialog, &NetworkInterfaces::signalClose);

    checkBox(dialog, 0)->setChecked(false);
    dialog.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();

    QCOMPARE(close.count(), 1);
    QCOMPARE(update.count(), 0);
    QCOMPARE(dialog.interfaceList, sampleList());
}

// The helper supplies the columns button and dragOff; the test fetches them by these names, so
// both sides must agree.
void tst_NetworkInterfaces::unfinishedPressDoesNothing_data()
{
    UiTest::addUnfinishedPressRows("saveNetworksBtn", "cancelBtn");
}

void tst_NetworkInterfaces::unfinishedPressDoesNothing()
{
    QFETCH(QString, button);
    QFETCH(bool, dragOff);

    NetworkInterfaces dialog;
    dialog.showInterfaces(sampleList());
    QSignalSpy update(&dialog, &NetworkInterfaces::signalUpdateNetworkList);
    QSignalSpy close(&dialog, &NetworkInterfaces::signalClose);
    checkBox(dialog, 0)->setChecked(false);
    // The button drops its pressed state on a focus-out event, and focus only moves like that in
    // an active window.
    QVERIFY(UiTest::showAndActivate(dialog));

    auto *target = dialog.findChild<QPushButton *>(button);
    QVERIFY(target);
    if (dragOff) {
        QVERIFY(UiTest::pressAndDragOff(target));
    } else {
        const QPoint inside = target->rect().center();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, inside);
        QVERIFY(target->isDown());
        // Takes the focus away while the mouse button is still held. The release then comes at the
        // same point inside the button, so only the lost pressed state keeps it from being a
        // click.
        dialog.findChild<QTableWidget *>(QStringLiteral("tableInterfaces"))
                ->setFocus(Qt::OtherFocusReason);
        QVERIFY(!target->isDown());
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, inside);
    }

    QCOMPARE(update.count(), 0);
    QCOMPARE(close.count(), 0);
    QCOMPARE(dialog.interfaceList, sampleList());
}

// The expected list comes from a second reading of the host's addresses, so the comparison relies
// on no interface going up or down in between. With no previous entries each name counts as
// selected. On a host without a usable address the lists are empty and the loops check nothing.
void tst_NetworkInterfaces::refreshKeepsSelectionsByName()
{
    NetworkInterfaces permanent;
    permanent.refreshInterfaces();
    QCOMPARE(permanent.interfaceList, buildInterfaceList(hostAddressEntries(), {}));
    // qAsConst keeps the range loop from detaching the implicitly shared list.
    for (const interfaces_t &entry : qAsConst(permanent.interfaceList)) {
        QVERIFY(entry.selected);
        QVERIFY(entry.ip != QLatin1String("127.0.0.1"));
        QVERIFY(entry.ip != QLatin1String("0.0.0.0"));
    }

    // Unticked names stay unticked through a rebuild.
    QList<interfaces_t> edited = permanent.interfaceList;
    for (interfaces_t &entry : edited)
        entry.selected = false;
    // Leaves the field as an Apply with every box unticked would; the rebuild takes the earlier
    // selections from it.
    permanent.interfaceList = edited;
    permanent.refreshInterfaces();
    QCOMPARE(permanent.interfaceList, buildInterfaceList(hostAddressEntries(), edited));
    for (const interfaces_t &entry : qAsConst(permanent.interfaceList))
        QVERIFY(!entry.selected);
}

void tst_NetworkInterfaces::listOnlyBuildsItsFormWhenUsed_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("filled") << QStringLiteral("showInterfaces");
    QTest::newRow("shown") << QStringLiteral("show");
}

// The window's permanent list has no widgets until it is filled or shown; then it is the same
// dialog as one built at once.
void tst_NetworkInterfaces::listOnlyBuildsItsFormWhenUsed()
{
    QFETCH(QString, use);
    NetworkInterfaces permanent(NetworkInterfaces::ListOnly);
    QVERIFY(!permanent.findChild<QTableWidget *>());
    QVERIFY(!permanent.findChild<QPushButton *>());
    // The list can be rebuilt without a form: the entries are there afterwards, yet there is still
    // no table.
    permanent.refreshInterfaces();
    QCOMPARE(permanent.interfaceList, buildInterfaceList(hostAddressEntries(), {}));
    QVERIFY(!permanent.findChild<QTableWidget *>());

    if (use == QLatin1String("show"))
        permanent.show();
    else
        permanent.showInterfaces(sampleList());
    // A dialog built at once serves as the reference, so title and size need no second copy of
    // their values.
    NetworkInterfaces built;
    QCOMPARE(permanent.windowTitle(), built.windowTitle());
    QCOMPARE(permanent.size(), built.size());
    QVERIFY(!permanent.windowIcon().isNull());
    auto *table = permanent.findChild<QTableWidget *>(QStringLiteral("tableInterfaces"));
    QVERIFY(table);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->horizontalHeader()->sectionSize(1), 100);
    QVERIFY(permanent.findChild<QPushButton *>(QStringLiteral("saveNetworksBtn")));
    QVERIFY(permanent.findChild<QPushButton *>(QStringLiteral("cancelBtn")));
    // Only the filled case has known rows to edit; in the other the list comes from the host.
    if (use == QLatin1String("show"))
        return;

    // Filled, it applies its table as a built dialog does.
    QCOMPARE(table->rowCount(), sampleList().size());
    QSignalSpy update(&permanent, &NetworkInterfaces::signalUpdateNetworkList);
    checkBox(permanent, 0)->setChecked(false);
    permanent.findChild<QPushButton *>(QStringLiteral("saveNetworksBtn"))->click();
    QCOMPARE(update.count(), 1);
    QList<interfaces_t> expected = sampleList();
    expected[0].selected = false;
    QCOMPARE(update.first().first().value<QList<interfaces_t>>(), expected);
    QCOMPARE(permanent.interfaceList, expected);
}

// Widgets need the QApplication that this main creates. The class is declared in a source file, so
// its moc output has to be included below it.
QTEST_MAIN(tst_NetworkInterfaces)
#include "tst_networkinterfaces.moc"
