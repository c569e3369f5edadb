/*
 * Tests how the scan engine builds its IPv4 target list, drops repeated records, reads a reply
 * line and queries bridges through the global thread pool. Table cases pair a _data slot that
 * fills rows with a slot of the same name that fetches one row per run. In the line-reading cases
 * the reader blocks on a pool thread while the test's thread runs the event loop that serves a
 * scripted peer. In the bridge case the test's thread itself blocks, so the port runs its own
 * event loop, and semaphores plus a mutex-guarded log set and record the order of events.
 */
#include "discovery/client.h"
#include "discovery/discoveryprotocol.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent>
#include <QtTest>

// The scan engine's parts that need no lab: the unicast range, de-duplication, reading a reply
// line, and the worker pool of the bridge queries (against a command port on loopback).
class tst_Client : public QObject
{
    Q_OBJECT

private slots:
    void unicastRange_data();
    void unicastRange();
    void removeDuplicates_data();
    void removeDuplicates();
    void readReplyLine_data();
    void readReplyLine();
    void readReplyLineIsBounded();
    void readReplyLineEndsAtItsLengthAtOnce();
    void readReplyLineIsBoundedInTime();
    void nThreadsSetsPoolSize();
    void bridgeQueriesWaitForAFreePoolThread();
};

// The rows pin these rules: both ends are inclusive, the .0 and .255 of the first /24 block are
// left out, and later blocks keep theirs. A range that is reversed, not IPv4 or too large gives an
// empty list, not a shortened one.
void tst_Client::unicastRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QStringList>("present");

    QTest::newRow("default range") << "192.168.0.1" << "192.168.0.254" << 254 << "192.168.0.1"
                                   << "192.168.0.254" << QStringList() << QStringList();
    QTest::newRow("whole block skips .0 and .255")
            << "192.168.0.0" << "192.168.0.255" << 254 << "192.168.0.1" << "192.168.0.254"
            << QStringList{"192.168.0.0", "192.168.0.255"} << QStringList();
    // Five addresses from .250 to .254 and six from 1.0 to 1.5 make 11.
    QTest::newRow("crossing a block boundary")
            << "192.168.0.250" << "192.168.1.5" << 11 << "192.168.0.250" << "192.168.1.5"
            << QStringList{"192.168.0.255"} << QStringList{"192.168.1.0"};
    QTest::newRow("later blocks keep .0 and .255")
            << "10.0.0.254" << "10.0.2.0" << 258 << "10.0.0.254" << "10.0.2.0"
            << QStringList{"10.0.0.255"} << QStringList{"10.0.1.0", "10.0.1.255", "10.0.2.0"};
    QTest::newRow("single address") << "10.1.1.7" << "10.1.1.7" << 1 << "10.1.1.7"
                                    << "10.1.1.7" << QStringList() << QStringList();
    QTest::newRow("single .0 address is skipped") << "10.1.1.0" << "10.1.1.0" << 0 << ""
                                                  << "" << QStringList() << QStringList();
    QTest::newRow("start above end") << "192.168.0.20" << "192.168.0.10" << 0 << "" << ""
                                     << QStringList() << QStringList();
    QTest::newRow("ipv6") << "::1" << "::5" << 0 << "" << "" << QStringList() << QStringList();
    // An IPv4 start does not help when the end is IPv6. The empty text in the next row makes a
    // null QHostAddress, which is refused too.
    QTest::newRow("ipv6 end") << "10.0.0.1" << "fe80::1" << 0 << "" << "" << QStringList()
                              << QStringList();
    QTest::newRow("null address") << "" << "10.0.0.1" << 0 << "" << "" << QStringList()
                                  << QStringList();
    // The end is the largest 32-bit value, so a counter stepping past it would wrap to 0.0.0.0.
    // The addresses .250 to .254 make 5.
    QTest::newRow("ends at 255.255.255.255 without wrapping")
            << "255.255.255.250" << "255.255.255.255" << 5 << "255.255.255.250"
            << "255.255.255.254" << QStringList{"0.0.0.0", "255.255.255.255"} << QStringList();
    QTest::newRow("a /16 is the largest range")
            << "10.7.0.0" << "10.7.255.255" << 65534 << "10.7.0.1" << "10.7.255.255"
            << QStringList() << QStringList{"10.7.1.0"};
    QTest::newRow("one address more sends nothing") << "10.7.0.0" << "10.8.0.0" << 0 << ""
                                                    << "" << QStringList() << QStringList();
    QTest::newRow("a typing error sends nothing") << "1.0.0.1" << "192.168.0.254" << 0 << ""
                                                  << "" << QStringList() << QStringList();
}

void tst_Client::unicastRange()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, absent);
    QFETCH(QStringList, present);

    const QList<QHostAddress> range = Client::unicastRange(QHostAddress(start), QHostAddress(end));
    QCOMPARE(range.size(), count);
    // An empty list has no first() or last() to compare, so rows with a count of 0 end here.
    if (count == 0)
        return;
    QCOMPARE(range.first().toString(), first);
    QCOMPARE(range.last().toString(), last);
    // Strictly ascending order also rules out duplicates and a wrap past the top of the address
    // space.
    for (int i = 1; i < range.size(); ++i)
        QVERIFY(range.at(i - 1).toIPv4Address() < range.at(i).toIPv4Address());
    for (const QString &address : absent)
        QVERIFY2(!range.contains(QHostAddress(address)), qPrintable(address));
    for (const QString &address : present)
        QVERIFY2(range.contains(QHostAddress(address)), qPrintable(address));
}

void tst_Client::removeDuplicates_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("kept");

    // Records are "mac/ip".
    QTest::newRow("no duplicates") << QStringList{"A/1", "B/2"} << QStringList{"A/1", "B/2"};
    // A/3 and A/6 repeat A, and B/5 repeats B. The address behind the slash shows that the first
    // record of a MAC is the one kept, and the survivors stay in order.
    QTest::newRow("first occurrence stays")
            << QStringList{"A/1", "B/2", "A/3", "C/4", "B/5", "A/6"}
            << QStringList{"A/1", "B/2", "C/4"};
    QTest::newRow("adjacent duplicates") << QStringList{"A/1", "A/2", "A/3"}
                                         << QStringList{"A/1"};
    // An empty MAC is a key like any other text: /1 stays and /3 goes as its duplicate.
    QTest::newRow("empty macs count as one") << QStringList{"/1", "B/2", "/3"}
                                             << QStringList{"/1", "B/2"};
    QTest::newRow("empty list") << QStringList() << QStringList();
}

void tst_Client::removeDuplicates()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, kept);

    QList<Device_t> devices;
    for (const QString &record : records) {
        Device_t device;
        // For "/1" the part before the slash is empty, which is how a row asks for a record
        // without a MAC.
        device.macAddress = record.section('/', 0, 0);
        device.ipAddress = record.section('/', 1, 1);
        devices << device;
    }
    Client::removeDuplicates(devices);
    QStringList result;
    for (const Device_t &device : devices)
        result << device.macAddress + "/" + device.ipAddress;
    QCOMPARE(result, kept);
}

namespace {

// A peer on the loopback address that writes scripted chunks with pauses between them.
class ScriptedPeer : public QObject
{
public:
    // listen() gets no port number, so the system picks a free one, to be read with port().
    // Nothing is accepted or sent until the thread that created the peer runs its event loop.
    explicit ScriptedPeer(const QList<QByteArray> &chunks, int pauseMs)
        : m_chunks(chunks)
        , m_pauseMs(pauseMs)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_peer = m_server.nextPendingConnection();
            sendNext();
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    // Sends one chunk and schedules the next. When the chunks are used up it returns with the
    // connection still open, so the reader meets silence and not a disconnect.
    void sendNext()
    {
        if (!m_peer || m_next >= m_chunks.size())
            return;
        m_peer->write(m_chunks.at(m_next++));
        // Hands the chunk to the system now instead of leaving it in Qt's write buffer, so that
        // the pause really falls between chunks.
        m_peer->flush();
        // With this as context the pending call is dropped if the peer is destroyed during the
        // pause. A pause of 0 sends the next chunk on a later pass of the event loop.
        QTimer::singleShot(m_pauseMs, this, [this] { sendNext(); });
    }

    QTcpServer m_server;
    // Null until a client connects; owned by m_server, which is its parent.
    QTcpSocket *m_peer = nullptr;
    QList<QByteArray> m_chunks;
    int m_pauseMs;
    int m_next = 0;
};

// Reads one line on a worker thread while the peer is served by the test's event loop.
QString readLineFrom(ScriptedPeer &peer, int timeout)
{
    // The port is copied into the task, so the worker does not touch the peer, which belongs to
    // the test's thread. The socket is created on the worker because its blocking waits must run
    // on the thread it lives on.
    QFuture<QString> line = QtConcurrent::run([port = peer.port(), timeout] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(2000))
            return QStringLiteral("<no connection>");
        return Client::readReplyLine(socket, timeout);
    });
    QElapsedTimer guard;
    guard.start();
    // Waiting on the future directly would keep the peer from accepting and sending, so events are
    // processed in short turns, for 30 s at the longest.
    while (!line.isFinished() && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // result() would block on an unfinished task, so a hang is returned as a text that no row
    // expects.
    return line.isFinished() ? line.result() : QStringLiteral("<hung>");
}

} // namespace

void tst_Client::readReplyLine_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("line");

    QTest::newRow("one line") << QList<QByteArray>{"#MVER:VARNOX:x:2.05\r"} << 0
                              << "#MVER:VARNOX:x:2.05";
    QTest::newRow("trimmed with CR LF") << QList<QByteArray>{"  VX-0042 \r\n"} << 0 << "VX-0042";
    // The five pauses of 60 ms add up to the 300 ms time-out, yet the full line is expected: data
    // that arrives in time must not use up the time for the rest.
    QTest::newRow("trickles in") << QList<QByteArray>{"#M", "VE", "R:", "VARNOX", ":1:3.1", "\r"}
                                 << 60 << "#MVER:VARNOX:1:3.1";
    QTest::newRow("text after the CR stays")
            << QList<QByteArray>{"first\rsecond"} << 0 << "first\rsecond";
    // The explicit length of 6 keeps the bytes behind the zero; without it the array would end at
    // "ab" and the row would test nothing.
    QTest::newRow("cut at a zero byte") << QList<QByteArray>{QByteArray("ab\0cd\r", 6)} << 0
                                        << "ab";
    // Without a CR the read returns what has come by the time-out; in the next row that is an
    // empty line.
    QTest::newRow("no CR ends at the timeout") << QList<QByteArray>{"partial"} << 0 << "partial";
    QTest::newRow("silence") << QList<QByteArray>{} << 0 << "";
}

void tst_Client::readReplyLine()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, pauseMs);
    QFETCH(QString, line);

    ScriptedPeer peer(chunks, pauseMs);
    QCOMPARE(readLineFrom(peer, 300), line);
}

void tst_Client::readReplyLineIsBounded()
{
    // A peer that keeps sending without ever ending its line.
    QList<QByteArray> endless;
    // 400 chunks of 64 bytes are 25600 bytes. They come 5 ms apart against a time-out of 200 ms,
    // so the read should end at the byte limit and not for want of data.
    for (int i = 0; i < 400; ++i)
        endless << QByteArray(64, 'x');
    ScriptedPeer peer(endless, 5);
    const QString line = readLineFrom(peer, 200);
    // The length must match exactly: a reader that took whole chunks past the limit would return
    // more.
    QCOMPARE(line, QString(Client::maxReplyLineBytes, QLatin1Char('x')));
}

void tst_Client::readReplyLineEndsAtItsLengthAtOnce()
{
    // A full line's worth without a CR, then silence on an open connection: the read ends with
    // the last byte it may take, not at the time-out.
    const int timeout = 4000;
    ScriptedPeer peer({QByteArray(Client::maxReplyLineBytes, 'x')}, 0);
    QFuture<QPair<QString, qint64>> read = QtConcurrent::run([port = peer.port(), timeout] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(2000))
            return qMakePair(QStringLiteral("<no connection>"), qint64(-1));
        // Started once the connection is up, so that the time for connecting does not count.
        QElapsedTimer elapsed;
        elapsed.start();
        const QString line = Client::readReplyLine(socket, timeout);
        return qMakePair(line, elapsed.elapsed());
    });
    QElapsedTimer guard;
    guard.start();
    while (!read.isFinished() && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY(read.isFinished());
    QCOMPARE(read.result().first, QString(Client::maxReplyLineBytes, QLatin1Char('x')));
    // Half the time-out, 2000 ms, leaves room for a slow machine and still tells an immediate end
    // from a wait of 4000 ms.
    QVERIFY2(read.result().second < timeout / 2, qPrintable(QString::number(read.result().second)));
}

void tst_Client::readReplyLineIsBoundedInTime()
{
    // A peer that trickles a byte at a time, each well within the timeout, for longer than
    // maxReplyLineWaits timeouts: the reader gives up before the peer is done.
    const int chunks = 200;
    QList<QByteArray> trickle;
    for (int i = 0; i < chunks; ++i)
        trickle << QByteArray("y");
    // 200 bytes at 10 ms apart take at least about 2 s, which is 40 time-outs of 50 ms.
    ScriptedPeer peer(trickle, 10);
    const QString line = readLineFrom(peer, 50);
    QVERIFY(line != QLatin1String("<hung>"));
    QVERIFY(!line.isEmpty());
    QVERIFY2(line.size() < chunks, qPrintable(QString::number(line.size())));
}

void tst_Client::nThreadsSetsPoolSize()
{
    Client client;
    // The constructor has already set the limit. It applies to the global pool, which the whole
    // process shares, QtConcurrent::run included.
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 10);
    client.setNThreads(3);
    QCOMPARE(client.nThreads(), 3);
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 3);
    // A count of 0 is reported back unchanged, while the pool's limit becomes 1.
    client.setNThreads(0);
    QCOMPARE(client.nThreads(), 0);
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 1);
}

namespace {

// The bridges' command port on a loopback address of its own, served on a thread of its own, so
// that it answers while the test's thread waits in processVarnoxDevices. It logs every
// connection and closes it at once; after a delay it logs "pool free" and releases the task that
// holds the only pool thread.
class CommandPortThread : public QThread
{
public:
    CommandPortThread(QSemaphore *poolBlocker, int releaseAfterMs)
        : m_poolBlocker(poolBlocker)
        , m_releaseAfterMs(releaseAfterMs)
    {}

    // The address it listens on, or a null address when no attempt could listen.
    QHostAddress startListening()
    {
        start();
        // Blocks until run() has bound the port or given up. The semaphore also orders the write
        // of m_address before the read here, so that field needs no mutex.
        m_ready.acquire();
        return m_address;
    }
    QStringList log() const
    {
        QMutexLocker locker(&m_mutex);
        return m_log;
    }

protected:
    void run() override
    {
        // Created inside run() so that the server and its sockets live on this thread and are
        // served by exec() below.
        QTcpServer server;
        for (int attempt = 0; attempt < 5 && m_address.isNull(); ++attempt) {
            const quint32 host = QRandomGenerator::global()->bounded(1u, 0xFFFFFEu);
            const QHostAddress address(0x7F000000u | host);
            if (server.listen(address, Discovery::commandPort))
                m_address = address;
        }
        // Released after a failure as well, or startListening() would wait for ever.
        m_ready.release();
        if (m_address.isNull())
            return;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                append(QStringLiteral("connection"));
                socket->close();
                socket->deleteLater();
            }
        });
        QTimer::singleShot(m_releaseAfterMs, &server, [this] {
            // Logged before the release: the other way round, a query could connect first and
            // stand ahead of this entry.
            append(QStringLiteral("pool free"));
            m_poolBlocker->release();
        });
        exec();
    }

private:
    void append(const QString &entry)
    {
        QMutexLocker locker(&m_mutex);
        m_log << entry;
    }

    QSemaphore *m_poolBlocker;
    int m_releaseAfterMs;
    QSemaphore m_ready;
    QHostAddress m_address;
    mutable QMutex m_mutex;
    QStringList m_log; //!< guarded by m_mutex
};

} // namespace

void tst_Client::bridgeQueriesWaitForAFreePoolThread()
{
    Client client;
    client.setNThreads(1);
    client.waitConnected = 2000;
    client.waitWritten = 200;
    client.waitRead = 200;

    // The one pool thread is taken: no bridge may be queried until it is free again, not even
    // on the thread that waits for the queries.
    QSemaphore poolTaken;
    QSemaphore poolBlocker;
    // Signals that it is running, then holds the thread until poolBlocker is released. The limit
    // of 10 s lets it end by itself if no release comes.
    QThreadPool::globalInstance()->start([&] {
        poolTaken.release();
        poolBlocker.tryAcquire(1, 10000);
    });
    // Until the task has started, the pool thread is not known to be taken and the order checked
    // at the end would mean nothing.
    QVERIFY(poolTaken.tryAcquire(1, 5000));

    // The 300 ms are the window in which a query that does not wait for the pool would show up.
    CommandPortThread port(&poolBlocker, 300);
    const QHostAddress address = port.startListening();
    if (address.isNull()) {
        // run() has returned without starting its timer, so the pool thread has to be freed here.
        poolBlocker.release();
        QFAIL("no loopback address to listen on");
    }

    QVector<Device_t> bridges;
    for (const char *mac : {"00:20:4A:00:00:01", "00:20:4A:00:00:02", "00:20:4A:00:00:03"}) {
        Device_t bridge;
        bridge.macAddress = QLatin1String(mac);
        bridge.ipAddress = address.toString();
        bridges << bridge;
    }
    client.processVarnoxDevices(bridges);
    // Every query has ended; the port may still be logging the last connection.
    QTRY_COMPARE_WITH_TIMEOUT(port.log().size(), 4, 5000);
    // The thread must have ended before port goes out of scope, as Qt aborts when a running
    // QThread is destroyed.
    port.quit();
    QVERIFY(port.wait(5000));

    // A query run on the waiting thread would put "connection" before "pool free".
    QCOMPARE(port.log(), QStringList({"pool free", "connection", "connection", "connection"}));
}

// A QCoreApplication is enough, as sockets and timers need an event loop but no GUI. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Client)
#include "tst_client.moc"
