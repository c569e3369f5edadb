/*
 * Checks how raw discovery datagrams become Device_t records: binary Dev replies, JSON MS2 replies
 * and short binary bridge replies. The input is built by hand, by DevReply at set byte offsets or
 * as literal JSON, and goes straight to the parsers, so no socket is opened. A Dev row pairs a
 * datagram with an Expected record, whose code also gives the group and description to look up in
 * the catalog. An MS2 row lists the twelve known fields by index and the remaining keys as
 * key=value texts. Cut, oversized and malformed input is covered as well.
 */
#include "discovery/catalog.h"
#include "discovery/devicecodec.h"
#include "discovery/discoveryprotocol.h"

#include <QHostAddress>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. That test is nested
// below because a preprocessor without __has_feature could not parse the call within the same
// condition.
#define LUMETRA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMETRA_LEAK_CHECKED 1
#endif
#endif
#ifdef LUMETRA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

// Discovery replies turned into device records.
class tst_DeviceCodec : public QObject
{
    Q_OBJECT

private slots:
    void devReply_data();
    void devReply();
    void oversizedDevReplyReadsFirst2048Bytes();
    void devTextInTheLocalEncoding();
    void ms2Record_data();
    void ms2Record();
    void ms2RecordRepeatedKeyFirstValueObject();
    void ms2Texts();
    void bridgeReply_data();
    void bridgeReply();
    void swappedHexBytes_data();
    void swappedHexBytes();
    void markers_data();
    void markers();
};

namespace {

// Leak checking is off for the allocations made while one lives: for a loss of the toolkit's own
// that is known, which must not fail a sanitizer run whether or not its stack can be symbolized
// (scripts/lsan.supp names the frame for a symbolized run).
class KnownToolkitLeak
{
public:
    // Disabling and enabling are counted per thread, so a guard has to be destroyed on the thread
    // that created it.
    KnownToolkitLeak()
    {
#ifdef LUMETRA_LEAK_CHECKED
        __lsan_disable();
#endif
    }
    ~KnownToolkitLeak()
    {
#ifdef LUMETRA_LEAK_CHECKED
        __lsan_enable();
#endif
    }
    // A copy would call __lsan_enable() a second time for a single __lsan_disable().
    KnownToolkitLeak(const KnownToolkitLeak &) = delete;
    KnownToolkitLeak &operator=(const KnownToolkitLeak &) = delete;
};

// A Dev reply laid out byte by byte, independent of the code under test.
class DevReply
{
public:
    // Bytes that no helper sets stay zero. A length of 12 leaves just the marker.
    explicit DevReply(int length = 296)
        : m_bytes(length, '\0')
    {
        put(0, "Quorvix Dev:");
    }

    // Replaces as many bytes as it writes, so what lies behind does not move, and grows the
    // datagram when the data runs past its end.
    DevReply &put(int offset, const QByteArray &data)
    {
        if (m_bytes.size() < offset + data.size())
            m_bytes.resize(offset + data.size());
        m_bytes.replace(offset, data.size(), data);
        return *this;
    }
    // The code takes 2 bytes at 60, the MAC 6 bytes at 62, and the IP, mask and gateway 4 bytes
    // each from 68 on. The hex texts give the bytes in the order they are sent.
    DevReply &code(const char *hex) { return put(60, QByteArray::fromHex(hex)); }
    DevReply &mac(const char *hex) { return put(62, QByteArray::fromHex(hex)); }
    DevReply &network(const char *ip, const char *mask, const char *gateway)
    {
        put(68, QByteArray::fromHex(ip));
        put(72, QByteArray::fromHex(mask));
        return put(76, QByteArray::fromHex(gateway));
    }
    // The text at 92 and the serial at 96 share space: a text longer than 4 bytes runs into the
    // serial. Rows with a binary serial therefore have a version text of exactly 4 characters.
    DevReply &text(const QByteArray &text) { return put(92, text); }
    DevReply &serial(const char *hex) { return put(96, QByteArray::fromHex(hex)); }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Rows fill this by position. The members are all strings, so swapping two of them would still
// compile and compare the wrong fields.
struct Expected
{
    QString code, moduleId, serialNumber, firmwareVersion, mac, ip, mask, gateway, dhcp;
};

} // namespace

// Lets the test table hold Expected values. It must stand at global scope, outside the unnamed
// namespace, and before addColumn<Expected>() is used.
Q_DECLARE_METATYPE(Expected)

void tst_DeviceCodec::devReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<Expected>("expected");

    const char *mac = "000A3501020F";
    const char *ip = "C0A8000A", *mask = "FFFFFF00", *gw = "C0A80001";
    // Returns a new reply each time, so what one row changes does not reach the next. The rows end
    // their chain with bytes(), which copies the data out before the temporary is gone.
    auto base = [&](const char *code) {
        DevReply reply;
        reply.code(code).mac(mac).network(ip, mask, gw);
        return reply;
    };
    // The same values as the hex texts above, as the parser should spell them: C0 A8 00 0A is
    // 192.168.0.10.
    const QString m = "00:0A:35:01:02:0F", i = "192.168.0.10", k = "255.255.255.0",
                  g = "192.168.0.1";

    // Splitting at CR LF gives six parts: version, serial, module, an empty one, the DHCP flag,
    // and an empty one behind the last CR LF.
    QTest::newRow("ps with six lines, dhcp on")
            << base("1100").text("2.14\r\nPS-0042\r\nMOD-A\r\n\r\n1\r\n").bytes()
            << Expected{"1100", "MOD-A", "PS-0042", "2.14", m, i, k, g, "1"};
    QTest::newRow("ps with six lines, dhcp off")
            << base("1400").text("3.0\r\nSN7\r\nM\r\nx\r\n0\r\n").bytes()
            << Expected{"1400", "M", "SN7", "3.0", m, i, k, g, "0"};
    // The flag "1" is there, but without the final CR LF there are five parts, and DHCP stays
    // Unknown.
    QTest::newRow("ps with five lines has no dhcp")
            << base("1100").text("2.14\r\nPS-0042\r\nMOD-A\r\n\r\n1").bytes()
            << Expected{"1100", "MOD-A", "PS-0042", "2.14", m, i, k, g, "Unknown"};
    // With three parts not even the version is taken, although its text is present. The binary
    // fields are still read.
    QTest::newRow("ps with three lines")
            << base("1100").text("2.14\r\nPS-0042\r\nMOD-A").bytes()
            << Expected{"1100", "Unknown", "Unknown", "Unknown", m, i, k, g, "Unknown"};
    QTest::newRow("ps recovery code 1F80")
            << base("1F80").text("0.1\r\nR1\r\nREC\r\n\r\n0\r\n").bytes()
            << Expected{"1F80", "REC", "R1", "0.1", m, i, k, g, "0"};
    // The two zeros between "2." and "4" are dropped, which gives 2.4. The explicit length of 4 is
    // what keeps them in the test data.
    QTest::newRow("ps text split by a zero inside the first segment")
            << base("1100").text(QByteArray("2.\0\0", 4) + "4\r\nSN\r\nMOD\r\n\r\n1\r\n").bytes()
            << Expected{"1100", "MOD", "SN", "2.4", m, i, k, g, "1"};
    // 0x014180BC is 21070012 in decimal, split into 21, 07 and 0012. The version text 1203 becomes
    // 1.2.03, and the module ID is the 4 bytes at offset 84.
    QTest::newRow("beamline 2105")
            << base("2105").put(84, "B101").text("1203").serial("014180BC").bytes()
            << Expected{"2105", "B101", "21Y07W0012", "1.2.03", m, i, k, g, ""};
    // 0x3039 is 12345, too short to split into year, week and number. The two zero bytes behind
    // "P7" stay in the module ID as characters.
    QTest::newRow("beamline short serial keeps its digits")
            << base("2100").put(84, "P7").text("9900").serial("00003039").bytes()
            << Expected{"2100", QString("P7") + QChar(0) + QChar(0), "12345", "9.9.00", m, i, k,
                        g, ""};
    // The serial is a signed 32-bit number, so FFFFFFFF reads as -1.
    QTest::newRow("beamline negative serial")
            << base("2100").put(84, "ABCD").text("1000").serial("FFFFFFFF").bytes()
            << Expected{"2100", "ABCD", "-1", "1.0.00", m, i, k, g, ""};
    // The code itself is replaced, so the group and description are those of 2100 too.
    QTest::newRow("unknown beamline 21A7 becomes 2100")
            << base("21A7").put(84, "XY12").text("1203").serial("014180BC").bytes()
            << Expected{"2100", "XY12", "21Y07W0012", "1.2.03", m, i, k, g, ""};
    // The version and the serial bytes form the first part of the text. Then come x, y, an empty
    // part and 1, so the flag is the fifth of six parts, as in the ps rows.
    QTest::newRow("quench detector 1600 with dhcp line")
            << base("1600").put(84, "QD01").text("1203").serial("014180BC")
                       .put(100, "\r\nx\r\ny\r\n\r\n1\r\n").bytes()
            << Expected{"1600", "QD01", "21Y07W0012", "1.2.03", m, i, k, g, "1"};
    QTest::newRow("quench detector 1600 without dhcp line")
            << base("1600").put(84, "QD01").text("1203").serial("014180BC").bytes()
            << Expected{"1600", "QD01", "21Y07W0012", "1.2.03", m, i, k, g, "Unknown"};
    // Each serial byte is read with its two hex digits swapped: 12 70 50 21 gives 21 07 05 12,
    // hence 21, 07 and 0512. The module ID here is the text at offset 100.
    QTest::newRow("transducer year week serial")
            << base("3100").text("2010").serial("12705021").put(100, "CT-7").bytes()
            << Expected{"3100", "CT-7", "21Y07W0512", "2.0.10", m, i, k, g, ""};
    // Swapped, the digits are 10a13254. The A is already at index 2, so the text is put in upper
    // case and an X goes in after the fifth character: 10A13, X, 254.
    QTest::newRow("transducer serial with A at index 2")
            << base("3100").text("2010").serial("011A2345").put(100, "CT-8").bytes()
            << Expected{"3100", "CT-8", "10A13X254", "2.0.10", m, i, k, g, ""};
    // Swapped, the digits are 10325476. 10 does not pass as a year, so an A is inserted behind it,
    // giving 10A325476. The result takes 10A32, an X and 547, and the last digit is lost.
    QTest::newRow("transducer serial gets an A")
            << base("3100").text("2010").serial("01234567").bytes()
            << Expected{"3100", "Unknown", "10A32X547", "2.0.10", m, i, k, g, ""};
    // Swapped, the digits are 70112233, and 70 still passes as a year. The next row shows that 71
    // does not.
    QTest::newRow("transducer year 70 is a year")
            << base("3100").text("2010").serial("07112233").bytes()
            << Expected{"3100", "Unknown", "70Y11W2233", "2.0.10", m, i, k, g, ""};
    // 71112233 becomes 71A112233 with the A, then 71A11, X and 223.
    QTest::newRow("transducer year 71 is not")
            << base("3100").text("2010").serial("17112233").bytes()
            << Expected{"3100", "Unknown", "71A11X223", "2.0.10", m, i, k, g, ""};
    // The swapped digits a1b2c3d4 get their Y and W even though they are not decimal, and they are
    // not put in upper case.
    QTest::newRow("tools 6100 keeps lower case")
            << base("6100").text("1001").serial("1A2B3C4D").put(100, "GPIO-1").bytes()
            << Expected{"6100", "GPIO-1", "a1Yb2Wc3d4", "1.0.01", m, i, k, g, ""};
    // For a code without a layout of its own the version is still formatted, while the serial and
    // the text at 100 are not reported.
    QTest::newRow("unknown code 3A57")
            << base("3A57").text("1203").serial("01234567").put(100, "zz").bytes()
            << Expected{"3A57", "Unknown", "Unknown", "1.2.03", m, i, k, g, ""};
    QTest::newRow("MicroTCA 5100 counts as other")
            << base("5100").text("4321").bytes()
            << Expected{"5100", "Unknown", "Unknown", "4.3.21", m, i, k, g, ""};
    const QString z(QChar(0));
    // Fields past the end of the datagram read as zeros, and the reply is not refused. The version
    // is then four zero characters with the usual dots between them.
    QTest::newRow("marker only")
            << DevReply(12).bytes()
            << Expected{"0000", "Unknown", "Unknown", z + "." + z + "." + z + z,
                        "00:00:00:00:00:00", "0.0.0.0", "0.0.0.0", "0.0.0.0", ""};
    // 68 bytes end right behind the MAC, which takes bytes 62 to 67. The code and the MAC survive,
    // the addresses read as 0.0.0.0.
    QTest::newRow("cut after the MAC address")
            << base("1100").bytes().left(68)
            << Expected{"1100", "Unknown", "Unknown", "Unknown", m, "0.0.0.0", "0.0.0.0",
                        "0.0.0.0", "Unknown"};
}

void tst_DeviceCodec::devReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(Expected, expected);

    const Device_t device = parseDevRecord(datagram);
    QCOMPARE(device.code, expected.code);
    QCOMPARE(device.moduleId, expected.moduleId);
    QCOMPARE(device.serialNumber, expected.serialNumber);
    QCOMPARE(device.firmwareVersion, expected.firmwareVersion);
    QCOMPARE(device.macAddress, expected.mac);
    QCOMPARE(device.ipAddress, expected.ip);
    QCOMPARE(device.subnetMask, expected.mask);
    QCOMPARE(device.gateway, expected.gateway);
    QCOMPARE(device.dhcp, expected.dhcp);
    QCOMPARE(device.group, catalogGroup(expected.code));
    QCOMPARE(device.description, catalogDescription(expected.code));
    QVERIFY(device.brand.isEmpty());
    QVERIFY(device.extraInfo.isEmpty());
}

void tst_DeviceCodec::oversizedDevReplyReadsFirst2048Bytes()
{
    DevReply reply(5000);
    // The filler runs from byte 2040 to the end at 5000, so it lies on both sides of the cut at
    // 2048.
    reply.code("1100").text("1.0\r\nS\r\nM\r\n\r\n1\r\n").put(2040, QByteArray(2960, '\xAB'));
    const Device_t whole = parseDevRecord(reply.bytes());
    const Device_t cut = parseDevRecord(reply.bytes().left(Discovery::datagramLimit));
    QCOMPARE(whole, cut);
    // The comparison above would also hold if neither reply were parsed; this shows that the text
    // was read.
    QCOMPARE(whole.firmwareVersion, QStringLiteral("1.0"));
}

// The long text is read in the local encoding. Qt 6 takes that to be UTF-8 on every Unix system,
// Qt 5 follows the locale: both builds read the same under a UTF-8 locale (and under C here).
void tst_DeviceCodec::devTextInTheLocalEncoding()
{
    // Probes the locale by decoding a u umlaut, because the expected texts below hold for UTF-8
    // only.
    if (QString::fromLocal8Bit("\xc3\xbc") != QString(QChar(0xfc)))
        QSKIP("the locale's encoding is not UTF-8");
    DevReply reply;
    // The lone byte FF is not valid UTF-8 and must become U+FFFD (EF BF BD) without spoiling the
    // rest of the line.
    reply.code("1100").text("2.14\r\nPS-\xc3\xbc\xff\r\nMOD-\xe2\x82\xac\r\n\r\n1\r\n");
    const Device_t device = parseDevRecord(reply.bytes());
    QCOMPARE(device.serialNumber, QString::fromUtf8("PS-\xc3\xbc\xef\xbf\xbd"));
    QCOMPARE(device.moduleId, QString::fromUtf8("MOD-\xe2\x82\xac"));
    QCOMPARE(device.firmwareVersion, QStringLiteral("2.14"));
}

void tst_DeviceCodec::ms2Record_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("extra");

    // Builds twelve empty fields and sets the given ones. The numbers are the indexes of
    // Device_t::field(), from 0 for CODE to 11 for DHCP.
    auto fields = [](std::initializer_list<std::pair<int, const char *>> set) {
        QStringList list;
        for (int i = 0; i < 12; ++i)
            list << QString();
        for (const auto &entry : set)
            list[entry.first] = QString::fromUtf8(entry.second);
        return list;
    };

    QTest::newRow("code, serial and one extra key")
            << R"({"CODE":"1100","SN":"12AB","X":"y"})" << true
            << fields({{0, "1100"}, {5, "12AB"}}) << QStringList{"X=y"};
    // A known tag takes only a string: the number leaves the field empty, and SN does not turn up
    // among the extra keys either.
    QTest::newRow("serial as a number is empty")
            << R"({"SN":1234,"CODE":"2100"})" << true << fields({{0, "2100"}}) << QStringList();
    QTest::newRow("all twelve tags")
            << R"({"CODE":"2300","ID":"i","FAMILY":"f","DEVICE":"d","BRAND":"b","SN":"s",)"
               R"("FW":"w","MAC":"m","IP":"1.2.3.4","NETMASK":"n","GATEWAY":"g","DHCP":"1"})"
            << true
            << fields({{0, "2300"}, {1, "i"}, {2, "f"}, {3, "d"}, {4, "b"}, {5, "s"}, {6, "w"},
                       {7, "m"}, {8, "1.2.3.4"}, {9, "n"}, {10, "g"}, {11, "1"}})
            << QStringList();
    // Both keys differ from a known tag in case alone, so they count as extra. Capitals sort
    // before small letters, hence Ip before code.
    QTest::newRow("tags compare case-sensitively")
            << R"({"code":"1100","Ip":"x"})" << true << fields({})
            << QStringList{"Ip=x", "code=1100"};
    // A null gives the key with an empty value, and the key is not dropped.
    QTest::newRow("extra keys in code-point order, numbers and booleans spelled")
            << R"({"zeta":"1","TEMP":42.5,"alpha":true,"Beta":null,"ÄÖ":"ü"})" << true
            << fields({}) << QStringList{"Beta=", "TEMP=42.5", "alpha=true", "zeta=1", "ÄÖ=ü"};
    // The same digits from every build: whole numbers up to 64 bits as they are, beyond that
    // (and fractions) as the JSON writer spells the double.
    QTest::newRow("whole numbers up to 64 bits kept exactly")
            << R"({"A":9007199254740993,"B":9223372036854775807,"C":-9223372036854775808,)"
               R"("D":9223372036854775808,"E":1e20,"F":4.5e15,"G":-0,"H":1.0,"I":0.1})"
            << true << fields({})
            << QStringList{"A=9007199254740993", "B=9223372036854775807",
                           "C=-9223372036854775808", "D=9223372036854776000", "E=1e+20",
                           "F=4500000000000000", "G=0", "H=1", "I=0.1"};
    QTest::newRow("texts kept as sent") << R"({"FAMILY":"  my, \"own\" group ","DHCP":"NA"})"
                                        << true << fields({{2, "  my, \"own\" group "}, {11, "NA"}})
                                        << QStringList();
    QTest::newRow("empty object") << "{}" << true << fields({}) << QStringList();
    QTest::newRow("invalid json") << R"({"CODE":"1100")" << false << QStringList() << QStringList();
    QTest::newRow("empty text") << "" << false << QStringList() << QStringList();
    // This is valid JSON, but the top level has to be an object.
    QTest::newRow("array is no reply") << R"(["CODE","1100"])" << false << QStringList()
                                       << QStringList();
}

void tst_DeviceCodec::ms2Record()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, extra);

    const std::optional<Device_t> device = parseMs2Record(json);
    QCOMPARE(device.has_value(), valid);
    // An empty optional must not be dereferenced, so the rows for refused input end here.
    if (!valid)
        return;
    for (int i = 0; i < 12; ++i)
        QCOMPARE(device->field(i), fields.at(i));
    QStringList pairs;
    // extraInfo is a list of maps with one entry each, so comparing the pairs checks the order of
    // the list as well.
    for (const auto &entry : device->extraInfo) {
        QCOMPARE(entry.size(), 1);
        pairs << entry.firstKey() + "=" + entry.first();
    }
    QCOMPARE(pairs, extra);
}

// Found by fuzzing: a repeated key whose first value is an object; the later value counts. The
// toolkit's JSON reader loses that object.
void tst_DeviceCodec::ms2RecordRepeatedKeyFirstValueObject()
{
    std::optional<Device_t> device;
    {
        // The scope holds nothing but the parse, so leaks elsewhere are still reported. The result
        // is declared outside because it is needed afterwards.
        const KnownToolkitLeak known;
        device = parseMs2Record(QStringLiteral(R"({"MAC":{"":1},"MAC":1})"));
    }
    QVERIFY(device.has_value());
    // The later MAC value counts but is a number, so the field is empty like the others. MAC is a
    // known tag and therefore not an extra key.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(device->field(i), QString());
    QVERIFY(device->extraInfo.isEmpty());
}

void tst_DeviceCodec::ms2Texts()
{
    // The value contains the marker text again: ms2ListenerText() removes it there too, while
    // ms2UnicastText() takes off just the leading one.
    const QByteArray json = R"({"CODE":"1100","X":"Quorvix MS2:é"})";
    // The tail is 6 bytes: a zero, E9 and "tail". E9 is a letter in Latin-1 but no valid UTF-8
    // here, so it shows up which way the tail was decoded.
    QByteArray datagram = "Quorvix MS2:" + json + QByteArray("\0\xE9tail", 6);

    // The listener reads up to the first zero byte as UTF-8, without any marker text.
    QCOMPARE(ms2ListenerText(datagram), QString::fromUtf8(R"({"CODE":"1100","X":"é"})"));
    // The unicast socket reads everything after the marker as Latin-1.
    QCOMPARE(ms2UnicastText(datagram), QString::fromLatin1(json + QByteArray("\0\xE9tail", 6)));

    const std::optional<Device_t> fromListener = parseMs2Record(ms2ListenerText(datagram));
    QVERIFY(fromListener);
    QCOMPARE(fromListener->extraInfo.first().value("X"), QString::fromUtf8("é"));
    // The listener cuts at a zero byte, the unicast socket does not.
    QVERIFY(parseMs2Record(ms2ListenerText("Quorvix MS2:" + json + QByteArray("\0,x", 3))));
    // Text behind the closing brace makes the JSON invalid. The next check parses the same object
    // without it, so the tail alone is the cause.
    QVERIFY(!parseMs2Record(ms2UnicastText("Quorvix MS2:" + json + ",x")));
    QVERIFY(parseMs2Record(ms2UnicastText("Quorvix MS2:" + json)));

    // The datagram has 4012 bytes. The limit counts the marker, so the text left is the limit less
    // the marker's length, not the full limit.
    const QByteArray huge = "Quorvix MS2:" + QByteArray(4000, ' ');
    QCOMPARE(ms2UnicastText(huge).size(), Discovery::datagramLimit - Discovery::markerLength);
    QCOMPARE(ms2ListenerText(huge).size(), Discovery::datagramLimit - Discovery::markerLength);
}

void tst_DeviceCodec::bridgeReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("mac");

    QByteArray reply(30, '\x11');
    // The MAC is the 6 bytes at offset 24, which makes 30 the shortest valid length. A wrong
    // offset would bring the filler 11 into the result.
    reply.replace(24, 6, QByteArray::fromHex("00204aabcdef"));
    QTest::newRow("30 bytes") << reply << true << "00:20:4A:AB:CD:EF";
    // Bytes behind the first 30 are ignored.
    QTest::newRow("64 bytes") << reply + QByteArray(34, '\xFF') << true << "00:20:4A:AB:CD:EF";
    QTest::newRow("29 bytes") << reply.left(29) << false << "";
    QTest::newRow("own query") << QByteArray::fromHex("000100F6") << false << "";
    QTest::newRow("empty") << QByteArray() << false << "";
}

void tst_DeviceCodec::bridgeReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(QString, mac);

    const std::optional<Device_t> device = handleBridgeReply(datagram, QHostAddress("10.1.2.3"));
    QCOMPARE(device.has_value(), valid);
    if (!valid)
        return;
    // Just these three fields are set; the rest of the parsed record must equal that of a new one.
    Device_t expected;
    expected.code = "4100";
    expected.macAddress = mac;
    expected.ipAddress = "10.1.2.3";
    QCOMPARE(*device, expected);

    // An IPv4 sender can be reported in its IPv6-mapped form, and the record must still hold the
    // plain dotted address.
    const std::optional<Device_t> mapped = handleBridgeReply(datagram,
                                                             QHostAddress("::ffff:10.1.2.4"));
    QCOMPARE(mapped->ipAddress, QStringLiteral("10.1.2.4"));
}

void tst_DeviceCodec::swappedHexBytes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("text");
    QTest::newRow("12") << 0x12 << "21";
    // The leading zero is part of the byte and moves to the end; dropping it would give "5".
    // Letters come out in lower case, as the next row shows.
    QTest::newRow("05") << 0x05 << "50";
    QTest::newRow("A3") << 0xA3 << "3a";
    QTest::newRow("00") << 0x00 << "00";
    QTest::newRow("FF") << 0xFF << "ff";
}

void tst_DeviceCodec::swappedHexBytes()
{
    QFETCH(int, byte);
    QFETCH(QString, text);
    QCOMPARE(swappedHexByte(quint8(byte)), text);
}

void tst_DeviceCodec::markers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("dev");
    QTest::addColumn<bool>("ms2");
    QTest::newRow("dev reply") << QByteArray("Quorvix Dev:rest") << true << false;
    // A datagram of exactly the marker's length counts; the row with one byte less does not.
    QTest::newRow("dev marker alone") << QByteArray("Quorvix Dev:") << true << false;
    QTest::newRow("ms2 reply") << QByteArray("Quorvix MS2:{}") << false << true;
    // Query and reply marker differ in their last character, so a query that comes back is not
    // taken for a reply.
    QTest::newRow("own query") << QByteArray("Quorvix Dev?") << false << false;
    QTest::newRow("shorter than the marker") << QByteArray("Quorvix Dev") << false << false;
    QTest::newRow("lower case") << QByteArray("quorvix dev:xxxx") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void tst_DeviceCodec::markers()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, dev);
    QFETCH(bool, ms2);
    QCOMPARE(hasMarker(datagram, Discovery::devReplyMarker), dev);
    QCOMPARE(hasMarker(datagram, Discovery::ms2ReplyMarker), ms2);
}

// No GUI is needed, as the parsers work on bytes and strings alone. The moc file below belongs to
// the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(tst_DeviceCodec)
#include "tst_devicecodec.moc"
