#include "client.h"

#include "catalog.h"
#include "devicecodec.h"
#include "discoveryprotocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QUdpSocket>

#include <algorithm>
#include <memory>

namespace {

// Large enough for a few hundred replies arriving together between two event-loop passes, on
// every socket that replies reach: a site whose instruments all answer at once must not lose
// replies while this thread is busy or starved. A reply takes more room in the buffer than its
// bytes (about 1.3 KiB for a Dev reply); the system may grant less than asked (Linux: twice
// net.core.rmem_max at most, about 416 KiB by default).
constexpr int listenerReceiveBuffer = 4 * 1024 * 1024;
// The unicast replies start coming while the queries still go out: they are read after every so
// many queries, so that the burst cannot outgrow the buffer before the window opens.
constexpr int unicastQueriesPerRead = 64;

void enlargeReceiveBuffer(QUdpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            listenerReceiveBuffer);
}

void applyPoolSize(int count)
{
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, count));
}

QHostAddress subnetBroadcast(const QString &ip, const QString &mask)
{
    const quint32 address = QHostAddress(ip).toIPv4Address();
    const quint32 netmask = QHostAddress(mask).toIPv4Address();
    return QHostAddress((address & netmask) | ~netmask);
}

} // namespace

Client::Client(QObject *parent)
    : QObject(parent)
{
    applyPoolSize(m_nThreads);
}

Client::~Client() = default;

void Client::setNThreads(int count)
{
    m_nThreads = count;
    applyPoolSize(count);
}

void Client::clearDevices()
{
    devices.clear();
}

QList<Device_t> Client::scan(const QList<interfaces_t> &interfaces)
{
    // Asked for from the event processing of a running scan, which owns the sockets and the
    // lists: nothing is sent and nothing found.
    if (scanning) {
        qWarning("Client::scan: a scan is already running");
        return {};
    }
    scanning = true;
    const auto scanEnded = qScopeGuard([this] { scanning = false; });

    delete listener;
    delete unicastSocket;
    listener = new QUdpSocket(this);
    unicastSocket = new QUdpSocket(this);
    connect(listener, &QUdpSocket::readyRead, this, &Client::onNewResponse);
    connect(unicastSocket, &QUdpSocket::readyRead, this, &Client::onHandleUnicastResponse);

    emit signalUpdateProgressBar(0);

    // Shared, as the platform default is on Windows: elsewhere the default keeps the sender from
    // binding the interface address on the same port, and no broadcast would leave.
    if (listener->bind(QHostAddress::AnyIPv4, Discovery::discoveryPort,
                       QAbstractSocket::ShareAddress)) {
        enlargeReceiveBuffer(listener);
    }

    devices.clear();
    responders.clear();
    bridges.clear();
    answeredOnByMac.clear();
    linkNames.clear();
    scanInterfaces = interfaces;

    m_lastScanTimes = ScanTimes();
    QElapsedTimer phase;
    phase.start();
    const QByteArray query(Discovery::query, Discovery::markerLength);
    if (sendUnicast) {
        // Bound as the first query would bind it (any address, a port the system picks), but
        // before it: an unbound socket takes no buffer size, and the default buffer holds about
        // 160 replies.
        if (unicastSocket->bind(QHostAddress::Any, 0))
            enlargeReceiveBuffer(unicastSocket);
        const QList<QHostAddress> range = unicastRange(startIp, endIp);
        int sent = 0;
        for (const QHostAddress &address : range) {
            unicastSocket->writeDatagram(query, address, Discovery::discoveryPort);
            if (++sent % unicastQueriesPerRead == 0 && unicastSocket->hasPendingDatagrams())
                readUnicastReplies();
        }
        m_lastScanTimes.unicastSent = range.size();
    }
    m_lastScanTimes.unicastSendMs = phase.elapsed();

    for (const interfaces_t &interface : interfaces) {
        if (!interface.selected || interface.name.startsWith(QLatin1String("docker"))
            || interface.ip == QLatin1String("0.0.0.0")) {
            continue;
        }
        // The sender stays open through the reply window: replies to the interface's address
        // reach this socket rather than the listener while it is bound, and closing it right
        // after the query would drop every reply that arrived in between.
        const QHostAddress ip(interface.ip);
        auto *sender = new QUdpSocket(this);
        if (!sender->bind(ip, Discovery::discoveryPort, QAbstractSocket::ShareAddress)) {
            delete sender;
            continue;
        }
        enlargeReceiveBuffer(sender);
        connect(sender, &QUdpSocket::readyRead, this, &Client::onNewResponse);
        broadcastSenders.append(sender);
        sender->writeDatagram(query, QHostAddress::Broadcast, Discovery::discoveryPort);

        auto *bridgeSocket = new QUdpSocket(this);
        if (!bridgeSocket->bind(ip, Discovery::bridgePort, QAbstractSocket::ShareAddress)) {
            delete bridgeSocket;
            continue;
        }
        enlargeReceiveBuffer(bridgeSocket);
        bridgeSocket->writeDatagram(Discovery::bridgeQuery(),
                                    subnetBroadcast(interface.ip, interface.mask),
                                    Discovery::bridgePort);
        connect(bridgeSocket, &QUdpSocket::readyRead, this, &Client::onNewResponse);
        bridgeSockets.append(bridgeSocket);
    }

    // Each step ends on its own deadline, so oversleeping and the reply handling in the
    // receiver do not add up: the window stays 80 steps long.
    const int step = scanTime / Discovery::scanSteps;
    QElapsedTimer window;
    window.start();
    for (int i = 1; i <= Discovery::scanSteps; ++i) {
        if (step > 0) {
            const qint64 left = qint64(i) * step - window.elapsed();
            if (left > 0)
                QThread::msleep(ulong(left));
        }
        emit signalUpdateProgressBar(1);
    }
    m_lastScanTimes.windowMs = window.elapsed();

    QVector<Device_t> bridgeRecords;
    {
        QMutexLocker locker(&bridgesMutex);
        bridgeRecords = QVector<Device_t>::fromList(bridges.values());
    }
    holdingReplies = true;
    phase.restart();
    processVarnoxDevices(bridgeRecords);
    m_lastScanTimes.enrichmentMs = phase.elapsed();
    holdingReplies = false;

    removeDuplicates(devices);
    readHeldReplies();

    emit signalUpdateProgressBar(100);

    tearDownSockets();

    return devices;
}

// A bound UDP socket is not an open device (isOpen() is false), so each is closed by its state:
// a socket left bound would keep taking every datagram to its port until the next scan, unread.
void Client::tearDownSockets()
{
    if (listener->state() != QAbstractSocket::UnconnectedState)
        listener->close();
    if (unicastSocket->state() != QAbstractSocket::UnconnectedState)
        unicastSocket->close();
    for (QUdpSocket *socket : qAsConst(bridgeSockets)) {
        disconnect(socket, nullptr, this, nullptr);
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->close();
        socket->deleteLater();
    }
    bridgeSockets.clear();
    for (QUdpSocket *socket : qAsConst(broadcastSenders)) {
        disconnect(socket, nullptr, this, nullptr);
        socket->close();
        socket->deleteLater();
    }
    broadcastSenders.clear();
    disconnect(listener, &QUdpSocket::readyRead, this, &Client::onNewResponse);
    disconnect(unicastSocket, &QUdpSocket::readyRead, this, &Client::onHandleUnicastResponse);
}

QList<QHostAddress> Client::unicastRange(const QHostAddress &start, const QHostAddress &end)
{
    QList<QHostAddress> range;
    if (start.protocol() != QAbstractSocket::IPv4Protocol
        || end.protocol() != QAbstractSocket::IPv4Protocol) {
        return range;
    }
    const quint32 first = start.toIPv4Address();
    const quint32 last = end.toIPv4Address();
    if (first > last || quint64(last) - first + 1 > quint64(maxUnicastRange))
        return range;

    const quint32 net = first & 0xFFFFFF00u;
    const quint32 bcast = first | 0x000000FFu;
    for (quint64 value = first; value <= last; ++value) {
        if (value != net && value != bcast)
            range.append(QHostAddress(quint32(value)));
    }
    return range;
}

// One pass with the MACs seen so far: a site of a thousand instruments, each answering the
// broadcast and the unicast range, must not cost a million comparisons on the window's thread.
void Client::removeDuplicates(QList<Device_t> &devices)
{
    QSet<QString> seen;
    seen.reserve(devices.size());
    QList<Device_t> kept;
    kept.reserve(devices.size());
    for (const Device_t &device : qAsConst(devices)) {
        if (!seen.contains(device.macAddress)) {
            seen.insert(device.macAddress);
            kept.append(device);
        }
    }
    if (kept.size() != devices.size())
        devices = kept;
}

// A socket whose reply is held gives no further notification until it is read.
bool Client::holdReply(QUdpSocket *socket)
{
    if (!holdingReplies)
        return false;
    if (!heldSockets.contains(socket))
        heldSockets.append(socket);
    return true;
}

void Client::readHeldReplies()
{
    const QList<QUdpSocket *> held = heldSockets;
    heldSockets.clear();
    for (QUdpSocket *socket : held) {
        if (socket == unicastSocket)
            readUnicastReplies();
        else
            readReplies(socket);
    }
}

void Client::onNewResponse()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket || holdReply(socket))
        return;
    readReplies(socket);
}

void Client::readReplies(QUdpSocket *socket)
{
    if (socket->state() != QAbstractSocket::BoundState)
        return;
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram(Discovery::datagramLimit);
        if (socket == listener || broadcastSenders.contains(socket)) {
            handleListenerReply(datagram.data(), false, arrivalInterface(socket, datagram));
            continue;
        }
        const std::optional<Device_t> bridge = handleBridgeReply(datagram.data(),
                                                                 datagram.senderAddress());
        if (!bridge)
            continue;
        // The driver's record behind the bridge carries the bridge's MAC in capitals.
        noteAnsweredOn(bridge->macAddress.toUpper(), arrivalInterface(socket, datagram));
        QMutexLocker locker(&bridgesMutex);
        if (!bridges.contains(bridge->macAddress))
            bridges.insert(bridge->macAddress, *bridge);
    }
}

void Client::onHandleUnicastResponse()
{
    if (!holdReply(unicastSocket))
        readUnicastReplies();
}

void Client::readUnicastReplies()
{
    while (unicastSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = unicastSocket->receiveDatagram(Discovery::datagramLimit);
        if (datagram.data().isEmpty())
            continue;
        const QString senderText = datagram.senderAddress().toString();
        if (responders.contains(senderText))
            continue;
        responders.insert(senderText);
        handleListenerReply(datagram.data(), true, arrivalInterface(unicastSocket, datagram));
    }
}

void Client::handleListenerReply(const QByteArray &datagram, bool unicast, const QString &via)
{
    if (hasMarker(datagram, Discovery::devReplyMarker)) {
        devices.append(parseDevRecord(datagram));
        noteAnsweredOn(devices.constLast().macAddress, via);
    } else if (hasMarker(datagram, Discovery::ms2ReplyMarker)) {
        const std::optional<Device_t> device = parseMs2Record(
                unicast ? ms2UnicastText(datagram) : ms2ListenerText(datagram));
        if (device) {
            devices.append(*device);
            noteAnsweredOn(device->macAddress, via);
        }
    }
}

QString Client::arrivalInterface(const QUdpSocket *socket, const QNetworkDatagram &datagram) const
{
    if (socket != listener && socket != unicastSocket)
        return socket->localAddress().toString();
    const QHostAddress destination = datagram.destinationAddress();
    for (const interfaces_t &interface : scanInterfaces) {
        if (!destination.isNull() && QHostAddress(interface.ip).isEqual(destination))
            return interface.ip;
    }
    // A broadcast names no interface address; the link it came in on does. Looking a link up
    // may list every interface of the system, so each is looked up once a scan.
    const uint index = datagram.interfaceIndex();
    if (index > 0 && !linkNames.contains(index))
        linkNames.insert(index, QNetworkInterface::interfaceNameFromIndex(int(index)));
    const QString link = linkNames.value(index);
    for (const interfaces_t &interface : scanInterfaces) {
        if (!link.isEmpty() && interface.name == link && interface.selected)
            return interface.ip;
    }
    return {};
}

// The first interface that can be told counts: the duplicates' removal keeps the first record.
void Client::noteAnsweredOn(const QString &mac, const QString &via)
{
    if (!via.isEmpty() && !answeredOnByMac.contains(mac))
        answeredOnByMac.insert(mac, via);
}

// A future's waitForFinished() runs a task that is still queued on the waiting thread, beside the
// pool's own: one bridge more than nThreads would be queried at once. The tasks therefore only
// report their end, and this thread waits for all of them without taking any. Silent bridges
// keep it waiting for seconds, so it lets its events run meanwhile; the tasks share the
// semaphore, which a task may still touch after the last wait has returned.
void Client::processVarnoxDevices(const QVector<Device_t> &bridgeRecords)
{
    const BridgeWaits waits{waitConnected, waitWritten, waitRead};
    const auto finished = std::make_shared<QSemaphore>();
    for (const Device_t &bridge : bridgeRecords) {
        QThreadPool::globalInstance()->start([this, bridge, waits, finished] {
            queryBridgeDevice(bridge.ipAddress, bridge.macAddress, waits);
            finished->release();
        });
    }
    while (!finished->tryAcquire(bridgeRecords.size(), enrichmentEventIntervalMs))
        QCoreApplication::processEvents();
}

void Client::appendDevice(const Device_t &device)
{
    QMutexLocker locker(&devicesMutex);
    devices.append(device);
}

void Client::queryBridgeDevice(const QString &ip, const QString &mac, const BridgeWaits &waits)
{
    Device_t device;
    device.code = QLatin1String(Discovery::bridgeCode);
    device.macAddress = mac.toUpper();
    device.ipAddress = ip;
    device.subnetMask = QLatin1String(Discovery::bridgeSubnetMask);
    device.gateway = QLatin1String(Discovery::bridgeGateway);
    device.dhcp = QLatin1String(Discovery::bridgeDhcp);

    QTcpSocket socket;
    socket.connectToHost(ip, Discovery::commandPort, QIODevice::ReadWrite);
    if (!socket.waitForConnected(waits.connected)) {
        appendDevice(device);
        return;
    }

    socket.write(Discovery::versionCommand);
    socket.waitForBytesWritten(waits.written);
    const QString reply = readReplyLine(socket, waits.read);
    if (!reply.startsWith(QLatin1String(Discovery::versionReplyPrefix))) {
        socket.disconnectFromHost();
        appendDevice(device);
        return;
    }

    const QStringList parts = reply.split(QLatin1Char(':'));
    if (parts.size() == 4 && parts.at(0) == QLatin1String(Discovery::versionReplyPrefix)
        && parts.at(1) == QLatin1String(Discovery::driverName)) {
        device.code = QLatin1String(Discovery::driverCode);
        device.firmwareVersion = parts.at(3);
        socket.write(Discovery::serialNumberCommand);
        socket.waitForBytesWritten(waits.written);
        const QString serial = readReplyLine(socket, waits.read);
        device.serialNumber = serial;
        device.moduleId = serial;
    }

    socket.disconnectFromHost();
    device.group = catalogGroup(device.code);
    device.description = catalogDescription(device.code);
    appendDevice(device);
}

// The wait restarts with every arrival, so a reply that trickles in is still read to its CR.
// A peer that never ends its line is cut off after maxReplyLineBytes, or after maxReplyLineWaits
// times the timeout in all, so one bridge cannot hold a scan indefinitely.
QString Client::readReplyLine(QTcpSocket &socket, int timeout)
{
    QByteArray buffer;
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 limit = qint64(std::max(timeout, 0)) * maxReplyLineWaits;
    while (!buffer.contains('\r') && buffer.size() < maxReplyLineBytes) {
        const qint64 left = limit - elapsed.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(int(std::min<qint64>(timeout, left))))
            break;
        buffer.append(socket.read(maxReplyLineBytes - buffer.size()));
    }
    const int zero = buffer.indexOf('\0');
    if (zero >= 0)
        buffer.truncate(zero);
    return QString::fromUtf8(buffer).trimmed();
}
