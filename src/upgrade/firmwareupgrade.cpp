#include "firmwareupgrade.h"

#include "discovery/catalog.h"
#include "installoutput.h"
#include "netconfig/changenetworkconfiguration.h"
#include "precisepause.h"
#include "srecordimage.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QNetworkSession>
#endif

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

void firmwareUpgrade::failByTimeOut()
{
    timeOutEnded = true;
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

// Never shorter than ms on the monotonic clock, and as little longer as the host allows.
void firmwareUpgrade::pausePrecisely(std::chrono::steady_clock::time_point from, int ms) const
{
    if (ms > 0)
        PrecisePause::pauseUntil(from + std::chrono::milliseconds(ms));
}

// Also what has reached the host but not yet been read: a late answer to an earlier command.
void firmwareUpgrade::discardPending(QTcpSocket *socket) const
{
    socket->readAll();
    for (int i = 0; i < maxDiscardReads && socket->waitForReadyRead(0); ++i)
        socket->readAll();
}

// A reply cut short by the time-out is no reply; one longer than any instrument's is returned
// only as far as it was read.
QString firmwareUpgrade::sendCommand(QTcpSocket *socket, const QString &command)
{
    const CommandReply reply = exchange(socket, command);
    return reply.cutByTimeOut ? QString() : reply.text;
}

firmwareUpgrade::CommandReply
firmwareUpgrade::exchange(QTcpSocket *socket, const QString &command, bool pastTimeOut)
{
    CommandReply reply;
    if (socket->state() != QAbstractSocket::ConnectedState)
        return reply;
    discardPending(socket);
    socket->write(command.toLatin1());
    socket->flush();

    // The update time-out bounds the whole exchange: an instrument that holds the connection
    // without answering does not hold the worker past it. An answer the worker must read also
    // after it (the restart's) gets one wait more from the moment it expired.
    qint64 received = 0;
    QElapsedTimer grace;
    for (int budget = timing.commandReplyWaits; budget > 0; --budget) {
        int waitMs = timing.commandReplyWaitMs;
        if (isInterruptionRequested()) {
            if (!pastTimeOut) {
                reply.cutByTimeOut = true;
                break;
            }
            if (!grace.isValid())
                grace.start();
            waitMs = int(timing.commandReplyWaitMs - grace.elapsed());
            if (waitMs <= 0)
                break;
        }
        const bool arrived = waitForReadyRead(socket, waitMs, !pastTimeOut);
        if (socket->bytesAvailable() > 0) {
            // Never more than a reply's bytes: a peer that sends without end does not fill the
            // memory or the log.
            const QByteArray bytes = socket->read(Upgrade::maxReplyBytes + 1 - received);
            received += bytes.size();
            reply.text += InstallOutput::textUpToNul(bytes);
            if (received > Upgrade::maxReplyBytes) {
                reply.tooLong = true;
                return reply;
            }
            if (reply.text.contains(QLatin1String(Upgrade::carriageReturn)))
                return reply;
        }
        if (!arrived && socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    if (!pastTimeOut && isInterruptionRequested())
        reply.cutByTimeOut = true;
    return reply;
}

void firmwareUpgrade::logProtocolError(const QString &what, const QString &text)
{
    log(tr("CRITICAL: protocol error: the answer to %1 is longer than %2 bytes: \"%3\"")
                .arg(what)
                .arg(Upgrade::maxReplyBytes)
                .arg(InstallOutput::excerpt(text)));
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
        if (!refuseAddress() && !refuseFileKind(true) && !refuseUpdateFile())
            updatePowerSupply(false);
    }
}

// Every file is read and checked before the device is connected to.
void firmwareUpgrade::upgradeSelectedDevice()
{
    if (refuseAddress() || refuseFileKind(false))
        return;
    if (isSerialBridge(deviceCode))
        updateVarnox();
    else if (isPowerSupplyRecovery(deviceCode)) {
        if (!refuseUpdateFile())
            updatePowerSupply(false);
    } else if (!refuseFirmwareFile())
        connectAndCheckVersion();
}

QString firmwareUpgrade::expectedFileSuffix(const QString &code, bool manualAddress)
{
    if (manualAddress || isPowerSupplyRecovery(code))
        return QLatin1String(Upgrade::powerSupplyFileSuffix);
    if (isSerialBridge(code))
        return QLatin1String(Upgrade::driverFileSuffix);
    switch (procedureFor(code)) {
    case Procedure::Beamline:
        return QLatin1String(Upgrade::beamlineFileSuffix);
    case Procedure::Varnox:
        return QLatin1String(Upgrade::driverFileSuffix);
    case Procedure::PowerSupplyWithDcLink:
    case Procedure::PowerSupply:
        return QLatin1String(Upgrade::powerSupplyFileSuffix);
    case Procedure::CurrentTransducer:
    case Procedure::Unknown:
        break;
    }
    return QString();
}

// A file chosen for another family (the selector keeps the last one) must never reach a device:
// a driver's HEX file sent to a power supply's upload port is taken as an update.
QString firmwareUpgrade::fileKindRefusal(const QString &code,
                                         bool manualAddress,
                                         const QString &path)
{
    const QString suffix = expectedFileSuffix(code, manualAddress);
    if (suffix.isEmpty() || path.endsWith(suffix, Qt::CaseInsensitive))
        return QString();
    return tr("CRITICAL: the firmware file is not a %1 file, which this device takes: %2. "
              "Nothing was sent to the device.")
            .arg(suffix, path);
}

bool firmwareUpgrade::refuseFileKind(bool manual)
{
    const QString refusal = fileKindRefusal(deviceCode, manual, firmwarePath);
    if (refusal.isEmpty())
        return false;
    log(refusal);
    fail();
    return true;
}

// An empty update file would only make the instrument wait for an installation.
bool firmwareUpgrade::refuseUpdateFile()
{
    QFile file(firmwarePath);
    if (!file.open(QIODevice::ReadOnly)) {
        log(tr("CRITICAL: error in file opening, ") + file.errorString());
        fail();
        return true;
    }
    char byte = 0;
    if (file.read(&byte, 1) == 1)
        return false;
    log(tr("CRITICAL: the firmware file is empty, nothing was sent to the device."));
    fail();
    return true;
}

// The checks the driver's sequence makes before it touches the bridge, made also before the
// version check connects to it.
bool firmwareUpgrade::refuseDriverFile()
{
    if (!firmwarePath.contains(QLatin1String(Upgrade::communicationDspName)) &&
        !firmwarePath.contains(QLatin1String(Upgrade::controlDspName))) {
        log(tr("ERROR: wrong Firmware!"));
        fail();
        return true;
    }
    const QString fileProblem = SendFirmware::checkFirmwareFile(firmwarePath);
    if (fileProblem.isEmpty())
        return false;
    log(fileProblem);
    log(tr("Nothing was sent to the driver."));
    fail();
    return true;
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
    switch (procedureFor(deviceCode)) {
    case Procedure::Beamline:
        break;
    case Procedure::PowerSupplyWithDcLink:
    case Procedure::PowerSupply:
        return refuseUpdateFile();
    case Procedure::Varnox:
        return refuseDriverFile();
    case Procedure::CurrentTransducer:
    case Procedure::Unknown:
        return false;
    }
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

    const CommandReply reply = exchange(&socket, command);

    socket.close();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        log(tr("ERROR: Device still connected"));
    else
        log(tr("Socket closed, continue..."));

    if (reply.tooLong) {
        logProtocolError(command.trimmed(), reply.text);
        fail();
        return;
    }
    // A reply the time-out cut short is no reply, however many bytes of it came.
    if (!reply.cutByTimeOut && !reply.text.isEmpty() &&
        !reply.text.contains(QLatin1String(Upgrade::refusal))) {
        log(tr("Device name: ") + reply.text);
        updateByFamily();
        return;
    }
    log(tr("No response from device"));
    if (reply.cutByTimeOut)
        failByTimeOut();
    else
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

// Qt 5 registers its bearer session type when a socket first connects; workers that connect for
// the first time at once race in that registration, and print a warning. It is done once on the
// starting thread instead. Qt 6 has no bearer sessions, and nothing to register.
static void registerSocketTypesOnce()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    static const int sessionType = qMetaTypeId<QSharedPointer<QNetworkSession>>();
    QT_WARNING_POP
    Q_UNUSED(sessionType)
#endif
}

bool firmwareUpgrade::updateTimeExpired() const
{
    return updateTimeOver;
}

bool firmwareUpgrade::endedByTimeOut() const
{
    return timeOutEnded;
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
