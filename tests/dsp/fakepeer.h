#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <functional>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

// A scripted TCP peer on a loopback address of its own (127.a.b.c, random per run), served on a
// thread of its own so that the blocking code under test can run on the test's thread. It
// records every byte it receives, per port, and replies through a handler per port.
class FakePeer : public QThread
{
public:
    // One accepted connection, handed to the handler on the peer's thread.
    class Connection
    {
    public:
        // The bytes received on this connection so far, the new chunk included.
        QByteArray received;
        void write(const QByteArray &bytes);
        // Writes ms after the previous queued action, or after ms from now if that is past.
        void writeAfter(int ms, const QByteArray &bytes);
        void closeAfter(int ms);
        // Runs work on the peer's thread after ms, queued like writeAfter.
        void runAfter(int ms, std::function<void()> work);
        void close();

    private:
        friend class FakePeer;
        // The delay from now until ms after the last queued action (or now, if that is past).
        int queue(int ms);

        QTcpSocket *socket = nullptr;
        QElapsedTimer clock;
        qint64 queuedUntilMs = 0;
    };
    // Called with an empty chunk when a connection opens, then with every chunk that arrives.
    using Handler = std::function<void(Connection &, const QByteArray &chunk)>;

    FakePeer() = default;
    ~FakePeer() override;

    // Before start: the handler of a port; a port without one only records.
    void setHandler(quint16 port, Handler handler);
    // Listens on every port on one random loopback address; false if none could be had.
    bool start(const QList<quint16> &ports);
    QHostAddress address() const { return m_address; }
    QString addressText() const { return m_address.toString(); }

    // Stops or resumes listening on a port (connections then are refused), from the test's
    // thread; returns once done.
    void stopListening(quint16 port);
    bool resumeListening(quint16 port);

    QByteArray received(quint16 port) const;
    int connections(quint16 port) const;
    int closedConnections(quint16 port) const;

protected:
    void run() override;

private:
    void runOnPeerThread(const std::function<void()> &work);

    QList<quint16> m_ports;
    QHash<quint16, Handler> m_handlers;     // set before start, then read on the peer's thread only
    QHash<quint16, QTcpServer *> m_servers; // peer's thread only
    QObject *m_context = nullptr;
    QHostAddress m_address;
    QSemaphore m_ready;

    mutable QMutex m_mutex;
    QHash<quint16, QByteArray> m_received; //!< guarded by m_mutex
    QHash<quint16, int> m_connections;     //!< guarded by m_mutex
    QHash<quint16, int> m_closed;          //!< guarded by m_mutex
};

// A loopback address on which nothing listens: connections to it are refused at once.
QHostAddress unusedLoopbackAddress();
