/*
 * Drives a MainWindow against simulated instruments on the interfaces lab0, lab1 and lab2, and is
 * skipped where no lab is available. A test scans, edits settings through the window's own
 * widgets, restarts the lab's records and then clicks the button that sends, so that the exact
 * datagram counts cover that click alone. The outcome is checked from three sides: the recorded
 * datagrams, compared as hex strings built by the small helpers, the state the lab reports for a
 * device, and the window's device list after its rescan.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "discovery/interfaces.h"
#include "labcontrol.h"
#include "labsetrecords.h"
#include "ui/newnetwsettings.h"
#include "ui/prompts.h"

#include <QAction>
#include <QHostAddress>
#include <QJsonArray>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString setPrefix = QStringLiteral("51756f72766978205365743a"); // "Quorvix Set:"
const QString ipSetupPrefix = QStringLiteral("000000fc49502d53455455500000");
// Four zero bytes that close a set datagram. The end-to-end test expects them even for a device
// that had DHCP on before.
const QString dhcpOffHex = QStringLiteral("00000000");

QString addressHex(const QString &address)
{
    return QStringLiteral("%1").arg(QHostAddress(address).toIPv4Address(), 8, 16, QLatin1Char('0'));
}

// Drops the colons and the capitals, as the recorded hex is compared letter by letter:
// 00:0A:35:20:00:01 gives 000a35200001. remove() changes its string, hence the copy.
QString macHex(const QString &mac)
{
    return QString(mac).remove(QLatin1Char(':')).toLower();
}

// Keeps duplicates and the order of the records, so callers sort before comparing, and an
// interface that sent twice shows up as an extra name.
QStringList recordInterfaces(const QJsonArray &records)
{
    QStringList names;
    for (const QJsonValue &record : records)
        names << record.toObject().value(QStringLiteral("interface")).toString();
    return names;
}

} // namespace

// The window changing simulated instruments' network settings: a save from the configuration
// page, and the multi-device dialog applied over two of three interfaces. The simulator shows
// what reached each link; the window's rescan shows the result.
class tst_WindowNetConfigLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveFromTheConfigurationPage_data();
    void saveFromTheConfigurationPage();
    // Qt Test runs the slots in declared order. This one expects fixed starting addresses for
    // devices that the import test moves as well, so it stays ahead of that test.
    void multiDeviceDialogEndToEnd();
    void multiDeviceDialogMovesOnlyTheBridge();
    void multiDeviceDialogImportPlanConfirmed();

private:
    // Finds a widget by object name anywhere below the window. findChild() returns null when the
    // name or the type does not match, so the names used here must follow those in the window.
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QTableWidget *devicesTable() const
    {
        return child<QTableWidget>("tableWidgetDeviceFirstTable");
    }
    bool selectDeviceWithMac(const QString &mac);
    Device_t deviceWithMac(const QString &mac) const;
    QStringList tableAddresses() const;
    static QJsonObject labEntry(const QJsonObject &lab, const QString &mac);
    static QJsonArray labInterfaceEntries(const QJsonObject &lab, const QString &interfaceName);

    // Members are destroyed from the last to the first, so the window goes before the recorder and
    // the home. The home is made once for the whole run; the other two are new for every test and
    // data row.
    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void tst_WindowNetConfigLab::initTestCase()
{
    // A skip at this point keeps Qt Test from running any of the test functions.
    if (!LabControl::available())
        QSKIP("runs only inside a lab network");
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
    UiTest::useShortLabWaits();
    // The tests count on exactly these three interfaces: a save is expected as 1 directed and 3
    // broadcast datagrams, so a fourth interface would upset the numbers. Sorting makes the check
    // independent of the host's order.
    QStringList names;
    for (const interfaces_t &entry : buildInterfaceList(hostAddressEntries(), {}))
        names << entry.name;
    names.sort();
    QCOMPARE(names, QStringList({"lab0", "lab1", "lab2"}));
}

void tst_WindowNetConfigLab::init()
{
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = std::make_unique<MainWindow>();
}

void tst_WindowNetConfigLab::cleanup()
{
    window.reset();
    boxes.reset();
}

// Makes the device's row the current one, for the configuration page to open on. Returns false
// when no row has the MAC, and also when the table did not accept the new current row.
bool tst_WindowNetConfigLab::selectDeviceWithMac(const QString &mac)
{
    QTableWidget *table = devicesTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        // The item in column 2 carries the device's index in devices(), since a row need not stand
        // at the same position as its list entry. An index out of range yields a default Device_t
        // from value().
        const int index = table->item(row, 2)->data(Qt::UserRole).toInt();
        if (window->devices().value(index).macAddress == mac) {
            table->setCurrentCell(row, 2);
            return table->currentRow() == row;
        }
    }
    return false;
}

// Compares the MAC as written, case included. An unknown MAC yields a default Device_t, so a
// device lost in the rescan fails the caller's comparison with a real address.
Device_t tst_WindowNetConfigLab::deviceWithMac(const QString &mac) const
{
    for (const Device_t &device : window->devices()) {
        if (device.macAddress == mac)
            return device;
    }
    return Device_t();
}

QStringList tst_WindowNetConfigLab::tableAddresses() const
{
    QStringList addresses;
    for (int row = 0; row < devicesTable()->rowCount(); ++row)
        addresses << devicesTable()->item(row, 4)->text();
    addresses.sort();
    return addresses;
}

// Searches the instruments, then the bridges, of one snapshot of the lab. Without a match the
// empty object gives empty strings, which fail the callers' comparisons.
QJsonObject tst_WindowNetConfigLab::labEntry(const QJsonObject &lab, const QString &mac)
{
    for (const char *kind : {"instruments", "bridges"}) {
        for (const QJsonValue &value : lab.value(QLatin1String(kind)).toArray()) {
            if (value.toObject().value("mac").toString() == mac)
                return value.toObject();
        }
    }
    return QJsonObject();
}

// Gathers whole entries in the lab's own order, so that comparing two snapshots reveals a change
// in any field.
QJsonArray tst_WindowNetConfigLab::labInterfaceEntries(const QJsonObject &lab,
                                                       const QString &interfaceName)
{
    QJsonArray entries;
    for (const char *kind : {"instruments", "bridges"}) {
        for (const QJsonValue &value : lab.value(QLatin1String(kind)).toArray()) {
            if (value.toObject().value("interface").toString() == interfaceName)
                entries.append(value);
        }
    }
    return entries;
}

void tst_WindowNetConfigLab::saveFromTheConfigurationPage_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("maskCell");    // null: as the page shows it
    QTest::addColumn<QString>("gatewayCell"); // null: as the page shows it
    QTest::addColumn<QString>("mask");        // sent
    QTest::addColumn<QString>("gateway");     // sent
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<QString>("message");

    const QString wait = "Wait for the configuration to be applied";
    // Null cells leave the page alone, so the expected mask and gateway are the ones it filled in
    // itself. An empty string is not null and would be written into the cells.
    QTest::newRow("power supply: new address")
            << "00:0A:35:20:00:01" << "10.30.0.10" << "10.30.0.110" << QString() << QString()
            << "255.255.255.0" << "10.30.0.1" << false << wait;
    QTest::newRow("tester: fixed mask and gateway, reboot message")
            << "00:0A:35:20:00:02" << "10.30.0.11" << "10.30.0.111" << "255.255.0.0"
            << "10.30.0.254" << "255.255.255.0" << "192.168.0.1" << false
            << "IP changed! reboot device to apply.";
    QTest::newRow("Varnox driver: fixed mask and gateway, bridge moved by IP-SETUP")
            << "00:20:4A:20:00:50" << "10.30.0.50" << "10.30.0.150" << "255.255.0.0"
            << "10.30.0.254" << "255.255.255.0" << "192.168.0.1" << true << wait;
}

void tst_WindowNetConfigLab::saveFromTheConfigurationPage()
{
    QFETCH(QString, mac);
    QFETCH(QString, current);
    QFETCH(QString, address);
    QFETCH(QString, maskCell);
    QFETCH(QString, gatewayCell);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(bool, bridge);
    QFETCH(QString, message);

    // The result is read without a QTRY macro, so the test counts on onScanDevices() returning
    // after the scan is done.
    window->onScanDevices();
    QCOMPARE(deviceWithMac(mac).ipAddress, current);
    QVERIFY(selectDeviceWithMac(mac));
    child<QPushButton>("configBtn")->click();

    auto *config = child<QTableWidget>("tableDeviceConfig");
    QCOMPARE(config->item(0, 1)->text(), current);
    QVERIFY(config->item(0, 1)->flags() & Qt::ItemIsEditable);
    config->item(0, 1)->setText(address);
    if (!maskCell.isNull()) {
        // Locked on the page, yet whatever the cells hold, these devices get the fixed values.
        QCOMPARE(config->item(1, 1)->text(), QStringLiteral("unknown"));
        QVERIFY(!(config->item(1, 1)->flags() & Qt::ItemIsEditable));
        // The editable flag binds the user's editing, not setText(), which is how values get into
        // locked cells.
        config->item(1, 1)->setText(maskCell);
        config->item(2, 1)->setText(gatewayCell);
    }

    QVERIFY(LabControl::reset());
    child<QPushButton>("saveConfBtn")->click();

    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Save Network Configuration"));
    QCOMPARE(boxes->requests.at(0).text, message);

    // The directed copy to the present address, then one broadcast from each interface; the
    // IP-SETUP after each broadcast for the device behind the bridge alone.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    QCOMPARE(sets.size(), 4);
    // The whole datagram is compared, 72 hex digits for 36 bytes. In the first row the prefix is
    // followed by 000a35200001, 2711, 0a1e006e, ffffff00, 0a1e0001 and 00000000.
    const QString setHex = setPrefix + macHex(mac) + "2711" + addressHex(address)
            + addressHex(mask) + addressHex(gateway) + dhcpOffHex;
    QStringList broadcastLinks;
    int directed = 0;
    for (const QJsonValue &value : sets) {
        const QJsonObject record = value.toObject();
        QCOMPARE(record.value("hex").toString(), setHex);
        if (record.value("to").toString() == QLatin1String("255.255.255.255")) {
            broadcastLinks << record.value("interface").toString();
        } else {
            ++directed;
            QCOMPARE(record.value("to").toString(), current);
            QCOMPARE(record.value("interface").toString(), QStringLiteral("lab2"));
        }
    }
    QCOMPARE(directed, 1);
    // The names show that the three broadcasts left from different interfaces; three from the same
    // one would give the same count.
    broadcastLinks.sort();
    QCOMPARE(broadcastLinks, QStringList({"lab0", "lab1", "lab2"}));
    const QJsonArray ipSetups = stats.value("ipSetupDatagrams").toArray();
    QStringList ipSetupLinks = recordInterfaces(ipSetups);
    ipSetupLinks.sort();
    QCOMPARE(ipSetupLinks, bridge ? QStringList({"lab0", "lab1", "lab2"}) : QStringList());
    for (const QJsonValue &value : ipSetups) {
        // The prefix is followed by the last two bytes of the MAC and the new address: 0050 and
        // 0a1e0096 for the bridge at 10.30.0.150. Without a bridge the list is empty and nothing
        // is compared.
        QCOMPARE(value.toObject().value("hex").toString(),
                 ipSetupPrefix + macHex(mac).right(4) + addressHex(address));
    }

    // The simulated device took the settings, and the window's rescan shows it.
    const QJsonObject entry = labEntry(LabControl::currentLab(), mac);
    QCOMPARE(entry.value("ip").toString(), address);
    // Read without waiting, so the click has to return after the window's own rescan.
    const Device_t rescanned = deviceWithMac(mac);
    QCOMPARE(rescanned.ipAddress, address);
    QVERIFY(tableAddresses().contains(address));
    // The old address must be gone too, or a device listed twice would pass.
    QVERIFY(!tableAddresses().contains(current));
    if (bridge) {
        QCOMPARE(rescanned.code, QStringLiteral("4200"));
    } else {
        QCOMPARE(entry.value("mask").toString(), mask);
        QCOMPARE(entry.value("gateway").toString(), gateway);
        QCOMPARE(rescanned.subnetMask, mask);
        QCOMPARE(rescanned.gateway, gateway);
    }
    QVERIFY(child<QPushButton>("scanBtn")->isEnabled());
}

void tst_WindowNetConfigLab::multiDeviceDialogEndToEnd()
{
    // lab2 left out: its devices are neither listed nor sent anything.
    QList<interfaces_t> selection = buildInterfaceList(hostAddressEntries(), {});
    for (interfaces_t &entry : selection)
        entry.selected = entry.name != QLatin1String("lab2");
    window->onSaveNetworkList(selection);
    window->onScanDevices();
    QCOMPARE(tableAddresses(), QStringList({"10.20.0.10", "192.168.0.10", "192.168.0.20"}));
    QCOMPARE(deviceWithMac("00:0A:35:30:00:01").dhcp, QStringLiteral("1"));
    // Reference for the interface left out. It must not be empty, or the comparison at the end
    // would pass with nothing to compare.
    const QJsonArray lab2Before = labInterfaceEntries(LabControl::currentLab(), "lab2");
    QVERIFY(!lab2Before.isEmpty());

    child<QAction>("actionAdvanced_network_config")->trigger();
    // QPointer turns null by itself when the dialog is destroyed, which is what the wait after
    // Apply watches for.
    QPointer<NewNetwSettings> dialog = window->findChild<NewNetwSettings *>();
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    QCOMPARE(table->rowCount(), 3);
    bool edited = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Column 2 holds the MAC and column 3 the address. The row is searched for because its
        // position is not assumed, and the flag proves that it was there.
        if (table->item(row, 2)->text() == QLatin1String("00:0A:35:30:00:02")) {
            table->item(row, 3)->setText("192.168.0.120");
            edited = true;
        }
    }
    QVERIFY(edited);

    QVERIFY(LabControl::reset());
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();

    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).kind, MessageBoxes::Kind::Information);
    QCOMPARE(boxes->requests.at(0).title, QStringLiteral("Upload csv-file"));
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("upload completed!"));
    QTRY_VERIFY(dialog.isNull());

    // Three set datagrams from each selected interface, each with DHCP off; the directed
    // copies go to 0.0.0.0 and stay on the host. No row is a bridge's: no IP-SETUP.
    const QJsonObject stats = setRecordsUpToNow();
    const QJsonArray sets = stats.value("setDatagrams").toArray();
    // 3 rows times 2 selected interfaces: the two unedited rows are sent as well.
    QCOMPARE(sets.size(), 6);
    QMap<QString, QStringList> macsByLink;
    for (const QJsonValue &value : sets) {
        const QJsonObject record = value.toObject();
        const QString hex = record.value("hex").toString();
        QCOMPARE(record.value("to").toString(), QStringLiteral("255.255.255.255"));
        QVERIFY(hex.startsWith(setPrefix));
        QVERIFY2(hex.endsWith(dhcpOffHex), qPrintable(hex));
        macsByLink[record.value("interface").toString()] << hex.mid(setPrefix.size(), 12);
    }
    QCOMPARE(macsByLink.keys(), QStringList({"lab0", "lab1"}));
    for (QStringList &macs : macsByLink) {
        macs.sort();
        QCOMPARE(macs, QStringList({"000a35300001", "000a35300002", "000a35300003"}));
    }
    // The adjacent literals join into 000a353000022711 before the first + is applied. Mask and
    // gateway are those of the row's unedited cells.
    const QString editedHex = setPrefix + "000a35300002" "2711" + addressHex("192.168.0.120")
            + addressHex("255.255.255.0") + addressHex("192.168.0.1") + dhcpOffHex;
    int editedCopies = 0;
    for (const QJsonValue &value : sets)
        editedCopies += value.toObject().value("hex").toString() == editedHex ? 1 : 0;
    QCOMPARE(editedCopies, 2);
    QCOMPARE(stats.value("ipSetupDatagrams").toArray().size(), 0);

    // The rescan shows the new address, and DHCP off on the power supply that had it on.
    QCOMPARE(tableAddresses(), QStringList({"10.20.0.10", "192.168.0.10", "192.168.0.120"}));
    QCOMPARE(deviceWithMac("00:0A:35:30:00:02").ipAddress, QStringLiteral("192.168.0.120"));
    QCOMPARE(deviceWithMac("00:0A:35:30:00:01").dhcp, QStringLiteral("0"));
    QCOMPARE(labInterfaceEntries(LabControl::currentLab(), "lab2"), lab2Before);
}

// Every interface selected, every device listed: the bridge's row alone carries the IP-SETUP,
// from each interface, and only the bridge moves.
void tst_WindowNetConfigLab::multiDeviceDialogMovesOnlyTheBridge()
{
    const QString bridgeMac = "00:20:4A:20:00:50";
    // Selected explicitly, so that the test does not depend on the interfaces another one left
    // out.
    QList<interfaces_t> selection = buildInterfaceList(hostAddressEntries(), {});
    for (interfaces_t &entry : selection)
        entry.selected = true;
    window->onSaveNetworkList(selection);
    window->onScanDevices();
    // Copy from before the change, the reference for the devices that must stay where they are.
    // Its six devices and the three interfaces give the 18 set datagrams expected below.
    const QList<Device_t> listed = window->devices();
    QCOMPARE(listed.size(), 6);
    QCOMPARE(deviceWithMac(bridgeMac).code, QStringLiteral("4200"));
    const QString moved = "10.30.0.160";
    QVERIFY(deviceWithMac(bridgeMac).ipAddress != moved);

    child<QAction>("actionAdvanced_network_config")->trigger();
    QPointer<NewNetwSettings> dialog = window->findChild<NewNetwSettings *>();
    QVERIFY(dialog);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    // Sorting by address can move the rows away from the order of the device list, so the IP-SETUP
    // has to follow the bridge's row and not a row number.
    table->sortByColumn(3, Qt::AscendingOrder);
    bool edited = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 2)->text() == bridgeMac) {
            table->item(row, 3)->setText(moved);
            edited = true;
        }
    }
    QVERIFY(edited);

    QVERIFY(LabControl::reset());
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.at(0).text, QStringLiteral("upload completed!"));
    QTRY_VERIFY(dialog.isNull());

    const QJsonObject stats = setRecordsUpToNow();
    QCOMPARE(stats.value("setDatagrams").toArray().size(), 6 * 3);
    const QJsonArray ipSetups = stats.value("ipSetupDatagrams").toArray();
    QStringList links = recordInterfaces(ipSetups);
    links.sort();
    QCOMPARE(links, QStringList({"lab0", "lab1", "lab2"}));
    for (const QJsonValue &value : ipSetups) {
        const QJsonObject record = value.toObject();
        QCOMPARE(record.value("hex").toString(), ipSetupPrefix + "0050" + addressHex(moved));
        QCOMPARE(record.value("applied").toBool(),
                 record.value("interface").toString() == QLatin1String("lab2"));
    }

    QCOMPARE(labEntry(LabControl::currentLab(), bridgeMac).value("ip").toString(), moved);
    QCOMPARE(deviceWithMac(bridgeMac).ipAddress, moved);
    // A device missing from the rescan fails here too, since its default Device_t does not have
    // the old address.
    for (const Device_t &device : listed) {
        if (device.macAddress != bridgeMac)
            QCOMPARE(deviceWithMac(device.macAddress).ipAddress, device.ipAddress);
    }
}

// From Import Plan to the confirmed rescan: the plan fills two rows (a third plan row has no
// device and is named), Apply sends, the rescan finds every row at its new settings.
void tst_WindowNetConfigLab::multiDeviceDialogImportPlanConfirmed()
{
    QList<interfaces_t> selection = buildInterfaceList(hostAddressEntries(), {});
    for (interfaces_t &entry : selection)
        entry.selected = entry.name != QLatin1String("lab2");
    window->onSaveNetworkList(selection);
    window->onScanDevices();
    QCOMPARE(window->devices().size(), 3);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("plan.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("macAddress,ipAddress,subnetMask,gateway\r\n"
               "00:0A:35:30:00:01,192.168.0.140,255.255.255.0,192.168.0.1\r\n"
               "00:0a:35:30:00:03,10.20.0.40,255.255.255.0,10.20.0.1\r\n"
               "00:0A:35:30:00:77,192.168.0.141,255.255.255.0,192.168.0.1\r\n");
    file.close();
    QStringList asked;
    // Answers the file prompt with the plan's path and notes the title asked for. The handler
    // refers to local variables, so it is taken away right after the import click.
    Prompts::setHandler([&asked, &path](const Prompts::Request &request) {
        asked << request.title;
        return path;
    });

    child<QAction>("actionAdvanced_network_config")->trigger();
    QPointer<NewNetwSettings> dialog = window->findChild<NewNetwSettings *>();
    QVERIFY(dialog);
    // The lab's records start here, so that what the import sends would show.
    QVERIFY(LabControl::reset());
    dialog->findChild<QPushButton *>(QStringLiteral("importBtn"))->click();
    Prompts::setHandler(nullptr);
    QCOMPARE(asked, QStringList{"Import Plan"});
    QCOMPARE(boxes->requests.size(), 1);
    QVERIFY2(boxes->requests.at(0).text.contains("00:0A:35:30:00:77 (line 4)"),
             qPrintable(boxes->requests.at(0).text));
    QMap<QString, QString> planned;
    // Keyed by the MAC in column 2, with the address from column 3, so the order of the rows does
    // not matter.
    for (const QStringList &row : dialog->tableRows())
        planned.insert(row.at(2), row.at(3));
    QCOMPARE(planned.value("00:0A:35:30:00:01"), QStringLiteral("192.168.0.140"));
    QCOMPARE(planned.value("00:0A:35:30:00:03"), QStringLiteral("10.20.0.40"));
    // Nothing is sent until Apply.
    const QJsonObject imported = setRecordsUpToNow();
    QCOMPARE(imported.value("setDatagrams").toArray().size(), 0);
    QCOMPARE(imported.value("ipSetupDatagrams").toArray().size(), 0);
    QCOMPARE(labEntry(LabControl::currentLab(), "00:0A:35:30:00:01").value("ip").toString(),
             deviceWithMac("00:0A:35:30:00:01").ipAddress);

    QVERIFY(LabControl::reset());
    dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->click();
    // The recorder keeps counting through the test: box 0 came from the import, box 1 from Apply.
    QCOMPARE(boxes->requests.size(), 2);
    QCOMPARE(boxes->requests.at(1).text, QStringLiteral("upload completed!"));
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(deviceWithMac("00:0A:35:30:00:01").ipAddress, QStringLiteral("192.168.0.140"));
    QCOMPARE(deviceWithMac("00:0A:35:30:00:03").ipAddress, QStringLiteral("10.20.0.40"));

    // The first dialog is gone, so this one was opened after Apply, to show how each row came out.
    const QList<NewNetwSettings *> open = window->findChildren<NewNetwSettings *>();
    QCOMPARE(open.size(), 1);
    auto *table = open.first()->findChild<QTableWidget *>(QStringLiteral("tableNetwSet"));
    QCOMPARE(table->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        // The device ending in 00:02 has no line in the plan, yet its row is expected to be
        // confirmed like the two planned ones.
        QCOMPARE(table->item(row, 6)->text(), QStringLiteral("answers at its new settings"));
    }
    QCOMPARE(labEntry(LabControl::currentLab(), "00:0A:35:30:00:01").value("ip").toString(),
             QStringLiteral("192.168.0.140"));
}

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it for the build to link.
QTEST_MAIN(tst_WindowNetConfigLab)
#include "tst_windownetconfig_lab.moc"
