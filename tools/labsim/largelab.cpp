/*
 * Generates the JSON text of a large lab: two subnets, each with 125 instruments and 25 bridges,
 * so 250 and 50 in all. Every value follows from the subnet's index and a running number n, so
 * each call gives the same text. The builders make one JSON object per device, line() puts it on a
 * single line, and section() joins the lines into the three arrays. Devices refer to their
 * interface by the subnet's name.
 */
#include "largelab.h"

#include "ipv4.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Within a subnet the instruments take hosts 10 to 134 and the bridges 200 to 224. More than 190
// instruments would run into the bridge addresses.
const int InstrumentsPerSubnet = 125;
const int BridgesPerSubnet = 25;
const int FirstInstrumentHost = 10;
const int FirstBridgeHost = 200;

struct Subnet
{
    const char *name;
    const char *address;
    const char *simAddress;
    const char *net;
    // The network address of net as a number, to which host numbers are added. The two must be
    // changed together.
    quint32 base;
};

const Subnet Subnets[] = {
        {"lab0", "192.168.1.1/23", "192.168.1.254/23", "192.168.0.0/24", 0xC0A80000u},
        {"lab1", "10.20.1.1/23", "10.20.1.254/23", "10.20.0.0/24", 0x0A140000u},
};

QByteArray line(const QJsonObject &object)
{
    return "    " + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Keeps only the low byte, always as two digits: 300 gives "2C", and 300 >> 8 gives "01". The MAC
// addresses are built from such pairs.
QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// n picks both the address and the kind of instrument: n = 5 on lab0 is 192.168.0.15.
QJsonObject instrument(const Subnet &subnet, int subnetIndex, int n)
{
    const quint32 ip = subnet.base + quint32(FirstInstrumentHost + n);
    // Unique across the lab as long as a subnet has at most 1000 instruments.
    const int serial = subnetIndex * 1000 + n;
    QJsonObject object;
    object.insert(QStringLiteral("interface"), QLatin1String(subnet.name));
    object.insert(QStringLiteral("ip"), Ipv4::toString(ip));
    object.insert(
            QStringLiteral("mac"),
            QStringLiteral("00:0A:35:%1:%2:%3").arg(hex2(subnetIndex), hex2(n >> 8), hex2(n)));
    // Eight kinds take turns. As 125 is 15 * 8 + 5, remainders 0 to 4 occur 16 times in a subnet
    // and 5 to 7 occur 15 times.
    switch (n % 8) {
    case 0:
    case 1:
        object.insert(QStringLiteral("code"),
                      n % 8 ? QStringLiteral("1400") : QStringLiteral("1100"));
        // Five lines ending in CR LF, the fourth of them empty. n = 9 on lab1 has serial 1009 and
        // gives PS-01009 and MOD-9.
        object.insert(QStringLiteral("text"),
                      QStringLiteral("2.14\r\nPS-%1\r\nMOD-%2\r\n\r\n0\r\n")
                              .arg(serial, 5, 10, QLatin1Char('0'))
                              .arg(n));
        break;
    case 2:
    case 3:
        object.insert(QStringLiteral("code"),
                      n % 8 == 2 ? QStringLiteral("2100") : QStringLiteral("2180"));
        // The remainder and padding keep this at four characters, such as B010 for n = 10.
        object.insert(QStringLiteral("moduleIdChars"),
                      QStringLiteral("B%1").arg(n % 1000, 3, 10, QLatin1Char('0')));
        object.insert(QStringLiteral("fwChars"), QStringLiteral("1203"));
        // Eight hex digits make the four serial bytes. n = 10 on lab1 adds 1010, which is 0x3F2,
        // and gives 014183F2.
        object.insert(
                QStringLiteral("serialHex"),
                QStringLiteral("%1").arg(0x01418000 + serial, 8, 16, QLatin1Char('0')).toUpper());
        break;
    case 4:
        object.insert(QStringLiteral("code"), QStringLiteral("3100"));
        object.insert(QStringLiteral("fwChars"), QStringLiteral("1105"));
        // Two digits from n complete the eight: n = 12 gives 1270500C. The subnet is not part of
        // it, so both subnets use the same values.
        object.insert(QStringLiteral("serialHex"), QStringLiteral("127050") + hex2(n));
        object.insert(QStringLiteral("moduleText"), QStringLiteral("CT-%1").arg(n));
        break;
    case 5:
        object.insert(QStringLiteral("code"), QStringLiteral("1600"));
        object.insert(QStringLiteral("moduleIdChars"),
                      QStringLiteral("Q%1").arg(n % 1000, 3, 10, QLatin1Char('0')));
        object.insert(QStringLiteral("fwChars"), QStringLiteral("1010"));
        object.insert(
                QStringLiteral("serialHex"),
                QStringLiteral("%1").arg(0x01418000 + serial, 8, 16, QLatin1Char('0')).toUpper());
        break;
    case 6:
        object.insert(QStringLiteral("code"), QStringLiteral("6100"));
        object.insert(QStringLiteral("fwChars"), QStringLiteral("1001"));
        object.insert(QStringLiteral("serialHex"), QStringLiteral("227030") + hex2(n));
        object.insert(QStringLiteral("moduleText"), QStringLiteral("GPIO-%1").arg(n));
        break;
    default: {
        // This kind describes itself in a nested JSON object instead of code and text fields. Its
        // MAC is read back from the outer object, so that must be filled in first.
        object.insert(QStringLiteral("reply"), QStringLiteral("ms2"));
        QJsonObject json;
        json.insert(QStringLiteral("CODE"), QStringLiteral("2105"));
        json.insert(QStringLiteral("MAC"), object.value(QStringLiteral("mac")));
        json.insert(QStringLiteral("IP"), Ipv4::toString(ip));
        json.insert(QStringLiteral("SN"), QStringLiteral("MS-%1").arg(serial));
        object.insert(QStringLiteral("json"), json);
        break;
    }
    }
    return object;
}

// Bridges have their own MAC prefix, so a bridge and an instrument with the same n do not clash.
QJsonObject bridge(const Subnet &subnet, int subnetIndex, int n)
{
    const quint32 ip = subnet.base + quint32(FirstBridgeHost + n);
    QJsonObject object;
    object.insert(QStringLiteral("interface"), QLatin1String(subnet.name));
    object.insert(QStringLiteral("ip"), Ipv4::toString(ip));
    object.insert(
            QStringLiteral("mac"),
            QStringLiteral("00:20:4A:%1:%2:%3").arg(hex2(subnetIndex), hex2(n >> 8), hex2(n)));
    // Most modules front a driver; every fifth has none behind it.
    const bool driver = n % 5 != 4;
    object.insert(QStringLiteral("behaviour"),
                  driver ? QStringLiteral("driver") : QStringLiteral("nodriver"));
    // Only bridges with a driver get these answers; n = 4, 9, 14, 19 and 24 go without. n = 3 on
    // lab1 gives VX-0103.
    if (driver) {
        object.insert(QStringLiteral("mver"), QStringLiteral("#MVER:VARNOX:0:2.05"));
        object.insert(QStringLiteral("mrg"),
                      QStringLiteral("VX-%1").arg(subnetIndex * 100 + n, 4, 10, QLatin1Char('0')));
    }
    return object;
}

// JSON allows no comma after the last element, so the final line of a list and the final section
// end without one. An empty list still gives a valid empty array.
QByteArray section(const char *name, const QList<QByteArray> &lines, bool last)
{
    QByteArray text = QByteArray("  \"") + name + "\": [\n";
    for (int i = 0; i < lines.size(); ++i)
        text += lines.at(i) + (i + 1 < lines.size() ? ",\n" : "\n");
    return text + (last ? "  ]\n" : "  ],\n");
}

} // namespace

QByteArray largeLabJson()
{
    QList<QByteArray> interfaces;
    QList<QByteArray> instruments;
    QList<QByteArray> bridges;
    // s is both the index into Subnets and the number that goes into MACs and serials, so
    // reordering the table changes the devices' identities.
    for (int s = 0; s < 2; ++s) {
        const Subnet &subnet = Subnets[s];
        QJsonObject object;
        object.insert(QStringLiteral("name"), QLatin1String(subnet.name));
        object.insert(QStringLiteral("address"), QLatin1String(subnet.address));
        object.insert(QStringLiteral("simAddress"), QLatin1String(subnet.simAddress));
        object.insert(QStringLiteral("instrumentNet"), QLatin1String(subnet.net));
        interfaces << line(object);
        for (int n = 0; n < InstrumentsPerSubnet; ++n)
            instruments << line(instrument(subnet, s, n));
        for (int n = 0; n < BridgesPerSubnet; ++n)
            bridges << line(bridge(subnet, s, n));
    }
    return "{\n" + section("interfaces", interfaces, false) +
           section("instruments", instruments, false) + section("bridges", bridges, true) + "}\n";
}
