/*
 * Feeds AddressPlan small CSV and JSON texts and hand-made scan lists, and compares status, rows,
 * messages and line numbers with expected ones. A plan passes through three stages here: reading
 * turns bytes into rows or errors, the scan check compares rows with the devices found, and the
 * outcome compares one row with a later scan. Each stage is tested on its own, so the later two
 * take rows built by a helper, not rows that were read. Expected messages are mostly compared by
 * their beginning, which ties the tests to wording, field name and line. Apart from one temporary
 * directory, the tests share only constants.
 */
#include "netconfig/addressplan.h"

// QTest keeps table values in QVariant, so the row type must be known to the meta-type system.
// Declaring it here also covers QList<AddressPlanRow>, which Qt derives from the element type.
Q_DECLARE_METATYPE(AddressPlanRow)

#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray header = "macAddress,ipAddress,subnetMask,gateway,dhcp\n";

quint32 address(const char *text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

// Builds a device as a scan would list it, with its settings as texts. Mask, gateway and DHCP off
// match what row() puts into a plan row, so such a pair differs only in what a test changes on
// purpose.
Device_t record(const QString &code, const QString &mac, const QString &ip)
{
    Device_t device;
    device.code = code;
    device.macAddress = mac;
    device.ipAddress = ip;
    device.subnetMask = "255.255.255.0";
    device.gateway = "192.168.0.1";
    device.dhcp = "0";
    return device;
}

// Builds a plan row without going through the reader. The line stays 0 unless given; tests that
// compare messages must pass it, because the messages quote it.
AddressPlanRow row(const QString &mac, const char *ip, bool dhcp = false, int line = 0)
{
    AddressPlanRow planRow;
    planRow.line = line;
    planRow.macAddress = mac;
    // The copy is needed because remove() changes the string in place. "00:0A:35:00:00:01" becomes
    // "000A35000001" and then six bytes, which have to agree with the text form kept in
    // macAddress.
    planRow.mac = QByteArray::fromHex(QString(mac).remove(':').toLatin1());
    planRow.ip = address(ip);
    planRow.mask = address("255.255.255.0");
    planRow.gateway = address("192.168.0.1");
    planRow.dhcp = dhcp;
    return planRow;
}

} // namespace

// Address plans read from CSV and JSON, with every refusal naming its line and field; the
// checks against a scan and the outcome a later scan shows.
class tst_AddressPlan : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by name: the slot ending in _data runs first and the
    // test then runs once for each row it added. Renaming one of the two means renaming the other.
    void readsPlans_data();
    void readsPlans();
    void refusals_data();
    void refusals();
    void gatewayOutsideIsAWarning();
    void exportReadsBack();
    void scanExportIsAPlan();
    void fileBounds();
    void checkAgainstScan_data();
    void checkAgainstScan();
    void outcome_data();
    void outcome();
};

// The four expected lists run in parallel, one entry per plan row. The line is where a row starts
// in the text, counted from 1, not the number of the record.
void tst_AddressPlan::readsPlans_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QList<bool>>("dhcp");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("csv, two rows") << header + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,"
                                               "192.168.0.1,0\n"
                                               "00-0a-35-00-00-02,192.168.0.22,255.255.255.0,"
                                               "192.168.0.1,1\n"
                                   << QStringList{"00:0A:35:00:00:01", "00-0a-35-00-00-02"}
                                   << QStringList{"192.168.0.21", "192.168.0.22"}
                                   << QList<bool>{false, true} << QList<int>{2, 3};
    // A byte order mark left in place would become part of the first column name, and macAddress
    // would then not be found. The line ends here are CR LF, which must not end up in the last
    // field either.
    QTest::newRow("csv with BOM, CR LF and no dhcp column: dhcp off")
            << QByteArray("\xEF\xBB\xBFmacAddress,ipAddress,subnetMask,gateway\r\n"
                          "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1\r\n")
            << QStringList{"00:0A:35:00:00:01"} << QStringList{"192.168.0.21"}
            << QList<bool>{false} << QList<int>{2};
    // The single byte F6 is not valid UTF-8, although the BOM announces UTF-8. It stands in a
    // column that the plan does not need, so it must not cost the row.
    QTest::newRow("csv with BOM, then Latin-1 in another column")
            << QByteArray("\xEF\xBB\xBFmacAddress,ipAddress,subnetMask,gateway,group\r\n"
                          "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1,K\xF6ln\r\n")
            << QStringList{"00:0A:35:00:00:01"} << QStringList{"192.168.0.21"}
            << QList<bool>{false} << QList<int>{2};
    QTest::newRow("csv, quoted fields with commas, quotes and a line break in other columns")
            << QByteArray("group,serialNumber,macAddress,ipAddress,subnetMask,gateway,dhcp\n"
                          "\"Power, supply\",\"PS \"\"A\"\"\nrev 2\",\"00:0A:35:00:00:01\","
                          "192.168.0.21,255.255.255.0,192.168.0.1,\"0\"\n"
                          "Beamline,SN-2,00:0A:35:00:00:02,192.168.0.22,255.255.255.0,"
                          "192.168.0.1,\n")
            << QStringList{"00:0A:35:00:00:01", "00:0A:35:00:00:02"}
            << QStringList{"192.168.0.21", "192.168.0.22"} << QList<bool>{false, false}
            << QList<int>{2, 4};
    QTest::newRow("csv, semicolons, columns in another order, blank lines, header case")
            << QByteArray("GATEWAY;IPADDRESS;note;MACADDRESS;SUBNETMASK\n\n"
                          "192.168.0.1; 192.168.0.21 ;x;00:0A:35:00:00:01;255.255.255.0\n\n")
            << QStringList{"00:0A:35:00:00:01"} << QStringList{"192.168.0.21"}
            << QList<bool>{false} << QList<int>{3};
    QTest::newRow("json array, dhcp as text, number and boolean, other keys ignored")
            << QByteArray("[\n"
                          "  {\"macAddress\": \"00:0A:35:00:00:01\", \"ipAddress\": "
                          "\"192.168.0.21\",\n   \"subnetMask\": \"255.255.255.0\", \"gateway\": "
                          "\"192.168.0.1\", \"extraInfo\": [{\"a\": \"b\"}]},\n"
                          "  {\"macAddress\": \"00:0A:35:00:00:02\", \"ipAddress\": "
                          "\"192.168.0.22\", \"subnetMask\": \"255.255.255.0\", \"gateway\": "
                          "\"192.168.0.1\", \"dhcp\": 1},\n"
                          "  {\"macAddress\": \"00:0A:35:00:00:03\", \"ipAddress\": "
                          "\"192.168.0.23\", \"subnetMask\": \"255.255.255.0\", \"gateway\": "
                          "\"192.168.0.1\", \"dhcp\": false}\n]\n")
            << QStringList{"00:0A:35:00:00:01", "00:0A:35:00:00:02", "00:0A:35:00:00:03"}
            << QStringList{"192.168.0.21", "192.168.0.22", "192.168.0.23"}
            << QList<bool>{false, true, false} << QList<int>{2, 4, 5};
    // The counterpart is the refusal "address twice without dhcp": the same address in two rows is
    // a fault there, but not when both rows switch DHCP on.
    QTest::newRow("two dhcp rows may name one address") << header +
            "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1,1\n"
            "00:0A:35:00:00:02,192.168.0.21,255.255.255.0,192.168.0.1,1\n"
            << QStringList{"00:0A:35:00:00:01", "00:0A:35:00:00:02"}
            << QStringList{"192.168.0.21", "192.168.0.21"} << QList<bool>{true, true}
            << QList<int>{2, 3};
}

void tst_AddressPlan::readsPlans()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, macs);
    QFETCH(QStringList, addresses);
    QFETCH(QList<bool>, dhcp);
    QFETCH(QList<int>, lines);

    const AddressPlan::Result result = AddressPlan::read(data);
    // The description may be evaluated even when the check passes, and first() on an empty list is
    // not allowed, hence the second test for emptiness inside it.
    QVERIFY2(result.errors.isEmpty(),
             qPrintable(result.errors.isEmpty() ? QString() : result.errors.first().message()));
    QCOMPARE(result.status, AddressPlan::Status::Valid);
    // A failed QCOMPARE leaves the function, so the sizes must be compared before the loop reads
    // result.rows by index.
    QCOMPARE(result.rows.size(), macs.size());
    for (int i = 0; i < macs.size(); ++i) {
        const AddressPlanRow &planRow = result.rows.at(i);
        QCOMPARE(planRow.macAddress, macs.at(i));
        QCOMPARE(planRow.mac.size(), 6);
        // The text is kept as it was written while the bytes are normalised: "00-0a-35-00-00-02"
        // stays so in macAddress, but macText() gives "00:0A:35:00:00:02" from the bytes.
        QCOMPARE(AddressPlan::macText(planRow.mac), macs.at(i).toUpper().replace('-', ':'));
        QCOMPARE(QHostAddress(planRow.ip).toString(), addresses.at(i));
        QCOMPARE(planRow.mask, address("255.255.255.0"));
        QCOMPARE(planRow.gateway, address("192.168.0.1"));
        QCOMPARE(planRow.dhcp, dhcp.at(i));
        QCOMPARE(planRow.line, lines.at(i));
    }
}

void tst_AddressPlan::refusals_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages"); // each error's message starts so, in order

    // Unreadable stands for text that cannot be turned into values, such as bad syntax, a missing
    // field or a malformed address. Refused stands for values that were read but that a plan must
    // not hold. The cases below fix which fault belongs to which.
    const int unreadable = int(AddressPlan::Status::Unreadable);
    const int refused = int(AddressPlan::Status::Refused);
    const QByteArray good = "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1,0\n";

    QTest::newRow("empty file") << QByteArray() << unreadable
                                << QStringList{"the plan is empty"};
    QTest::newRow("header only") << header << refused << QStringList{"the plan holds no row"};
    // A fault in the header ends the reading: the row below it adds no message of its own.
    QTest::newRow("header without gateway")
            << QByteArray("macAddress,ipAddress,subnetMask\n00:0A:35:00:00:01,1.2.3.4,"
                          "255.0.0.0\n")
            << unreadable << QStringList{"line 1, gateway: the header has no such column"};
    // The row has five fields and the header five names, so the field count is right and the
    // repeated name is the only fault.
    QTest::newRow("column named twice")
            << QByteArray("macAddress,ipAddress,subnetMask,gateway,ipAddress\n") + good
            << unreadable << QStringList{"line 1, ipAddress: the column is named twice"};
    QTest::newRow("quoted field not closed")
            << header + good + "\"00:0A:35:00:00:02,192.168.0.22\n" << unreadable
            << QStringList{"line 3: a quoted field is not closed"};
    QTest::newRow("quote inside an unquoted field")
            << header + "00:0A:35:00:00:01,192.168.0.21 \"x\",255.255.255.0,192.168.0.1\n"
            << unreadable << QStringList{"line 2: a quote inside a field"};
    QTest::newRow("text after a closing quote")
            << header + "\"00:0A:35:00:00:01\"x,192.168.0.21,255.255.255.0,192.168.0.1\n"
            << unreadable << QStringList{"line 2: text follows"};
    QTest::newRow("more fields than the header")
            << header + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1,0,x\n"
            << unreadable << QStringList{"line 2: 6 fields, but the header has 5"};
    // Reading goes on after the first fault, so one row yields three messages in the order of its
    // columns. The third octet of the mask, 256, exceeds 255.
    QTest::newRow("mac malformed, ip missing, mask not an address: every fault named")
            << header + good + "00:0A:35:00:00:0,,255.255.256.0,192.168.0.1,0\r\n" << unreadable
            << QStringList{"line 3, macAddress: '00:0A:35:00:00:0' is not a MAC address",
                           "line 3, ipAddress: missing",
                           "line 3, subnetMask: '255.255.256.0' is not an IPv4 address"};
    // Classic address parsers accept three parts and would take 192.168.21 for 192.168.0.21. The
    // plan insists on four, so that an omitted octet is not turned into another address.
    QTest::newRow("shorthand address") << header + "00:0A:35:00:00:01,192.168.21,255.255.255.0,"
                                                   "192.168.0.1\n"
                                       << unreadable
                                       << QStringList{"line 2, ipAddress: '192.168.21'"};
    QTest::newRow("dhcp neither 1 nor 0")
            << header + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1,yes\n"
            << unreadable << QStringList{"line 2, dhcp: 'yes' is neither 1 nor 0"};
    QTest::newRow("unreadable beats refused: status 2 with both named")
            << header + "00:0A:35:00:00:01,224.0.0.1,255.255.255.0,192.168.0.1\n"
                        "00:0A:35:00:00:02,192.168.0.22,255.255.255.0,192.168.0.1,on\n"
            << unreadable
            << QStringList{"line 2, ipAddress: 224.0.0.1 is a multicast address",
                           "line 3, dhcp: 'on'"};
    QTest::newRow("multicast address") << header + good +
            "00:0A:35:00:00:02,224.0.0.1,255.255.255.0,192.168.0.1,0\n"
            << refused
            << QStringList{"line 3, ipAddress: 224.0.0.1 is a multicast address, not an address "
                           "that an instrument can take"};
    // Ones must not follow zeros in a mask: here the third octet is 0 and the fourth is 255 again.
    QTest::newRow("mask with a gap")
            << header + "00:0A:35:00:00:01,192.168.0.21,255.255.0.255,192.168.0.1,0\n"
            << refused << QStringList{"line 2, subnetMask: 255.255.0.255 is not a subnet mask"};
    QTest::newRow("mask all ones")
            << header + "00:0A:35:00:00:01,192.168.0.21,255.255.255.255,192.168.0.1,0\n"
            << refused << QStringList{"line 2, subnetMask: the subnet mask must not be"};
    QTest::newRow("gateway 0") << header + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,"
                                           "0.0.0.0,0\n"
                               << refused << QStringList{"line 2, gateway: the gateway must not"};
    QTest::newRow("broadcast address of the new subnet")
            << header + "00:0A:35:00:00:01,192.168.0.255,255.255.255.0,192.168.0.1,0\n"
            << refused
            << QStringList{"line 2, ipAddress: 192.168.0.255 is the broadcast address of the "
                           "subnet 192.168.0.0/24"};
    QTest::newRow("mac twice, written differently")
            << header + good + "00-0a-35-00-00-01,192.168.0.22,255.255.255.0,192.168.0.1,0\n"
            << refused
            << QStringList{"line 3, macAddress: 00-0a-35-00-00-01 is named on line 2 already"};
    QTest::newRow("address twice without dhcp")
            << header + good + "00:0A:35:00:00:02,192.168.0.21,255.255.255.0,192.168.0.1,0\n"
            << refused
            << QStringList{"line 3, ipAddress: 192.168.0.21 is given to the instrument on line "
                           "2 already"};
    QTest::newRow("json not an array") << QByteArray("{\"macAddress\": \"x\"}") << unreadable
                                       << QStringList{"line 1: a JSON plan is an array"};
    QTest::newRow("json syntax error on line 3")
            << QByteArray("[\n {\"macAddress\": \"00:0A:35:00:00:01\"},\n {\"ipAddress\" "
                          "\"192.168.0.21\"}\n]")
            << unreadable << QStringList{"line 3: not JSON"};
    QTest::newRow("json element not an object, value not a text")
            << QByteArray("[\n 5,\n {\"macAddress\": \"00:0A:35:00:00:01\", \"ipAddress\": "
                          "3232235541,\n  \"subnetMask\": \"255.255.255.0\", \"gateway\": "
                          "\"192.168.0.1\"}\n]")
            << unreadable
            << QStringList{"line 2: an element that is not an object",
                           "line 3, ipAddress: the value is not a text"};
    QTest::newRow("json refusal names the element's line")
            << QByteArray("[{\"macAddress\": \"00:0A:35:00:00:01\", \"ipAddress\": "
                          "\"192.168.0.21\", \"subnetMask\": \"255.255.255.0\", \"gateway\": "
                          "\"192.168.0.1\"},\n\n {\"macAddress\": \"00:0A:35:00:00:02\", "
                          "\"ipAddress\": \"127.0.0.5\", \"subnetMask\": \"255.0.0.0\", "
                          "\"gateway\": \"127.0.0.1\"}]")
            << refused << QStringList{"line 3, ipAddress: 127.0.0.5 is a loopback address"};
}

void tst_AddressPlan::refusals()
{
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    QFETCH(QStringList, messages);

    const AddressPlan::Result result = AddressPlan::read(data);
    QCOMPARE(int(result.status), status);
    // One bad row refuses the whole plan.
    QVERIFY(result.rows.isEmpty());
    QStringList got;
    for (const AddressPlan::Issue &issue : result.errors)
        got << issue.message();
    // Comparing the counts first catches an extra message as well as a missing one, and keeps the
    // indexing below within range.
    QCOMPARE(got.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(got.at(i).startsWith(messages.at(i)), qPrintable(got.join('\n')));
}

void tst_AddressPlan::gatewayOutsideIsAWarning()
{
    const AddressPlan::Result result = AddressPlan::read(
            header + "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.1.1,0\n");
    QCOMPARE(result.status, AddressPlan::Status::Valid);
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.warnings.size(), 1);
    QCOMPARE(result.warnings.first().message(),
             QStringLiteral("line 2, gateway: the gateway 192.168.1.1 lies outside the new subnet "
                            "192.168.0.0/24"));
}

// Writes the same rows as CSV and as JSON and reads both back, so that writer and reader have to
// agree on quoting, column names and the form of dhcp. A field added to the export needs a
// comparison here to be covered.
void tst_AddressPlan::exportReadsBack()
{
    AddressPlanRow first = row("00:0A:35:00:00:01", "192.168.0.21");
    // The comma and the quotes force the CSV writer to quote this field and double its quotes; the
    // line break in the serial number needs quoting too.
    first.group = "Power, \"supplies\"";
    first.serialNumber = "PS-1\nrev 2";
    const QList<AddressPlanRow> rows = {first, row("00:0A:35:00:00:02", "10.0.0.9", true)};
    for (const QString &text : {AddressPlan::toCsv(rows), AddressPlan::toJson(rows)}) {
        const AddressPlan::Result result = AddressPlan::read(text.toUtf8());
        QCOMPARE(result.status, AddressPlan::Status::Valid);
        QCOMPARE(result.rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(result.rows.at(i).macAddress, rows.at(i).macAddress);
            QCOMPARE(result.rows.at(i).ip, rows.at(i).ip);
            QCOMPARE(result.rows.at(i).mask, rows.at(i).mask);
            QCOMPARE(result.rows.at(i).gateway, rows.at(i).gateway);
            QCOMPARE(result.rows.at(i).dhcp, rows.at(i).dhcp);
            QCOMPARE(result.rows.at(i).group, rows.at(i).group);
            QCOMPARE(result.rows.at(i).serialNumber, rows.at(i).serialNumber);
        }
    }
    QVERIFY(AddressPlan::toCsv(rows).startsWith(
            "group,serialNumber,macAddress,ipAddress,subnetMask,gateway,dhcp\r\n"));
}

// The columns of lumetra-cli scan --format csv, a warnings text with a line break included.
void tst_AddressPlan::scanExportIsAPlan()
{
    // Columns that a plan does not know are ignored. The semicolons in extraInfo must not be taken
    // for separators, since the header is separated by commas, and the empty dhcp of the second
    // row reads as off.
    const QByteArray exported =
            "code,moduleId,group,description,brand,serialNumber,firmwareVersion,macAddress,"
            "ipAddress,subnetMask,gateway,dhcp,extraInfo,warnings\r\n"
            "1100,MOD-A,Power supplies,PS,,\"PS-2001, \"\"rev A\"\"\",2.14,00:0A:35:20:00:01,"
            "192.168.0.10,255.255.255.0,192.168.0.1,1,,\r\n"
            "2100,B101,Beamline,BL,,SN,1.2,00:0A:35:20:00:03,10.20.0.10,255.255.255.0,"
            "10.20.0.1,,a=b;c=d,\"first\nsecond\"\r\n";
    const AddressPlan::Result result = AddressPlan::read(exported);
    QCOMPARE(result.status, AddressPlan::Status::Valid);
    QCOMPARE(result.rows.size(), 2);
    QCOMPARE(result.rows.at(0).dhcp, true);
    QCOMPARE(result.rows.at(0).serialNumber, QStringLiteral("PS-2001, \"rev A\""));
    QCOMPARE(result.rows.at(1).ip, address("10.20.0.10"));
    QCOMPARE(result.rows.at(1).dhcp, false);
    // The quoted line break belongs to the last field of this same row, so it does not move the
    // line on which the row starts.
    QCOMPARE(result.rows.at(1).line, 3);
}

void tst_AddressPlan::fileBounds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const AddressPlan::Result missing = AddressPlan::readFile(dir.filePath("none.csv"));
    QCOMPARE(missing.status, AddressPlan::Status::Unreadable);
    QVERIFY(missing.errors.first().message().contains("cannot be read"));

    QFile big(dir.filePath("big.csv"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(header);
    // The blanks alone reach the limit, and the header lifts the file 45 bytes above it.
    big.write(QByteArray(int(AddressPlan::maxFileBytes), ' '));
    // The file must be closed before it is read, because QFile buffers what is written and
    // readFile() could otherwise see a shorter file.
    big.close();
    const AddressPlan::Result large = AddressPlan::readFile(big.fileName());
    QCOMPARE(large.status, AddressPlan::Status::Unreadable);
    QVERIFY(large.errors.first().message().contains("larger than"));

    QByteArray many = header;
    // The condition is <=, so this makes one row more than maxRows. The rows repeat one MAC and
    // one address, yet the first message is about the number of rows, not about duplicates.
    for (int i = 0; i <= AddressPlan::maxRows; ++i)
        many += "00:0A:35:00:00:01,192.168.0.21,255.255.255.0,192.168.0.1\n";
    const AddressPlan::Result tooMany = AddressPlan::read(many);
    QCOMPARE(tooMany.status, AddressPlan::Status::Unreadable);
    QVERIFY(tooMany.errors.first().message().contains("more than 10000 rows"));
    // Errors are listed up to a bound.
    QByteArray bad = header;
    // Each row holds a bad MAC and three bad addresses, which makes 800 faults in all. The list
    // has to stop at exactly maxErrors.
    for (int i = 0; i < 200; ++i)
        bad += "x,y,z,w\n";
    QCOMPARE(AddressPlan::read(bad).errors.size(), AddressPlan::maxErrors);
}

void tst_AddressPlan::checkAgainstScan_data()
{
    QTest::addColumn<QList<AddressPlanRow>>("rows");
    QTest::addColumn<QList<Device_t>>("devices");
    QTest::addColumn<QStringList>("messages");

    const QString a = "00:0A:35:00:00:01";
    const QString b = "00:0A:35:00:00:02";
    const QString c = "00:0A:35:00:00:03";
    // The scan used by most cases: a answers at .10, b at .11 and c at .12. An address is free if
    // nobody here holds it or if its holder is moved away by the plan.
    const QList<Device_t> scan = {record("1100", a, "192.168.0.10"),
                                  record("2100", b, "192.168.0.11"),
                                  record("3100", c, "192.168.0.12")};

    QTest::newRow("every row found, free addresses")
            << QList<AddressPlanRow>{row(a, "192.168.0.20", false, 2),
                                     row(b, "192.168.0.21", false, 3)}
            << scan << QStringList();
    QTest::newRow("a MAC the scan does not find")
            << QList<AddressPlanRow>{row(a, "192.168.0.20", false, 2),
                                     row("00:0A:35:00:00:09", "192.168.0.21", false, 3)}
            << scan
            << QStringList{"line 3, macAddress: 00:0A:35:00:00:09: no instrument with this MAC "
                           "answered the scan"};
    QTest::newRow("an address an instrument not in the plan answers at")
            << QList<AddressPlanRow>{row(a, "192.168.0.12", false, 2)} << scan
            << QStringList{"line 2, ipAddress: 192.168.0.12 is answered by 00:0A:35:00:00:03 "
                           "(3100), which the plan does not move away"};
    // Each address is taken at the time of the scan, but its holder gets a new one from the same
    // plan. Looking at the scan alone would refuse both rows.
    QTest::newRow("two instruments swap their addresses")
            << QList<AddressPlanRow>{row(a, "192.168.0.11", false, 2),
                                     row(b, "192.168.0.10", false, 3)}
            << scan << QStringList();
    // Row b switches to DHCP, so .11 counts as given up although the plan names no static
    // successor for b.
    QTest::newRow("the address of an instrument that goes to DHCP")
            << QList<AddressPlanRow>{row(a, "192.168.0.11", false, 2),
                                     row(b, "192.168.0.30", true, 3)}
            << scan << QStringList();
    // The device that answers at .10 is the one the row is for, so it must not count as a conflict
    // with itself.
    QTest::newRow("a row keeping its own address")
            << QList<AddressPlanRow>{row(a, "192.168.0.10", false, 2)} << scan << QStringList();
    // Both bridges end in 00:50, so a datagram that carries just those two bytes would fit either.
    // The device with code 1100 ends in 00:50 too but is not named, because it is not a bridge.
    QTest::newRow("a bridge whose MAC tail another bridge shares")
            << QList<AddressPlanRow>{row("00:20:4A:20:00:50", "192.168.0.40", false, 2)}
            << QList<Device_t>{record("4200", "00:20:4A:20:00:50", "192.168.0.30"),
                               record("4100", "00:20:4A:99:00:50", "192.168.0.31"),
                               record("1100", "00:0A:35:00:00:50", "192.168.0.32")}
            << QStringList{"line 2, macAddress: the bridge's IP-SETUP names its target by the "
                           "last two MAC bytes, which the bridge 00:20:4A:99:00:50 shares"};
    QTest::newRow("every instrument at a taken address and every bridge, in the scan's order")
            << QList<AddressPlanRow>{row(a, "192.168.0.12", false, 2),
                                     row("00:20:4A:20:00:50", "192.168.0.40", false, 3)}
            << QList<Device_t>{record("4100", "00:20:4A:77:00:50", "192.168.0.31"),
                               record("1100", a, "192.168.0.10"),
                               record("3100", c, "192.168.0.12"),
                               record("4200", "00:20:4A:20:00:50", "192.168.0.30"),
                               record("2100", b, "192.168.0.12"),
                               record("4200", "00:20:4A:11:00:50", "192.168.0.33")}
            << QStringList{"line 2, ipAddress: 192.168.0.12 is answered by 00:0A:35:00:00:03",
                           "line 2, ipAddress: 192.168.0.12 is answered by 00:0A:35:00:00:02",
                           "line 3, macAddress: the bridge's IP-SETUP names its target by the "
                           "last two MAC bytes, which the bridge 00:20:4A:77:00:50 shares",
                           "line 3, macAddress: the bridge's IP-SETUP names its target by the "
                           "last two MAC bytes, which the bridge 00:20:4A:11:00:50 shares"};
}

void tst_AddressPlan::checkAgainstScan()
{
    QFETCH(QList<AddressPlanRow>, rows);
    QFETCH(QList<Device_t>, devices);
    QFETCH(QStringList, messages);

    const QList<AddressPlan::Issue> issues = AddressPlan::checkAgainstScan(rows, devices);
    QStringList got;
    for (const AddressPlan::Issue &issue : issues)
        got << issue.message();
    QCOMPARE(got.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(got.at(i).startsWith(messages.at(i)), qPrintable(got.join('\n')));
}

// The column found is the index of the matching device in the list, or -1 if there is none. Apart
// from the DHCP row, the planned addresses are static.
void tst_AddressPlan::outcome_data()
{
    QTest::addColumn<AddressPlanRow>("planRow");
    QTest::addColumn<QList<Device_t>>("devices");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("found");

    const QString mac = "00:0A:35:00:00:01";
    const int confirmed = int(AddressPlan::Outcome::Confirmed);
    const int unchanged = int(AddressPlan::Outcome::Unchanged);
    const int missing = int(AddressPlan::Outcome::Missing);
    Device_t moved = record("1100", mac, "192.168.0.20");
    Device_t otherGateway = moved;
    otherGateway.gateway = "192.168.0.254";
    Device_t dhcpOn = record("1100", mac, "192.168.0.77");
    dhcpOn.dhcp = "1";
    Device_t noMask = moved;
    noMask.subnetMask = "Unknown";
    Device_t bridge = record("4200", "00:20:4A:20:00:50", "192.168.0.20");
    bridge.gateway = "10.0.0.1";

    // The matching device is second in the list, so the index 1 shows that the search goes by MAC
    // and does not just take the first entry.
    QTest::newRow("at the new settings") << row(mac, "192.168.0.20")
                                         << QList<Device_t>{record("2100", "00:0A:35:00:00:02",
                                                                   "192.168.0.9"),
                                                            moved}
                                         << confirmed << 1;
    QTest::newRow("at the old address") << row(mac, "192.168.0.20")
                                        << QList<Device_t>{record("1100", mac, "192.168.0.10")}
                                        << unchanged << 0;
    QTest::newRow("new address, old gateway") << row(mac, "192.168.0.20")
                                              << QList<Device_t>{otherGateway} << unchanged << 0;
    // The mask text "Unknown" is no address and so says nothing against the plan. Treating it as a
    // difference would leave this row at Unchanged.
    QTest::newRow("a mask it does not report is not compared")
            << row(mac, "192.168.0.20") << QList<Device_t>{noMask} << confirmed << 0;
    // The address matches, but the row wants DHCP off and the device reports it on, so the change
    // has not taken effect.
    QTest::newRow("new address but DHCP on") << row(mac, "192.168.0.77")
                                             << QList<Device_t>{dhcpOn} << unchanged << 0;
    // The plan says .20 and the device answers at .77. With DHCP on the server chooses the
    // address, so only the switch is compared.
    QTest::newRow("dhcp row: DHCP on, any address") << row(mac, "192.168.0.20", true)
                                                    << QList<Device_t>{dhcpOn} << confirmed << 0;
    QTest::newRow("a bridge: the address alone") << row("00:20:4A:20:00:50", "192.168.0.20")
                                                 << QList<Device_t>{bridge} << confirmed << 0;
    // Another instrument answers at the planned address. The MAC decides, so this is Missing and
    // not Confirmed.
    QTest::newRow("not found") << row(mac, "192.168.0.20")
                               << QList<Device_t>{record("2100", "00:0A:35:00:00:02",
                                                         "192.168.0.20")}
                               << missing << -1;
}

void tst_AddressPlan::outcome()
{
    QFETCH(AddressPlanRow, planRow);
    QFETCH(QList<Device_t>, devices);
    QFETCH(int, outcome);
    QFETCH(int, found);

    // -2 is neither an index nor the -1 for "not found", so the second comparison can pass only if
    // outcome() has written the value.
    int index = -2;
    QCOMPARE(int(AddressPlan::outcome(planRow, devices, &index)), outcome);
    QCOMPARE(index, found);
}

// This main runs the tests without a GUI application, so no display is needed. The moc include has
// to follow the class, since Q_OBJECT is used in a .cpp file and the generated code needs the full
// definition.
QTEST_GUILESS_MAIN(tst_AddressPlan)
#include "tst_addressplan.moc"
