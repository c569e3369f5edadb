/*
 * Runs the blocking steps of a socket exchange under millisecond limits, using the socket's own
 * waitFor calls so that no event loop is needed.
 */
#include "socketwaits.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>
#include <QThread>

namespace DspSocket {

bool connectWithin(QAbstractSocket &socket, const QString &address, quint16 port, int ms)
{
    socket.abort();
    socket.connectToHost(QHostAddress(address), port, QIODevice::ReadWrite);
    if (socket.waitForConnected(ms))
        return true;
    socket.abort();
    return false;
}

bool waitUntilWritten(QAbstractSocket &socket, int ms)
{
    // One waitForBytesWritten returns after the first piece has left, not the last.
    const QDeadlineTimer deadline(ms);
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            return false;
        // Each round gets only the time left: with ms 30000 and 10000 spent, the next wait lasts
        // at most 20000.
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return socket.bytesToWrite() == 0;
    }
    // An empty buffer alone is not success: a connection that has ended gives false.
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool waitForData(QAbstractSocket &socket, int ms)
{
    return socket.bytesAvailable() > 0 || socket.waitForReadyRead(ms);
}

void disconnectWithin(QAbstractSocket &socket, int ms)
{
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return;
    socket.disconnectFromHost();
    // With nothing left to send, the socket may already be unconnected here, leaving nothing to
    // wait for.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(ms);
    socket.abort();
}

void pause(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

} // namespace DspSocket
