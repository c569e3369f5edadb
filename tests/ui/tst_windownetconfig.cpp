/*
 * Works the main window's configuration page and multi-device dialog as a user would, and compares
 * what they send, say and scan. For each test init() builds a new window and gives it a scanner
 * that returns nextScan and a factory for senders that write down their calls. The sender, the
 * scanner and the message box handler each add a word to events, so the tests can prove the order:
 * first the sends, then the box, then the rescan. A typical test fills the list with
 * showDevices(), selects a row or opens the dialog, edits cells, clicks, and then reads sends,
 * boxes and events.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "discovery/interfaces.h"
#include "netconfig/changenetworkconfiguration.h"
#include "ui/newnetwsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using UiTest::device;

namespace {

// What reached the wire layer: one directed copy or one broadcast pass, never sent for real.
struct Send
{
    // Tells the two kinds of call apart. A broadcast leaves destination empty.
    bool directed = false;
    QString destination;
    QString mac;
    int port = 0;
    QString ip;
    QString mask;
    QString gateway;
    // Starts at -1 so that a value nobody filled in differs from both off (0) and on (1).
    int dhcp = -1;
    QList<interfaces_t> interfaces;
    bool ipSetup = false; // the broadcasts would carry the bridge's IP-SETUP
};

QString addressText(quint32 value)
{
    // QHostAddress takes the number in host byte order: 0xC0A80032 reads as 192.168.0.50.
    return QHostAddress(value).toString();
}

// Keeps the values it is asked to send; the validation in front of them is the real one.
class RecordingSender : public changeNetworkConfiguration
{
public:
    // Borrows both lists from the test object, which has to outlive the sender. Several senders
    // may write to the same lists.
    RecordingSender(QList<Send> *sends, QStringList *events)
        : m_sends(sends)
        , m_events(events)
    {}

    // Does not call the base class, which is what keeps the datagram off the network. The
    // arguments have passed its validation by then.
    void sendDirected(const QHostAddress &destination,
                      const QByteArray &mac,
                      quint16 port,
                      quint32 ip,
                      quint32 mask,
                      quint32 gateway,
                      quint32 dhcp) override
    {
        record(true, destination.toString(), mac, port, ip, mask, gateway, dhcp);
    }

    // One call stands for the whole pass over the interfaces, so a device that is sent to leaves
    // two records: this one and the directed one.
    void sendBroadcast(const QByteArray &mac,
                       quint16 port,
                       quint32 ip,
                       quint32 mask,
                       quint32 gateway,
                       quint32 dhcp) override
    {
        record(false, QString(), mac, port, ip, mask, gateway, dhcp);
    }

private:
    void record(bool directed,
                const QString &destination,
                const QByteArray &mac,
                quint16 port,
                quint32 ip,
                quint32 mask,
                quint32 gateway,
                quint32 dhcp)
    {
        Send send;
        send.directed = directed;
        send.destination = destination;
        // toHex(':') writes lower-case pairs with colons between them. Upper case makes them
        // comparable with the device records: the bytes 00 0A 35 become "00:0A:35".
        send.mac = QString::fromLatin1(mac.toHex(':')).toUpper();
        send.port = port;
        send.ip = addressText(ip);
        send.mask = addressText(mask);
        send.gateway = addressText(gateway);
        send.dhcp = int(dhcp);
        // This and ipSetup come from the base class and are copied at the moment of the call, so
        // later changes to the sender do not alter the record.
        send.interfaces = interfaces;
        send.ipSetup = ipSetup == IpSetup::Send;
        m_sends->append(send);
        // Goes into the list that boxes and scans use as well, which is what makes their order
        // comparable.
        m_events->append(directed ? QStringLiteral("directed") : QStringLiteral("broadcast"));
    }

    QList<Send> *m_sends;
    QStringList *m_events;
};

// A message box as the test saw it, with the state of the controls while it was open.
struct Box
{
    MessageBoxes::Request request;
    bool controlsEnabled = true;
};

const QString lockedCell = QStringLiteral("locked");
const QString openCell = QStringLiteral("open");

// Follows the reason in the box for a rejected entry; saveRejectedEntry() joins the two.
const QString nothingSent = QStringLiteral("\n\nNothing was sent; the device keeps its current "
                                           "settings.");

} // namespace

// The main window's network configuration without a network: the configuration page by device
// kind, its DHCP box and Save, and the multi-device dialog's rows, outcome and rescan. Sends and
// scans go through the window's seams, so nothing leaves the host.
class tst_WindowNetConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageByDeviceKind_data();
    void pageByDeviceKind();
    void dhcpToggle_data();
    void dhcpToggle();
    void saveWaitsForTheFirstSelection();
    void newListEmptiesThePage_data();
    void newListEmptiesThePage();
    void saveWithoutCurrentRow_data();
    void saveWithoutCurrentRow();
    void saveSends_data();
    void saveSends();
    void saveRejectedEntry_data();
    void saveRejectedEntry();
    void saveTakesTheTextOfAnOpenEditor();
    void pressDraggedOffSaveSendsNothing();

    void multiDeviceDialogListsEveryDevice();
    void multiDeviceApply_data();
    void multiDeviceApply();
    void multiDeviceApplyInDisplayedOrder();
    void multiDeviceApplyIpSetupForBridgesOnly();
    void multiDeviceApplyUsesTheChosenInterfaces();
    void multiDeviceCancelSendsNothing();
    void multiDeviceApplyShowsTheConfirmation();

private:
    // Finds a control by its object name, so a renamed control has to be renamed in these tests as
    // well. The warning puts the missing name into the log before the caller uses the null
    // pointer.
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no child %s", name);
        return widget;
    }
    QTableWidget *devicesTable() const
    {
        return child<QTableWidget>("tableWidgetDeviceFirstTable");
    }
    QTableWidget *configTable() const { return child<QTableWidget>("tableDeviceConfig"); }
    // Looked up at each call and not kept, so that a page rebuilt in between cannot leave a stale
    // pointer. It is null if the cell holds no check box.
    QCheckBox *dhcpBox() const
    {
        return qobject_cast<QCheckBox *>(configTable()->cellWidget(3, 1));
    }
    QPushButton *saveButton() const { return child<QPushButton>("saveConfBtn"); }
    void selectDevice(int index);
    QString cellState(int row) const;
    void checkRescanAfterBox(int boxes);
    NewNetwSettings *openMultiDeviceDialog();

    // One for the whole class, made by initTestCase() before the first window; the window itself
    // is new for each test.
    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<MainWindow> window;
    QList<Send> sends;
    QList<Box> boxes;
    QStringList events;
    // What the scanner returns. A test that cares about the result sets it before the click that
    // leads to the rescan.
    QList<Device_t> nextScan;
};

void tst_WindowNetConfig::initTestCase()
{
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
}

// Runs before each row as well, so the lists and the window start empty for each.
void tst_WindowNetConfig::init()
{
    sends.clear();
    boxes.clear();
    events.clear();
    // No test shows a device at this address, so finding exactly this list in the window proves
    // that the result of the rescan was taken over.
    nextScan = {device("2100", "192.168.0.99")};
    MessageBoxes::setHandler([this](const MessageBoxes::Request &request) {
        Box box;
        box.request = request;
        // Has to be read here, while the box is open. Once it is closed the rescan enables the
        // controls again and the lock could no longer be seen.
        box.controlsEnabled = child<QPushButton>("scanBtn")->isEnabled() &&
                              configTable()->isEnabled() && saveButton()->isEnabled();
        boxes.append(box);
        events.append(QStringLiteral("box"));
        return QMessageBox::Ok;
    });
    window = std::make_unique<MainWindow>();
    // The interfaces passed in are ignored; the test decides what is found.
    window->setScanner([this](const QList<interfaces_t> &) {
        events.append(QStringLiteral("scan"));
        return nextScan;
    });
    // Makes a new sender at each request and hands it over to the window. The records survive it
    // because they are kept in this object.
    window->setSenderFactory([this] { return std::make_unique<RecordingSender>(&sends, &events); });
}

void tst_WindowNetConfig::cleanup()
{
    // Goes before the lists are used again, since its scanner and its senders write to them.
    window.reset();
    // The handler uses this object, so it must not stay installed after the test.
    MessageBoxes::setHandler(nullptr);
}

// Takes the device's place in the list, not its row. A sorted table shows the rows in another
// order, so the row is found by the index stored in column 2 under Qt::UserRole.
void tst_WindowNetConfig::selectDevice(int index)
{
    QTableWidget *table = devicesTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 2)->data(Qt::UserRole).toInt() == index) {
            table->setCurrentCell(row, 2);
            // A failure here or below ends this helper alone: the calling test is marked as failed
            // but runs on.
            QCOMPARE(table->currentRow(), row);
            return;
        }
    }
    QFAIL("no row for the device");
}

// "open": black and editable; "locked": grey and read-only; anything else is reported as is.
QString tst_WindowNetConfig::cellState(int row) const
{
    const QTableWidgetItem *item = configTable()->item(row, 1);
    if (!item)
        return QStringLiteral("missing");
    // Text colour and the edit flag have to agree. A cell that is black but read-only, or grey but
    // editable, is neither open nor locked.
    const bool editable = item->flags() & Qt::ItemIsEditable;
    const QColor colour = item->foreground().color();
    if (editable && colour == QColor(Qt::black))
        return openCell;
    if (!editable && colour == QColor(128, 128, 128))
        return lockedCell;
    // Puts both values into the text, for instance "editable 1, colour #808080", so that the
    // failed comparison shows what was wrong with the cell.
    return QStringLiteral("editable %1, colour %2").arg(editable).arg(colour.name());
}

// After a save or an apply: the box, then the rescan with the controls enabled again.
void tst_WindowNetConfig::checkRescanAfterBox(int boxCount)
{
    // The number of boxes since init(), not since the last click.
    QCOMPARE(boxes.size(), boxCount);
    // Exactly one scan, and it is the last event with the box right before it. What was sent
    // therefore came earlier, and the scan did not start while the box was open.
    QCOMPARE(events.count(QStringLiteral("scan")), 1);
    QCOMPARE(events.last(), QStringLiteral("scan"));
    QCOMPARE(events.at(events.size() - 2), QStringLiteral("box"));
    QCOMPARE(window->devices(), nextScan);
    QVERIFY(child<QPushButton>("scanBtn")->isEnabled());
    QVERIFY(configTable()->isEnabled());
    QVERIFY(devicesTable()->isEnabled());
    // The rescan emptied the page again.
    QCOMPARE(configTable()->item(0, 1)->text(), QStringLiteral("unknown"));
}

// Gives null if the window has no dialog or more than one afterwards, so it has to be called while
// none is open. trigger() returns at once because the dialog is not modal.
NewNetwSettings *tst_WindowNetConfig::openMultiDeviceDialog()
{
    child<QAction>("actionAdvanced_network_config")->trigger();
    const QList<NewNetwSettings *> dialogs = window->findChildren<NewNetwSettings *>();
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}

// ---- configuration page

void tst_WindowNetConfig::pageByDeviceKind_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("dhcp");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("dhcpEnabled");
    QTest::addColumn<bool>("dhcpTicked");
    QTest::addColumn<QString>("dhcpText");

    const QStringList stored = {"192.168.0.50", "255.255.0.0", "192.168.0.254"};
    // For these kinds the page does not take over the reported mask and gateway: it shows
    // "unknown" although the record holds both.
    const QStringList addressOnly = {"192.168.0.50", "unknown", "unknown"};
    const QStringList allOpen = {openCell, openCell, openCell};
    const QStringList allLocked = {lockedCell, lockedCell, lockedCell};
    const QStringList onlyAddressOpen = {openCell, lockedCell, lockedCell};

    QTest::newRow("power supply, DHCP on: stored values locked, box ticked")
            << "1100" << "1" << stored << allLocked << true << true << "";
    QTest::newRow("power supply, DHCP off: all open, box unticked")
            << "1100" << "0" << stored << allOpen << true << false << "";
    QTest::newRow("monopolar power supply, DHCP on")
            << "1400" << "1" << stored << allLocked << true << true << "";
    // Just "1" counts as DHCP on. "Unknown" is handled like "0": the cells are open and the box
    // can be ticked.
    QTest::newRow("four-quadrant power supply, DHCP unknown")
            << "1900" << "Unknown" << stored << allOpen << true << false << "";
    // Recovery comes before the reported DHCP state. The same "1" that ticks the box of code 1100
    // leaves it unticked and disabled here.
    QTest::newRow("power supply in recovery: locked, N.A.")
            << "1F80" << "1" << stored << allLocked << false << false << "N.A.";
    QTest::newRow("beamline in recovery: locked, N.A.")
            << "2180" << "0" << stored << allLocked << false << false << "N.A.";
    QTest::newRow("Varnox driver: only the address open")
            << "4200" << "0" << addressOnly << onlyAddressOpen << false << false << "N.A.";
    QTest::newRow("serial bridge: only the address open")
            << "4100" << "0" << addressOnly << onlyAddressOpen << false << false << "N.A.";
    QTest::newRow("GPIO tester: only the address open")
            << "6100" << "1" << addressOnly << onlyAddressOpen << false << false << "N.A.";
    // A reported "1" does not tick the box for this kind, nor does it lock the cells.
    QTest::newRow("beamline: open, N.A.")
            << "2100" << "1" << stored << allOpen << false << false << "N.A.";
    QTest::newRow("current transducer: open, N.A.")
            << "3100" << "0" << stored << allOpen << false << false << "N.A.";
    QTest::newRow("MicroTCA board: open, N.A.")
            << "5100" << "0" << stored << allOpen << false << false << "N.A.";
    // A code nobody knows is treated like a device without DHCP and with free addresses, so its
    // settings can still be changed.
    QTest::newRow("code not in the catalogue: open, N.A.")
            << "ZZZZ" << "1" << stored << allOpen << false << false << "N.A.";
}

void tst_WindowNetConfig::pageByDeviceKind()
{
    QFETCH(QString, code);
    QFETCH(QString, dhcp);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, states);
    QFETCH(bool, dhcpEnabled);
    QFETCH(bool, dhcpTicked);
    QFETCH(QString, dhcpText);

    // Mask and gateway get values of their own, so that cells filled with defaults could not pass
    // for the stored ones.
    Device_t shown = device(code, "192.168.0.50");
    shown.subnetMask = "255.255.0.0";
    shown.gateway = "192.168.0.254";
    shown.dhcp = dhcp;
    window->showDevices({device("3100", "10.0.0.3"), shown});
    // Another device first: the page is rebuilt, not left over.
    selectDevice(0);
    selectDevice(1);

    for (int row = 0; row < 3; ++row) {
        QCOMPARE(configTable()->item(row, 1)->text(), texts.at(row));
        QCOMPARE(cellState(row), states.at(row));
    }
    const QStringList labels = {"New IP Address:", "New Subnet Mask:", "New Gateway:", "DHCP:"};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(configTable()->item(row, 0)->text(), labels.at(row));
        QVERIFY(!(configTable()->item(row, 0)->flags() & Qt::ItemIsEditable));
    }
    // The cell beneath the check box holds a single blank, not an empty text.
    QCOMPARE(configTable()->item(3, 1)->text(), QStringLiteral(" "));
    QVERIFY(dhcpBox());
    QCOMPARE(dhcpBox()->isEnabled(), dhcpEnabled);
    QCOMPARE(dhcpBox()->isChecked(), dhcpTicked);
    QCOMPARE(dhcpBox()->text(), dhcpText);
    // Selecting devices and building the page must have no effect outside the window.
    QVERIFY(sends.isEmpty());
    QVERIFY(boxes.isEmpty());
}

void tst_WindowNetConfig::dhcpToggle_data()
{
    QTest::addColumn<QString>("dhcp");
    QTest::addColumn<QString>("stateAfter");

    // The first value is the state before the toggle: a supply that reports "1" starts ticked and
    // locked, so unticking has to open it.
    QTest::newRow("untick: the stored values open again") << "1" << openCell;
    QTest::newRow("tick: the stored values greyed and locked") << "0" << lockedCell;
}

void tst_WindowNetConfig::dhcpToggle()
{
    QFETCH(QString, dhcp);
    QFETCH(QString, stateAfter);

    Device_t supply = device("1100", "192.168.0.50");
    supply.subnetMask = "255.255.252.0";
    supply.gateway = "192.168.0.2";
    supply.dhcp = dhcp;
    window->showDevices({supply});
    selectDevice(0);
    // An edit that the toggle throws away: the page always shows what the device reported.
    configTable()->item(0, 1)->setText("192.168.0.77");

    // Sets the opposite of the reported state. It has to be a real change, as Qt emits the toggle
    // signal just when the state differs.
    dhcpBox()->setChecked(dhcp != QLatin1String("1"));
    const QStringList stored = {"192.168.0.50", "255.255.252.0", "192.168.0.2"};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(configTable()->item(row, 1)->text(), stored.at(row));
        QCOMPARE(cellState(row), stateAfter);
    }
    QVERIFY(dhcpBox()->isEnabled());

    // And back.
    dhcpBox()->setChecked(dhcp == QLatin1String("1"));
    // The second toggle has to end in the other state and again with the stored values, so the
    // page does not depend on how often the box was used.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(configTable()->item(row, 1)->text(), stored.at(row));
        QCOMPARE(cellState(row), stateAfter == openCell ? lockedCell : openCell);
    }
}

void tst_WindowNetConfig::saveWaitsForTheFirstSelection()
{
    QVERIFY(!saveButton()->isEnabled());
    window->showDevices({device("1100", "192.168.0.50"), device("2100", "192.168.0.51")});
    // A filled list is not enough: Save stays disabled until a device has been selected.
    QVERIFY(!saveButton()->isEnabled());
    selectDevice(1);
    QVERIFY(saveButton()->isEnabled());
    // The first selection also ends the filter's start-up choice.
    child<QPushButton>("filterBtn")->click();
    QCOMPARE(child<QComboBox>("comboBoxDeviceFilter")->currentIndex(), 1);
}

void tst_WindowNetConfig::newListEmptiesThePage_data()
{
    QTest::addColumn<int>("selected");
    QTest::newRow("first row selected") << 0;
    QTest::newRow("second row selected") << 1;
}

// Whatever row was current, a new list shows no device's settings until a row is selected.
void tst_WindowNetConfig::newListEmptiesThePage()
{
    QFETCH(int, selected);
    Device_t supply = device("1100", "192.168.0.50");
    supply.dhcp = "1";
    window->showDevices({supply, device("2100", "192.168.0.51")});
    selectDevice(selected);
    // Shows that the page was really filled, so that the "unknown" further down can come from
    // nothing but the new list.
    QCOMPARE(configTable()->item(0, 1)->text(), window->devices().at(selected).ipAddress);

    // A supply with DHCP on in the first place would tick and enable the box if the page took up
    // the first row by itself.
    Device_t other = device("1400", "10.0.0.4");
    other.dhcp = "1";
    window->showDevices({other, device("3100", "10.0.0.3")});
    QVERIFY(!devicesTable()->currentItem());
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(configTable()->item(row, 1)->text(), QStringLiteral("unknown"));
        QCOMPARE(cellState(row), lockedCell);
    }
    QVERIFY(dhcpBox());
    QVERIFY(!dhcpBox()->isEnabled());
    QVERIFY(!dhcpBox()->isChecked());
    QCOMPARE(dhcpBox()->text(), QStringLiteral("N.A."));
    QVERIFY(sends.isEmpty());
}

void tst_WindowNetConfig::saveWithoutCurrentRow_data()
{
    QTest::addColumn<bool>("rescan");
    QTest::newRow("right after a rescan") << true;
    QTest::newRow("current row cleared") << false;
}

void tst_WindowNetConfig::saveWithoutCurrentRow()
{
    QFETCH(bool, rescan);
    window->showDevices({device("1100", "192.168.0.50")});
    selectDevice(0);
    // Two ways of losing the current row after a selection. In both Save stays enabled, so the
    // click itself has to deal with the missing device.
    if (rescan) {
        window->onScanDevices();
        QCOMPARE(events, QStringList{"scan"});
        // Dropped so that events below holds the doings of the click alone.
        events.clear();
    } else {
        devicesTable()->setCurrentItem(nullptr);
    }
    QVERIFY(!devicesTable()->currentItem());
    QVERIFY(saveButton()->isEnabled());

    saveButton()->click();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).request.kind, MessageBoxes::Kind::Critical);
    QCOMPARE(boxes.at(0).request.title, QStringLiteral("Save Network Configuration"));
    QCOMPARE(boxes.at(0).request.text, QStringLiteral("ERROR: no devices selected!"));
    QCOMPARE(boxes.at(0).request.parent, window.get());
    QCOMPARE(boxes.at(0).request.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Nothing sent, no rescan, nothing locked.
    QCOMPARE(events, QStringList{"box"});
    QVERIFY(sends.isEmpty());
    // This refusal comes before the controls are locked, unlike that of a rejected entry, where
    // they are locked while the box is open.
    QVERIFY(boxes.at(0).controlsEnabled);
}

void tst_WindowNetConfig::saveSends_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("dhcp");
    QTest::addColumn<QStringList>("edits"); // a null text leaves the cell as it is
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QStringList>("sent"); // address, mask, gateway
    QTest::addColumn<int>("dhcpSent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ipSetup");

    const QString wait = "Wait for the configuration to be applied";
    // A null text, which saveSends() tells apart from an empty one. An empty text would clear the
    // cell.
    const QString stored = QString();
    QTest::newRow("power supply, new address")
            << "1100" << "0" << QStringList{"192.168.0.77", stored, stored} << false
            << QStringList{"192.168.0.77", "255.255.0.0", "192.168.0.254"} << 0 << wait << false;
    // With DHCP on the stored address, mask and gateway still go along with the flag.
    QTest::newRow("power supply with DHCP on: stored values, DHCP on")
            << "1100" << "1" << QStringList{stored, stored, stored} << false
            << QStringList{"192.168.0.50", "255.255.0.0", "192.168.0.254"} << 1 << wait << false;
    QTest::newRow("power supply, DHCP ticked by the user")
            << "1400" << "0" << QStringList{stored, stored, stored} << true
            << QStringList{"192.168.0.50", "255.255.0.0", "192.168.0.254"} << 1 << wait << false;
    QTest::newRow("beamline, new mask and gateway")
            << "2100" << "0" << QStringList{stored, "255.255.255.0", "192.168.0.1"} << false
            << QStringList{"192.168.0.50", "255.255.255.0", "192.168.0.1"} << 0 << wait << false;
    // The device reports DHCP "1", but in recovery the box is unticked and disabled. Save goes by
    // the box and sends 0.
    QTest::newRow("power supply in recovery sends the unchanged values")
            << "1F80" << "1" << QStringList{stored, stored, stored} << false
            << QStringList{"192.168.0.50", "255.255.0.0", "192.168.0.254"} << 0 << wait << false;
    QTest::newRow("Varnox driver: fixed mask and gateway whatever the table holds")
            << "4200" << "0" << QStringList{"192.168.0.60", "255.0.0.0", "10.0.0.1"} << false
            << QStringList{"192.168.0.60", "255.255.255.0", "192.168.0.1"} << 0 << wait << true;
    QTest::newRow("serial bridge: fixed mask and gateway over unknown")
            << "4100" << "0" << QStringList{"192.168.0.61", stored, stored} << false
            << QStringList{"192.168.0.61", "255.255.255.0", "192.168.0.1"} << 0 << wait << true;
    // Shares the fixed mask and gateway with the two kinds above, but its broadcasts go without
    // IP-SETUP and the box asks for a reboot.
    QTest::newRow("GPIO tester: fixed mask and gateway, reboot message")
            << "6100" << "0" << QStringList{"192.168.0.62", stored, stored} << false
            << QStringList{"192.168.0.62", "255.255.255.0", "192.168.0.1"} << 0
            << "IP changed! reboot device to apply." << false;
    // Read as octal, "010" would be 8; the 10 expected here shows decimal reading. In the same way
    // "000.001" at the end of the gateway becomes 0.1.
    QTest::newRow("leading zero is decimal, not octal")
            << "2100" << "0" << QStringList{"192.168.0.010", stored, "192.168.000.001"} << false
            << QStringList{"192.168.0.10", "255.255.0.0", "192.168.0.1"} << 0 << wait << false;
    // Blanks at both ends are cut off before the address is checked.
    QTest::newRow("blanks around an address")
            << "3100" << "0" << QStringList{" 192.168.0.70 ", stored, stored} << false
            << QStringList{"192.168.0.70", "255.255.0.0", "192.168.0.254"} << 0 << wait << false;
}

void tst_WindowNetConfig::saveSends()
{
    QFETCH(QString, code);
    QFETCH(QString, dhcp);
    QFETCH(QStringList, edits);
    QFETCH(bool, tick);
    QFETCH(QStringList, sent);
    QFETCH(int, dhcpSent);
    QFETCH(QString, message);
    QFETCH(bool, ipSetup);

    Device_t target = device(code, "192.168.0.50");
    target.macAddress = "00:0A:35:7F:01:E2";
    target.subnetMask = "255.255.0.0";
    target.gateway = "192.168.0.254";
    target.dhcp = dhcp;
    window->showDevices({device("3100", "10.0.0.3"), target});
    selectDevice(1);
    // Before the edits, because a toggle puts the stored values back into the cells and would wipe
    // them out.
    if (tick)
        dhcpBox()->setChecked(true);
    for (int row = 0; row < 3; ++row) {
        if (!edits.at(row).isNull())
            configTable()->item(row, 1)->setText(edits.at(row));
    }
    // Built from the host right before the click and compared below with the list that the sender
    // held for both calls.
    const QList<interfaces_t> interfaces = buildInterfaceList(hostAddressEntries(), {});

    saveButton()->click();

    // The directed copy to the device's present address, then the broadcasts.
    QCOMPARE(events.mid(0, 2), QStringList({"directed", "broadcast"}));
    QCOMPARE(sends.size(), 2);
    QCOMPARE(sends.at(0).destination, QStringLiteral("192.168.0.50"));
    for (const Send &send : qAsConst(sends)) {
        // Both copies have to carry the same settings. They differ in where they go and in the
        // IP-SETUP.
        QCOMPARE(send.mac, QStringLiteral("00:0A:35:7F:01:E2"));
        QCOMPARE(send.port, 10001);
        QCOMPARE(QStringList({send.ip, send.mask, send.gateway}), sent);
        QCOMPARE(send.dhcp, dhcpSent);
        QCOMPARE(send.interfaces, interfaces);
    }
    // Only a device behind a bridge: the IP-SETUP moves any bridge with the same MAC tail.
    QCOMPARE(sends.at(1).ipSetup, ipSetup);

    QCOMPARE(boxes.size(), 1);
    const MessageBoxes::Request &box = boxes.at(0).request;
    QCOMPARE(box.kind, MessageBoxes::Kind::Information);
    QCOMPARE(box.title, QStringLiteral("Save Network Configuration"));
    QCOMPARE(box.text, message);
    QCOMPARE(box.parent, window.get());
    // The page stays locked while the box is open.
    QVERIFY(!boxes.at(0).controlsEnabled);
    checkRescanAfterBox(1);
}

void tst_WindowNetConfig::saveRejectedEntry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("mac");
    // Replaces the texts of all three cells, so exactly one of them, or the MAC, is what stops the
    // save.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("reason");

    const QString mac = "00:0A:35:7F:01:E2";
    const QString mask = "255.255.255.0";
    const QString gateway = "192.168.0.1";
    QTest::newRow("address part above 255")
            << "1100" << mac << QStringList{"192.168.0.300", mask, gateway}
            << "\"192.168.0.300\" is not a valid IP address for the device.";
    // Some parsers take the short form and read "192.168.1" as 192.168.0.1. Here an address needs
    // its four parts.
    QTest::newRow("address in short form")
            << "2100" << mac << QStringList{"192.168.1", mask, gateway}
            << "\"192.168.1\" is not a valid IP address for the device.";
    QTest::newRow("address 0.0.0.0")
            << "2100" << mac << QStringList{"0.0.0.0", mask, gateway}
            << "\"0.0.0.0\" is not a valid IP address for the device.";
    QTest::newRow("address all ones")
            << "4200" << mac << QStringList{"255.255.255.255", mask, gateway}
            << "\"255.255.255.255\" is not a valid IP address for the device.";
    QTest::newRow("address empty")
            << "1100" << mac << QStringList{"", mask, gateway} << "No new IP address was entered.";
    QTest::newRow("mask all ones")
            << "1100" << mac << QStringList{"192.168.0.60", "255.255.255.255", gateway}
            << "\"255.255.255.255\" is not a valid subnet mask.";
    // "Unknown" is the text a device record may hold for a value that was not read. Saved
    // unchanged, it is refused like any other text that is no mask.
    QTest::newRow("mask as the device reported it: Unknown")
            << "3100" << mac << QStringList{"192.168.0.60", "Unknown", gateway}
            << "\"Unknown\" is not a valid subnet mask.";
    // A single blank counts as empty, so the message speaks of a missing entry and does not quote
    // the blank.
    QTest::newRow("mask empty")
            << "2100" << mac << QStringList{"192.168.0.60", " ", gateway}
            << "No new subnet mask was entered.";
    QTest::newRow("gateway 0.0.0.0")
            << "2100" << mac << QStringList{"192.168.0.60", mask, "0.0.0.0"}
            << "\"0.0.0.0\" is not a valid gateway address.";
    QTest::newRow("gateway IPv6")
            << "2100" << mac << QStringList{"192.168.0.60", mask, "fe80::1"}
            << "\"fe80::1\" is not a valid gateway address.";
    QTest::newRow("gateway empty")
            << "2100" << mac << QStringList{"192.168.0.60", mask, ""}
            << "No new gateway was entered.";
    // The three entries are valid here. The MAC alone stops the save, since the request has to
    // name the device by it.
    QTest::newRow("device without a readable MAC")
            << "2300" << "Unknown" << QStringList{"192.168.0.60", mask, gateway}
            << "The MAC address of the device (\"Unknown\") cannot be read.";
}

void tst_WindowNetConfig::saveRejectedEntry()
{
    QFETCH(QString, code);
    QFETCH(QString, mac);
    QFETCH(QStringList, cells);
    QFETCH(QString, reason);

    Device_t target = device(code, "192.168.0.50");
    target.macAddress = mac;
    window->showDevices({target});
    selectDevice(0);
    // setText() does not ask whether a cell is editable, so locked cells are filled as well.
    for (int row = 0; row < 3; ++row)
        configTable()->item(row, 1)->setText(cells.at(row));

    saveButton()->click();

    // Neither the directed copy nor the broadcasts: the entries are checked before the first of
    // them goes out.
    QVERIFY(sends.isEmpty());
    QCOMPARE(boxes.size(), 1);
    const MessageBoxes::Request &box = boxes.at(0).request;
    QCOMPARE(box.kind, MessageBoxes::Kind::Critical);
    QCOMPARE(box.title, QStringLiteral("Save Network Configuration"));
    QCOMPARE(box.text, reason + nothingSent);
    QCOMPARE(box.parent, window.get());
    QVERIFY(!boxes.at(0).controlsEnabled);
    // The rescan follows a refusal too, although nothing was sent, and it is what enables the
    // controls again.
    checkRescanAfterBox(1);
}

void tst_WindowNetConfig::saveTakesTheTextOfAnOpenEditor()
{
    window->showDevices({device("2100", "192.168.0.50")});
    selectDevice(0);
    QTableWidget *table = configTable();
    // Opens the line edit in the cell, as a double click would; indexWidget() then gives access to
    // it.
    table->editItem(table->item(0, 1));
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, 1)));
    QVERIFY(editor);
    editor->setText("192.168.0.88");
    // The new text is still in the editor alone. A save that read just the cells would send the
    // old address.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("192.168.0.50"));

    // click() does not move the focus as a press of the mouse may, so the open editor is not
    // closed by a change of focus before the save begins.
    saveButton()->click();
    QCOMPARE(sends.size(), 2);
    QCOMPARE(sends.at(0).ip, QStringLiteral("192.168.0.88"));
    QCOMPARE(sends.at(1).ip, QStringLiteral("192.168.0.88"));
}

void tst_WindowNetConfig::pressDraggedOffSaveSendsNothing()
{
    window->showDevices({device("2100", "192.168.0.50")});
    selectDevice(0);
    QPushButton *save = saveButton();
    // Qt emits released() even if the mouse is let go outside the button, but clicked() just for a
    // complete click. Spying on both shows that the save hangs on the second.
    QSignalSpy released(save, &QPushButton::released);
    QSignalSpy clicked(save, &QPushButton::clicked);

    QVERIFY(UiTest::pressAndDragOff(save));
    QCOMPARE(released.count(), 1);
    QCOMPARE(clicked.count(), 0);
    // No send, no box and no scan.
    QVERIFY(events.isEmpty());

    // A completed click saves.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(sends.size(), 2);
}

// ---- multi-device dialog

void tst_WindowNetConfig::multiDeviceDialogListsEveryDevice()
{
    Device_t supply = device("1100", "192.168.0.50");
    supply.serialNumber = "PS-7";
    supply.macAddress = "00:0A:35:00:00:01";
    Device_t beamline = device("2100", "10.0.0.9");
    beamline.macAddress = "00:0A:35:00:00:02";
    beamline.subnetMask = "255.0.0.0";
    beamline.gateway = "10.0.0.1";
    Device_t transducer = device("3100", "192.168.0.52");
    transducer.macAddress = "00:0A:35:00:00:03";
    window->showDevices({supply, beamline, transducer});
    // The filter hides two of them; the dialog lists all three.
    selectDevice(1);
    child<QPushButton>("filterBtn")->click();
    // Counts the rows still visible, to prove that the filter is at work before the dialog is
    // opened.
    int shown = 0;
    for (int row = 0; row < devicesTable()->rowCount(); ++row)
        shown += devicesTable()->isRowHidden(row) ? 0 : 1;
    QCOMPARE(shown, 1);

    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Not modal, so the window stays usable and the action can be triggered again below.
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->parentWidget(), window.get());
    // The columns are group, serial number, MAC, address, mask and gateway. The tests below rely
    // on this order: column 2 is the MAC and 3 to 5 are the values to be edited.
    const QList<QStringList> rows = {
            {"Group 1100", "PS-7", "00:0A:35:00:00:01", "192.168.0.50", "255.255.255.0",
             "192.168.0.1"},
            {"Group 2100", "SN-2100", "00:0A:35:00:00:02", "10.0.0.9", "255.0.0.0", "10.0.0.1"},
            {"Group 3100", "SN-3100", "00:0A:35:00:00:03", "192.168.0.52", "255.255.255.0",
             "192.168.0.1"},
    };
    QCOMPARE(dialog->tableRows(), rows);

    // Each use opens a dialog of its own.
    child<QAction>("actionAdvanced_network_config")->trigger();
    QCOMPARE(window->findChildren<NewNetwSettings *>().size(), 2);
    QVERIFY(sends.isEmpty());
}

void tst_WindowNetConfig::multiDeviceApply_data()
{
    QTest::addColumn<QList<Device_t>>("devices");
    QTest::addColumn<QStringList>("edits"); // "row,column,text"
    QTest::addColumn<QStringList>("sentAddresses");
    QTest::addColumn<int>("boxKind");
    QTest::addColumn<QString>("boxText");

    // Each record reports DHCP on, so the 0 expected in the sends shows that the dialog does not
    // pass the reported state on.
    const auto make = [](const QString &code, const QString &ip, const QString &mac) {
        Device_t record = device(code, ip);
        record.macAddress = mac;
        record.dhcp = "1";
        return record;
    };
    const QList<Device_t> three = {make("1100", "192.168.0.50", "00:0A:35:00:00:01"),
                                   make("2100", "192.168.0.51", "00:0A:35:00:00:02"),
                                   make("3100", "192.168.0.52", "00:0A:35:00:00:03")};
    const int information = int(MessageBoxes::Kind::Information);
    const int critical = int(MessageBoxes::Kind::Critical);
    const QString notSent = "Error: incorrect file\n\n"
                            "Not sent to the devices with these MAC addresses:\n";

    // Rows that were not edited are sent too, with the values they show.
    QTest::newRow("one of three edited: all sent")
            << three << QStringList{"1,3,192.168.0.151"}
            << QStringList{"192.168.0.50", "192.168.0.151", "192.168.0.52"} << information
            << "upload completed!";
    // Column 4 of the last row is its mask. Rows are checked one by one, so the two sent before it
    // are not held back.
    QTest::newRow("last row invalid: earlier rows sent")
            << three << QStringList{"2,4,255.255.255.255"}
            << QStringList{"192.168.0.50", "192.168.0.51"} << critical
            << notSent + "00:0A:35:00:00:03";
    // The pass goes on after a bad row, and the good row that follows does not turn the result
    // into a success.
    QTest::newRow("middle row invalid, last valid: still an error")
            << three << QStringList{"1,3,192.168.0.300"}
            << QStringList{"192.168.0.50", "192.168.0.52"} << critical
            << notSent + "00:0A:35:00:00:02";
    // "0,5," empties the gateway of the first row and "2,3,10.1" puts a short address into the
    // last. The MACs are listed in row order.
    QTest::newRow("two rows invalid, both named")
            << three << QStringList{"0,5,", "2,3,10.1"} << QStringList{"192.168.0.51"}
            << critical << notSent + "00:0A:35:00:00:01\n00:0A:35:00:00:03";
    // The message counts rows from one, so index 1 is named "row 2".
    QTest::newRow("device without MAC is named by its row")
            << QList<Device_t>{three.at(0), make("2300", "192.168.0.53", "")}
            << QStringList{} << QStringList{"192.168.0.50"} << critical
            << notSent + "row 2, without MAC address";
    // An empty table is an error as well, but without the list of MAC addresses, as there are none
    // to name.
    QTest::newRow("no devices")
            << QList<Device_t>{} << QStringList{} << QStringList{} << critical
            << "Error: incorrect file";
}

void tst_WindowNetConfig::multiDeviceApply()
{
    QFETCH(QList<Device_t>, devices);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, sentAddresses);
    QFETCH(int, boxKind);
    QFETCH(QString, boxText);

    window->showDevices(devices);
    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    for (const QString &edit : qAsConst(edits)) {
        // split() keeps empty parts, so "0,5," still has a third part, an empty text.
        const QStringList parts = edit.split(',');
        table->item(parts.at(0).toInt(), parts.at(1).toInt())->setText(parts.at(2));
    }
    // Read before Apply, because the dialog is deleted afterwards; the sends are compared with
    // these rows.
    const QList<QStringList> rows = dialog->tableRows();

    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();

    // Per sent row a directed copy to 0.0.0.0, then the broadcasts, always with DHCP off.
    QCOMPARE(sends.size(), 2 * sentAddresses.size());
    // The sends come in pairs: for row i the directed copy is at 2 * i and the broadcast at 2 * i
    // + 1. The size was compared first, so the indexes exist.
    for (int i = 0; i < sentAddresses.size(); ++i) {
        const Send &directed = sends.at(2 * i);
        const Send &broadcast = sends.at(2 * i + 1);
        QVERIFY(directed.directed);
        QVERIFY(!broadcast.directed);
        QCOMPARE(directed.destination, QStringLiteral("0.0.0.0"));
        for (const Send &send : {directed, broadcast}) {
            QCOMPARE(send.ip, sentAddresses.at(i));
            QCOMPARE(send.port, 10001);
            QCOMPARE(send.dhcp, 0);
            // The MAC, address, mask and gateway have to come from one and the same row. Values
            // mixed from two rows would not be found.
            bool fromTable = false;
            for (const QStringList &row : rows) {
                fromTable = fromTable
                        || (row.at(2) == send.mac && row.at(3) == send.ip
                            && row.at(4) == send.mask && row.at(5) == send.gateway);
            }
            QVERIFY2(fromTable, qPrintable(send.mac));
        }
    }

    QCOMPARE(boxes.size(), 1);
    const MessageBoxes::Request &box = boxes.at(0).request;
    QCOMPARE(int(box.kind), boxKind);
    QCOMPARE(box.title, QStringLiteral("Upload csv-file"));
    QCOMPARE(box.text, boxText);
    QCOMPARE(box.parent, window.get());
    // The dialog waits, disabled, until the apply is done; then it goes.
    QVERIFY(dialog);
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->isEnabled());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelWait"))->text(),
             QStringLiteral("Wait for the network configurations to be updated..."));
    checkRescanAfterBox(1);
    // Waits with the event loop running, which is what carries the deletion out.
    QTRY_VERIFY(dialog.isNull());
}

void tst_WindowNetConfig::multiDeviceApplyInDisplayedOrder()
{
    QList<Device_t> list;
    for (const char *ip : {"192.168.0.52", "10.0.0.7", "192.168.0.9"}) {
        Device_t record = device("2100", ip);
        // The size is read before the record is added, so the last byte runs 00, 01, 02 in list
        // order.
        record.macAddress =
                QStringLiteral("00:0A:35:00:01:%1").arg(list.size(), 2, 10, QLatin1Char('0'));
        list << record;
    }
    window->showDevices(list);
    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    // Descending by MAC, which is the reverse of the device list. An apply that followed the list
    // and not the table would send them the other way round.
    table->sortByColumn(2, Qt::DescendingOrder);

    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QStringList order;
    // One broadcast is made per row, so counting these alone gives the order of the rows without
    // doubles.
    for (const Send &send : qAsConst(sends)) {
        if (!send.directed)
            order << send.mac;
    }
    QCOMPARE(order, QStringList({"00:0A:35:00:01:02", "00:0A:35:00:01:01", "00:0A:35:00:01:00"}));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).request.text, QStringLiteral("upload completed!"));
}

void tst_WindowNetConfig::multiDeviceApplyIpSetupForBridgesOnly()
{
    // The four devices share an address and differ in code and MAC, so nothing else can decide who
    // gets the IP-SETUP.
    const auto make = [](const QString &code, const QString &mac) {
        Device_t record = device(code, "192.168.0.60");
        record.macAddress = mac;
        return record;
    };
    // The instrument's MAC ends in the bridge's two bytes.
    window->showDevices({make("4200", "00:20:4A:20:00:50"), make("1100", "00:0A:35:99:00:50"),
                         make("4100", "00:20:4A:20:00:51"), make("2100", "00:0A:35:99:00:51")});
    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    // Sorted, so that the rows are no longer in the order of the device list.
    dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"))
            ->sortByColumn(2, Qt::DescendingOrder);

    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QStringList broadcasts;
    for (const Send &send : qAsConst(sends)) {
        if (!send.directed)
            broadcasts << send.mac + (send.ipSetup ? " with IP-SETUP" : "");
    }
    // 00:0A:35:99:00:50 ends in the same two bytes as the bridge 00:20:4A:20:00:50 but is sent
    // without IP-SETUP. After the sort, a device looked up by its row number in the list would get
    // the wrong answer here.
    QCOMPARE(broadcasts,
             QStringList({"00:20:4A:20:00:51 with IP-SETUP", "00:20:4A:20:00:50 with IP-SETUP",
                          "00:0A:35:99:00:51", "00:0A:35:99:00:50"}));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).request.text, QStringLiteral("upload completed!"));
}

void tst_WindowNetConfig::multiDeviceApplyUsesTheChosenInterfaces()
{
    // The list as the user chose it, not refreshed from the host first.
    const QList<interfaces_t> chosen = {{"lab7", "10.70.1.1", "255.255.254.0", true},
                                        {"lab8", "10.80.1.1", "255.255.254.0", false}};
    // Sets the list as the interface choice does. The names and addresses are made up, so a list
    // read anew from the host would differ.
    window->onSaveNetworkList(chosen);
    window->showDevices({device("2100", "10.70.0.5")});
    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QCOMPARE(sends.size(), 2);
    // The second record is the broadcast, and it has to hold both entries as given, with their
    // flags. Save on the page differs: saveSends() compares it with a list built from the host.
    QCOMPARE(sends.at(1).interfaces, chosen);
}

// After Apply and the rescan, a read-only copy of the applied rows says which device answers at
// its new settings; the applied dialog goes as before.
void tst_WindowNetConfig::multiDeviceApplyShowsTheConfirmation()
{
    const auto make = [](const QString &code, const QString &ip, const QString &mac) {
        Device_t record = device(code, ip);
        record.macAddress = mac;
        return record;
    };
    window->showDevices({make("1100", "192.168.0.50", "00:0A:35:00:00:01"),
                         make("2100", "192.168.0.51", "00:0A:35:00:00:02"),
                         make("3100", "192.168.0.52", "00:0A:35:00:00:03")});
    // The rescan: the first moved, the second still where it was, the third gone.
    nextScan = {make("2100", "192.168.0.51", "00:0A:35:00:00:02"),
                make("1100", "192.168.0.150", "00:0A:35:00:00:01")};
    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    // The first two rows get new addresses and the third is applied as it stands, so the three
    // outcomes below each have a row.
    table->item(0, 3)->setText("192.168.0.150");
    table->item(1, 3)->setText("192.168.0.151");
    // Kept for comparison, since the confirmation has to show what was applied and not what the
    // scan found.
    const QList<QStringList> applied = dialog->tableRows();

    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    checkRescanAfterBox(1);
    QTRY_VERIFY(dialog.isNull());

    // The applied dialog is gone by now, so the one left is the confirmation.
    const QList<NewNetwSettings *> open = window->findChildren<NewNetwSettings *>();
    QCOMPARE(open.size(), 1);
    NewNetwSettings *confirmation = open.first();
    QVERIFY(confirmation->isVisible());
    QCOMPARE(confirmation->tableRows(), applied);
    auto *shown = confirmation->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    // The six columns of the dialog and one more, index 6, for the result.
    QCOMPARE(shown->columnCount(), 7);
    // The scan lists this device second and the table first, so the two are matched by MAC and not
    // by position.
    QCOMPARE(shown->item(0, 6)->text(), QStringLiteral("answers at its new settings"));
    QCOMPARE(shown->item(1, 6)->text(),
             QStringLiteral("answers at 192.168.0.51 (mask 255.255.255.0, gateway 192.168.0.1)"));
    QCOMPARE(shown->item(2, 6)->text(), QStringLiteral("not found"));
    // It sends nothing: Close only.
    QVERIFY(confirmation->findChild<QPushButton *>(QStringLiteral("applyBtn"))->isHidden());
    // Three rows were applied, so sends already holds their records. Closing must not add to them.
    const int sent = sends.size();
    confirmation->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
    QTRY_VERIFY(window->findChildren<NewNetwSettings *>().isEmpty());
    QCOMPARE(sends.size(), sent);
}

void tst_WindowNetConfig::multiDeviceCancelSendsNothing()
{
    window->showDevices({device("2100", "192.168.0.50"), device("1100", "192.168.0.51")});
    QPointer<NewNetwSettings> dialog = openMultiDeviceDialog();
    QVERIFY(dialog);
    // An edit that was never applied, so that closing has something to throw away.
    dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"))
            ->item(0, 3)
            ->setText("192.168.0.70");
    dialog->findChild<QPushButton *>(QStringLiteral("closeBtn"))->click();
    QTRY_VERIFY(dialog.isNull());
    // Closing must also not cause a box or a rescan; the device list below stays as it was.
    QVERIFY(events.isEmpty());
    QVERIFY(sends.isEmpty());
    QCOMPARE(window->devices().size(), 2);
}

QTEST_MAIN(tst_WindowNetConfig)
#include "tst_windownetconfig.moc"
