/*
 * Feeds one fixed list of three interfaces to the JSON, CSV and table formatters and checks what
 * comes out. JSON and CSV are parsed back, so those tests compare values, while the table is
 * checked by how its lines start and end. The empty list has a test of its own, since each format
 * answers it differently.
 */
#include "cli/interfaceformat.h"
#include "csvreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Two entries share the name lab0, so output keyed by name would lose one. The comma in the second
// name makes quoting necessary in CSV.
const QList<interfaces_t> interfaces = {{"lab0", "192.168.1.1", "255.255.254.0", true},
                                        {"Wi-Fi, 2", "10.0.0.5", "255.255.255.0", false},
                                        {"lab0", "192.168.7.1", "255.255.255.0", true}};

} // namespace

// The interface list as JSON, CSV and table.
class tst_InterfaceFormat : public QObject
{
    Q_OBJECT

private slots:
    void json();
    void csv();
    void table();
    void nothing();
};

void tst_InterfaceFormat::json()
{
    const QJsonDocument document = QJsonDocument::fromJson(
            InterfaceFormat::toJson(interfaces).toUtf8());
    const QJsonArray array = document.array();
    QCOMPARE(array.size(), interfaces.size());
    for (int i = 0; i < interfaces.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        QCOMPARE(object.size(), 4);
        QCOMPARE(object.value("name").toString(), interfaces.at(i).name);
        QCOMPARE(object.value("ip").toString(), interfaces.at(i).ip);
        QCOMPARE(object.value("mask").toString(), interfaces.at(i).mask);
        // toBool() gives false for a value of another type, so without this check a string "false"
        // would pass for the second entry.
        QVERIFY(object.value("selected").isBool());
        QCOMPARE(object.value("selected").toBool(), interfaces.at(i).selected);
    }
}

void tst_InterfaceFormat::csv()
{
    bool ok = false;
    const QList<QStringList> records = readCsv(InterfaceFormat::toCsv(interfaces), &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 1 + interfaces.size());
    // Record 0 is the header, so interface i sits at record i + 1, and the name with the comma
    // must come back as one field of record 2.
    QCOMPARE(records.first(), QStringList({"name", "ip", "mask", "selected"}));
    QCOMPARE(records.at(2), QStringList({"Wi-Fi, 2", "10.0.0.5", "255.255.255.0", "false"}));
    QCOMPARE(records.at(3), QStringList({"lab0", "192.168.7.1", "255.255.255.0", "true"}));
}

void tst_InterfaceFormat::table()
{
    // The header and three rows make the four lines expected; a closing count would be a fifth.
    const QStringList lines = InterfaceFormat::toTable(interfaces).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith("Name"));
    QVERIFY(lines.at(1).startsWith("lab0 "));
    QVERIFY(lines.at(1).endsWith("yes"));
    QVERIFY(lines.at(2).startsWith("Wi-Fi, 2"));
    QVERIFY(lines.at(2).endsWith("no"));
}

void tst_InterfaceFormat::nothing()
{
    QCOMPARE(QJsonDocument::fromJson(InterfaceFormat::toJson({}).toUtf8()).array().size(), 0);
    QCOMPARE(InterfaceFormat::toCsv({}), QStringLiteral("name,ip,mask,selected\r\n"));
    QVERIFY(InterfaceFormat::toTable({}).startsWith("No network interface"));
}

QTEST_GUILESS_MAIN(tst_InterfaceFormat)
#include "tst_interfaceformat.moc"
