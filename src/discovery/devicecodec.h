#pragma once

#include "device.h"

#include <QByteArray>
#include <QString>

#include <optional>

QT_BEGIN_NAMESPACE
class QHostAddress;
QT_END_NAMESPACE

// Conversions between discovery datagrams and device records. Free and reentrant.

// A Dev reply (the caller has tested the marker) as a record.
Device_t parseDevRecord(const QByteArray &datagram);

// An MS2 reply's JSON text as a record; nothing when the text is not a JSON object.
std::optional<Device_t> parseMs2Record(const QString &text);

// The JSON text of an MS2 reply received on the broadcast listener.
QString ms2ListenerText(const QByteArray &datagram);
// The JSON text of an MS2 reply received on the unicast socket.
QString ms2UnicastText(const QByteArray &datagram);

// A bridge reply as a bare bridge record; nothing when it is too short.
std::optional<Device_t> handleBridgeReply(const QByteArray &datagram, const QHostAddress &sender);

// The byte as two lower-case hexadecimal digits, the two digits exchanged (0x12 gives "21").
QString swappedHexByte(quint8 byte);

// True when the datagram starts with the 12-byte marker.
bool hasMarker(const QByteArray &datagram, const char *marker);
