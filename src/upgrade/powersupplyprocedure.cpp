// The power-supply procedure of the upgrade worker: output and DC link checks, the update
// file's upload, the installation's output and the restart.
#include "firmwareupgrade.h"

#include "dsp/socketwaits.h"
#include "installoutput.h"
#include "upgradeprotocol.h"

#include <QTcpSocket>

#include <algorithm>
#include <optional>

namespace {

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
