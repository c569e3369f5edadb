#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QAbstractSocket;
class QString;
QT_END_NAMESPACE

// The blocking waits shared by the programming steps, which run on a thread without an event
// loop of its own.
namespace DspSocket {

// Connects to address:port (an address text, never a host name to look up) within ms.
bool connectWithin(QAbstractSocket &socket, const QString &address, quint16 port, int ms);

// Waits until every byte written has left, at most ms in all; false if some have not.
bool waitUntilWritten(QAbstractSocket &socket, int ms);

// Waits at most ms for data unless some is already waiting to be read.
bool waitForData(QAbstractSocket &socket, int ms);

// Closes the connection once what was written has left (at most ms), then drops it.
void disconnectWithin(QAbstractSocket &socket, int ms);

void pause(int ms);

} // namespace DspSocket
