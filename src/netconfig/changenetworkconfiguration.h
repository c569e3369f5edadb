#pragma once

#include "discovery/device.h"
#include "discovery/interfaces.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

QT_BEGIN_NAMESPACE
class QHostAddress;
QT_END_NAMESPACE

// Changes an instrument's network settings with connectionless set datagrams: a directed copy,
// then a set datagram by broadcast on every selected interface, each followed by the bridge's
// IP-SETUP datagram when the target is a device behind a serial bridge. Nothing is answered; the
// next scan shows whether the instrument took the settings.
class changeNetworkConfiguration : public QObject
{
    Q_OBJECT

public:
    // The first reason why a set of values must not be sent.
    enum class Check {
        Valid,
        InvalidMac,
        InvalidAddress,
        InvalidPort,
        InvalidMask,
        InvalidGateway
    };

    // Whether the broadcasts carry the bridge's IP-SETUP datagram. It names its target by the
    // last two MAC bytes only, so every bridge whose MAC ends in the same two bytes takes the new
    // address: it is for a device behind a serial bridge, never for an instrument.
    enum class IpSetup { Skip, Send };

    explicit changeNetworkConfiguration(QObject *parent = nullptr);
    ~changeNetworkConfiguration() override;

    // The 36-byte set datagram; empty when there are fewer than six MAC bytes.
    static QByteArray buildSetDatagram(const QByteArray &mac,
                                       quint16 port,
                                       quint32 ip,
                                       quint32 mask,
                                       quint32 gateway,
                                       quint32 dhcp);
    // The 20-byte IP-SETUP datagram; empty when there are fewer than six MAC bytes.
    static QByteArray buildIpSetupDatagram(const QByteArray &mac, quint32 ip);

    // The six bytes of a MAC text (pair k at position 3k, the separators not examined), or an
    // empty byte string when the text is too short or a pair is not hexadecimal.
    static QByteArray parseMacText(const QString &text);
    // Four decimal octets separated by dots, blanks around allowed; nothing otherwise. The
    // shorthand, octal and hexadecimal forms of the C library are refused on purpose:
    // "192.168.1" or "010.0.0.1" are typing errors here, not other addresses.
    static std::optional<quint32> parseAddressText(const QString &text);
    // The first refused value, in the order MAC, address, port, mask, gateway; Valid if none.
    static Check
    checkValues(const QString &macText, quint16 port, quint32 ip, quint32 mask, quint32 gateway);

    // Virtual so that a test can watch what would be sent without a network; an override tells
    // what it would have sent through directedSent and broadcastFrom.
    virtual void sendDirected(const QHostAddress &destination,
                              const QByteArray &mac,
                              quint16 port,
                              quint32 ip,
                              quint32 mask,
                              quint32 gateway,
                              quint32 dhcp);
    virtual void sendBroadcast(const QByteArray &mac,
                               quint16 port,
                               quint32 ip,
                               quint32 mask,
                               quint32 gateway,
                               quint32 dhcp);

    // Validates, stores the interface list and the IP-SETUP choice, then sends the directed copy
    // to destination and the broadcasts. False, with nothing sent, when a value is refused; true
    // says that the values were valid, directedSent and broadcastFrom what went out.
    bool sendNewConfiguration(const QList<interfaces_t> &interfaceList,
                              const QString &macText,
                              quint16 port,
                              quint32 ip,
                              quint32 mask,
                              quint32 gateway,
                              quint32 dhcp,
                              const QHostAddress &destination,
                              IpSetup withIpSetup = IpSetup::Skip);

    // Sends every row (group, serial number, MAC, address, mask, gateway) with DHCP off and no
    // directed destination. Stops with false at a row of fewer than six texts. A row that fails
    // validation is not sent, the later ones still are; the result is true only when every row
    // was sent, and rejectedRows (if given) receives the indices of the rows that were not. Row i
    // gets the IP-SETUP only when bridgeRows holds true at i.
    bool applyRows(const QList<interfaces_t> &interfaceList,
                   const QList<QStringList> &rows,
                   QList<int> *rejectedRows = nullptr,
                   const QList<bool> &bridgeRows = {});

    // For each row, whether its MAC names a device of devices that sits behind a serial bridge
    // (isVarnoxDevice). A MAC that cannot be read, or that no device carries, is no bridge.
    static QList<bool> bridgeRows(const QList<QStringList> &rows, const QList<Device_t> &devices);

    // The list given to the last sendNewConfiguration; sendBroadcast uses it.
    QList<interfaces_t> interfaces;
    // The IP-SETUP choice of the last sendNewConfiguration; sendBroadcast follows it.
    IpSetup ipSetup = IpSetup::Skip;

    // What the last sendNewConfiguration put on the wire: whether sendDirected wrote its copy,
    // and the entries of interfaces from which sendBroadcast sent its set datagram, in list
    // order. An entry whose address cannot be bound is missing.
    bool directedSent = false;
    QList<interfaces_t> broadcastFrom;

private:
    // checkValues once the MAC text has been read.
    static Check checkNumbers(quint16 port, quint32 ip, quint32 mask, quint32 gateway);
};
