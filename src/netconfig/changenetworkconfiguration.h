#pragma once

#include "interfaces.h"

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
// then a set datagram and a bridge IP-SETUP datagram by broadcast on every selected interface.
// Nothing is answered; the next scan shows whether the instrument took the settings.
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

    // Virtual so that a test can watch what would be sent without a network.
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

    // Validates, stores the interface list, then sends the directed copy to destination and
    // the broadcasts. False, with nothing sent, when a value is refused.
    bool sendNewConfiguration(const QList<interfaces_t> &interfaceList,
                              const QString &macText,
                              quint16 port,
                              quint32 ip,
                              quint32 mask,
                              quint32 gateway,
                              quint32 dhcp,
                              const QHostAddress &destination);

    // Sends every row (group, serial number, MAC, address, mask, gateway) with DHCP off and no
    // directed destination. Stops with false at a row of fewer than six texts. A row that fails
    // validation is not sent, the later ones still are; the result is true only when every row
    // was sent, and rejectedRows (if given) receives the indices of the rows that were not.
    bool applyRows(const QList<interfaces_t> &interfaceList,
                   const QList<QStringList> &rows,
                   QList<int> *rejectedRows = nullptr);

    // The list given to the last sendNewConfiguration; sendBroadcast uses it.
    QList<interfaces_t> interfaces;

private:
    // checkValues once the MAC text has been read.
    static Check checkNumbers(quint16 port, quint32 ip, quint32 mask, quint32 gateway);
};
