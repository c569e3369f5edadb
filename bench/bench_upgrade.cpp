// Firmware upgrade figures: the worker's upload throughput and flash write time against floors.
//
//   bench_upgrade [--short] [--runs N] [--size-mib N] [--lines N]
//
// Each instrument is a stand-in on a loopback address of its own (127.x.y.z), served on a thread
// of its own; it answers at once and stamps what it receives with one monotonic clock. The worker
// runs with the procedures' own waits, started as the window starts it; its signals reach the
// main thread as queued calls while the main event loop runs.
//
// Upload: a power supply (code 1100) takes an update file of --size-mib MiB of varied bytes on its
// upload port, in each run first from a plain client on a thread of its own that writes the file
// in 1 MiB pieces as fast as the socket takes them, then from the worker, which reads pieces of
// 16 KiB and hands them to its socket 64 at a time, waiting for each batch to be written (one
// plain copy before the runs is not counted). The
// instrument answers "#ACK" once no byte has come for 150 ms. Both throughputs are the bytes the
// instrument received over the time from accepting the connection to its last byte, so the plain
// copy is what this host's loopback and the instrument allow; the ratio worker / plain should be at
// least 0.9. Every byte is compared with the file.
//
// Flash write: a beamline instrument (code 2100) takes an S-record image of --lines lines over
// several 64 KiB sectors. The worker pauses 1 ms before each line and then waits for its reply, so
// the write phase, from the instrument receiving "EPCSWR" to its receiving "E", cannot be shorter
// than lines x (1 ms + one round trip). The round trip is measured first on the same instrument by
// a plain client that sends 1000 image lines, each after the reply to the one before (the mean).
// The ratio write time / floor should be at most 1.05. Every line is compared with the image.
// How long the 1 ms pause really lasts on this host is printed beside it, as a relative sleep and
// as the worker's precise pause, since it is most of a line's time. The instrument stamps each
// answer and the next line; the shortest gap between them is printed, and a gap below 1 ms (a
// pause cut short) fails the run.
//
// --short is the test run's form: 8 MiB and 2000 lines, one run (--size-mib and --lines still
// apply). Exit 1 when a run did not work: a failure outcome, a time-out, bytes or lines that
// differ, a pause shorter than 1 ms. A missed target is reported as "target missed"; no other
// timing fails the run.

#include "discovery/device.h"
#include "upgrade/firmwareupgrade.h"
#include "upgrade/precisepause.h"
#include "upgrade/upgradeprotocol.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// What the stand-in instruments answer.
constexpr char powerSupplyVersion[] = "#VER:PS:1\r\n";
constexpr char beamlineVersion[] = "#VER:BL:1\r\n";
constexpr char statusOff[] = "#MST:0\r\n";
constexpr char flashAnswer[] = "#AK\r";
constexpr char uploadAccepted[] = "#ACK\n";
constexpr char powerSupplyCode[] = "1100";
constexpr char beamlineCode[] = "2100";

// The instrument takes the upload as ended once no byte has come for this long.
constexpr int uploadIdleMs = 150;

constexpr qint64 mebibyte = 1 << 20;
constexpr qint64 plainPieceBytes = mebibyte;
constexpr qint64 uploadReadBytes = 4 * mebibyte;
constexpr int roundTripExchanges = 1000;
constexpr int pauseSamples = 200;
// Every wait of the plain clients.
constexpr int clientWaitMs = 5000;
// A worker past its update time-out: the power-supply procedure ends at its next installation
// pass, the beamline procedure does not look at it and is stopped.
constexpr int workerEndMarginMs = 2 * Upgrade::installationWaitMs + clientWaitMs;

// The image's data records spread over about this many sectors, 16 data bytes each.
constexpr int sectorsToCover = 4;
constexpr int recordDataBytes = 16;
constexpr quint32 sectorBytes = 1u << Upgrade::sectorShift;

constexpr int minLines = 3; // header, one data record, end record
constexpr int maxLines = 1000000;
constexpr int maxSizeMib = 4096;
constexpr int maxRuns = 100;

constexpr double uploadRatioTarget = 0.9;
constexpr double flashRatioTarget = 1.05;

// One clock for every thread.
qint64 nowNs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed();
}

QString randomLoopbackAddress()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3")
            .arg(random->bounded(1, 255))
            .arg(random->bounded(1, 255))
            .arg(random->bounded(1, 255));
}

// One connection to the upload port, as the instrument saw it.
struct UploadSession
{
    qint64 acceptNs = 0;
    qint64 firstByteNs = -1;
    qint64 lastByteNs = -1;
    qint64 bytes = 0;
    qint64 firstMismatch = -1; // first byte that differs from the file or lies past its end
    bool acknowledged = false;
};

// One write mode of the command channel, from "EPCSWR" to "E".
struct FlashSession
{
    qint64 writeNs = -1;
    qint64 endNs = -1;
    QList<int> erased; // the sectors erased on the same connection before
    QByteArray lines;  // every image line as received
    int lineCount = 0;
    // From the answer before each line (to "EPCSWR" or to the line before) to the line: the
    // worker's pause and one round trip.
    qint64 lastAnswerNs = -1;
    qint64 shortestGapNs = -1;
};

// A power supply or beamline instrument on a loopback address of its own, served on a thread of
// its own.
class Instrument
{
public:
    struct Setup
    {
        QByteArray version;
        const uchar *upload = nullptr; // what the upload must carry
        qint64 uploadSize = 0;
    };

    explicit Instrument(const Setup &setup);
    ~Instrument();

    // Empty when no loopback address could be bound.
    QString address() const;
    std::vector<UploadSession> takeUploads();
    std::vector<FlashSession> takeFlashSessions();

private:
    class Peer;
    QThread m_thread;
    Peer *m_peer = nullptr;
};

// Hands each connection over at once as an unbuffered socket, so that an upload is read
// straight into the instrument's own buffer: with the socket's buffer, every read of a large
// backlog is a fresh allocation, and the instrument falls behind a fast sender.
class UnbufferedServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

    std::function<void(QTcpSocket *)> serve;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (socket->setSocketDescriptor(descriptor,
                                        QAbstractSocket::ConnectedState,
                                        QIODevice::ReadWrite | QIODevice::Unbuffered))
            serve(socket);
        else
            delete socket;
    }
};

class Instrument::Peer : public QObject
{
public:
    explicit Peer(const Setup &setup)
        : setup(setup)
    {}

    // On the instrument's thread.
    void start()
    {
        for (int attempt = 0; attempt < 20 && address.isEmpty(); ++attempt) {
            const QString candidate = randomLoopbackAddress();
            auto *commandServer = new QTcpServer(this);
            auto *uploadServer = new UnbufferedServer(this);
            const QHostAddress host(candidate);
            if (!commandServer->listen(host, Upgrade::commandPort) ||
                !uploadServer->listen(host, Upgrade::uploadPort)) {
                delete commandServer;
                delete uploadServer;
                continue;
            }
            address = candidate;
            connect(commandServer, &QTcpServer::newConnection, this, [this, commandServer] {
                while (QTcpSocket *socket = commandServer->nextPendingConnection())
                    serveCommands(socket);
            });
            uploadServer->serve = [this](QTcpSocket *socket) { serveUpload(socket); };
        }
    }

    const Setup setup;
    QString address;

    QMutex mutex;
    QVector<std::shared_ptr<UploadSession>> uploads; //!< mutex, also the sessions' fields
    QVector<std::shared_ptr<FlashSession>> flashes;  //!< mutex, also the sessions' fields

private:
    static void answer(QTcpSocket *socket, const QByteArray &reply)
    {
        socket->write(reply);
        socket->flush();
    }

    struct CommandConnection
    {
        QByteArray pending;
        QList<int> erased;
        std::shared_ptr<FlashSession> writing;
    };

    void serveCommands(QTcpSocket *socket)
    {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto connection = std::make_shared<CommandConnection>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->pending.append(socket->readAll());
            const qint64 at = nowNs();
            while (serveOne(socket, *connection, at)) {
            }
        });
    }

    // Answers the first whole command or image line that is pending; false when there is none.
    bool serveOne(QTcpSocket *socket, CommandConnection &connection, qint64 at)
    {
        QByteArray &pending = connection.pending;
        if (connection.writing) {
            const int end = pending.indexOf('\n');
            if (end < 0)
                return false;
            const QByteArray line = pending.left(end + 1);
            pending.remove(0, end + 1);
            const std::shared_ptr<FlashSession> session = connection.writing;
            {
                QMutexLocker locker(&mutex);
                if (line == Upgrade::flashEndCommand) {
                    session->endNs = at;
                } else {
                    session->lines += line;
                    ++session->lineCount;
                    if (session->lastAnswerNs >= 0) {
                        const qint64 gap = at - session->lastAnswerNs;
                        session->shortestGapNs = session->shortestGapNs < 0
                                                         ? gap
                                                         : std::min(session->shortestGapNs, gap);
                    }
                }
            }
            if (line == Upgrade::flashEndCommand)
                connection.writing.reset();
            // Stamped before it is written: the worker cannot have it earlier.
            {
                QMutexLocker locker(&mutex);
                session->lastAnswerNs = nowNs();
            }
            answer(socket, flashAnswer);
            return true;
        }

        // Commands end in CR LF, the flash commands in CR alone.
        const int end = pending.indexOf('\r');
        if (end < 0)
            return false;
        const QByteArray command = pending.left(end);
        const bool flashCommand = command.startsWith("EPCS");
        if (!flashCommand && end + 1 == pending.size())
            return false; // its LF may still come
        const int length = !flashCommand && pending.at(end + 1) == '\n' ? end + 2 : end + 1;
        const QByteArray whole = pending.left(length);
        pending.remove(0, length);

        if (whole == Upgrade::versionCommand) {
            answer(socket, setup.version);
        } else if (whole == Upgrade::statusCommand) {
            answer(socket, statusOff);
        } else if (whole == Upgrade::rebootCommand) {
            answer(socket, Upgrade::acknowledgement);
        } else if (command.startsWith(Upgrade::eraseSectorCommand)) {
            connection.erased.append(
                    command.mid(int(std::strlen(Upgrade::eraseSectorCommand))).toInt());
            answer(socket, flashAnswer);
        } else if (whole == Upgrade::flashWriteCommand) {
            auto session = std::make_shared<FlashSession>();
            session->writeNs = at;
            session->erased = connection.erased;
            connection.writing = session;
            {
                QMutexLocker locker(&mutex);
                flashes.append(session);
            }
            {
                QMutexLocker locker(&mutex);
                session->lastAnswerNs = nowNs();
            }
            answer(socket, flashAnswer);
        }
        // Anything else gets no answer, as from an instrument that does not know it.
        return true;
    }

    void serveUpload(QTcpSocket *socket)
    {
        auto session = std::make_shared<UploadSession>();
        session->acceptNs = nowNs();
        {
            QMutexLocker locker(&mutex);
            uploads.append(session);
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(uploadIdleMs);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, session, idle] {
            bool received = false;
            for (;;) {
                const qint64 length = socket->read(uploadBuffer.data(), uploadBuffer.size());
                const qint64 at = nowNs();
                if (length <= 0)
                    break;
                received = true;
                // Only this thread writes a session, so it reads one without the mutex.
                const qint64 mismatch =
                        session->firstMismatch >= 0
                                ? session->firstMismatch
                                : firstMismatch(uploadBuffer.constData(), length, session->bytes);
                QMutexLocker locker(&mutex);
                session->firstMismatch = mismatch;
                if (session->firstByteNs < 0)
                    session->firstByteNs = at;
                session->lastByteNs = at;
                session->bytes += length;
            }
            // The sender's close shows as a read without bytes.
            if (received)
                idle->start();
            else if (socket->state() != QAbstractSocket::ConnectedState)
                socket->deleteLater();
        });
        // Recorded before the answer goes out: the sender may look at the session at once.
        connect(idle, &QTimer::timeout, socket, [this, socket, session] {
            {
                QMutexLocker locker(&mutex);
                session->acknowledged = true;
            }
            answer(socket, uploadAccepted);
        });
    }

    // The offset of the first of these bytes, received at offset, that differs from the file or
    // lies past its end; -1 when they all match.
    qint64 firstMismatch(const char *bytes, qint64 length, qint64 offset) const
    {
        const qint64 comparable = std::clamp<qint64>(setup.uploadSize - offset, 0, length);
        const uchar *expected = setup.upload + offset;
        if (std::memcmp(bytes, expected, size_t(comparable)) != 0) {
            qint64 i = 0;
            while (uchar(bytes[i]) == expected[i])
                ++i;
            return offset + i;
        }
        return comparable < length ? offset + comparable : -1;
    }

    QByteArray uploadBuffer = QByteArray(int(uploadReadBytes), Qt::Uninitialized);
};

Instrument::Instrument(const Setup &setup)
    : m_peer(new Peer(setup))
{
    m_peer->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_peer, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
            m_peer, [this] { m_peer->start(); }, Qt::BlockingQueuedConnection);
}

Instrument::~Instrument()
{
    m_thread.quit();
    m_thread.wait();
}

QString Instrument::address() const
{
    return m_peer->address;
}

std::vector<UploadSession> Instrument::takeUploads()
{
    QMutexLocker locker(&m_peer->mutex);
    std::vector<UploadSession> sessions;
    for (const std::shared_ptr<UploadSession> &session : qAsConst(m_peer->uploads))
        sessions.push_back(*session);
    m_peer->uploads.clear();
    return sessions;
}

std::vector<FlashSession> Instrument::takeFlashSessions()
{
    QMutexLocker locker(&m_peer->mutex);
    std::vector<FlashSession> sessions;
    for (const std::shared_ptr<FlashSession> &session : qAsConst(m_peer->flashes))
        sessions.push_back(*session);
    m_peer->flashes.clear();
    return sessions;
}

// Runs body on a thread of its own while the main event loop goes on; its waits are bounded.
void runOnThread(const std::function<void()> &body)
{
    const std::unique_ptr<QThread> thread(QThread::create(body));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
}

// What one worker reported.
struct WorkerRun
{
    QStringList log;
    int errors = 0;
    int completions = 0;
    bool timedOut = false;
};

// Starts one worker as the window does, with an update time-out of limitMs, and runs the main
// event loop until it is gone.
WorkerRun runWorker(const QString &firmwarePath, const Device_t &device, int limitMs)
{
    WorkerRun run;
    QObject owner;
    auto *worker = new firmwareUpgrade(&owner, firmwarePath, 1, {true}, {device}, QString());
    QObject::connect(worker,
                     &firmwareUpgrade::signalPrintMessage,
                     &owner,
                     [&run](const QString &message, bool) { run.log << message; });
    QObject::connect(
            worker, &firmwareUpgrade::signalErrorDetected, &owner, [&run] { ++run.errors; });
    QObject::connect(worker, &firmwareUpgrade::signalProcedureCompleted, &owner, [&run] {
        ++run.completions;
    });
    const QPointer<firmwareUpgrade> alive(worker);
    QEventLoop loop;
    QObject::connect(worker, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    startFirmwareUpgrade(worker, &owner, limitMs);
    limit.start(limitMs + workerEndMarginMs);
    loop.exec();
    if (alive) {
        // The beamline procedure does not look at the update time-out; the destructor stops it.
        run.timedOut = true;
        delete alive.data();
    }
    return run;
}

// The plain client of the upload: the file in large pieces, as fast as the socket takes them.
QString plainUpload(const QString &address, const QString &path, qint64 limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open the update file: ") + file.errorString();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(address), Upgrade::uploadPort);
    if (!socket.waitForConnected(clientWaitMs))
        return QStringLiteral("no upload connection: ") + socket.errorString();
    QByteArray piece(int(plainPieceBytes), Qt::Uninitialized);
    const auto drainTo = [&](qint64 queued) {
        while (socket.bytesToWrite() > queued) {
            if (!socket.waitForBytesWritten(clientWaitMs) || elapsed.elapsed() > limitMs)
                return false;
        }
        return true;
    };
    for (;;) {
        const qint64 length = file.read(piece.data(), piece.size());
        if (length < 0)
            return QStringLiteral("cannot read the update file: ") + file.errorString();
        if (length == 0)
            break;
        if (socket.write(piece.constData(), length) != length)
            return QStringLiteral("write failed: ") + socket.errorString();
        // One piece stays queued while the next is read.
        if (!drainTo(plainPieceBytes))
            return QStringLiteral("upload stalled: ") + socket.errorString();
    }
    if (!drainTo(0))
        return QStringLiteral("upload stalled: ") + socket.errorString();
    QByteArray answer;
    while (!answer.contains(Upgrade::finalAnswerMarker)) {
        if (!socket.waitForReadyRead(clientWaitMs) || elapsed.elapsed() > limitMs)
            return QStringLiteral("no answer after the upload");
        answer += socket.readAll();
    }
    socket.disconnectFromHost();
    return QString();
}

// Mean time of one image line and its reply, measured by a plain client in write mode.
struct RoundTrip
{
    qint64 totalNs = 0;
    int exchanges = 0;
    QString error;

    double meanNs() const { return exchanges ? double(totalNs) / exchanges : 0.0; }
};

RoundTrip measureRoundTrip(const QString &address, const QList<QByteArray> &lines, int exchanges)
{
    RoundTrip trip;
    QTcpSocket socket;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.connectToHost(QHostAddress(address), Upgrade::commandPort);
    if (!socket.waitForConnected(clientWaitMs)) {
        trip.error = QStringLiteral("no command connection: ") + socket.errorString();
        return trip;
    }
    // The time of one exchange in ns, -1 when no reply came.
    const auto exchange = [&socket](const QByteArray &bytes) -> qint64 {
        const qint64 start = nowNs();
        socket.write(bytes);
        socket.flush();
        QByteArray reply;
        while (!reply.contains('\r')) {
            if (!socket.waitForReadyRead(clientWaitMs))
                return -1;
            reply += socket.readAll();
        }
        return nowNs() - start;
    };
    if (exchange(Upgrade::flashWriteCommand) < 0) {
        trip.error = QStringLiteral("no reply to the write command");
        return trip;
    }
    for (int i = 0; i < exchanges; ++i) {
        const qint64 ns = exchange(lines.at(i % lines.size()));
        if (ns < 0) {
            trip.error = QStringLiteral("no reply to image line %1").arg(i + 1);
            return trip;
        }
        trip.totalNs += ns;
        ++trip.exchanges;
    }
    if (exchange(Upgrade::flashEndCommand) < 0)
        trip.error = QStringLiteral("no reply to the end command");
    socket.disconnectFromHost();
    return trip;
}

struct PauseFigures
{
    double meanNs = 0;
    qint64 shortestNs = 0;
};

// What a pause of 1 ms lasts on this host: a plain relative sleep, and the worker's pause before
// each image line (a precise pause with the thread's timer slack lowered).
PauseFigures measurePause(bool precise)
{
    PauseFigures figures;
    runOnThread([&figures, precise] {
        std::unique_ptr<PrecisePause::TimerSlack> slack;
        if (precise)
            slack = std::make_unique<PrecisePause::TimerSlack>();
        qint64 total = 0;
        for (int i = 0; i < pauseSamples; ++i) {
            const qint64 start = nowNs();
            if (precise)
                PrecisePause::pauseFor(std::chrono::milliseconds(Upgrade::linePauseMs));
            else
                QThread::msleep(ulong(Upgrade::linePauseMs));
            const qint64 lasted = nowNs() - start;
            total += lasted;
            figures.shortestNs = i == 0 ? lasted : std::min(figures.shortestNs, lasted);
        }
        figures.meanNs = double(total) / pauseSamples;
    });
    return figures;
}

bool writeUpdateFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(0x4c756d65);
    QVector<quint32> block(int(mebibyte / sizeof(quint32)));
    for (qint64 written = 0; written < bytes; written += mebibyte) {
        random.fillRange(block.data(), block.size());
        if (file.write(reinterpret_cast<const char *>(block.constData()), mebibyte) != mebibyte)
            return false;
    }
    return file.flush();
}

QByteArray record(char type, quint32 address, int addressBytes, const QByteArray &data)
{
    QByteArray body;
    body.append(char(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        body.append(char((address >> (8 * i)) & 0xFF));
    body.append(data);
    int sum = 0;
    for (const char byte : qAsConst(body))
        sum += quint8(byte);
    body.append(char(~sum & 0xFF));
    return QByteArray("S") + type + body.toHex().toUpper() + "\r\n";
}

struct Image
{
    QByteArray bytes;
    QList<QByteArray> lines;
    QList<int> sectors; // in order of first appearance
};

// A header, lineCount - 2 S3 records of varied data spread over several sectors, an end record.
Image buildImage(int lineCount)
{
    Image image;
    const int dataRecords = lineCount - 2;
    const quint32 stride =
            std::max<quint32>(recordDataBytes,
                              quint32(sectorsToCover * sectorBytes / quint32(dataRecords)) /
                                      recordDataBytes * recordDataBytes);
    QRandomGenerator random(0x5352);
    image.lines.append(record('0', 0, 2, "HDR"));
    for (int i = 0; i < dataRecords; ++i) {
        QByteArray data(recordDataBytes, Qt::Uninitialized);
        for (char &byte : data)
            byte = char(random.bounded(256));
        const quint32 address = quint32(i) * stride;
        image.lines.append(record('3', address, 4, data));
        const int sector = int(address / sectorBytes);
        if (!image.sectors.contains(sector))
            image.sectors.append(sector);
    }
    image.lines.append(record('7', 0, 4, QByteArray()));
    for (const QByteArray &line : qAsConst(image.lines))
        image.bytes += line;
    return image;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

const char *verdict(bool met)
{
    return met ? "met" : "target missed";
}

void printLog(const QStringList &log)
{
    for (const QString &message : log) {
        for (const QString &line : message.split(QLatin1Char('\n')))
            std::fprintf(stderr, "  | %s\n", qPrintable(line));
    }
}

Device_t device(const QString &code, const QString &address)
{
    Device_t device;
    device.code = code;
    device.ipAddress = address;
    return device;
}

// The one upload session of a run; an error text when it is missing or its bytes differ.
QString checkUpload(const std::vector<UploadSession> &sessions, qint64 size, UploadSession *session)
{
    if (sessions.size() != 1)
        return QStringLiteral("%1 upload connections instead of 1").arg(sessions.size());
    *session = sessions.front();
    if (session->bytes != size)
        return QStringLiteral("%1 bytes received instead of %2").arg(session->bytes).arg(size);
    if (session->firstMismatch >= 0)
        return QStringLiteral("bytes differ from the file from offset %1")
                .arg(session->firstMismatch);
    if (!session->acknowledged)
        return QStringLiteral("the upload was never acknowledged");
    return QString();
}

double mibPerSecond(const UploadSession &session)
{
    const qint64 ns = std::max<qint64>(1, session.lastByteNs - session.acceptNs);
    return double(session.bytes) / double(mebibyte) / (double(ns) / 1e9);
}

bool benchUpload(int runs, int sizeMib, const QString &path, const uchar *content)
{
    const qint64 size = qint64(sizeMib) * mebibyte;
    Instrument instrument({powerSupplyVersion, content, size});
    const QString address = instrument.address();
    if (address.isEmpty()) {
        std::fprintf(stderr, "bench_upgrade: no loopback address for the power supply\n");
        return false;
    }
    // Generous: 30 s and 5 MiB/s.
    const int limitMs = 30000 + sizeMib * 200;
    const qint64 pieces = (size + Upgrade::uploadPieceBytes - 1) / Upgrade::uploadPieceBytes;

    std::printf("upload: %d MiB file, power supply %s at %s, %d run%s\n",
                sizeMib,
                powerSupplyCode,
                qPrintable(address),
                runs,
                runs == 1 ? "" : "s");
    std::printf("worker pieces %d bytes (%lld), plain pieces %lld bytes; times from the accepted "
                "connection\n",
                Upgrade::uploadPieceBytes,
                static_cast<long long>(pieces),
                static_cast<long long>(plainPieceBytes));
    std::printf("%-4s %12s %9s %13s %10s %15s %13s %13s\n",
                "run",
                "plain MiB/s",
                "plain ms",
                "worker MiB/s",
                "worker ms",
                "1st byte ms",
                "us per piece",
                "worker/plain");
    const auto plainCopy = [&](UploadSession *session) {
        QString error;
        runOnThread([&] { error = plainUpload(address, path, limitMs); });
        return error.isEmpty() ? checkUpload(instrument.takeUploads(), size, session) : error;
    };
    // A first copy that is not counted: the first transfer on a quiet host is the slowest.
    UploadSession plain;
    QString error = plainCopy(&plain);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_upgrade: plain upload, warm-up: %s\n", qPrintable(error));
        return false;
    }

    QVector<double> plainRates;
    QVector<double> workerRates;
    QVector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        error = plainCopy(&plain);
        if (!error.isEmpty()) {
            std::fprintf(
                    stderr, "bench_upgrade: plain upload, run %d: %s\n", i + 1, qPrintable(error));
            return false;
        }

        const WorkerRun run =
                runWorker(path, device(QLatin1String(powerSupplyCode), address), limitMs);
        UploadSession worker;
        if (run.timedOut)
            error = QStringLiteral("no end within %1 ms").arg(limitMs + workerEndMarginMs);
        else if (run.errors != 0 || run.completions != 1)
            error = QStringLiteral("%1 failures, %2 completions")
                            .arg(run.errors)
                            .arg(run.completions);
        else
            error = checkUpload(instrument.takeUploads(), size, &worker);
        if (!error.isEmpty()) {
            std::fprintf(
                    stderr, "bench_upgrade: worker upload, run %d: %s\n", i + 1, qPrintable(error));
            printLog(run.log);
            return false;
        }

        const double plainRate = mibPerSecond(plain);
        const double workerRate = mibPerSecond(worker);
        const double workerMs = double(worker.lastByteNs - worker.acceptNs) / 1e6;
        plainRates.append(plainRate);
        workerRates.append(workerRate);
        ratios.append(workerRate / plainRate);
        std::printf("%-4d %12.1f %9.1f %13.1f %10.1f %15.2f %13.2f %13.2f\n",
                    i + 1,
                    plainRate,
                    double(plain.lastByteNs - plain.acceptNs) / 1e6,
                    workerRate,
                    workerMs,
                    double(worker.firstByteNs - worker.acceptNs) / 1e6,
                    workerMs * 1000.0 / double(pieces),
                    ratios.last());
    }
    const double ratio = median(ratios);
    std::printf("upload (median of %d): plain %.1f MiB/s, worker %.1f MiB/s, ratio worker/plain "
                "%.2f, target >= %.1f: %s\n",
                runs,
                median(plainRates),
                median(workerRates),
                ratio,
                uploadRatioTarget,
                verdict(ratio >= uploadRatioTarget));
    std::printf("every byte received as sent: yes\n");
    return true;
}

// The worker's write mode of a run; an error text when it is missing or its lines differ.
QString
checkFlash(const std::vector<FlashSession> &sessions, const Image &image, FlashSession *session)
{
    if (sessions.size() != 1)
        return QStringLiteral("%1 write modes instead of 1").arg(sessions.size());
    *session = sessions.front();
    if (session->endNs < 0)
        return QStringLiteral("write mode never ended");
    if (session->lineCount != image.lines.size())
        return QStringLiteral("%1 lines received instead of %2")
                .arg(session->lineCount)
                .arg(image.lines.size());
    if (session->lines != image.bytes)
        return QStringLiteral("lines differ from the image");
    if (session->erased != image.sectors)
        return QStringLiteral("%1 sectors erased instead of the image's %2")
                .arg(session->erased.size())
                .arg(image.sectors.size());
    return QString();
}

bool benchFlash(int runs, int lines, const QString &path, const Image &image)
{
    Instrument instrument({beamlineVersion, nullptr, 0});
    const QString address = instrument.address();
    if (address.isEmpty()) {
        std::fprintf(stderr, "bench_upgrade: no loopback address for the beamline instrument\n");
        return false;
    }
    // Generous: 30 s and 5 ms a line.
    const int limitMs = 30000 + lines * 5;

    std::printf("flash write: %d lines over %d sectors, beamline instrument %s at %s, %d run%s\n",
                lines,
                int(image.sectors.size()),
                beamlineCode,
                qPrintable(address),
                runs,
                runs == 1 ? "" : "s");
    const PauseFigures relative = measurePause(false);
    const PauseFigures precise = measurePause(true);
    const double pauseUs = precise.meanNs / 1e3;
    std::printf("a %d ms pause lasts %.1f us as a relative sleep, %.1f us as the worker's precise "
                "pause (shortest %.1f us; mean of %d each)\n",
                Upgrade::linePauseMs,
                relative.meanNs / 1e3,
                pauseUs,
                double(precise.shortestNs) / 1e3,
                pauseSamples);
    std::printf("%-4s %10s %14s %10s %13s %12s\n",
                "run",
                "write ms",
                "round trip us",
                "floor ms",
                "us per line",
                "write/floor");
    QVector<double> writeTimes;
    QVector<double> trips;
    QVector<double> floors;
    QVector<double> ratios;
    qint64 shortestGapNs = -1;
    for (int i = 0; i < runs; ++i) {
        RoundTrip trip;
        runOnThread([&] { trip = measureRoundTrip(address, image.lines, roundTripExchanges); });
        const std::vector<FlashSession> plain = instrument.takeFlashSessions();
        if (trip.error.isEmpty() &&
            (plain.size() != 1 || plain.front().lineCount != roundTripExchanges))
            trip.error = QStringLiteral("the instrument saw other lines than were sent");
        if (!trip.error.isEmpty()) {
            std::fprintf(stderr,
                         "bench_upgrade: round trip, run %d: %s\n",
                         i + 1,
                         qPrintable(trip.error));
            return false;
        }

        const WorkerRun run =
                runWorker(path, device(QLatin1String(beamlineCode), address), limitMs);
        QString error;
        FlashSession session;
        if (run.timedOut)
            error = QStringLiteral("no end within %1 ms").arg(limitMs + workerEndMarginMs);
        else if (run.errors != 0 || run.completions != 1)
            error = QStringLiteral("%1 failures, %2 completions")
                            .arg(run.errors)
                            .arg(run.completions);
        else
            error = checkFlash(instrument.takeFlashSessions(), image, &session);
        if (!error.isEmpty()) {
            std::fprintf(stderr,
                         "bench_upgrade: worker flash write, run %d: %s\n",
                         i + 1,
                         qPrintable(error));
            printLog(run.log);
            return false;
        }

        if (session.shortestGapNs >= 0)
            shortestGapNs = shortestGapNs < 0 ? session.shortestGapNs
                                              : std::min(shortestGapNs, session.shortestGapNs);
        const double writeMs = double(session.endNs - session.writeNs) / 1e6;
        const double tripUs = trip.meanNs() / 1e3;
        const double floorMs = lines * (Upgrade::linePauseMs + tripUs / 1e3);
        writeTimes.append(writeMs);
        trips.append(tripUs);
        floors.append(floorMs);
        ratios.append(writeMs / floorMs);
        std::printf("%-4d %10.1f %14.1f %10.1f %13.1f %12.3f\n",
                    i + 1,
                    writeMs,
                    tripUs,
                    floorMs,
                    writeMs * 1000.0 / lines,
                    ratios.last());
    }
    const double ratio = median(ratios);
    std::printf("flash write (median of %d): %d lines, write %.1f ms, round trip %.1f us, floor "
                "%.1f ms, ratio write/floor %.3f, target <= %.2f: %s\n",
                runs,
                lines,
                median(writeTimes),
                median(trips),
                median(floors),
                ratio,
                flashRatioTarget,
                verdict(ratio <= flashRatioTarget));
    // What a line costs beyond its pause as this host sleeps and its round trip.
    std::printf("per line: %.1f us, of which the pause %.1f us and the round trip %.1f us\n",
                median(writeTimes) * 1000.0 / lines,
                pauseUs,
                median(trips));
    // The gap cannot be shorter than the worker's pause: the answer leaves before the worker
    // reads it, and the next line arrives after the worker wrote it.
    const bool pausesWhole = shortestGapNs >= qint64(Upgrade::linePauseMs) * 1000000;
    std::printf("shortest gap from a line's answer to the next line: %.1f us; every pause at least "
                "%d ms: %s\n",
                double(shortestGapNs) / 1e3,
                Upgrade::linePauseMs,
                pausesWhole ? "yes" : "no");
    std::printf("every line received as sent: yes\n");
    return pausesWhole;
}

} // namespace

int main(int argc, char *argv[])
{
    nowNs();
    // Figures and errors in the order they happen, also in a test log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shortOption(QStringLiteral("short"),
                                         QStringLiteral("one quick run: 8 MiB and 2000 lines"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("runs"),
                                        QStringLiteral("N"),
                                        QStringLiteral("3"));
    const QCommandLineOption sizeOption(QStringLiteral("size-mib"),
                                        QStringLiteral("update file size in MiB (default 64)"),
                                        QStringLiteral("N"));
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("image lines (default 20000)"),
                                         QStringLiteral("N"));
    parser.addOptions({shortOption, runsOption, sizeOption, linesOption});
    parser.process(app);

    const bool quick = parser.isSet(shortOption);
    bool runsOk = true;
    bool sizeOk = true;
    bool linesOk = true;
    const int runs = quick ? 1 : parser.value(runsOption).toInt(&runsOk);
    const int sizeMib =
            parser.isSet(sizeOption) ? parser.value(sizeOption).toInt(&sizeOk) : (quick ? 8 : 64);
    const int lines = parser.isSet(linesOption) ? parser.value(linesOption).toInt(&linesOk)
                                                : (quick ? 2000 : 20000);
    if (!runsOk || runs < 1 || runs > maxRuns || !sizeOk || sizeMib < 1 || sizeMib > maxSizeMib ||
        !linesOk || lines < minLines || lines > maxLines) {
        std::fprintf(stderr,
                     "bench_upgrade: --runs 1 to %d, --size-mib 1 to %d, --lines %d to %d\n",
                     maxRuns,
                     maxSizeMib,
                     minLines,
                     maxLines);
        return 1;
    }

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr,
                     "bench_upgrade: no temporary folder: %s\n",
                     qPrintable(folder.errorString()));
        return 1;
    }
    const QString updatePath = folder.filePath(QStringLiteral("bench.updt"));
    const QString imagePath = folder.filePath(QStringLiteral("bench.flash"));
    const qint64 size = qint64(sizeMib) * mebibyte;
    const Image image = buildImage(lines);
    QFile imageFile(imagePath);
    if (!writeUpdateFile(updatePath, size) || !imageFile.open(QIODevice::WriteOnly) ||
        imageFile.write(image.bytes) != image.bytes.size() || !imageFile.flush()) {
        std::fprintf(stderr,
                     "bench_upgrade: cannot write the firmware files in %s\n",
                     qPrintable(folder.path()));
        return 1;
    }
    imageFile.close();

    // The instrument compares what it receives with the file through this mapping, touched once
    // here so that no run pays for it.
    QFile updateFile(updatePath);
    const uchar *content = updateFile.open(QIODevice::ReadOnly) ? updateFile.map(0, size) : nullptr;
    if (!content) {
        std::fprintf(stderr, "bench_upgrade: cannot map the update file\n");
        return 1;
    }
    volatile uchar touched = 0;
    for (qint64 offset = 0; offset < size; offset += 4096)
        touched = touched ^ content[offset];
    std::printf("update file %s (%lld bytes), image %s (%d bytes)\n",
                qPrintable(updatePath),
                static_cast<long long>(size),
                qPrintable(imagePath),
                int(image.bytes.size()));

    const bool uploadWorked = benchUpload(runs, sizeMib, updatePath, content);
    const bool flashWorked = benchFlash(runs, lines, imagePath, image);
    return uploadWorked && flashWorked ? 0 : 1;
}
