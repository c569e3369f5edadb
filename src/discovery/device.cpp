/*
 * Gives the text fields of a device record a numeric index and answers questions about device
 * codes. Reading, writing and comparing by index go through one switch, and the tag and label
 * tables use the same numbers as keys, so the numbering must stay the same in all of them. Code
 * questions are answered in two ways: by comparing with fixed codes, or by asking the catalogue
 * whether two codes share a family.
 */
#include "device.h"

#include "catalog.h"

#include <QCoreApplication>

namespace {

// Returns a pointer into the caller's record, valid only as long as that record lives, or null for
// an index outside 0 to 11.
QString *textField(Device_t &device, int index)
{
    switch (index) {
    case 0: return &device.code;
    case 1: return &device.moduleId;
    case 2: return &device.group;
    case 3: return &device.description;
    case 4: return &device.brand;
    case 5: return &device.serialNumber;
    case 6: return &device.firmwareVersion;
    case 7: return &device.macAddress;
    case 8: return &device.ipAddress;
    case 9: return &device.subnetMask;
    case 10: return &device.gateway;
    case 11: return &device.dhcp;
    default: return nullptr;
    }
}

// One sample code per family: the family is whatever the catalogue lists for it, so these codes
// must stay in the catalogue.
const char powerSupplyReference[] = "1100";
const char beamlineReference[] = "2100";
const char currentTransducerReference[] = "3100";

bool sameFamilyAs(const QString &code, const char *reference)
{
    // An unknown code has no family; it must not match a reference that is missing too.
    const QString family = catalogFamily(code);
    return !family.isEmpty() && family == catalogFamily(QString::fromLatin1(reference));
}

} // namespace

// The cast lets the const reader share the switch with setField; the text is only copied here,
// never written.
QString Device_t::field(int index) const
{
    QString *text = textField(const_cast<Device_t &>(*this), index);
    return text ? *text : QString();
}

// An index outside the switch is ignored and leaves the record unchanged.
void Device_t::setField(int index, const QString &value)
{
    if (QString *text = textField(*this, index))
        *text = value;
}

bool Device_t::operator==(const Device_t &other) const
{
    // An index without a case in textField reads as empty on both sides and so counts as equal: a
    // new field needs its case there to be compared.
    for (int i = 0; i < textFieldCount; ++i) {
        if (field(i) != other.field(i))
            return false;
    }
    return extraInfo == other.extraInfo;
}

const QMap<int, QString> familyNames = {
    {0, QStringLiteral("Power Supply Systems")},
    {1, QStringLiteral("Beamline")},
    {2, QStringLiteral("Current Transducers")},
    {3, QStringLiteral("Quorvix Tools")},
};

const QMap<int, QString> deviceTags = {
    {0, QStringLiteral("CODE")},   {1, QStringLiteral("ID")},      {2, QStringLiteral("FAMILY")},
    {3, QStringLiteral("DEVICE")}, {4, QStringLiteral("BRAND")},   {5, QStringLiteral("SN")},
    {6, QStringLiteral("FW")},     {7, QStringLiteral("MAC")},     {8, QStringLiteral("IP")},
    {9, QStringLiteral("NETMASK")}, {10, QStringLiteral("GATEWAY")}, {11, QStringLiteral("DHCP")},
};

// The labels are shown through QCoreApplication::translate(infoLabelsContext, label).
const QMap<int, QString> infoLabels = {
    {0, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "---"))},
    {1, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Module ID:"))},
    {2, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Group:"))},
    {3, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Device Description:"))},
    {4, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Brand:"))},
    {5, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Serial Number:"))},
    {6, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Firmware Version:"))},
    {7, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "MAC Address:"))},
    {8, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "IP Address:"))},
    {9, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "SubnetMask:"))},
    {10, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "Gateway:"))},
    {11, QStringLiteral(QT_TRANSLATE_NOOP("Device_t", "DHCP:"))},
};

// Keys pair with brandIconSuffixes. deviceImagePath tries 1 to 4 only, so another brand also needs
// a higher loop limit there.
const QMap<int, QString> brandNames = {
    {0, QString()},
    {1, QStringLiteral("HALVERN")},
    {2, QStringLiteral("DOSKEL")},
    {3, QStringLiteral("MIRANTE")},
    {4, QStringLiteral("TAVORIN")},
};

// The extension is included because deviceImagePath cuts the path at its first dot: "a.png" with
// brand DOSKEL becomes "a_dk.png".
const QMap<int, QString> brandIconSuffixes = {
    {0, QStringLiteral(".png")},
    {1, QStringLiteral("_hv.png")},
    {2, QStringLiteral("_dk.png")},
    {3, QStringLiteral("_mr.png")},
    {4, QStringLiteral("_tv.png")},
};

// Code 4100 passes both this test and isSerialBridge, so code that treats bridges differently must
// ask isSerialBridge too.
bool isVarnoxDevice(const QString &code)
{
    return code == QLatin1String("4200") || code == QLatin1String("4100");
}

bool isSerialBridge(const QString &code) { return code == QLatin1String("4100"); }
// The comparison is case-sensitive: "1f80" does not match.
bool isPowerSupplyRecovery(const QString &code) { return code == QLatin1String("1F80"); }
bool isBeamlineRecovery(const QString &code) { return code == QLatin1String("2180"); }
bool isQuenchDetector(const QString &code) { return code == QLatin1String("1600"); }
bool isCode1400(const QString &code) { return code == QLatin1String("1400"); }
bool isGpioTester(const QString &code) { return code == QLatin1String("6100"); }
bool isFourQuadrantSupply(const QString &code) { return code == QLatin1String("1900"); }

// Depends on the catalogue resource: if it cannot be read, this and the other two family tests
// return false for any code.
bool isPowerSupply(const QString &code) { return sameFamilyAs(code, powerSupplyReference); }
bool isBeamline(const QString &code) { return sameFamilyAs(code, beamlineReference); }
bool isCurrentTransducer(const QString &code)
{
    return sameFamilyAs(code, currentTransducerReference);
}
