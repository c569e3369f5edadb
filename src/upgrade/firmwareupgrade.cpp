#include "firmwareupgrade.h"

#include "discovery/catalog.h"
#include "installoutput.h"
#include "netconfig/changenetworkconfiguration.h"
#include "srecordimage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkSession>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// Pending bytes are drained in at most this many reads, so a peer that never stops talking
// cannot hold the worker before a command.
constexpr int maxDiscardReads = 1024;

enum class Procedure {
    Beamline,
    Varnox,
    PowerSupplyWithDcLink,
    PowerSupply,
    CurrentTransducer,
    Unknown
};

// The procedure that upgrades a device once its version has been checked; the first match
// decides.
Procedure procedureFor(const QString &code)
{
    if (isQuenchDetector(code))
        return Procedure::Beamline;
    if (isVarnoxDevice(code))
        return Procedure::Varnox;
    if (isCode1400(code))
        return Procedure::PowerSupplyWithDcLink;
    if (isPowerSupply(code))
        return Procedure::PowerSupply;
    if (isBeamline(code))
        return Procedure::Beamline;
    if (isCurrentTransducer(code))
        return Procedure::CurrentTransducer;
    return Procedure::Unknown;
}

} // namespace
// Connects only to a plain dotted IPv4 address: a device's address is a text from the network
// or from the user, and must never become a host-name lookup.
void firmwareUpgrade::connectTo(QTcpSocket &socket, const QString &address, quint16 port)
{
    const std::optional<quint32> ip = changeNetworkConfiguration::parseAddressText(address);
    if (!ip)
        return;
    socket.connectToHost(QHostAddress(*ip), port, QIODevice::ReadWrite);
}


firmwareUpgrade::firmwareUpgrade(QObject *parent,
                                 const QString &firmwarePath,
                                 int deviceCount,
                                 const QList<bool> &selectedDevices,
                                 const QList<Device_t> &deviceList,
                                 const QString &manualAddress)
    : QThread(parent)
    , firmwarePath(firmwarePath)
    , deviceCount(deviceCount)
    , selectedDevices(selectedDevices)
    , deviceList(deviceList)
    , manualAddress(manualAddress)
{}

firmwareUpgrade::~firmwareUpgrade()
{
    requestStop();
    wait();
}

void firmwareUpgrade::requestStop()
{
    quitting = true;
    requestInterruption();
}

void firmwareUpgrade::setTiming(const Timing &timing)
{
    this->timing = timing;
}

void firmwareUpgrade::onIncreaseProgressBar()
{
    emit signalProgressBarUpdate(1);
}

void firmwareUpgrade::onErrorDetected(QString errorMessage)
{
    stepError = true;
    emit signalPrintMessage(errorMessage, true);
}

void firmwareUpgrade::onPrintMessage(QString message)
{
    emit signalPrintMessage(message, true);
}

void firmwareUpgrade::log(const QString &message)
{
    emit signalPrintMessage(message, true);
}

void firmwareUpgrade::fail()
{
    emit signalErrorDetected();
}

bool firmwareUpgrade::stopping() const
{
    return quitting;
}

bool firmwareUpgrade::waitForConnected(QTcpSocket *socket, int ms) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!stopping()) {
        const qint64 left = ms - elapsed.elapsed();
        if (socket->waitForConnected(int(std::clamp<qint64>(left, 0, Upgrade::waitSliceMs))))
            return true;
        if (left <= Upgrade::waitSliceMs || socket->state() == QAbstractSocket::UnconnectedState)
            return false;
    }
    return false;
}

bool firmwareUpgrade::waitForReadyRead(QTcpSocket *socket, int ms, bool untilTimeOut) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!stopping() && !(untilTimeOut && isInterruptionRequested())) {
        const qint64 left = ms - elapsed.elapsed();
        if (socket->waitForReadyRead(int(std::clamp<qint64>(left, 0, Upgrade::waitSliceMs))))
            return true;
        if (left <= Upgrade::waitSliceMs || socket->state() != QAbstractSocket::ConnectedState)
            return false;
    }
    return false;
}

void firmwareUpgrade::pause(int ms) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (qint64 left = ms; left > 0 && !stopping(); left = ms - elapsed.elapsed())
        QThread::msleep(ulong(std::min<qint64>(left, Upgrade::waitSliceMs)));
}

// Also what has reached the host but not yet been read: a late answer to an earlier command.
void firmwareUpgrade::discardPending(QTcpSocket *socket) const
{
    socket->readAll();
    for (int i = 0; i < maxDiscardReads && socket->waitForReadyRead(0); ++i)
        socket->readAll();
}

QString firmwareUpgrade::sendCommand(QTcpSocket *socket, const QString &command)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return QString();
    discardPending(socket);
    socket->write(command.toLatin1());
    socket->flush();

    QString reply;
    // The update time-out bounds the whole exchange: an instrument that holds the connection
    // without answering does not hold the worker past it.
    for (int budget = timing.commandReplyWaits; budget > 0 && !isInterruptionRequested();
         --budget) {
        const bool arrived = waitForReadyRead(socket, timing.commandReplyWaitMs, true);
        if (socket->bytesAvailable() > 0) {
            reply += InstallOutput::textUpToNul(socket->readAll());
            if (reply.contains(QLatin1String(Upgrade::carriageReturn)))
                break;
        }
        if (!arrived && socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    return reply;
}

void firmwareUpgrade::printBanner(const QString &address)
{
    log(tr(" ===  U P D A T E   T H E   D E V I C E  ==="));
    log(tr("Device IP: ") + address);
    log(tr("Firmware : ") + firmwarePath);
}

void firmwareUpgrade::run()
{
    int found = -1;
    for (int i = 0; i < deviceCount; ++i) {
        deviceCode = deviceList.value(i).code;
        if (selectedDevices.value(i)) {
            found = i;
            break;
        }
    }

    if (found < 0 && manualAddress.isEmpty()) {
        log(tr("Nothing to update: no device is selected and no manual address is set."));
        return;
    }

    if (found >= 0) {
        deviceIp = deviceList.value(found).ipAddress;
        printBanner(deviceIp);
        emit signalRemoveSelectedDevice(found);
        upgradeSelectedDevice();
    }

    if (!manualAddress.isEmpty()) {
        printBanner(manualAddress);
        deviceIp = manualAddress;
        if (!refuseAddress())
            updatePowerSupply(false);
    }
}

void firmwareUpgrade::upgradeSelectedDevice()
{
    if (refuseAddress())
        return;
    if (isSerialBridge(deviceCode))
        updateVarnox();
    else if (isPowerSupplyRecovery(deviceCode))
        updatePowerSupply(false);
    else if (!refuseFirmwareFile())
        connectAndCheckVersion();
}

// The address is a text from the network or typed by the user: only a plain IPv4 address is
// ever connected to, never a name to look up.
bool firmwareUpgrade::refuseAddress()
{
    if (changeNetworkConfiguration::parseAddressText(deviceIp))
        return false;
    log(tr("ERROR: \"%1\" is not an IPv4 address, nothing was sent.").arg(deviceIp));
    fail();
    return true;
}

// A flash image is checked whole before the instrument is touched: a corrupt image must never
// erase a sector.
bool firmwareUpgrade::refuseFirmwareFile()
{
    if (procedureFor(deviceCode) != Procedure::Beamline)
        return false;
    QFile image(firmwarePath);
    if (!image.open(QIODevice::ReadOnly)) {
        log(tr("CRITICAL: error in file opening, ") + image.errorString());
        fail();
        return true;
    }
    const std::optional<SRecord::Problem> problem = SRecord::checkImage(image);
    if (!problem)
        return false;
    if (problem->line > 0) {
        log(tr("CRITICAL: the firmware image is not valid, line %1: %2. Nothing was sent to the "
               "device.")
                    .arg(problem->line)
                    .arg(problem->reason));
    } else {
        log(tr("CRITICAL: the firmware image is not valid: %1. Nothing was sent to the device.")
                    .arg(problem->reason));
    }
    fail();
    return true;
}

void firmwareUpgrade::connectAndCheckVersion()
{
    log(tr("Try to connect..."));
    QTcpSocket socket;
    connectTo(socket, deviceIp, Upgrade::commandPort);
    if (!waitForConnected(&socket, timing.connectWaitMs)) {
        log(tr("Device Unconnected! exit..."));
        fail();
        return;
    }
    log(tr("Device Connected!"));
    log(tr("Check version..."));

    QString command;
    if (isPowerSupply(deviceCode)) {
        command = QLatin1String(isVarnoxDevice(deviceCode) ? Upgrade::driverVersionCommand
                                                           : Upgrade::versionCommand);
    } else if (isBeamline(deviceCode)) {
        command = QLatin1String(Upgrade::versionCommand);
    } else {
        log(isCurrentTransducer(deviceCode) ? tr("ERROR: Current Transdurers are not supported!")
                                            : tr("ERROR: Unrecognized device family!"));
        fail();
        return;
    }

    const QString reply = sendCommand(&socket, command);

    socket.close();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        log(tr("ERROR: Device still connected"));
    else
        log(tr("Socket closed, continue..."));

    if (!reply.isEmpty() && !reply.contains(QLatin1String(Upgrade::refusal))) {
        log(tr("Device name: ") + reply);
        updateByFamily();
        return;
    }
    log(tr("No response from device"));
    fail();
}

void firmwareUpgrade::updateByFamily()
{
    switch (procedureFor(deviceCode)) {
    case Procedure::Beamline:
        updateBeamline();
        break;
    case Procedure::Varnox:
        updateVarnox();
        break;
    case Procedure::PowerSupplyWithDcLink:
        updatePowerSupply(true);
        break;
    case Procedure::PowerSupply:
        updatePowerSupply(false);
        break;
    case Procedure::CurrentTransducer:
        log(tr("ERROR: Current Transdurers are not supported!"));
        fail();
        break;
    case Procedure::Unknown:
        log(tr("ERROR: Unrecognized device family!"));
        fail();
        break;
    }
}

// The toolkit registers its bearer session type when a socket first connects; workers that
// connect for the first time at once race in that registration, and print a warning. It is done
// once on the starting thread instead.
static void registerSocketTypesOnce()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    static const int sessionType = qMetaTypeId<QSharedPointer<QNetworkSession>>();
    QT_WARNING_POP
    Q_UNUSED(sessionType)
}

bool firmwareUpgrade::updateTimeExpired() const
{
    return updateTimeOver;
}

void firmwareUpgrade::expireUpdateTime()
{
    updateTimeOver = true;
    requestInterruption();
}

void startFirmwareUpgrade(firmwareUpgrade *worker, QObject *timerOwner, int timeoutMs)
{
    registerSocketTypesOnce();
    auto *timer = new QTimer(timerOwner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const QPointer<firmwareUpgrade> guarded(worker);
    QObject::connect(timer, &QTimer::timeout, timer, [guarded] {
        if (guarded && guarded->isRunning())
            guarded->expireUpdateTime();
    });
    QObject::connect(worker, &QThread::finished, timer, &QObject::deleteLater);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::InheritPriority);
    timer->start(std::max(timeoutMs, 0));
}
