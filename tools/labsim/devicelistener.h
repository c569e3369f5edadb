#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QObject;
class QTcpServer;
QT_END_NAMESPACE

// A TCP listener on a device's own address, as the device's port. Bound with IP_FREEBIND, so a
// device moved outside every local net keeps its listener. A receiveBuffer above 0 sets the
// receive buffer of the connections it accepts (a small one lets a slow reader fill the
// sender's window early). Null with a one-line reason when the port cannot be bound.
QTcpServer *listenOnDeviceAddress(
        quint32 address, quint16 port, int receiveBuffer, QObject *parent, QString *error);
