#pragma once

#include "device.h"
#include "interfaces.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QVector>

QT_BEGIN_NAMESPACE
class QNetworkDatagram;
class QTcpSocket;
class QUdpSocket;
QT_END_NAMESPACE

// The discovery scan: queries every selected interface, optionally a unicast range and the
// serial bridges, collects the replies during a fixed window and returns the instruments found.
// Replies are read only while the receiver of signalUpdateProgressBar lets events run.
class Client : public QObject
{
    Q_OBJECT

public:
    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    QList<Device_t> scan(const QList<interfaces_t> &interfaces);
    void clearDevices();

    // Where the last scan's time went, for measurements.
    struct ScanTimes
    {
        int unicastSent = 0;      // unicast queries written
        qint64 unicastSendMs = 0; // writing them
        qint64 windowMs = 0;      // from the reply window's start to the end of its last step
        qint64 enrichmentMs = 0;  // the bridge queries
    };
    ScanTimes lastScanTimes() const { return m_lastScanTimes; }

    // The address of this computer's interface on which the last scan heard the record with
    // that MAC first: an interface address of the scan's list, empty when it cannot be told.
    QString answeredOn(const QString &mac) const { return answeredOnByMac.value(mac); }

    int nThreads() const { return m_nThreads; }
    // Also sets the maximum thread count of the process-wide worker pool.
    void setNThreads(int count);

    // Every address from start to end except the .0 and .255 of the start's block; empty when the
    // range is invalid or larger than maxUnicastRange.
    static QList<QHostAddress> unicastRange(const QHostAddress &start, const QHostAddress &end);
    // Keeps the first record of every MAC address, the rest in their order.
    static void removeDuplicates(QList<Device_t> &devices);
    // One reply line from a connected socket; see the implementation for the bounds.
    static QString readReplyLine(QTcpSocket &socket, int timeout);

    // Queries every bridge for the driver behind it on the process-wide worker pool, at most
    // nThreads at a time, and returns when all are done; their records join the result. The
    // calling thread's events run while it waits, so a window keeps painting.
    void processVarnoxDevices(const QVector<Device_t> &bridgeRecords);

    // A typing error in the range must not flood a site with datagrams: a /16 at most.
    static constexpr int maxUnicastRange = 65536;
    // Bounds of one reply line: its length, and the total wait as a multiple of the timeout.
    static constexpr int maxReplyLineBytes = 2048;
    static constexpr int maxReplyLineWaits = 10;
    // How often the wait for the bridge queries lets the caller's events run.
    static constexpr int enrichmentEventIntervalMs = 10;

    int scanTime = 200;
    bool sendUnicast = false;
    QHostAddress startIp{QStringLiteral("192.168.0.1")};
    QHostAddress endIp{QStringLiteral("192.168.0.254")};
    int waitWritten = 1000;
    int waitRead = 1000;
    int waitConnected = 1000;

signals:
    void signalUpdateProgressBar(int value);

private slots:
    void onNewResponse();
    void onHandleUnicastResponse();

private:
    // The waits of one enrichment, copied before its tasks start: the settings may change while
    // they run.
    struct BridgeWaits
    {
        int connected;
        int written;
        int read;
    };

    bool holdReply(QUdpSocket *socket);
    void readHeldReplies();
    void readReplies(QUdpSocket *socket);
    void readUnicastReplies();
    void handleListenerReply(const QByteArray &datagram, bool unicast, const QString &via);
    // Which interface a datagram came in on: the socket's own address for a socket bound to
    // one, else the interface that the datagram's destination or arrival link names.
    QString arrivalInterface(const QUdpSocket *socket, const QNetworkDatagram &datagram) const;
    void noteAnsweredOn(const QString &mac, const QString &via);
    void queryBridgeDevice(const QString &ip, const QString &mac, const BridgeWaits &waits);
    void appendDevice(const Device_t &device);
    void tearDownSockets();

    int m_nThreads = 10;
    bool scanning = false;
    ScanTimes m_lastScanTimes;
    // While the enrichment's tasks append to devices, replies stay in their sockets: they are
    // read once the tasks are done, where the scan's last event processing would read them.
    bool holdingReplies = false;
    QList<QUdpSocket *> heldSockets;

    QList<QUdpSocket *> broadcastSenders; //!< one per queried interface during a scan
    QUdpSocket *listener = nullptr;
    QUdpSocket *unicastSocket = nullptr;
    QList<QUdpSocket *> bridgeSockets;

    QMutex devicesMutex;
    QList<Device_t> devices; //!< guarded by devicesMutex while enrichment tasks run
    QMutex bridgesMutex;
    QMap<QString, Device_t> bridges; //!< guarded by bridgesMutex
    QSet<QString> responders;        //!< sender addresses already handled on unicastSocket
    QList<interfaces_t> scanInterfaces;       //!< the running or last scan's list
    QHash<QString, QString> answeredOnByMac; //!< read on this object's thread only
    mutable QHash<uint, QString> linkNames;  //!< interface index → name, for one scan
};
