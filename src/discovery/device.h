#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// One discovered instrument: identity and network settings as plain texts.
// Field i (0 to 11) goes with tag i of deviceTags and label i of infoLabels.
struct Device_t
{
    QString code;
    QString moduleId;
    QString group;
    QString description;
    QString brand;
    QString serialNumber;
    QString firmwareVersion;
    QString macAddress;
    QString ipAddress;
    QString subnetMask;
    QString gateway;
    QString dhcp;
    QList<QMap<QString, QString>> extraInfo;

    static constexpr int textFieldCount = 12;

    // Text field by index (0 to 11); an index outside that range reads as empty text.
    QString field(int index) const;
    void setField(int index, const QString &value);

    bool operator==(const Device_t &other) const;
    bool operator!=(const Device_t &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(Device_t)

extern const QMap<int, QString> familyNames;
extern const QMap<int, QString> deviceTags;
extern const QMap<int, QString> infoLabels;
extern const QMap<int, QString> brandNames;
extern const QMap<int, QString> brandIconSuffixes;

// Translation context of the infoLabels texts.
inline constexpr char infoLabelsContext[] = "Device_t";

// Code predicates: exact, case-sensitive comparisons of the code text.
bool isVarnoxDevice(const QString &code);
bool isSerialBridge(const QString &code);
bool isPowerSupplyRecovery(const QString &code);
bool isBeamlineRecovery(const QString &code);
bool isQuenchDetector(const QString &code);
bool isCode1400(const QString &code);
bool isGpioTester(const QString &code);
bool isFourQuadrantSupply(const QString &code);

// Family predicates: the code's catalogue family against that of a reference code.
bool isPowerSupply(const QString &code);
bool isBeamline(const QString &code);
bool isCurrentTransducer(const QString &code);
