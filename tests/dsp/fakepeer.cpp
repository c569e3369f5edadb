/*
 * Runs a thread that listens on one random loopback address, records what arrives per port and
 * lets handlers answer it. start passes the ports to run and waits on m_ready until run has bound
 * them all or given up, so m_address is settled when start returns. Sockets, timers and handlers
 * live on the peer's thread; the test's thread reads the records under m_mutex and reaches the
 * servers through runOnPeerThread. Handlers must be set before start, because m_handlers has no
 * lock.
 */
#include "fakepeer.h"

#include "dsp/xportprotocol.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int addressAttempts = 8;

QHostAddress randomLoopbackAddress()
{
    // 127.a.b.c without 127.0.0.x, whose first addresses other programs use.
    const quint32 host = QRandomGenerator::global()->bounded(0x100u, 0xFFFFFEu);
    return QHostAddress(0x7F000000u | host);
}

} // namespace

// Chains delays, so that actions queued in one go run one after the other. At 100 ms on an idle
// connection, queue(50) sets the end to 150 and returns 50; a second queue(50) at once sets 200
// and returns 100.
int FakePeer::Connection::queue(int ms)
{
    const qint64 now = clock.elapsed();
    queuedUntilMs = qMax(queuedUntilMs, now) + ms;
    return int(queuedUntilMs - now);
}

void FakePeer::Connection::write(const QByteArray &bytes)
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(bytes);
        socket->flush();
    }
}

void FakePeer::Connection::writeAfter(int ms, const QByteArray &bytes)
{
    QPointer<QTcpSocket> target = socket;
    // With the socket as context, a pending write is dropped when the socket is deleted; the state
    // check covers one that is closed but not yet deleted.
    QTimer::singleShot(queue(ms), socket, [target, bytes] {
        if (target && target->state() == QAbstractSocket::ConnectedState) {
            target->write(bytes);
            target->flush();
        }
    });
}

void FakePeer::Connection::closeAfter(int ms)
{
    QPointer<QTcpSocket> target = socket;
    QTimer::singleShot(queue(ms), socket, [target] {
        if (target)
            target->disconnectFromHost();
    });
}

void FakePeer::Connection::runAfter(int ms, std::function<void()> work)
{
    QTimer::singleShot(queue(ms), socket, std::move(work));
}

void FakePeer::Connection::close()
{
    if (socket)
        socket->disconnectFromHost();
}

FakePeer::~FakePeer()
{
    // The thread must have ended before the members that run uses are destroyed.
    quit();
    wait();
}

void FakePeer::setHandler(quint16 port, Handler handler)
{
    m_handlers.insert(port, std::move(handler));
}

bool FakePeer::start(const QList<quint16> &ports)
{
    m_ports = ports;
    QThread::start();
    m_ready.acquire();
    return !m_address.isNull();
}

void FakePeer::run()
{
    // Lives on the peer's thread: it owns the servers and is the object through which other
    // threads queue work here.
    QObject context;
    m_context = &context;
    for (int attempt = 0; attempt < addressAttempts && m_address.isNull(); ++attempt) {
        const QHostAddress candidate = randomLoopbackAddress();
        bool all = true;
        for (const quint16 port : qAsConst(m_ports)) {
            auto *server = new QTcpServer(&context);
            m_servers.insert(port, server);
            // After one port fails the rest are not tried, since the address is given up as a
            // whole.
            all = all && server->listen(candidate, port);
        }
        if (all) {
            m_address = candidate;
        } else {
            qDeleteAll(m_servers);
            m_servers.clear();
        }
    }

    // After a failed search m_servers is empty and nothing is connected. Clients that connect
    // before exec wait in the listen queue.
    for (auto it = m_servers.cbegin(); it != m_servers.cend(); ++it) {
        const quint16 port = it.key();
        QTcpServer *server = it.value();
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server, port] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                {
                    QMutexLocker locker(&m_mutex);
                    ++m_connections[port];
                }
                // Shared with the readyRead lambda, which keeps it alive as long as the socket.
                auto connection = std::make_shared<Connection>();
                connection->socket = socket;
                connection->clock.start();
                const Handler handler = m_handlers.value(port);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=] {
                    const QByteArray chunk = socket->readAll();
                    {
                        QMutexLocker locker(&m_mutex);
                        m_received[port] += chunk;
                    }
                    connection->received += chunk;
                    if (handler)
                        handler(*connection, chunk);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [=] {
                    {
                        QMutexLocker locker(&m_mutex);
                        ++m_closed[port];
                    }
                    // Deleted later because this runs inside the socket's own signal.
                    socket->deleteLater();
                });
                if (handler)
                    handler(*connection, QByteArray());
            }
        });
    }
    // Released on failure too, or start would block forever.
    m_ready.release();
    if (!m_address.isNull())
        exec();
    // Drops the pointers only; the servers themselves go with context.
    m_servers.clear();
    m_context = nullptr;
}

// Blocks until work is done, so work may capture the caller's locals by reference. Calling it from
// the peer's thread would deadlock.
void FakePeer::runOnPeerThread(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(m_context, work, Qt::BlockingQueuedConnection);
}

void FakePeer::stopListening(quint16 port)
{
    runOnPeerThread([this, port] {
        if (QTcpServer *server = m_servers.value(port))
            server->close();
    });
}

bool FakePeer::resumeListening(quint16 port)
{
    bool listening = false;
    runOnPeerThread([this, port, &listening] {
        if (QTcpServer *server = m_servers.value(port))
            listening = server->listen(m_address, port);
    });
    return listening;
}

QByteArray FakePeer::received(quint16 port) const
{
    // Returns a copy of the bytes of all connections to the port, empty if none came.
    QMutexLocker locker(&m_mutex);
    return m_received.value(port);
}

int FakePeer::connections(quint16 port) const
{
    QMutexLocker locker(&m_mutex);
    return m_connections.value(port);
}

int FakePeer::closedConnections(quint16 port) const
{
    QMutexLocker locker(&m_mutex);
    return m_closed.value(port);
}

QHostAddress unusedLoopbackAddress()
{
    // A port that listens answers; one that does not refuses. Probe the ports of the bridge.
    for (int attempt = 0; attempt < addressAttempts; ++attempt) {
        const QHostAddress candidate = randomLoopbackAddress();
        bool free = true;
        for (const quint16 port : {XPort::setupPort, XPort::pinPort, XPort::tunnelPort}) {
            // The probe closes at the end of each pass, which leaves the port free and refusing.
            QTcpServer probe;
            free = free && probe.listen(candidate, port);
        }
        if (free)
            return candidate;
    }
    return QHostAddress();
}
