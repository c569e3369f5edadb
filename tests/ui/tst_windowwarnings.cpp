/*
 * Feeds hand-made device records to a real main window, with no network behind it, and checks what
 * the window then shows and exports. Records go in through showDevices(); results are read from
 * child widgets found by object name, from warnings(), and from the exported file read back. Each
 * test gets a new window and message-box recorder from init(), and tests that export replace the
 * file dialog with their own answer before triggering the action.
 */
#include "ui/mainwindow.h"
#include "uitestsupport.h"

#include "../cli/csvreader.h"
#include "report/deviceformat.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

interfaces_t labInterface(const QString &ip, const QString &mask, bool selected = true)
{
    interfaces_t entry;
    entry.name = QStringLiteral("lab0");
    entry.ip = ip;
    entry.mask = mask;
    entry.selected = selected;
    return entry;
}

const QList<interfaces_t> interfaces = {labInterface("192.168.0.1", "255.255.255.0")};

// UiTest::device() builds the MAC from the last two characters of the code, so 1100, 2100, 3100
// and 1300 would all end in 00. Conflict texts name the other device by MAC, so each record needs
// its own.
Device_t withMac(Device_t record, const QString &mac)
{
    record.macAddress = mac;
    return record;
}

// Two on one address, one on a factory subnet, one plain.
QList<Device_t> troubledLab()
{
    // Tests refer to these records by position: 0 and 1 conflict, 2 is off the subnet, 3 has no
    // warning. A change of order must be carried into the expected values below.
    return {withMac(UiTest::device("1100", "192.168.0.20"), "00:0A:35:00:01:01"),
            withMac(UiTest::device("2100", "192.168.0.20"), "00:0A:35:00:01:02"),
            withMac(UiTest::device("3100", "10.1.1.5"), "00:0A:35:00:01:03"),
            withMac(UiTest::device("1300", "192.168.0.30"), "00:0A:35:00:01:04")};
}

} // namespace

// The window's warnings on the device table, the information and configuration pages, and the
// export of the list.
class tst_WindowWarnings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tableFlagsTheAddressCell();
    void infoPageWarningRow_data();
    void infoPageWarningRow();
    void suggestionOnlyOnRequest();
    void suggestionLockedForRecoveryDevices();
    void exportDisabledForAnEmptyList();
    void exportReadsBack_data();
    void exportReadsBack();
    void exportCancelledWritesNothing();
    void exportFailureIsReported();

private:
    // Matches both object name and widget type; a mismatch in either gives null, and the printed
    // name then tells which lookup failed.
    template<typename T>
    T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no child %s", name);
        return widget;
    }
    QTableWidget *table() const { return child<QTableWidget>("tableWidgetDeviceFirstTable"); }
    int rowOfDevice(int index) const;
    void selectDevice(int index);

    // Members are destroyed in reverse order, so the temporary home outlasts the recorder and the
    // window.
    std::unique_ptr<UiTest::TemporaryHome> home;
    std::unique_ptr<UiTest::MessageBoxRecorder> boxes;
    std::unique_ptr<MainWindow> window;
};

void tst_WindowWarnings::initTestCase()
{
    // Made once, before init() builds the first window, because it redirects the settings location
    // through environment variables of the whole process.
    home = std::make_unique<UiTest::TemporaryHome>();
    QVERIFY(home->isValid());
}

void tst_WindowWarnings::init()
{
    // In place before the window is built, so a box raised during construction is answered too.
    boxes = std::make_unique<UiTest::MessageBoxRecorder>();
    window = UiTest::offlineWindow();
    // Default for tests that expect no export. qFail() records the failure but does not leave the
    // lambda, so an empty path still has to be returned.
    window->setExportFileDialog(
            [](QWidget *, const QString &, const QString &, const QString &, QString *) {
                QTest::qFail("the window asked for a file unexpectedly", __FILE__, __LINE__);
                return QString();
            });
}

void tst_WindowWarnings::cleanup()
{
    window.reset();
    // Must happen before the next init(): assigning a new recorder over a live one would install
    // the new handler first, and the old destructor would then clear it.
    boxes.reset();
}

// Translates a position in the list given to showDevices() into a table row, using the index
// stored under Qt::UserRole in column 2, so tests do not depend on row order. Gives -1 if no row
// carries the index.
int tst_WindowWarnings::rowOfDevice(int index) const
{
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->item(row, 2)->data(Qt::UserRole).toInt() == index)
            return row;
    }
    return -1;
}

// A failed check here marks the test as failed but returns from this helper only, not from the
// calling test.
void tst_WindowWarnings::selectDevice(int index)
{
    const int row = rowOfDevice(index);
    QVERIFY(row >= 0);
    table()->setCurrentCell(row, 2);
    QCOMPARE(table()->currentRow(), row);
}

void tst_WindowWarnings::tableFlagsTheAddressCell()
{
    window->showDevices(troubledLab(), interfaces);
    QCOMPARE(table()->columnCount(), 6);
    QCOMPARE(table()->rowCount(), 4);
    const QStringList expectedTips = {
            "Address conflict: 192.168.0.20 is also used by 00:0A:35:00:01:02.",
            "Address conflict: 192.168.0.20 is also used by 00:0A:35:00:01:01.",
            "subnet 10.1.1.0/24",
            ""};
    for (int index = 0; index < 4; ++index) {
        const QTableWidgetItem *address = table()->item(rowOfDevice(index), 4);
        QCOMPARE(address->text(), troubledLab().at(index).ipAddress);
        const bool flagged = !expectedTips.at(index).isEmpty();
        QCOMPARE(!address->icon().isNull(), flagged);
        if (flagged)
            QVERIFY2(address->toolTip().contains(expectedTips.at(index)),
                     qPrintable(address->toolTip()));
        else
            QCOMPARE(address->toolTip(), QString());
    }
    // One entry per record, including the record without a warning, so the list can be indexed
    // like the devices.
    QCOMPARE(window->warnings().size(), 4);
}

void tst_WindowWarnings::infoPageWarningRow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("conflict") << 0 << "also used by 00:0A:35:00:01:02";
    QTest::newRow("unreachable") << 2 << "configuration page";
    QTest::newRow("no warning") << 3 << "";
}

void tst_WindowWarnings::infoPageWarningRow()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    window->showDevices(troubledLab(), interfaces);
    selectDevice(index);
    auto *info = child<QTableWidget>("tableInfo");
    // Ten rows of the record, none of extra information, then the warning if any.
    QCOMPARE(info->rowCount(), text.isEmpty() ? 10 : 11);
    if (text.isEmpty())
        return;
    // Row 10 is the eleventh row, which exists only for a record with a warning; hence the early
    // return above.
    QCOMPARE(info->item(10, 0)->text(), QStringLiteral("Warning:"));
    QVERIFY2(info->item(10, 1)->text().contains(text), qPrintable(info->item(10, 1)->text()));
}

void tst_WindowWarnings::suggestionOnlyOnRequest()
{
    window->showDevices(troubledLab(), interfaces);
    auto *button = child<QPushButton>("suggestAddressBtn");
    auto *label = child<QLabel>("labelSuggestedAddress");
    auto *config = child<QTableWidget>("tableDeviceConfig");
    // isHidden() reads the widget's own hide state. isVisible() would also be false for a shown
    // widget whose window is not on screen.
    QVERIFY(button->isHidden());

    selectDevice(3);
    QVERIFY(button->isHidden());
    QVERIFY(label->isHidden());

    selectDevice(2);
    QVERIFY(!button->isHidden());
    QVERIFY(button->isEnabled());
    // Not used by any record (.20, .30, the gateway .1) nor the interface.
    QVERIFY2(label->text().contains("192.168.0.2"), qPrintable(label->text()));
    // Selecting the device only offers the address in the label; the cell keeps the device's own
    // until the button is clicked.
    QCOMPARE(config->item(0, 1)->text(), QStringLiteral("10.1.1.5"));
    button->click();
    QCOMPARE(config->item(0, 1)->text(), QStringLiteral("192.168.0.2"));
    QVERIFY(config->item(0, 1)->flags() & Qt::ItemIsEditable);
    // The mask and gateway cells stay as the device has them.
    QCOMPARE(config->item(1, 1)->text(), QStringLiteral("255.255.255.0"));
    QVERIFY(boxes->requests.isEmpty());
}

void tst_WindowWarnings::suggestionLockedForRecoveryDevices()
{
    window->showDevices({withMac(UiTest::device("1F80", "10.1.1.5"), "00:0A:35:00:02:01")},
                        interfaces);
    selectDevice(0);
    auto *button = child<QPushButton>("suggestAddressBtn");
    auto *config = child<QTableWidget>("tableDeviceConfig");
    QVERIFY(!button->isHidden());
    QVERIFY(!button->isEnabled());
    // click() does nothing on a disabled button, so the address cell must keep its value.
    button->click();
    QCOMPARE(config->item(0, 1)->text(), QStringLiteral("10.1.1.5"));
}

void tst_WindowWarnings::exportDisabledForAnEmptyList()
{
    auto *action = child<QAction>("actionExport_List");
    QVERIFY(!action->isEnabled());
    window->showDevices(troubledLab(), interfaces);
    QVERIFY(action->isEnabled());
    // Going back to an empty list must disable the action again, not just leave it disabled at the
    // start.
    window->showDevices({}, interfaces);
    QVERIFY(!action->isEnabled());
}

void tst_WindowWarnings::exportReadsBack_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("filter"); // 0 CSV, 1 JSON
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("json");
    // An extension in the typed name wins over the chosen filter, whatever its case: "list.JSON"
    // with the CSV filter still gives JSON. Without one, the filter decides and its extension is
    // appended, so "list" becomes "list.csv" or "list.json".
    QTest::newRow("csv by name") << "list.csv" << 1 << "list.csv" << false;
    QTest::newRow("json by name") << "list.JSON" << 0 << "list.JSON" << true;
    QTest::newRow("csv by filter") << "list" << 0 << "list.csv" << false;
    QTest::newRow("json by filter") << "list" << 1 << "list.json" << true;
}

void tst_WindowWarnings::exportReadsBack()
{
    QFETCH(QString, fileName);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QFETCH(bool, json);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList offeredFilters;
    window->setExportFileDialog([&](QWidget *,
                                    const QString &,
                                    const QString &,
                                    const QString &filters,
                                    QString *selected) {
        // Qt separates the filters of a file dialog with two semicolons; the test picks one by
        // index, as a user would.
        offeredFilters = filters.split(";;");
        *selected = offeredFilters.value(filter);
        return dir.filePath(fileName);
    });
    QList<Device_t> devices = troubledLab();
    // The value "a;b,c" holds characters that can act as separators, so the export must keep them
    // inside one field.
    devices[3].extraInfo = {{{"TEMP", "41.5"}}, {{"MODE", "a;b,c"}}};
    window->showDevices(devices, interfaces);
    child<QAction>("actionExport_List")->trigger();
    QVERIFY(boxes->requests.isEmpty());
    QCOMPARE(offeredFilters.size(), 2);
    QVERIFY(offeredFilters.at(0).contains("*.csv"));
    QVERIFY(offeredFilters.at(1).contains("*.json"));

    QFile file(dir.filePath(written));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString text = QString::fromUtf8(file.readAll());
    const QList<QStringList> warnings = window->warnings();
    const QStringList names = DeviceFormat::fieldNames();
    if (json) {
        const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
        QCOMPARE(array.size(), devices.size());
        for (int d = 0; d < devices.size(); ++d) {
            const QJsonObject object = array.at(d).toObject();
            for (int i = 0; i < Device_t::textFieldCount; ++i)
                QCOMPARE(object.value(names.at(i)).toString(), devices.at(d).field(i));
            // A missing key reads as an empty array, which matches the records without extra
            // information.
            const QJsonArray extra = object.value("extraInfo").toArray();
            QCOMPARE(extra.size(), devices.at(d).extraInfo.size());
            for (int e = 0; e < extra.size(); ++e) {
                // Each map in the test data holds a single pair, so comparing the first key and
                // value covers it.
                const QMap<QString, QString> &pair = devices.at(d).extraInfo.at(e);
                QCOMPARE(extra.at(e).toObject().value(pair.firstKey()).toString(), pair.first());
            }
            QStringList texts;
            for (const QJsonValue value : object.value("warnings").toArray())
                texts << value.toString();
            QCOMPARE(texts, warnings.at(d));
            // An absent key and an empty array read the same above, so this separately requires
            // that record 3 has no "warnings" key at all.
            QCOMPARE(object.contains("warnings"), d != 3);
        }
        return;
    }
    bool ok = false;
    const QList<QStringList> records = readCsv(text, &ok);
    QVERIFY(ok);
    QCOMPARE(records.first(), DeviceFormat::csvFieldNames());
    // The header comes first, so four devices make five records and device d is at 1 + d.
    QCOMPARE(records.size(), 1 + devices.size());
    for (int d = 0; d < devices.size(); ++d) {
        const QStringList &record = records.at(1 + d);
        for (int i = 0; i < Device_t::textFieldCount; ++i)
            QCOMPARE(record.at(i), devices.at(d).field(i));
        // Column order is the text fields, then extra information, with the warnings last, joined
        // by line breaks into one field.
        QCOMPARE(record.at(Device_t::textFieldCount), DeviceFormat::extraInfoText(devices.at(d)));
        QCOMPARE(record.last(), warnings.at(d).join('\n'));
        QCOMPARE(record.last().isEmpty(), d == 3);
    }
}

void tst_WindowWarnings::exportCancelledWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    int asked = 0;
    window->setExportFileDialog(
            [&](QWidget *, const QString &, const QString &, const QString &, QString *) {
                ++asked;
                // An empty path stands for a cancelled dialog. The counter proves that the dialog
                // was reached, and the empty recorder that cancelling is not reported as an error.
                return QString();
            });
    window->showDevices(troubledLab(), interfaces);
    child<QAction>("actionExport_List")->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(boxes->requests.isEmpty());
}

void tst_WindowWarnings::exportFailureIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The parent folders are never created, so the file cannot be opened for writing.
    const QString path = dir.filePath("missing/folder/list.csv");
    window->setExportFileDialog(
            [&](QWidget *, const QString &, const QString &, const QString &, QString *) {
                return path;
            });
    window->showDevices(troubledLab(), interfaces);
    child<QAction>("actionExport_List")->trigger();
    QCOMPARE(boxes->requests.size(), 1);
    QCOMPARE(boxes->requests.first().kind, MessageBoxes::Kind::Critical);
    QCOMPARE(boxes->requests.first().title, QStringLiteral("Export List"));
    QVERIFY(!QFile::exists(path));
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it.
QTEST_MAIN(tst_WindowWarnings)
#include "tst_windowwarnings.moc"
