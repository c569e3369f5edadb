// Reading, checking and writing back lab files, and the namespace commands built from them.

#include "labmodel.h"
#include "largelab.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

namespace {

const QByteArray OneInterface = R"("interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                                R"("instrumentNet":"192.168.0.0/24"}])";

} // namespace

// Most slots load a small lab from JSON text and then look at the error, at what toJson() writes
// or at the expanded entries. Each slot builds its own LabModel, so no state passes from one row
// to the next. The labs read from files are found relative to the sources.
class TestLabModel : public QObject
{
    Q_OBJECT

private slots:
    void rejects_data();
    void rejects();
    void defaults_data();
    void defaults();
    void firmware_data();
    void firmware();
    void module_data();
    void module();
    void roundTrip_data();
    void roundTrip();
    void netnsCommands_data();
    void netnsCommands();
    void dhcpLine_data();
    void dhcpLine();
    void largeLab_data();
    void largeLab();
    void committedLargeLab();
    void generated_data();
    void generated();
    void siteLab();
};

// The reason is only a part of the expected message. Where it names a place, that is the list, the
// index in the JSON and the field, so a row also fails when the right complaint is made about the
// wrong entry.
void TestLabModel::rejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not json") << QByteArray("{") << "not valid JSON";
    QTest::newRow("array") << QByteArray("[]") << "top level must be an object";
    QTest::newRow("no interfaces") << QByteArray("{}") << "at least one interface";
    QTest::newRow("unknown top field") << QByteArray("{" + OneInterface + R"(,"instrumens":[]})")
                                       << "unknown field \"instrumens\"";
    // 300 does not fit into one byte of an IPv4 address.
    QTest::newRow("bad address")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.1.300/23"}]})")
            << "interfaces[0].address: \"192.168.1.300/23\" is not an address/prefix";
    QTest::newRow("bad name")
            << QByteArray(R"({"interfaces":[{"name":"lab 0","address":"192.168.1.1/23"}]})")
            << "interfaces[0].name";
    // The name has 16 characters, and Linux allows 15 for an interface because its 16-byte buffer
    // includes the terminating zero.
    QTest::newRow("name too long")
            << QByteArray(R"({"interfaces":[{"name":"abcdefghijklmnop","address":"10.0.0.1/24"}]})")
            << "interfaces[0].name";
    QTest::newRow("host inside instrument net")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.0.1/23",)"
                          R"("instrumentNet":"192.168.0.0/24"}]})")
            << "must lie outside instrumentNet";
    QTest::newRow("instrument net off the subnet")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                          R"("instrumentNet":"10.0.0.0/24"}]})")
            << "must lie inside the subnet";
    QTest::newRow("overlapping subnets")
            << QByteArray(R"({"interfaces":[{"name":"a","address":"192.168.1.1/23"},)"
                          R"({"name":"b","address":"192.168.0.7/24"}]})")
            << "overlaps that of a";
    QTest::newRow("sim address elsewhere")
            << QByteArray(R"({"interfaces":[{"name":"lab0","address":"192.168.1.1/23",)"
                          R"("simAddress":"10.1.1.1/23"}]})")
            << "interfaces[0].simAddress";
    QTest::newRow("instrument without ip")
            << QByteArray("{" + OneInterface + R"(,"instruments":[{"code":"1100"}]})")
            << "instruments[0].ip: is missing";
    QTest::newRow("bad code") << QByteArray("{" + OneInterface +
                                            R"(,"instruments":[{"ip":"192.168.0.2","code":"11"}]})")
                              << "instruments[0].code";
    // Five bytes instead of six.
    QTest::newRow("bad mac")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","mac":"00:11:22:33:44"}]})")
            << "instruments[0].mac";
    // Four hexadecimal digits are only two bytes.
    QTest::newRow("serial not four bytes")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","serialHex":"0141"}]})")
            << "instruments[0].serialHex: must be four bytes";
    // The two fields exclude each other, and the complaint is made at text.
    QTest::newRow("text and firmware chars")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","text":"a","fwChars":"1"}]})")
            << "instruments[0].text";
    QTest::newRow("unknown interface")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","interface":"lab9"}]})")
            << "no interface is named \"lab9\"";
    QTest::newRow("ignoreSet not a boolean")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","ignoreSet":"yes"}]})")
            << "instruments[0].ignoreSet";
    QTest::newRow("repeat out of range")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","repeat":-1}]})")
            << "instruments[0].repeat";
    // 1e300 is a whole number as a double but fits no integer type. The range has to be checked
    // before any conversion, because converting a double that is out of range to an integer is
    // undefined in C++.
    QTest::newRow("repeat beyond every integer")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","repeat":1e300}]})")
            << "instruments[0].repeat: must be a whole number from 0 to 100";
    QTest::newRow("length not whole")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","length":64.5}]})")
            << "instruments[0].length: must be a whole number";
    QTest::newRow("unknown reply form")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","reply":"x"}]})")
            << "instruments[0].reply";
    QTest::newRow("typo in instrument field")
            << QByteArray("{" + OneInterface +
                          R"(,"instruments":[{"ip":"192.168.0.2","answerBroadcst":false}]})")
            << "unknown field \"answerBroadcst\"";
    QTest::newRow("unknown behaviour")
            << QByteArray("{" + OneInterface +
                          R"(,"bridges":[{"ip":"192.168.0.50","behaviour":"sulk"}]})")
            << "bridges[0].behaviour";
    // Neither bridge names a behaviour, so both get the default one, which listens. The second of
    // the two is the one reported.
    QTest::newRow("two listeners on one address")
            << QByteArray("{" + OneInterface +
                          R"(,"bridges":[{"ip":"192.168.0.50"},{"ip":"192.168.0.50"}]})")
            << "bridges[1].ip";

    // Generated entries.
    const auto generated = [](const QByteArray &list, const QByteArray &entry) {
        // Here list is the JSON key and entry is one object, or several separated by commas. With
        // "bridges" and X the result is the usual interface followed by "bridges":[X].
        return QByteArray("{" + OneInterface + ",\"" + list + "\":[" + entry + "]}");
    };
    QTest::newRow("count zero") << generated("instruments",
                                             R"({"count":0,"range":"192.168.0.1-192.168.0.9"})")
                                << "instruments[0].count: must be a whole number from 1 to 65536";
    QTest::newRow("count and ip")
            << generated("instruments",
                         R"({"count":2,"ip":"192.168.0.2","range":"192.168.0.1-192.168.0.9"})")
            << "instruments[0].ip: a generated entry takes its addresses from range";
    QTest::newRow("count and mac")
            << generated("bridges", R"({"count":2,"mac":"00:20:4A:00:00:01",)"
                                    R"("range":"192.168.0.1-192.168.0.9"})")
            << "bridges[0].mac: a generated entry";
    QTest::newRow("count without range") << generated("instruments", R"({"count":2})")
                                         << "instruments[0].range: is missing";
    QTest::newRow("range of one address")
            << generated("instruments", R"({"count":2,"range":"192.168.0.1"})")
            << "instruments[0].range: \"192.168.0.1\" is not FIRST-LAST";
    QTest::newRow("range backwards")
            << generated("instruments", R"({"count":2,"range":"192.168.0.9-192.168.0.1"})")
            << "instruments[0].range: \"192.168.0.9-192.168.0.1\" is not FIRST-LAST";
    QTest::newRow("range too small")
            << generated("instruments", R"({"count":5,"range":"192.168.0.253-192.168.1.2"})")
            << "instruments[0].range: holds 4 usable addresses, count asks for 5";
    QTest::newRow("code and codes")
            << generated("instruments", R"({"count":2,"range":"192.168.0.1-192.168.0.9",)"
                                        R"("code":"1100","codes":{"2100":1}})")
            << "instruments[0].code: give code or codes";
    QTest::newRow("codes for bridges")
            << generated("bridges",
                         R"({"count":2,"range":"192.168.0.1-192.168.0.9","codes":{"2100":1}})")
            << "bridges[0].codes: is for instruments";
    QTest::newRow("codes empty")
            << generated("instruments",
                         R"({"count":2,"range":"192.168.0.1-192.168.0.9","codes":{}})")
            << "instruments[0].codes: needs at least one code";
    // A code with weight 0 would never be chosen, so the smallest weight is 1.
    QTest::newRow("weight zero")
            << generated("instruments",
                         R"({"count":2,"range":"192.168.0.1-192.168.0.9","codes":{"2100":0}})")
            << "the weight of \"2100\" must be a whole number from 1 to 1000";
    // For an error in an expanded entry the message adds which one of how many it is and its
    // address, since the index alone stands for the whole group.
    QTest::newRow("bad code in the mix")
            << generated("instruments",
                         R"({"count":2,"range":"192.168.0.1-192.168.0.9","codes":{"21":1}})")
            << "instruments[0] (1 of 2, 192.168.0.1).code: \"21\" is not four hexadecimal";
    QTest::newRow("a shared field wrong names the first")
            << generated("instruments",
                         R"({"count":3,"range":"192.168.0.7-192.168.0.9","repeat":-1})")
            << "instruments[0] (1 of 3, 192.168.0.7).repeat";
    QTest::newRow("generated bridges collide with a plain one")
            << generated("bridges", R"({"ip":"192.168.0.8"},)"
                                    R"({"count":3,"range":"192.168.0.7-192.168.0.9"})")
            << "bridges[1] (2 of 3, 192.168.0.8).ip: 192.168.0.8 already has a listener";
}

void TestLabModel::rejects()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);

    LabModel model;
    QString error;
    QVERIFY(!model.loadJson(json, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The error has to stay on one line in every row, including the one where the text is not JSON
    // at all.
    QVERIFY(!error.contains(QLatin1Char('\n')));
}

// The field is looked up in the output of toJson(), so a row shows both which default applies and
// that it is written out instead of being left implied.
void TestLabModel::defaults_data()
{
    QTest::addColumn<QByteArray>("instrument");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    const QByteArray bare = R"({"ip":"192.168.0.7"})";
    QTest::newRow("interface from address") << bare << "interface"
                                            << "lab0";
    QTest::newRow("code") << bare << "code"
                          << "1100";
    QTest::newRow("mac from address") << bare << "mac"
                                      << "02:00:C0:A8:00:07";
    // The mask comes from the instrument net, a /24, and not from the interface, whose /23 would
    // give 255.255.254.0.
    QTest::newRow("mask from instrument net") << bare << "mask"
                                              << "255.255.255.0";
    QTest::newRow("gateway first of net") << bare << "gateway"
                                          << "192.168.0.1";
    QTest::newRow("reply") << bare << "reply"
                           << "dev";
    // Lines count from zero here: "1", "2", "3", an empty line, then "1". The fifth line therefore
    // switches DHCP on.
    QTest::newRow("dhcp from text line 4")
            << QByteArray(R"({"ip":"192.168.0.7","text":"1\r\n2\r\n3\r\n\r\n1\r\n"})") << "dhcp"
            << "true";
    QTest::newRow("dhcp without text") << bare << "dhcp"
                                       << "false";
    // A MAC inside the json object takes precedence over the one that would be made from the
    // address.
    QTest::newRow("ms2 mac from json")
            << QByteArray(
                       R"({"ip":"192.168.0.7","reply":"ms2","json":{"MAC":"00:11:22:33:44:66"}})")
            << "mac"
            << "00:11:22:33:44:66";
}

void TestLabModel::defaults()
{
    QFETCH(QByteArray, instrument);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    LabModel model;
    QString error;
    QVERIFY2(model.loadJson("{" + OneInterface + ",\"instruments\":[" + instrument + "]}", &error),
             qPrintable(error));
    const QJsonValue value = model.toJson()
                                     .value(QStringLiteral("instruments"))
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(field);
    // QJsonValue::toString() returns an empty text for a boolean, so the two values are spelled
    // out to compare them with the text column.
    const QString text =
            value.isBool() ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                           : value.toString();
    QCOMPARE(text, expected);
}

void TestLabModel::firmware_data()
{
    // The lab after the interfaces; reason empty: valid, and the instrument's firmware field
    // (empty: the whole object) written back as compact JSON, empty when it is left out.
    QTest::addColumn<QByteArray>("lab");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("expected");

    // Wraps a firmware object in an instrument with code 1400. The default version is built from
    // that code, which is why the first row expects "#VER:1400:1.00".
    const auto one = [](const QByteArray &firmware) {
        return QByteArray(R"("instruments":[{"ip":"192.168.0.7","code":"1400","firmware":)") +
               firmware + "}]";
    };
    const QByteArray bare = one("{}");
    QTest::newRow("version from the code") << bare << ""
                                           << "version" << QByteArray(R"("#VER:1400:1.00")");
    QTest::newRow("module version") << bare << ""
                                    << "mver" << QByteArray(R"("#MVER:VARNOX:0:1.00")");
    QTest::newRow("status") << bare << ""
                            << "status" << QByteArray(R"("0")");
    QTest::newRow("dc link") << bare << ""
                             << "dcLink" << QByteArray(R"("0")");
    QTest::newRow("dc limit") << bare << ""
                              << "dcLimit" << QByteArray(R"("50")");
    // A raw reply that is not given is left out of the output, because an empty text is a value of
    // its own: further down "mrgReply":"" is kept and written back as "".
    QTest::newRow("no raw status") << bare << ""
                                   << "mstReply" << QByteArray();
    QTest::newRow("reboot") << bare << ""
                            << "reboot" << QByteArray(R"("ack")");
    // In a raw string \r stays a backslash and a letter. That is the JSON escape, and compact JSON
    // writes the carriage return in the same way.
    QTest::newRow("flash answer") << bare << ""
                                  << "flashAnswer" << QByteArray(R"("#AK\r")");
    QTest::newRow("command") << bare << ""
                             << "command" << QByteArray(R"("normal")");
    QTest::newRow("split replies") << bare << ""
                                   << "splitReplies" << QByteArray("false");
    QTest::newRow("split pause") << bare << ""
                                 << "splitMs" << QByteArray("50");
    // Left out, the field means that every line is answered. 0 is something else, silence from the
    // first line on, so the default must not be written as a number.
    QTest::newRow("answers every line") << bare << ""
                                        << "silentAfterLines" << QByteArray();
    QTest::newRow("reply delay") << bare << ""
                                 << "replyDelayMs" << QByteArray("0");
    QTest::newRow("upload") << bare << ""
                            << "upload" << QByteArray(R"("normal")");
    // As with silentAfterLines, an absent field and 0 differ: without it the file ends by silence,
    // while 0 says that no bytes are expected.
    QTest::newRow("file ends by silence") << bare << ""
                                          << "expectBytes" << QByteArray();
    QTest::newRow("idle time") << bare << ""
                               << "uploadIdleMs" << QByteArray("300");
    QTest::newRow("upload rate") << bare << ""
                                 << "uploadRateKBps" << QByteArray("0");
    QTest::newRow("install time") << bare << ""
                                  << "installMs" << QByteArray("200");
    QTest::newRow("progress") << bare << ""
                              << "progress" << QByteArray("[20,60,100]");
    QTest::newRow("install text") << bare << ""
                                  << "installText" << QByteArray(R"(["Installing firmware"])");
    QTest::newRow("result") << bare << ""
                            << "result" << QByteArray(R"("ack")");
    QTest::newRow("install burst") << bare << ""
                                   << "installBurst" << QByteArray("false");
    QTest::newRow("no firmware side") << QByteArray(R"("instruments":[{"ip":"192.168.0.7"}])") << ""
                                      << "" << QByteArray();
    QTest::newRow("given: status") << one(R"({"status":"1F"})") << ""
                                   << "status" << QByteArray(R"("1F")");
    QTest::newRow("given: empty raw limit") << one(R"({"mrgReply":""})") << ""
                                            << "mrgReply" << QByteArray(R"("")");
    QTest::newRow("given: refusal with a reason")
            << one(R"({"result":"nak:bad checksum"})") << ""
            << "result" << QByteArray(R"("nak:bad checksum")");
    QTest::newRow("given: no progress") << one(R"({"progress":[]})") << ""
                                        << "progress" << QByteArray("[]");
    QTest::newRow("given: nothing expected") << one(R"({"expectBytes":0})") << ""
                                             << "expectBytes" << QByteArray("0");
    QTest::newRow("given: silent from the first line") << one(R"({"silentAfterLines":0})") << ""
                                                       << "silentAfterLines" << QByteArray("0");
    QTest::newRow("given: closing command channel") << one(R"({"command":"close"})") << ""
                                                    << "command" << QByteArray(R"("close")");
    QTest::newRow("given: silent upload port") << one(R"({"upload":"silent"})") << ""
                                               << "upload" << QByteArray(R"("silent")");
    QTest::newRow("given: silent reboot") << one(R"({"reboot":"silent"})") << ""
                                          << "reboot" << QByteArray(R"("silent")");
    // Field and expected are both empty, which makes firmware() compare the whole object. The
    // values differ from the defaults in the rows above, so a field that is read but not stored
    // would show up.
    QTest::newRow("given: every field, read back the same")
            << one(R"({"version":"#VER:X","mver":"#MVER:X","status":"1","mstReply":"#MST\r\n",)"
                   R"("dcLink":"1.5","dcLimit":"2","mrpReply":"","mrgReply":"x","reboot":"nak",)"
                   R"("flashAnswer":"ok\r","command":"nak","splitReplies":true,"splitMs":5,)"
                   R"("silentAfterLines":7,"replyDelayMs":9,"upload":"close","expectBytes":10,)"
                   R"("uploadIdleMs":11,"uploadRateKBps":12,"installMs":13,"progress":[1],)"
                   R"("installText":[],"result":"nak:x","installBurst":true,"comment":"c"})")
            << ""
            << "" << QByteArray();
    // A refusing command channel does not listen, so a bridge may use the same address. The last
    // error row has the same pair with the default command and is rejected.
    QTest::newRow("given: bridge beside a refusing command channel")
            << QByteArray(R"("instruments":[{"ip":"192.168.0.7","firmware":{"command":"refuse"}}],)"
                          R"("bridges":[{"ip":"192.168.0.7"}])")
            << ""
            << "command" << QByteArray(R"("refuse")");

    QTest::newRow("error: not an object")
            << one("3") << "instruments[0].firmware: must be an object"
            << "" << QByteArray();
    QTest::newRow("error: unknown field")
            << one(R"({"verson":"x"})") << "instruments[0].firmware: unknown field \"verson\""
            << "" << QByteArray();
    QTest::newRow("error: status not hexadecimal")
            << one(R"({"status":"zz"})") << "instruments[0].firmware.status: \"zz\" is not"
            << "" << QByteArray();
    QTest::newRow("error: status a number")
            << one(R"({"status":1})") << "instruments[0].firmware.status: must be a string"
            << "" << QByteArray();
    // The escape is left to the JSON parser, which turns it into the euro sign. Its code 0x20AC is
    // above 0xFF, the end of Latin-1.
    QTest::newRow("error: version not Latin-1")
            << one(R"({"version":"\u20ac"})") << "instruments[0].firmware.version: must be Latin-1"
            << "" << QByteArray();
    QTest::newRow("error: unknown command fault")
            << one(R"({"command":"hang"})")
            << "instruments[0].firmware.command: \"hang\" is not one of normal, refuse, silent, "
               "close, nak"
            << "" << QByteArray();
    QTest::newRow("error: unknown reboot answer")
            << one(R"({"reboot":"later"})") << "instruments[0].firmware.reboot"
            << "" << QByteArray();
    // "nak" is valid for command but not for upload: each of these fields has its own set of
    // words.
    QTest::newRow("error: unknown upload fault")
            << one(R"({"upload":"nak"})") << "instruments[0].firmware.upload"
            << "" << QByteArray();
    QTest::newRow("error: split replies not true or false")
            << one(R"({"splitReplies":"yes"})")
            << "instruments[0].firmware.splitReplies: must be true or false"
            << "" << QByteArray();
    // One above the upper limit, so the row fails if the limit is moved or compared the wrong way.
    QTest::newRow("error: split pause too long")
            << one(R"({"splitMs":10001})")
            << "instruments[0].firmware.splitMs: must be a whole number from 0 to 10000"
            << "" << QByteArray();
    // Unlike the other times here, which accept 0, the idle time must be above zero.
    QTest::newRow("error: idle time zero")
            << one(R"({"uploadIdleMs":0})") << "instruments[0].firmware.uploadIdleMs"
            << "" << QByteArray();
    QTest::newRow("error: expected bytes negative")
            << one(R"({"expectBytes":-1})") << "instruments[0].firmware.expectBytes"
            << "" << QByteArray();
    QTest::newRow("error: rate not whole")
            << one(R"({"uploadRateKBps":1.5})") << "instruments[0].firmware.uploadRateKBps"
            << "" << QByteArray();
    QTest::newRow("error: progress not an array")
            << one(R"({"progress":"20"})") << "instruments[0].firmware.progress: must be an array"
            << "" << QByteArray();
    // The first value is valid, so the index in the message has to point at the element and not
    // just at the array.
    QTest::newRow("error: progress above 100")
            << one(R"({"progress":[20,101]})")
            << "instruments[0].firmware.progress[1]: must be a whole number from 0 to 100"
            << "" << QByteArray();
    QTest::newRow("error: install text not text")
            << one(R"({"installText":["ok",3]})") << "instruments[0].firmware.installText[1]"
            << "" << QByteArray();
    QTest::newRow("error: result neither ack nor nak")
            << one(R"({"result":"done"})") << "instruments[0].firmware.result: \"done\" is neither"
            << "" << QByteArray();
    // The JSON escape becomes a real line feed, so the text after it would form a second line,
    // "#ACK", in the reply.
    QTest::newRow("error: result of two lines")
            << one(R"({"result":"nak:bad\n#ACK"})")
            << "instruments[0].firmware.result: must be one line"
            << "" << QByteArray();
    // The second instrument refuses commands, so the two would not compete for the TCP port. They
    // are still rejected, because one address may carry only one instrument with a firmware side.
    QTest::newRow("error: two firmware instruments on one address")
            << QByteArray(R"("instruments":[{"ip":"192.168.0.7","firmware":{}},)"
                          R"({"ip":"192.168.0.7","firmware":{"command":"refuse"}}])")
            << "instruments[1].ip: 192.168.0.7 already carries an instrument with firmware"
            << "" << QByteArray();
    QTest::newRow("error: bridge on a firmware command channel")
            << QByteArray(R"("instruments":[{"ip":"192.168.0.7","firmware":{}}],)"
                          R"("bridges":[{"ip":"192.168.0.7"}])")
            << "bridges[0].ip: 192.168.0.7 already has a listener on TCP 10001"
            << "" << QByteArray();
}

// The columns select one of three checks. With a reason, loading must fail with it; without a
// field, the whole firmware object is compared and loaded again; otherwise the single field is
// compared, or must be absent when nothing is expected.
void TestLabModel::firmware()
{
    QFETCH(QByteArray, lab);
    QFETCH(QString, reason);
    QFETCH(QString, field);
    QFETCH(QByteArray, expected);

    LabModel model;
    QString error;
    const bool loaded = model.loadJson("{" + OneInterface + "," + lab + "}", &error);
    if (!reason.isEmpty()) {
        QVERIFY(!loaded);
        QVERIFY2(error.contains(reason), qPrintable(error));
        return;
    }
    QVERIFY2(loaded, qPrintable(error));
    const QJsonObject instrument = model.toJson().value("instruments").toArray().first().toObject();
    const QJsonObject firmware = instrument.value("firmware").toObject();
    if (field.isEmpty()) {
        // The whole side: present exactly when the lab gives it, every given field written back
        // as given, and read back the same.
        QCOMPARE(instrument.contains("firmware"), lab.contains("firmware"));
        // The given object is parsed straight from the row by Qt and not by LabModel, so it is an
        // independent source for the comparison. Without a firmware side it is empty, and the loop
        // below does nothing.
        const QJsonObject given = QJsonDocument::fromJson("{" + lab + "}")
                                          .object()
                                          .value("instruments")
                                          .toArray()
                                          .first()
                                          .toObject()
                                          .value("firmware")
                                          .toObject();
        for (const QString &key : given.keys()) {
            // A comment is accepted in a lab but is not required to come back from toJson().
            if (key != QLatin1String("comment"))
                QVERIFY2(firmware.value(key) == given.value(key), qPrintable(key));
        }
        // Loading the written lab again must lead to the same output. This also proves that the
        // defaults that were filled in are valid input themselves.
        LabModel again;
        QVERIFY2(again.loadJson(QJsonDocument(model.toJson()).toJson(), &error), qPrintable(error));
        QCOMPARE(again.toJson(), model.toJson());
        return;
    }
    // An empty expected text stands for an absent field. A field that holds an empty text is
    // expected as a pair of quotes, so the two cases cannot be confused.
    if (expected.isEmpty()) {
        QVERIFY2(!firmware.contains(field), qPrintable(field));
        return;
    }
    // QJsonDocument takes only an object or an array at the top level, so the value is put into an
    // array of one. A status of "0" is compared as ["0"], hence the brackets added below.
    const QByteArray written =
            QJsonDocument(QJsonArray{firmware.value(field)}).toJson(QJsonDocument::Compact);
    QCOMPARE(written, "[" + expected + "]");
}

void TestLabModel::module_data()
{
    // The bridges after the interfaces; reason empty: valid, and the first bridge's module field
    // (empty: the whole object) written back as compact JSON, empty when it is left out.
    QTest::addColumn<QByteArray>("lab");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("expected");

    // Wraps a module object in a bridge that names no behaviour of its own, so apart from the
    // module the defaults apply.
    const auto one = [](const QByteArray &module) {
        return QByteArray(R"("bridges":[{"ip":"192.168.0.50","module":)") + module + "}]";
    };
    const QByteArray bare = one("{}");
    QTest::newRow("baud") << bare << ""
                          << "baud" << QByteArray("921600");
    QTest::newRow("pins") << bare << ""
                          << "pins" << QByteArray(R"("normal")");
    QTest::newRow("setup") << bare << ""
                           << "setup" << QByteArray(R"("normal")");
    QTest::newRow("banner in one burst") << bare << ""
                                         << "bannerGapMs" << QByteArray("0");
    // The default is also the upper limit: the error row with 13 expects a range from 0 to 12.
    QTest::newRow("every channel question") << bare << ""
                                            << "channelQuestions" << QByteArray("12");
    QTest::newRow("echo") << bare << ""
                          << "echo" << QByteArray("true");
    QTest::newRow("erase") << bare << ""
                           << "erase" << QByteArray(R"("ack")");
    QTest::newRow("erase time") << bare << ""
                                << "eraseMs" << QByteArray("500");
    QTest::newRow("erase failure text") << bare << ""
                                        << "eraseFailReply" << QByteArray(R"("NAK\n")");
    QTest::newRow("no module") << QByteArray(R"("bridges":[{"ip":"192.168.0.50"}])") << ""
                               << "" << QByteArray();
    QTest::newRow("given: 38400") << one(R"({"baud":38400})") << ""
                                  << "baud" << QByteArray("38400");
    // 0 is a value that was given and must not be replaced by the default of 12.
    QTest::newRow("given: no channel questions") << one(R"({"channelQuestions":0})") << ""
                                                 << "channelQuestions" << QByteArray("0");
    // The values differ from the defaults checked above, and both reply texts contain line feeds,
    // which have to survive writing and reading.
    QTest::newRow("given: every field, read back the same")
            << one(R"({"baud":9600,"pins":"wrongReply","setup":"noPrompt","bannerGapMs":1500,)"
                   R"("channelQuestions":3,"echo":false,"erase":"fail","eraseMs":20,)"
                   R"("eraseFailReply":"ACK\nACK\n","comment":"c"})")
            << ""
            << "" << QByteArray();
    // The bridge itself refuses, but its module is still kept with its own faults; the behaviour
    // of the bridge and that of the module are separate settings.
    QTest::newRow("given: a refusing tunnel beside a module")
            << QByteArray(R"("bridges":[{"ip":"192.168.0.50","behaviour":"refuse",)"
                          R"("module":{"pins":"refuse","setup":"refuse"}}])")
            << ""
            << "pins" << QByteArray(R"("refuse")");

    QTest::newRow("error: not an object") << one("[]") << "bridges[0].module: must be an object"
                                          << "" << QByteArray();
    QTest::newRow("error: unknown field")
            << one(R"({"tunnel":"refuse"})") << "bridges[0].module: unknown field \"tunnel\""
            << "" << QByteArray();
    // The rates form a list and not a range: 38400 is accepted above, and 38401 is refused
    // although it lies close by.
    QTest::newRow("error: not a rate of the module")
            << one(R"({"baud":38401})") << "bridges[0].module.baud: 38401 is not one of 300,"
            << "" << QByteArray();
    // A number written as text is not converted, even if its digits name a valid rate.
    QTest::newRow("error: rate as text")
            << one(R"({"baud":"38400"})") << "bridges[0].module.baud: must be a whole number"
            << "" << QByteArray();
    QTest::newRow("error: unknown pin fault")
            << one(R"({"pins":"wrong"})")
            << "bridges[0].module.pins: \"wrong\" is not one of normal, wrongReply, silent, refuse"
            << "" << QByteArray();
    // "silent" is a valid fault for pins but not for setup, so the two fields need separate lists.
    QTest::newRow("error: unknown setup fault")
            << one(R"({"setup":"silent"})") << "bridges[0].module.setup"
            << "" << QByteArray();
    QTest::newRow("error: unknown erase answer")
            << one(R"({"erase":"nak"})") << "bridges[0].module.erase"
            << "" << QByteArray();
    // Numbers do not stand in for booleans: 1 is not taken as true.
    QTest::newRow("error: echo not true or false")
            << one(R"({"echo":1})") << "bridges[0].module.echo: must be true or false"
            << "" << QByteArray();
    QTest::newRow("error: more channel questions than the module has")
            << one(R"({"channelQuestions":13})")
            << "bridges[0].module.channelQuestions: must be a whole number from 0 to 12"
            << "" << QByteArray();
    QTest::newRow("error: banner gap too long")
            << one(R"({"bannerGapMs":60001})") << "bridges[0].module.bannerGapMs"
            << "" << QByteArray();
    QTest::newRow("error: negative erase time")
            << one(R"({"eraseMs":-1})") << "bridges[0].module.eraseMs"
            << "" << QByteArray();
    QTest::newRow("error: failure text not Latin-1")
            << one(R"({"eraseFailReply":"\u20ac"})")
            << "bridges[0].module.eraseFailReply: must be Latin-1"
            << "" << QByteArray();
    // Both bridges refuse, so neither holds a listener and the check for two listeners on one
    // address does not apply. What remains is the rule that an address carries at most one bridge
    // with a module.
    QTest::newRow("error: two modules on one address")
            << QByteArray(R"("bridges":[{"ip":"192.168.0.50","behaviour":"refuse","module":{}},)"
                          R"({"ip":"192.168.0.50","behaviour":"refuse","module":{}}])")
            << "bridges[1].ip: 192.168.0.50 already carries a bridge with a module"
            << "" << QByteArray();
}

// Follows the same three paths as firmware(), but on the first bridge and its module. A change to
// the meaning of the empty columns has to be made in both.
void TestLabModel::module()
{
    QFETCH(QByteArray, lab);
    QFETCH(QString, reason);
    QFETCH(QString, field);
    QFETCH(QByteArray, expected);

    LabModel model;
    QString error;
    const bool loaded = model.loadJson("{" + OneInterface + "," + lab + "}", &error);
    if (!reason.isEmpty()) {
        QVERIFY(!loaded);
        QVERIFY2(error.contains(reason), qPrintable(error));
        return;
    }
    QVERIFY2(loaded, qPrintable(error));
    const QJsonObject bridge = model.toJson().value("bridges").toArray().first().toObject();
    const QJsonObject module = bridge.value("module").toObject();
    if (field.isEmpty()) {
        // The right-hand side searches the JSON text for the word. That holds as long as a row
        // without a module does not mention "module" elsewhere, for instance in a comment.
        QCOMPARE(bridge.contains("module"), lab.contains("module"));
        const QJsonObject given = QJsonDocument::fromJson("{" + lab + "}")
                                          .object()
                                          .value("bridges")
                                          .toArray()
                                          .first()
                                          .toObject()
                                          .value("module")
                                          .toObject();
        // Runs over the given keys only, so defaults that toJson() adds do not disturb the
        // comparison.
        for (const QString &key : given.keys()) {
            if (key != QLatin1String("comment"))
                QVERIFY2(module.value(key) == given.value(key), qPrintable(key));
        }
        LabModel again;
        QVERIFY2(again.loadJson(QJsonDocument(model.toJson()).toJson(), &error), qPrintable(error));
        QCOMPARE(again.toJson(), model.toJson());
        return;
    }
    // The array of one is needed for the same reason as in firmware(): a single JSON value cannot
    // be a document. The default baud rate is compared as [921600].
    const QByteArray written =
            QJsonDocument(QJsonArray{module.value(field)}).toJson(QJsonDocument::Compact);
    QCOMPARE(written, "[" + expected + "]");
}

// QFINDTESTDATA looks relative to this source file among other places and gives an empty path if
// the file is not found, so these labs must keep their place in the tree.
void TestLabModel::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("sample") << QFINDTESTDATA("../../tools/lab/labs/sample.json");
    QTest::newRow("large") << QFINDTESTDATA("../../tools/lab/labs/large.json");
    QTest::newRow("end to end") << QFINDTESTDATA("labs/labsim-e2e.json");
    QTest::newRow("firmware") << QFINDTESTDATA("labs/labsim-firmware.json");
    QTest::newRow("module") << QFINDTESTDATA("labs/labsim-module.json");
}

void TestLabModel::roundTrip()
{
    QFETCH(QString, path);

    LabModel model;
    QString error;
    QVERIFY2(model.loadFile(path, &error), qPrintable(error));
    // The first output is the reference, not the file: a hand-written lab may leave out defaults
    // and use its own layout, while toJson() fills them in. From then on, reading and writing must
    // change nothing.
    const QByteArray written = QJsonDocument(model.toJson()).toJson();
    LabModel again;
    QVERIFY2(again.loadJson(written, &error), qPrintable(error));
    QCOMPARE(QJsonDocument(again.toJson()).toJson(), written);
}

// The namespaces are named after the prefix passed in, "lmtest", with "h" added for the host side
// and "s" for the simulator side.
void TestLabModel::netnsCommands_data()
{
    QTest::addColumn<QString>("expected");

    QTest::newRow("host namespace") << "ip netns add lmtesth";
    QTest::newRow("sim namespace") << "ip netns add lmtests";
    // One end of the pair keeps the interface name in the host namespace, the other is s0 in the
    // simulator's. The number counts the links, so lab1 is paired with s1 below.
    QTest::newRow("veth pair")
            << "ip -n lmtesth link add lab0 type veth peer name s0 netns lmtests";
    QTest::newRow("host address") << "ip -n lmtesth addr add 192.168.1.1/23 dev lab0";
    QTest::newRow("sim address") << "ip -n lmtests addr add 192.168.1.254/23 dev s0";
    // A local route for a whole net makes the kernel accept packets for each address in it, so the
    // instruments need no address of their own on the interface.
    QTest::newRow("anyip route") << "ip -n lmtests route add local 192.168.0.0/24 dev lo";
    QTest::newRow("second link")
            << "ip -n lmtesth link add lab1 type veth peer name s1 netns lmtests";
    // The loopback device is down in a new namespace, and the route above goes through it.
    QTest::newRow("loopback up") << "ip -n lmtests link set lo up";
}

void TestLabModel::netnsCommands()
{
    QFETCH(QString, expected);

    LabModel model;
    QString error;
    QVERIFY2(model.loadFile(QFINDTESTDATA("../../tools/lab/labs/sample.json"), &error),
             qPrintable(error));
    const QStringList commands = model.netnsCommands(QStringLiteral("lmtest"));
    // Tests presence only. The order, such as creating a namespace before using it, is not covered
    // by these rows.
    QVERIFY2(commands.contains(expected), qPrintable(commands.join(QLatin1Char('\n'))));
    // Every command is plain words: the lab script splits lines without a shell.
    const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=: -]+$"));
    // A quote, a dollar sign or a semicolon in a command fails here. It would reach the program as
    // a literal character, because no shell interprets it.
    for (const QString &command : commands)
        QVERIFY2(plain.match(command).hasMatch(), qPrintable(command));
}

// The DHCP flag is the fifth line of the text. The rows expect the other lines, the empty fourth
// one and the CR LF line ends to stay as they were.
void TestLabModel::dhcpLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("expected");

    QTest::newRow("switch on") << "2.14\r\nPS\r\nMOD\r\n\r\n0\r\n"
                               << true << "2.14\r\nPS\r\nMOD\r\n\r\n1\r\n";
    QTest::newRow("switch off") << "2.14\r\nPS\r\nMOD\r\n\r\n1\r\n"
                                << false << "2.14\r\nPS\r\nMOD\r\n\r\n0\r\n";
    // With only three lines there is nothing to switch, so the text comes back unchanged even
    // though DHCP is asked for; no lines are added.
    QTest::newRow("no DHCP line") << "2.14\r\nPS\r\nMOD" << true << "2.14\r\nPS\r\nMOD";
}

void TestLabModel::dhcpLine()
{
    QFETCH(QString, text);
    QFETCH(bool, dhcp);
    QFETCH(QString, expected);

    QCOMPARE(LabModel::textWithDhcp(text, dhcp), expected);
}

void TestLabModel::largeLab_data()
{
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<int>("instruments");
    QTest::addColumn<int>("bridges");

    // The lab is split evenly, which makes 250 instruments and 50 bridges over both interfaces.
    QTest::newRow("lab0") << "lab0" << 125 << 25;
    QTest::newRow("lab1") << "lab1" << 125 << 25;
}

void TestLabModel::largeLab()
{
    QFETCH(QString, interfaceName);
    QFETCH(int, instruments);
    QFETCH(int, bridges);

    LabModel model;
    QString error;
    QVERIFY2(model.loadJson(largeLabJson(), &error), qPrintable(error));
    // Adding the result of a comparison adds 1 for a match and 0 otherwise, so the loop counts the
    // instruments on the interface of this row.
    int instrumentCount = 0;
    for (const LabInstrument &instrument : model.instruments())
        instrumentCount += model.interfaceName(instrument.interfaceIndex) == interfaceName;
    int bridgeCount = 0;
    for (const LabBridge &bridge : model.bridges())
        bridgeCount += model.interfaceName(bridge.interfaceIndex) == interfaceName;
    QCOMPARE(instrumentCount, instruments);
    QCOMPARE(bridgeCount, bridges);
}

void TestLabModel::committedLargeLab()
{
    QFile committed(QFINDTESTDATA("../../tools/lab/labs/large.json"));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    // Compared byte by byte, layout included, so a change to largeLabJson() needs the committed
    // file to be written anew along with it.
    QCOMPARE(committed.readAll(), largeLabJson());
}

void TestLabModel::generated_data()
{
    QTest::addColumn<QByteArray>("instruments");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("codes");

    // The count ends the list, not the range: three addresses are taken from .20 on, although the
    // range reaches to .99.
    QTest::newRow("one code, consecutive")
            << QByteArray(R"({"count":3,"range":"192.168.0.20-192.168.0.99","code":"2180"})")
            << QStringList{"192.168.0.20", "192.168.0.21", "192.168.0.22"}
            << QStringList{"2180", "2180", "2180"};
    // The weights add up to 3, so the pattern 1100, 1100, 2100 repeats. Seven instruments are two
    // full rounds and one more 1100. The JSON names 2100 first, but the codes are used in their
    // sorted order.
    QTest::newRow("mix by weight, in the codes' order")
            << QByteArray(R"({"count":7,"range":"192.168.0.1-192.168.0.99",)"
                          R"("codes":{"2100":1,"1100":2}})")
            << QStringList{"192.168.0.1", "192.168.0.2", "192.168.0.3", "192.168.0.4",
                           "192.168.0.5", "192.168.0.6", "192.168.0.7"}
            << QStringList{"1100", "1100", "2100", "1100", "1100", "2100", "1100"};
    // The instrument net 192.168.0.0/24 ends at .255; 192.168.1.1 is the host, .254 the
    // simulator on the /23 beyond it.
    QTest::newRow("network, broadcast and the lab's own addresses skipped")
            << QByteArray(R"({"count":4,"range":"192.168.0.254-192.168.1.3"})")
            << QStringList{"192.168.0.254", "192.168.1.0", "192.168.1.2", "192.168.1.3"}
            << QStringList{"1100", "1100", "1100", "1100"};
    QTest::newRow("plain entries around, in their order")
            << QByteArray(R"({"ip":"192.168.0.9","code":"3100"},)"
                          R"({"count":2,"range":"192.168.0.0-192.168.0.3","code":"1400"},)"
                          R"({"ip":"192.168.0.2","code":"6100"})")
            << QStringList{"192.168.0.9", "192.168.0.1", "192.168.0.2", "192.168.0.2"}
            << QStringList{"3100", "1400", "1400", "6100"};
}

void TestLabModel::generated()
{
    QFETCH(QByteArray, instruments);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, codes);

    LabModel model;
    QString error;
    QVERIFY2(model.loadJson("{" + OneInterface + R"(,"instruments":[)" + instruments +
                                    R"(],"bridges":[{"count":2,"range":"192.168.0.200-)"
                                    R"(192.168.0.255","behaviour":"nodriver"}]})",
                            &error),
             qPrintable(error));
    QStringList gotAddresses;
    QStringList gotCodes;
    QSet<QByteArray> macs;
    for (const LabInstrument &instrument : model.instruments()) {
        gotAddresses << QHostAddress(instrument.ip).toString();
        gotCodes << instrument.code;
        macs.insert(instrument.mac);
        // The shared fields and the defaults hold for each.
        QCOMPARE(instrument.interfaceIndex, 0);
        QCOMPARE(instrument.mask, 0xFFFFFF00u);
    }
    QCOMPARE(gotAddresses, addresses);
    QCOMPARE(gotCodes, codes);
    // Each MAC is made from its address.
    QCOMPARE(macs.size(), QSet<QString>(addresses.begin(), addresses.end()).size());

    QCOMPARE(model.bridges().size(), 2);
    // The count of 2 takes .200 and .201 from the start of the range, so the second bridge is at
    // .201.
    QCOMPARE(QHostAddress(model.bridges().at(1).ip).toString(), "192.168.0.201");
    QCOMPARE(model.bridges().at(1).behaviour, BridgeBehaviour::NoDriver);
    QVERIFY(model.bridges().at(0).mac != model.bridges().at(1).mac);
}

void TestLabModel::siteLab()
{
    // The committed site: 250 instruments and 50 driver bridges on each of four interfaces,
    // every address and MAC once, lab0's instruments on all four blocks of its /22.
    LabModel model;
    QString error;
    QVERIFY2(model.loadFile(QFINDTESTDATA("../../tools/lab/labs/site.json"), &error),
             qPrintable(error));
    QCOMPARE(model.interfaces().size(), 4);
    QCOMPARE(model.instruments().size(), 1000);
    QCOMPARE(model.bridges().size(), 200);
    // Indexing a QMap with a new key inserts 0 first, so the counters need no preparation.
    QMap<QString, int> instruments;
    QMap<QString, int> bridges;
    QSet<quint32> addresses;
    QSet<QByteArray> macs;
    // The last byte is masked off below, which leaves the /24 block. A /22 consists of four such
    // blocks, and all four have to occur.
    QSet<quint32> lab0Blocks;
    for (const LabInstrument &instrument : model.instruments()) {
        ++instruments[model.interfaceName(instrument.interfaceIndex)];
        addresses.insert(instrument.ip);
        macs.insert(instrument.mac);
        if (instrument.interfaceIndex == 0)
            lab0Blocks.insert(instrument.ip & 0xFFFFFF00u);
    }
    for (const LabBridge &bridge : model.bridges()) {
        ++bridges[model.interfaceName(bridge.interfaceIndex)];
        QCOMPARE(bridge.behaviour, BridgeBehaviour::Driver);
        addresses.insert(bridge.ip);
        macs.insert(bridge.mac);
    }
    // value() returns 0 for a name that is not in the map, so an interface with another name fails
    // here instead of being overlooked.
    for (const char *name : {"lab0", "lab1", "lab2", "lab3"}) {
        QCOMPARE(instruments.value(name), 250);
        QCOMPARE(bridges.value(name), 50);
    }
    // Instruments and bridges go into the same sets, 1000 + 200 entries. Any address or MAC used
    // twice, even once by each kind, would leave fewer than 1200.
    QCOMPARE(addresses.size(), 1200);
    QCOMPARE(macs.size(), 1200);
    QCOMPARE(lab0Blocks.size(), 4);
}

QTEST_GUILESS_MAIN(TestLabModel)
#include "tst_labmodel.moc"
