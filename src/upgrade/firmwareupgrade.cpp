#include "firmwareupgrade.h"

#include "catalog.h"
#include "changenetworkconfiguration.h"
#include "installoutput.h"
#include "socketwaits.h"
#include "srecordimage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkSession>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QVector>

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

// Connects only to a plain dotted IPv4 address: a device's address is a text from the network
// or from the user, and must never become a host-name lookup.
void connectTo(QTcpSocket &socket, const QString &address, quint16 port)
{
    const std::optional<quint32> ip = changeNetworkConfiguration::parseAddressText(address);
    if (!ip)
        return;
    socket.connectToHost(QHostAddress(*ip), port, QIODevice::ReadWrite);
}

// Reads a number from a reply field; a field that is missing or empty is no number.
std::optional<double> readNumber(const QStringList &fields, int index)
{
    if (index >= fields.size())
        return std::nullopt;
    bool ok = false;
    const double value =
            QString(fields.at(index)).remove(QLatin1String(Upgrade::lineEnd)).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString fieldText(const QStringList &fields, int index)
{
    return QString(fields.value(index)).remove(QLatin1String(Upgrade::lineEnd));
}

} // namespace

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
    quitting = true;
    requestInterruption();
    wait();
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

void firmwareUpgrade::updatePowerSupply(bool checkDcLink)
{
    QTcpSocket commandSocket;
    connectTo(commandSocket, deviceIp, Upgrade::commandPort);
    waitForConnected(&commandSocket, timing.connectWaitMs);

    QString status = sendCommand(&commandSocket, QLatin1String(Upgrade::statusCommand));
    status.remove(QLatin1String(Upgrade::statusReplyPrefix))
            .remove(QLatin1String(Upgrade::lineEnd));
    bool statusRead = false;
    const uint statusWord = status.toUInt(&statusRead, 16);
    if (statusRead && (statusWord & Upgrade::outputOnBit)) {
        log(tr("CRITICAL: module is in ON mode! PLEASE PUT IT IN OFF BEFORE TO PERFORM A FIRMWARE "
               "UPDATE"));
        commandSocket.close();
        fail();
        return;
    }

    if (checkDcLink) {
        const QStringList voltageFields =
                sendCommand(&commandSocket, QLatin1String(Upgrade::dcLinkCommand))
                        .split(QLatin1Char(':'));
        const QStringList limitFields =
                sendCommand(&commandSocket, QLatin1String(Upgrade::dcLinkLimitCommand))
                        .split(QLatin1Char(':'));
        const std::optional<double> voltage = readNumber(voltageFields, Upgrade::dcLinkField);
        const std::optional<double> limit = readNumber(limitFields, Upgrade::dcLinkLimitField);
        if (!voltage || !limit) {
            log(tr("WARNING: there are some errors reading DC link voltage. ") +
                fieldText(voltageFields, Upgrade::dcLinkField) + QLatin1String(", ") +
                fieldText(limitFields, Upgrade::dcLinkLimitField));
            commandSocket.close();
            fail();
            return;
        }
        if (*voltage > *limit) {
            log(tr("CRITICAL: the DC link voltage %1V should be less than %2V")
                        .arg(QString::number(*voltage, 'g', 6), QString::number(*limit, 'g', 6)));
            commandSocket.close();
            fail();
            return;
        }
    }

    commandSocket.close();
    log(tr("\nFIRMWARE UPDATE..."));
    log(tr("Selected Firmware File:"));
    log(firmwarePath);
    emit signalProgressBarUpdate(0);

    log(tr("\nFirmware File Opening..."));
    firmwareFile.setFileName(firmwarePath);
    if (!firmwareFile.open(QIODevice::ReadOnly)) {
        log(tr("CRITICAL: error in file opening, ") + firmwareFile.errorString());
        fail();
        return;
    }
    // An empty update file would only make the instrument wait for an installation.
    if (firmwareFile.size() == 0 && firmwareFile.atEnd()) {
        firmwareFile.close();
        log(tr("CRITICAL: the firmware file is empty, nothing was sent to the device."));
        fail();
        return;
    }

    log(tr("Firmware Opened!"));
    emit signalProgressBarUpdate(1);
    log(tr("\nCreate socket to update firmware..."));

    QTcpSocket uploadSocket;
    connectTo(uploadSocket, deviceIp, Upgrade::uploadPort);
    if (!waitForConnected(&uploadSocket, timing.connectWaitMs)) {
        firmwareFile.close();
        log(tr("CRITICAL: socket error, ") + uploadSocket.errorString());
        log(tr("Please check that your device is connected and try again..."));
        uploadSocket.close();
        fail();
        return;
    }

    log(tr("Socket Connection to ") + deviceIp);
    log(tr("Socket Opened!"));
    emit signalProgressBarUpdate(2);
    log(tr("\nFirmware upload in progress..."));
    discardPending(&uploadSocket);

    int piecesSent = 0;
    int progressCounter = 3;
    bool interrupted = false;
    QByteArray batch;
    batch.reserve(Upgrade::uploadBatchPieces * Upgrade::uploadPieceBytes);
    int batchPieces = 0;
    for (;;) {
        interrupted = isInterruptionRequested() || stopping();
        // Each piece is read straight into the batch.
        const int start = batch.size();
        batch.resize(start + Upgrade::uploadPieceBytes);
        const qint64 length = firmwareFile.read(batch.data() + start, Upgrade::uploadPieceBytes);
        batch.resize(start + int(std::max<qint64>(length, 0)));
        if (length > 0)
            ++batchPieces;
        const bool lastPiece = length < Upgrade::uploadPieceBytes || firmwareFile.atEnd();
        if (!batch.isEmpty() &&
            (batchPieces == Upgrade::uploadBatchPieces || interrupted || lastPiece)) {
            if (!sendUploadBatch(&uploadSocket, batch)) {
                firmwareFile.close();
                log(tr("CRITICAL: Packet transmitted with erros"));
                uploadSocket.close();
                fail();
                return;
            }
            for (int i = 0; i < batchPieces; ++i) {
                if (++piecesSent % Upgrade::piecesPerProgressStep == 0) {
                    emit signalProgressBarUpdate(1);
                    ++progressCounter;
                }
            }
            batch.resize(0); // keeps the reserved room
            batchPieces = 0;
        }
        if (interrupted || lastPiece)
            break;
    }

    log(tr("Fiwmware uploaded!"));
    firmwareFile.close();
    log(tr("\nInstall new firmware:"));

    bool timedOut = true;
    QString finalRead;
    if (!interrupted) {
        int progressTarget = Upgrade::installationProgressTarget;
        for (;;) {
            const bool passInterrupted = isInterruptionRequested() || stopping();
            QString text;
            if (waitForReadyRead(&uploadSocket, timing.installationWaitMs)) {
                text = InstallOutput::textUpToNul(uploadSocket.readAll());
                if (text.contains(QLatin1String(Upgrade::finalAnswerMarker))) {
                    timedOut = passInterrupted;
                    finalRead = text;
                    break;
                }
            }
            const QAbstractSocket::SocketError error = uploadSocket.error();
            if (error != QAbstractSocket::SocketTimeoutError &&
                error != QAbstractSocket::UnknownSocketError) {
                log(tr("CRITICAL: socket error, ") + uploadSocket.errorString());
                uploadSocket.close();
                fail();
                return;
            }
            if (const std::optional<int> reported = InstallOutput::reportedProgress(text))
                progressTarget = std::max(progressTarget, *reported);
            if (!text.isEmpty())
                log(InstallOutput::withoutProgressLines(text));
            if (progressTarget > progressCounter) {
                emit signalProgressBarUpdate(1);
                ++progressCounter;
            }
            if (passInterrupted)
                break;
        }
    }

    uploadSocket.close();
    log(tr("Update Socket Closed!"));

    if (timedOut) {
        log(tr("CRITICAL: update error: Timeout Error!"));
        log(tr("\nERROR: Unexpected Error"));
        fail();
        return;
    }
    if (!finalRead.contains(QLatin1String(Upgrade::successAnswer))) {
        log(tr("CRITICAL: update error: ") +
            QString(finalRead).remove(QLatin1String(Upgrade::failureAnswerPrefix)));
        log(tr("\nERROR: Unexpected Error"));
        fail();
        return;
    }

    log(tr("Firmware Updated!"));
    emit signalProgressBarUpdate(100);

    connectTo(commandSocket, deviceIp, Upgrade::commandPort);
    waitForConnected(&commandSocket, timing.connectWaitMs);
    const QString rebootReply = sendCommand(&commandSocket, QLatin1String(Upgrade::rebootCommand));
    log(tr("\nFIRMWARE SUCCESSFULLY UPDATED!"));
    commandSocket.close();
    if (!rebootReply.contains(QLatin1String(Upgrade::acknowledgement)))
        log(tr("\nWARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY"));
    emit signalProcedureCompleted();
}

// The pieces go to the socket a batch at a time: a wake-up of the socket for every 16 KiB would
// hold the upload well below what the link carries. At most one more batch waits in the socket's
// buffer; every wait is bounded, and the update time-out ends them.
bool firmwareUpgrade::sendUploadBatch(QTcpSocket *socket, const QByteArray &batch)
{
    if (socket->write(batch) < 0)
        return false;
    do {
        DspSocket::waitUntilWritten(*socket, timing.uploadWriteWaitMs);
    } while (socket->bytesToWrite() > batch.size() &&
             socket->state() == QAbstractSocket::ConnectedState && !isInterruptionRequested() &&
             !stopping());
    return true;
}

// One reply: up to a few waits for data, ending at the first CR.
QString firmwareUpgrade::beamlineReply(QTcpSocket *socket)
{
    QString reply;
    for (int wait = 0; wait < timing.beamlineReplyWaits && !stopping(); ++wait) {
        if (!waitForReadyRead(socket, timing.beamlineReplyWaitMs))
            continue;
        reply += InstallOutput::textUpToNul(socket->readAll());
        if (reply.contains(QLatin1String(Upgrade::carriageReturn)))
            break;
    }
    return reply;
}

void firmwareUpgrade::writeFlashBytes(QTcpSocket *socket, const QByteArray &bytes)
{
    discardPending(socket);
    socket->write(bytes);
    socket->flush();
}

// False (reported) when no reply came.
bool firmwareUpgrade::awaitFlashReply(QTcpSocket *socket)
{
    if (!beamlineReply(socket).isEmpty())
        return true;
    log(tr("ERROR: No response from the device!"));
    fail();
    return false;
}

bool firmwareUpgrade::beamlineExchange(QTcpSocket *socket, const QByteArray &bytes)
{
    writeFlashBytes(socket, bytes);
    return awaitFlashReply(socket);
}

void firmwareUpgrade::updateBeamline()
{
    QTcpSocket socket;
    // A reply per image line: no line may wait for the next one to fill a segment.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    bool connected = false;
    for (int attempt = 0; attempt < timing.beamlineConnectAttempts && !connected && !stopping();
         ++attempt) {
        QCoreApplication::processEvents();
        socket.abort();
        connectTo(socket, deviceIp, Upgrade::commandPort);
        connected = waitForConnected(&socket, timing.connectWaitMs);
        pause(timing.beamlineConnectPauseMs);
    }
    log(connected ? tr("Device connected, continue...") : tr("ERROR: Device unconnected"));

    firmwareFile.setFileName(firmwarePath);
    firmwareFile.open(QIODevice::ReadOnly);
    log(tr("Reading file..."));
    emit signalProgressBarUpdate(1);

    // The first pass reads pieces of at most a record line's usual length; only a piece that
    // starts a line can name a sector, the rest of a longer line is counted but never read as
    // an address.
    QVector<quint8> sectors;
    int linesRead = 0;
    bool atLineStart = true;
    char buffer[Upgrade::maxRecordLineChars + 1];
    while (!firmwareFile.atEnd()) {
        const qint64 length = firmwareFile.readLine(buffer, sizeof buffer);
        if (length <= 0)
            break;
        const QByteArray piece(buffer, int(length));
        ++linesRead;
        linesPerStep = std::max(1, linesRead / Upgrade::beamlineProgressSteps);
        if (atLineStart) {
            const std::optional<quint8> sector = SRecord::sectorOf(piece);
            if (sector && !sectors.contains(*sector))
                sectors.append(*sector);
        }
        atLineStart = piece.endsWith('\n');
    }

    log(tr("Done!\n"));
    log(tr("Erasing Sirelon memory..."));
    if (sectors.isEmpty()) {
        firmwareFile.close();
        fail();
        return;
    }

    for (const quint8 sector : qAsConst(sectors)) {
        pause(timing.erasePauseMs);
        emit signalProgressBarUpdate(1);
        if (!beamlineExchange(&socket,
                              Upgrade::eraseSectorCommand + QByteArray::number(sector) +
                                      Upgrade::carriageReturn)) {
            firmwareFile.close();
            return;
        }
    }

    log(tr("Erased!\n"));
    firmwareFile.close();
    firmwareFile.open(QIODevice::ReadOnly);
    if (!beamlineExchange(&socket, Upgrade::flashWriteCommand)) {
        firmwareFile.close();
        return;
    }

    int linesSent = 0;
    while (!firmwareFile.atEnd()) {
        pause(timing.linePauseMs);
        if (linesSent == 0)
            log(tr("Programming Device memory..."));
        writeFlashBytes(&socket, firmwareFile.readLine());
        if (++linesSent % linesPerStep == 0)
            emit signalProgressBarUpdate(1);
        if (!awaitFlashReply(&socket)) {
            firmwareFile.close();
            return;
        }
    }

    emit signalProgressBarUpdate(100);
    log(tr("Device succesfuly updated!\n"));
    log(tr("Wait restart..."));
    firmwareFile.close();
    if (!beamlineExchange(&socket, Upgrade::flashEndCommand))
        return;

    socket.close();
    log(tr("Remote update succesful!"));
    log(tr("Lumetra has finished to update the device with success."));
    emit signalProcedureCompleted();
}

void firmwareUpgrade::connectStep(xPortConfiguration *bridge)
{
    connect(bridge,
            &xPortConfiguration::signalIncreaseProgressBar,
            this,
            &firmwareUpgrade::onIncreaseProgressBar,
            Qt::DirectConnection);
}

void firmwareUpgrade::connectStep(dspProgMode *pins)
{
    connect(pins,
            &dspProgMode::signalIncreaseProgressBar,
            this,
            &firmwareUpgrade::onIncreaseProgressBar,
            Qt::DirectConnection);
    connect(pins,
            &dspProgMode::signalError,
            this,
            &firmwareUpgrade::onErrorDetected,
            Qt::DirectConnection);
}

void firmwareUpgrade::connectStep(SendFirmware *loader)
{
    connect(loader,
            &SendFirmware::signalIncreaseProgressBar,
            this,
            &firmwareUpgrade::onIncreaseProgressBar,
            Qt::DirectConnection);
    connect(loader,
            &SendFirmware::signalErrorDetected,
            this,
            &firmwareUpgrade::onErrorDetected,
            Qt::DirectConnection);
    connect(loader,
            &SendFirmware::signalPrintMessage,
            this,
            &firmwareUpgrade::onPrintMessage,
            Qt::DirectConnection);
}

bool firmwareUpgrade::setBridgeBaudrate(const QString &address, int baudrate)
{
    xPortConfiguration bridge;
    bridge.setTiming(timing.bridge);
    connectStep(&bridge);
    if (bridge.setBaudrate(address, baudrate))
        return true;
    onErrorDetected(tr("ERROR: the bridge's baud rate could not be set to %1: %2")
                            .arg(baudrate)
                            .arg(bridge.errorString()));
    return false;
}

// About ten seconds, in which the bridge applies its new settings.
void firmwareUpgrade::waitForBridge()
{
    for (int step = 0; step < timing.bridgeSettleSteps && !stopping(); ++step) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, Upgrade::bridgeSettleEventsMs);
        pause(timing.bridgeSettleStepMs);
    }
}

void firmwareUpgrade::updateVarnox()
{
    emit signalProgressBarUpdate(0);
    log(tr("Update Varnox Firmware:"));

    int target = 0;
    if (firmwarePath.contains(QLatin1String(Upgrade::communicationDspName))) {
        target = Upgrade::communicationDsp;
        log(tr("The 'Communication DSP' will be programmed..."));
    } else if (firmwarePath.contains(QLatin1String(Upgrade::controlDspName))) {
        target = Upgrade::controlDsp;
        log(tr("The 'Control DSP' will be programmed..."));
    } else {
        log(tr("ERROR: wrong Firmware!"));
        fail();
        return;
    }

    // The whole file is read before the bridge or the pins are touched: a file the loader
    // would refuse must never leave a processor in boot mode with an erased flash.
    const QString fileProblem = SendFirmware::checkFirmwareFile(firmwarePath);
    if (!fileProblem.isEmpty()) {
        log(fileProblem);
        log(tr("Nothing was sent to the driver."));
        fail();
        return;
    }

    stepError = false;
    log(tr("Set Baudrate to 38400..."));
    if (!setBridgeBaudrate(deviceIp, XPort::programmingBaudrate)) {
        fail();
        return;
    }
    dspTarget = target;
    waitForBridge();
    log(tr("Done!"));
    programDsp(deviceIp, firmwarePath, dspTarget);
}

void firmwareUpgrade::programDsp(const QString &address, const QString &path, int target)
{
    {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        SendFirmware loader;
        loader.setTiming(timing.loader);
        connectStep(&pins);
        connectStep(&loader);
        stepError = false;

        log(tr("Set GPIO..."));
        pins.setState(target, address);
        if (stepError) {
            fail();
            return;
        }
        log(tr("Done!"));
        log(tr("Load Bootloader..."));
        pins.loadBootloader();
        if (stepError) {
            fail();
            return;
        }
        log(tr("Done!"));
        log(tr("Program..."));
        loader.programFirmware(path, address);
        if (stepError) {
            fail();
            return;
        }
        log(tr("Done!"));
    }
    emit signalProgressBarUpdate(Upgrade::finalProgrammingProgress);

    log(tr("Set Baudrate to 921600..."));
    if (!setBridgeBaudrate(address, XPort::normalBaudrate) || stepError) {
        fail();
        return;
    }
    log(tr("Done!"));
    waitForBridge();
    onLantronixTimeoutReset();
}

void firmwareUpgrade::onLantronixTimeoutReset()
{
    {
        dspProgMode pins;
        pins.setTiming(timing.pins);
        connectStep(&pins);
        log(tr("Lantronix Ready!"));
        log(tr("Reset DSP..."));
        pins.setState(dspProgMode::Normal, deviceIp);
    }
    if (stepError) {
        fail();
        return;
    }
    emit signalProgressBarUpdate(100);
    log(tr("Process completed! wait for restart..."));
    emit signalProcedureCompleted();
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
