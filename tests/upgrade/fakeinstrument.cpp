/*
 * Plays an instrument over real loopback sockets, so that a client's command, flash and upload
 * exchanges can be scripted and then examined. The constructor starts a thread, moves the Peer to
 * it and returns once the Peer has tried to listen. From then on socket signals and timers on that
 * thread drive everything: commands get scripted answers, image lines are collected between
 * "EPCSWR" and "E", and upload bytes are gathered until a quiet time starts the install output.
 * What was received is shared with the test's thread under one mutex, which the getters take to
 * return copies.
 */
#include "fakeinstrument.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <sys/socket.h>

namespace {

constexpr quint16 commandPort = 10001;
constexpr quint16 uploadPort = 13192;
constexpr int splitPauseMs = 50;
constexpr int floodBlockBytes = 64 * 1024;

} // namespace

QString randomLoopbackAddress()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3")
            .arg(random->bounded(1, 255))
            .arg(random->bounded(1, 255))
            .arg(random->bounded(1, 255));
}

// Its servers and sockets belong to the instrument's thread and must be used there; other threads
// may take the recorded fields under the mutex.
class FakeInstrument::Peer : public QObject
{
public:
    explicit Peer(const Script &script)
        : script(script)
    {}

    // On the peer's thread.
    void start()
    {
        // Both ports must be free on the same address, so a failure of either gives up the pair
        // and draws a new address. After 20 failures address stays empty.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QString candidate = randomLoopbackAddress();
            auto *commandServer = new QTcpServer(this);
            auto *uploadServer = new QTcpServer(this);
            const QHostAddress host(candidate);
            // A port the script turns off skips listen() and still counts as success, so
            // connections to it find no listener.
            if ((!script.listenCommand || commandServer->listen(host, commandPort)) &&
                (!script.listenUpload || uploadServer->listen(host, uploadPort))) {
                address = candidate;
                connect(commandServer, &QTcpServer::newConnection, this, [this, commandServer] {
                    while (QTcpSocket *socket = commandServer->nextPendingConnection())
                        serveCommands(socket);
                });
                connect(uploadServer, &QTcpServer::newConnection, this, [this, uploadServer] {
                    while (QTcpSocket *socket = uploadServer->nextPendingConnection())
                        serveUpload(socket);
                });
                return;
            }
            // Also frees the command port when only the upload port failed to listen.
            delete commandServer;
            delete uploadServer;
        }
    }

    void serveCommands(QTcpSocket *socket)
    {
        {
            // The lock covers the update alone and is released before any socket write.
            QMutexLocker locker(&mutex);
            ++commandConnections;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!script.greeting.isEmpty())
            socket->write(script.greeting);
        // Unread bytes and the write mode belong to one connection; the handler's captures keep
        // them alive between reads.
        auto pending = std::make_shared<QByteArray>();
        auto writing = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending, writing] {
            pending->append(socket->readAll());
            // One read may hold several commands, part of one, or "EPCSWR" together with the first
            // image lines, so the loop runs until no whole line is left; the rest waits for the
            // next read.
            for (;;) {
                if (*writing) {
                    // Image lines end at LF and are recorded with their line end, whereas commands
                    // end at CR and are recorded without it.
                    const int end = pending->indexOf('\n');
                    if (end < 0)
                        return;
                    const QByteArray line = pending->left(end + 1);
                    pending->remove(0, end + 1);
                    // The end mark leaves write mode; it is neither stored in flash nor counted as
                    // a line.
                    if (line == "E\r\n") {
                        *writing = false;
                        answer(socket, script.flashAnswer);
                        continue;
                    }
                    int lines = 0;
                    {
                        QMutexLocker locker(&mutex);
                        flash += line;
                        lines = ++flashLines;
                        // No answer has been stamped before the first line, so that line gives no
                        // gap; -1 stands for no gap yet and must not enter the minimum.
                        if (lastAnswer.isValid()) {
                            const qint64 gap = lastAnswer.nsecsElapsed();
                            shortestLineGap = shortestLineGap < 0 ? gap
                                                                  : std::min(shortestLineGap, gap);
                        }
                    }
                    if (script.silentAfterLines < 0 || lines <= script.silentAfterLines) {
                        // Stamped before it is written: the worker cannot have it earlier.
                        {
                            QMutexLocker locker(&mutex);
                            lastAnswer.start();
                        }
                        answer(socket,
                               lines == script.refusedLine ? script.lineRefusal
                                                           : script.flashAnswer);
                    }
                    continue;
                }
                const int end = pending->indexOf('\r');
                if (end < 0)
                    return;
                const QByteArray command = pending->left(end);
                // Takes an LF along with the CR if it is already there: "AB\r\n" removes 4 bytes,
                // "AB\r" removes 3.
                pending->remove(
                        0, pending->startsWith(QByteArray(command + "\r\n")) ? end + 2 : end + 1);
                {
                    QMutexLocker locker(&mutex);
                    commands.append(QString::fromLatin1(command));
                }
                if (command.startsWith("EPCSER:")) {
                    {
                        QMutexLocker locker(&mutex);
                        // Skips the 7 characters of "EPCSER:"; text that is not a number is
                        // recorded as 0.
                        erased.append(command.mid(7).toInt());
                    }
                    // The test is for null, not empty: a script can set an empty, non-null answer
                    // to leave the erase unanswered.
                    answer(socket,
                           script.eraseAnswer.isNull() ? script.flashAnswer : script.eraseAnswer);
                } else if (command == "EPCSWR") {
                    *writing = true;
                    answer(socket,
                           script.writeAnswer.isNull() ? script.flashAnswer : script.writeAnswer);
                } else if (!script.floodCommand.isEmpty() && command == script.floodCommand) {
                    flood(socket, script.floodBytes);
                } else if (script.replies.contains(command)) {
                    const QByteArray reply = script.replies.value(command);
                    // A command without a delay entry yields 0 and is answered at once. The socket
                    // is the timer's context, so a delayed reply is dropped if the socket is
                    // deleted first.
                    const int delay = script.replyDelayMs.value(command);
                    if (delay > 0)
                        QTimer::singleShot(delay, socket, [this, socket, reply] {
                            answer(socket, reply);
                        });
                    else
                        answer(socket, reply);
                }
            }
        });
    }

    // Writes the bytes over and over while the peer reads them, until it closes.
    void flood(QTcpSocket *socket, const QByteArray &bytes)
    {
        // Repeats the bytes up to at least 64 KiB, so that a one-byte flood does not need one
        // write per byte. The bytes must not be empty, or this loop would not end.
        QByteArray block;
        while (block.size() < floodBlockBytes)
            block += bytes;
        // Tops up only while less than one block's worth is queued, which keeps memory bounded
        // when the peer reads slowly.
        auto refill = [socket, block] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < floodBlockBytes)
                socket->write(block);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        // The first write has to be made here, since bytesWritten only follows a write.
        refill();
    }

    void trickle(QTcpSocket *socket, const QByteArray &rest)
    {
        if (rest.isEmpty() || socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Sends one byte and leaves the rest to a timer: "#AK\r" with trickleMs 10 goes out at
        // about 0, 10, 20 and 30 ms.
        socket->write(rest.left(1));
        socket->flush();
        QTimer::singleShot(script.trickleMs, socket, [this, socket, rest] {
            trickle(socket, rest.mid(1));
        });
    }

    void answer(QTcpSocket *socket, const QByteArray &reply)
    {
        // Trickling takes precedence over splitting.
        if (script.trickleMs > 0) {
            trickle(socket, reply);
            return;
        }
        if (!script.splitReplies || reply.size() <= 3) {
            socket->write(reply);
            return;
        }
        // "#AK\r" goes out as "#AK", then "\r" 50 ms later; the flush pushes the first part out
        // before the pause.
        socket->write(reply.left(3));
        socket->flush();
        const QByteArray rest = reply.mid(3);
        QTimer::singleShot(splitPauseMs, socket, [socket, rest] { socket->write(rest); });
    }

    void serveUpload(QTcpSocket *socket)
    {
        {
            QMutexLocker locker(&mutex);
            ++uploadConnections;
        }
        // The small read buffer stops Qt from draining the connection, so the system's buffers
        // fill up. This socket is not deleted on disconnect, because unreadUploadEnd() needs it
        // later.
        if (!script.readUpload) {
            // Kept until the peer ends, so that its end can still be read.
            socket->setReadBufferSize(1024);
            unreadUpload = socket;
            return;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Runs from the first byte and restarts with each read: at 150 ms, reads at 0, 100 and 200
        // ms bring the output at 350 ms. A connection that sends nothing gets no output.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(script.uploadIdleMs);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, idle] {
            const QByteArray bytes = socket->readAll();
            {
                QMutexLocker locker(&mutex);
                uploaded += bytes;
            }
            idle->start();
        });
        connect(idle, &QTimer::timeout, socket, [this, socket] { sendInstallOutput(socket, 0); });
    }

    void sendInstallOutput(QTcpSocket *socket, int index)
    {
        if (!script.installFlood.isEmpty()) {
            flood(socket, script.installFlood);
            return;
        }
        // Reached one gap after the last entry: two entries 20 ms apart go out at 0 and 20 ms, and
        // the close follows at 40 ms.
        if (index >= script.installOutput.size()) {
            if (script.closeAfterInstallOutput)
                socket->disconnectFromHost();
            return;
        }
        socket->write(script.installOutput.at(index));
        socket->flush();
        QTimer::singleShot(script.installGapMs, socket, [this, socket, index] {
            sendInstallOutput(socket, index + 1);
        });
    }

    // Runs on the peer's thread: its sockets' notifiers wait meanwhile.
    QString unreadUploadEnd(int waitMs)
    {
        // A descriptor of -1 means Qt has already closed the socket, so its end can no longer be
        // read.
        if (!unreadUpload || unreadUpload->socketDescriptor() == -1)
            return QStringLiteral("none");
        const int descriptor = int(unreadUpload->socketDescriptor());
        QElapsedTimer elapsed;
        elapsed.start();
        char buffer[65536];
        while (elapsed.elapsed() < waitMs) {
            // Reads past QTcpSocket, straight from the system, to tell a reset from a normal end.
            // Received bytes are thrown away, since the end only shows once they are drained.
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                continue;
            if (got == 0)
                return QStringLiteral("closed");
            if (errno == ECONNRESET)
                return QStringLiteral("reset");
            // These three only mean that nothing can be read yet, so the loop pauses and tries
            // again.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return QStringLiteral("error %1").arg(errno);
            QThread::msleep(10);
        }
        return QStringLiteral("open");
    }

    // Never changes after construction, so it is read without the mutex.
    const Script script;
    // Becomes null by itself when the socket is deleted.
    QPointer<QTcpSocket> unreadUpload;
    // Written only in start(), which ends before the constructor returns, so address() needs no
    // lock.
    QString address;

    mutable QMutex mutex;
    QStringList commands;       //!< mutex
    QByteArray uploaded;        //!< mutex
    QList<int> erased;          //!< mutex
    QByteArray flash;           //!< mutex
    int flashLines = 0;         //!< mutex
    int commandConnections = 0; //!< mutex
    int uploadConnections = 0;  //!< mutex
    QElapsedTimer lastAnswer;   //!< mutex, since the last answer to an image line
    qint64 shortestLineGap = -1; //!< mutex
};

FakeInstrument::FakeInstrument(const Script &script)
    : m_peer(new Peer(script))
{
    // An object with a parent cannot change threads, so the Peer is created without one and is
    // deleted through the thread's finished signal, together with its child servers.
    m_peer->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_peer, &QObject::deleteLater);
    m_thread.start();
    // Blocks until start() has run, so a test can read the address and connect right after
    // construction.
    QMetaObject::invokeMethod(
            m_peer, [this] { m_peer->start(); }, Qt::BlockingQueuedConnection);
}

FakeInstrument::~FakeInstrument()
{
    // The wait is needed because a QThread must not be destroyed while it still runs.
    m_thread.quit();
    m_thread.wait();
}

QString FakeInstrument::address() const
{
    return m_peer->address;
}

// The name serves as both getter and Peer field, so the two must match. The return value is copied
// before the locker releases the mutex.
#define LOCKED_GETTER(Type, name)                                                                  \
    Type FakeInstrument::name() const                                                              \
    {                                                                                              \
        QMutexLocker locker(&m_peer->mutex);                                                       \
        return m_peer->name;                                                                       \
    }

LOCKED_GETTER(QStringList, commands)
LOCKED_GETTER(QByteArray, uploaded)
LOCKED_GETTER(QList<int>, erased)
LOCKED_GETTER(QByteArray, flash)
LOCKED_GETTER(int, flashLines)
LOCKED_GETTER(int, commandConnections)
LOCKED_GETTER(int, uploadConnections)

QString FakeInstrument::unreadUploadEnd(int waitMs) const
{
    QString end;
    // The call returns only after the lambda has run, so capturing locals by reference holds. The
    // instrument serves nothing meanwhile, for up to about waitMs.
    QMetaObject::invokeMethod(
            m_peer, [&] { end = m_peer->unreadUploadEnd(waitMs); }, Qt::BlockingQueuedConnection);
    return end;
}

// Written out because its name differs from the field's, which the macro does not allow.
qint64 FakeInstrument::shortestLineGapNs() const
{
    QMutexLocker locker(&m_peer->mutex);
    return m_peer->shortestLineGap;
}
