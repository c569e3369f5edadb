/*
 * Runs three hand-built device records through the JSON, CSV and table output of DeviceFormat and
 * compares what comes back with the records themselves. JSON is parsed again by Qt and CSV by
 * readCsv, so a quoting slip shows as a changed field. The table is checked as text, since it
 * escapes what a terminal cannot show. The records sit in one constant list that the slots only
 * read, so the slots need no order among them. Fields are addressed by index, and the name list
 * has to run parallel to those indices.
 */
#include "../cli/csvreader.h"
#include "report/deviceformat.h"
#include "report/textoutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Commas and double quotes in the texts force CSV quoting and JSON escaping. The brand is left
// unset, so an untouched field is covered too.
Device_t powerSupply()
{
    Device_t device;
    device.code = "1100";
    device.moduleId = "MOD-A";
    device.group = "Power Supply, bipolar";
    device.description = "Bipolar \"fast\" supply";
    device.serialNumber = "PS-2001, \"rev A\"";
    device.firmwareVersion = "2.14";
    device.macAddress = "00:0A:35:20:00:01";
    device.ipAddress = "192.168.0.10";
    device.subnetMask = "255.255.255.0";
    device.gateway = "192.168.0.1";
    device.dhcp = "1";
    return device;
}

// Holds non-ASCII letters, both forms of line break, and extra info whose values contain the "="
// and ";" that extraInfoText() itself uses as separators.
Device_t jsonInstrument()
{
    Device_t device;
    device.code = "2300";
    device.serialNumber = QString::fromUtf8("Ångström-µ-日本");
    device.description = "line1\nline2\r\nline3";
    device.macAddress = "00:0A:35:20:00:02";
    device.ipAddress = "192.168.0.20";
    // Each pair is a map of its own: the list keeps the order of the pairs, while a single QMap
    // would sort them by key.
    device.extraInfo = {{{"ALPHA", "x,y"}}, {{"NOTE", "a=b"}}, {{QString::fromUtf8("ZÜRICH"),
                                                                QString::fromUtf8("Grüße;")}}};
    return device;
}

Device_t beamlineWithZeros()
{
    // A beamline module identifier is four characters, zero bytes included.
    Device_t device;
    device.code = "2100";
    // The zeros are appended as QChar because a zero inside a literal would end the text there.
    device.moduleId = QString("B1") + QChar(0) + QChar(0);
    device.firmwareVersion = "1.2.03";
    device.macAddress = "00:0A:35:20:00:03";
    device.dhcp = "";
    return device;
}

const QList<Device_t> devices = {powerSupply(), jsonInstrument(), beamlineWithZeros()};

using ExtraInfo = QList<QMap<QString, QString>>;

} // namespace

// A scan's result as JSON, CSV and table: read back field by field.
class tst_DeviceFormat : public QObject
{
    Q_OBJECT

private slots:
    void fieldNamesFollowTheRecord();
    void jsonCarriesEveryText();
    void jsonOfNothingIsAnEmptyArray();
    void csvCarriesEveryText();
    void csvOfNothingIsTheHeader();
    void extraInfoText_data();
    void extraInfoText();
    void tableForPeople();
    void tableOfNothing();
    void warnings_data();
    void warnings();
};

void tst_DeviceFormat::fieldNamesFollowTheRecord()
{
    const QStringList names = DeviceFormat::fieldNames();
    // extraInfo follows the text fields without being one of them, hence one name more.
    QCOMPARE(names.size(), Device_t::textFieldCount + 1);
    QCOMPARE(names.first(), QStringLiteral("code"));
    QCOMPARE(names.at(7), QStringLiteral("macAddress"));
    QCOMPARE(names.at(11), QStringLiteral("dhcp"));
    QCOMPARE(names.last(), QStringLiteral("extraInfo"));
    // Each name stands at the index of its field.
    Device_t device;
    // Writes each name through its index and reads some back through the members, which ties
    // index, name and member together: what goes in at index 0 must come out of device.code.
    for (int i = 0; i < Device_t::textFieldCount; ++i)
        device.setField(i, names.at(i));
    QCOMPARE(device.code, QStringLiteral("code"));
    QCOMPARE(device.firmwareVersion, QStringLiteral("firmwareVersion"));
    QCOMPARE(device.subnetMask, QStringLiteral("subnetMask"));
}

void tst_DeviceFormat::jsonCarriesEveryText()
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
            DeviceFormat::toJson(devices).toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    const QJsonArray array = document.array();
    QCOMPARE(array.size(), devices.size());
    const QStringList names = DeviceFormat::fieldNames();
    for (int d = 0; d < devices.size(); ++d) {
        const QJsonObject object = array.at(d).toObject();
        // The names scripts rely on, written out: the formatter's own list could drift.
        QStringList keys = object.keys();
        QStringList expectedKeys = {"code", "moduleId", "group", "description", "brand",
                                    "serialNumber", "firmwareVersion", "macAddress", "ipAddress",
                                    "subnetMask", "gateway", "dhcp", "extraInfo"};
        // Members of a JSON object have no order, so both lists are sorted first. A missing or
        // additional key, "warnings" for instance, still makes them differ.
        keys.sort();
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
        for (int i = 0; i < Device_t::textFieldCount; ++i) {
            // toString() returns an empty text for a missing or non-string value, so without this
            // check an absent brand would pass for the empty one.
            QVERIFY(object.value(names.at(i)).isString());
            QCOMPARE(object.value(names.at(i)).toString(), devices.at(d).field(i));
        }
        const QJsonArray extra = object.value("extraInfo").toArray();
        QCOMPARE(extra.size(), devices.at(d).extraInfo.size());
        for (int e = 0; e < extra.size(); ++e) {
            const QJsonObject entry = extra.at(e).toObject();
            const QMap<QString, QString> &pair = devices.at(d).extraInfo.at(e);
            // One object per pair keeps the order of the list, which a single object for all pairs
            // would lose.
            QCOMPARE(entry.size(), 1);
            QCOMPARE(entry.keys().first(), pair.firstKey());
            QCOMPARE(entry.value(pair.firstKey()).toString(), pair.first());
        }
    }
}

void tst_DeviceFormat::jsonOfNothingIsAnEmptyArray()
{
    const QJsonDocument document = QJsonDocument::fromJson(DeviceFormat::toJson({}).toUtf8());
    // Needed beside the next check: a failed parse gives a null document, whose array() is empty
    // as well.
    QVERIFY(document.isArray());
    QVERIFY(document.array().isEmpty());
}

void tst_DeviceFormat::csvCarriesEveryText()
{
    bool ok = false;
    const QList<QStringList> records = readCsv(DeviceFormat::toCsv(devices), &ok);
    QVERIFY(ok);
    // The line breaks in the description of jsonInstrument() must stay inside their quoted field;
    // if they ended a record, there would be more than 1 + 3.
    QCOMPARE(records.size(), 1 + devices.size());
    QCOMPARE(records.first(), DeviceFormat::fieldNames() << "warnings");
    for (int d = 0; d < devices.size(); ++d) {
        const QStringList &record = records.at(1 + d);
        // The text fields, then extraInfo, then warnings: 12 + 2 = 14 columns.
        QCOMPARE(record.size(), Device_t::textFieldCount + 2);
        for (int i = 0; i < Device_t::textFieldCount; ++i)
            QCOMPARE(record.at(i), devices.at(d).field(i));
        QCOMPARE(record.at(Device_t::textFieldCount), DeviceFormat::extraInfoText(devices.at(d)));
        // No warnings were passed, yet the column stays, so the number of columns does not depend
        // on the scan.
        QCOMPARE(record.last(), QString());
    }
    // Separators inside a value are not escaped: NOTE with the value "a=b" becomes "NOTE=a=b".
    QCOMPARE(records.at(2).at(Device_t::textFieldCount),
             QString::fromUtf8("ALPHA=x,y;NOTE=a=b;ZÜRICH=Grüße;"));
}

void tst_DeviceFormat::csvOfNothingIsTheHeader()
{
    QCOMPARE(DeviceFormat::toCsv({}),
             QStringLiteral("code,moduleId,group,description,brand,serialNumber,"
                            "firmwareVersion,macAddress,ipAddress,subnetMask,gateway,dhcp,"
                            "extraInfo,warnings\r\n"));
}

void tst_DeviceFormat::extraInfoText_data()
{
    QTest::addColumn<ExtraInfo>("extra");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << ExtraInfo() << "";
    QTest::newRow("one pair") << ExtraInfo{{{"X", "y"}}} << "X=y";
    QTest::newRow("pairs in their order")
            << ExtraInfo{{{"ZETA", "z"}}, {{"ALPHA", "a"}}}
            << "ZETA=z;ALPHA=a";
    QTest::newRow("empty value") << ExtraInfo{{{"K", ""}}} << "K=";
}

void tst_DeviceFormat::extraInfoText()
{
    // QFETCH is a macro and would split a type written with a comma, such as QMap<QString,
    // QString>, into two arguments; the alias avoids that.
    QFETCH(ExtraInfo, extra);
    QFETCH(QString, text);

    Device_t device;
    device.extraInfo = extra;
    QCOMPARE(DeviceFormat::extraInfoText(device), text);
}

void tst_DeviceFormat::tableForPeople()
{
    const QStringList lines = DeviceFormat::toTable(devices).split('\n', Qt::SkipEmptyParts);
    // Header, one line per device and the closing count: 1 + 3 + 1 = 5. A raw line feed in a cell
    // would raise the number.
    QCOMPARE(lines.size(), 1 + devices.size() + 1);
    QVERIFY(lines.first().startsWith("Code"));
    QVERIFY(lines.first().contains("MAC address"));
    for (int d = 0; d < devices.size(); ++d) {
        const QString &line = lines.at(1 + d);
        QVERIFY2(line.startsWith(devices.at(d).code), qPrintable(line));
        QVERIFY(line.contains(devices.at(d).macAddress));
        for (const QChar c : line)
            QVERIFY(c.unicode() >= 0x20);
    }
    // The instrument's line break and zero characters are shown, not obeyed.
    QVERIFY(lines.at(3).contains("B1\\x00\\x00"));
    QVERIFY(lines.at(2).contains(QString::fromUtf8("Ångström-µ-日本")));
    QCOMPARE(lines.last(), QStringLiteral("3 instruments found."));

    const QStringList one = DeviceFormat::toTable({powerSupply()}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(one.last(), QStringLiteral("1 instrument found."));
}

void tst_DeviceFormat::tableOfNothing()
{
    QCOMPARE(DeviceFormat::toTable({}), QStringLiteral("No instruments found.\n"));
}

// The .moc include is needed because the Q_OBJECT class is defined in a .cpp file. The warnings
// slots can be defined below it, since main and the moc code need only their declarations.
QTEST_GUILESS_MAIN(tst_DeviceFormat)
#include "tst_deviceformat.moc"

// Each format with and without warnings: JSON only where there are any, CSV always a last column.
void tst_DeviceFormat::warnings_data()
{
    QTest::addColumn<QList<QStringList>>("warnings");
    QTest::newRow("none given") << QList<QStringList>{};
    // Has to give the same output as no list at all, so the JSON gets no "warnings" key here
    // either.
    QTest::newRow("all empty") << QList<QStringList>{{}, {}, {}};
    QTest::newRow("one on the second")
            << QList<QStringList>{{}, {"Address conflict: x, \"y\"; z"}, {}};
    QTest::newRow("two on the first, fewer entries than devices")
            << QList<QStringList>{{"first, one", "second\nline"}};
}

void tst_DeviceFormat::warnings()
{
    QFETCH(QList<QStringList>, warnings);
    // The list may be shorter than the devices. In the last row it has one entry, so devices 1 and
    // 2 count as having no warnings.
    const auto expectedAt = [&warnings](int d) {
        return d < warnings.size() ? warnings.at(d) : QStringList();
    };

    const QJsonArray array = QJsonDocument::fromJson(
            DeviceFormat::toJson(devices, warnings).toUtf8()).array();
    QCOMPARE(array.size(), devices.size());
    for (int d = 0; d < devices.size(); ++d) {
        const QJsonObject object = array.at(d).toObject();
        // Checked apart from the texts, because toArray() makes an absent key look like an empty
        // array.
        QCOMPARE(object.contains("warnings"), !expectedAt(d).isEmpty());
        QStringList texts;
        for (const QJsonValue value : object.value("warnings").toArray())
            texts << value.toString();
        QCOMPARE(texts, expectedAt(d));
        QCOMPARE(object.value("macAddress").toString(), devices.at(d).macAddress);
    }

    bool ok = false;
    const QList<QStringList> records = readCsv(DeviceFormat::toCsv(devices, warnings), &ok);
    QVERIFY(ok);
    QCOMPARE(records.first().last(), QStringLiteral("warnings"));
    for (int d = 0; d < devices.size(); ++d) {
        const QStringList &record = records.at(1 + d);
        QCOMPARE(record.size(), Device_t::textFieldCount + 2);
        QCOMPARE(record.at(7), devices.at(d).macAddress);
        // Several warnings share one field, joined by line feeds: the last row gives "first,
        // one\nsecond\nline" for device 0.
        QCOMPARE(record.last(), expectedAt(d).join('\n'));
    }

    const QString table = DeviceFormat::toTable(devices, warnings);
    for (int d = 0; d < devices.size(); ++d) {
        const bool marked = !expectedAt(d).isEmpty();
        const QString address = devices.at(d).ipAddress;
        // beamlineWithZeros() has no address. Searching for the bare " (!)" would then find the
        // mark of another device and fail the comparison.
        if (address.isEmpty())
            continue;
        QCOMPARE(table.contains(address + " (!)"), marked);
        // The table shows warnings in printable form, so "second\nline" has to be looked up with
        // its line feed escaped.
        for (const QString &text : expectedAt(d))
            QVERIFY2(table.contains(TextOutput::printable(text)), qPrintable(table));
    }
}
