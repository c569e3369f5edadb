// The power-supply procedure of the upgrade worker: output and DC link checks, the update
// file's upload, the installation's output and the restart.
#include "firmwareupgrade.h"

#include "dsp/socketwaits.h"
#include "installoutput.h"
#include "upgradeprotocol.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <optional>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Ends an upload that was stopped with a reset instead of the stream's normal end: what still
// waits in the host's buffers is dropped rather than sent, and the instrument sees a broken
// transfer, never a shorter file that ended as a file does.
void resetConnection(QTcpSocket &socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor != -1) {
        linger option{};
        option.l_onoff = 1;
        option.l_linger = 0;
        ::setsockopt(descriptor,
                     SOL_SOCKET,
                     SO_LINGER,
                     reinterpret_cast<const char *>(&option),
                     sizeof option);
    }
    socket.abort();
}

// Reads a number from a reply field; a field that is missing or empty, or a value that is not
// finite ("nan", "inf"), is no number: no comparison with a limit can be trusted with it.
std::optional<double> readNumber(const QStringList &fields, int index)
{
    if (index >= fields.size())
        return std::nullopt;
    bool ok = false;
    const double value =
            QString(fields.at(index)).remove(QLatin1String(Upgrade::lineEnd)).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The status word of a reply that is one status line and nothing else.
std::optional<uint> statusWordOf(const QString &reply)
{
    static const QRegularExpression pattern{QLatin1String(Upgrade::statusReplyPattern)};
    if (!pattern.match(reply).hasMatch())
        return std::nullopt;
    QString digits = reply;
    digits.remove(QLatin1String(Upgrade::statusReplyPrefix))
            .remove(QLatin1String(Upgrade::lineEnd))
            .remove(QLatin1String(Upgrade::carriageReturn));
    bool ok = false;
    const uint word = digits.toUInt(&ok, 16);
    return ok ? std::optional<uint>(word) : std::nullopt;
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

    const CommandReply status = exchange(&commandSocket, QLatin1String(Upgrade::statusCommand));
    if (status.cutByTimeOut) {
        commandSocket.close();
        endOnTimeOut();
        return;
    }
    if (status.tooLong) {
        logProtocolError(QStringLiteral("MST"), status.text);
        commandSocket.close();
        fail();
        return;
    }
    // No answer at all is the status of a supply without its command channel (recovery mode);
    // an answer that came is taken only as one status word, whose output bit must be clear.
    if (!status.text.isEmpty()) {
        const std::optional<uint> statusWord = statusWordOf(status.text);
        if (!statusWord) {
            log(tr("CRITICAL: the module status cannot be read (\"%1\"): the output may be on. "
                   "Nothing was sent to the device.")
                        .arg(InstallOutput::excerpt(status.text)));
            commandSocket.close();
            fail();
            return;
        }
        if (*statusWord & Upgrade::outputOnBit) {
            log(tr("CRITICAL: module is in ON mode! PLEASE PUT IT IN OFF BEFORE TO PERFORM A "
                   "FIRMWARE UPDATE"));
            commandSocket.close();
            fail();
            return;
        }
    }

    if (checkDcLink) {
        const CommandReply voltageReply =
                exchange(&commandSocket, QLatin1String(Upgrade::dcLinkCommand));
        const CommandReply limitReply =
                voltageReply.cutByTimeOut || voltageReply.tooLong
                        ? CommandReply()
                        : exchange(&commandSocket, QLatin1String(Upgrade::dcLinkLimitCommand));
        if (voltageReply.cutByTimeOut || limitReply.cutByTimeOut) {
            commandSocket.close();
            endOnTimeOut();
            return;
        }
        if (voltageReply.tooLong || limitReply.tooLong) {
            logProtocolError(voltageReply.tooLong ? QStringLiteral("MRP")
                                                  : QStringLiteral("MRG:83"),
                             voltageReply.tooLong ? voltageReply.text : limitReply.text);
            commandSocket.close();
            fail();
            return;
        }
        const QStringList voltageFields = voltageReply.text.split(QLatin1Char(':'));
        const QStringList limitFields = limitReply.text.split(QLatin1Char(':'));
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
    // Once the time-out has asked the worker to stop, no connection is opened and nothing is
    // sent: a reply that came late must not start an upload the time-out ends at once.
    if (isInterruptionRequested() || stopping()) {
        endOnTimeOut();
        return;
    }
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

    if (isInterruptionRequested() || stopping()) {
        firmwareFile.close();
        endOnTimeOut();
        return;
    }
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
        // Nothing more is written once the time-out has asked the worker to stop.
        interrupted = isInterruptionRequested() || stopping();
        if (interrupted)
            break;
        // Each piece is read straight into the batch.
        const int start = batch.size();
        batch.resize(start + Upgrade::uploadPieceBytes);
        const qint64 length = firmwareFile.read(batch.data() + start, Upgrade::uploadPieceBytes);
        batch.resize(start + int(std::max<qint64>(length, 0)));
        if (length > 0)
            ++batchPieces;
        const bool lastPiece = length < Upgrade::uploadPieceBytes || firmwareFile.atEnd();
        if (!batch.isEmpty() && (batchPieces == Upgrade::uploadBatchPieces || lastPiece)) {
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
        if (lastPiece)
            break;
    }

    log(tr("Fiwmware uploaded!"));
    firmwareFile.close();
    log(tr("\nInstall new firmware:"));

    bool timedOut = true;
    QString finalRead;
    if (!interrupted) {
        int progressTarget = Upgrade::installationProgressTarget;
        // The output is taken by lines, so that what a read holds does not depend on how the
        // network cut it: a line waits for its LF, or for a wait without new data.
        QString pending;
        qint64 outputBytes = 0;
        for (;;) {
            const bool passInterrupted = isInterruptionRequested() || stopping();
            QString text;
            const bool arrived = waitForReadyRead(&uploadSocket, timing.installationWaitMs);
            if (arrived || uploadSocket.bytesAvailable() > 0) {
                const QByteArray bytes =
                        uploadSocket.read(Upgrade::maxInstallOutputBytes + 1 - outputBytes);
                outputBytes += bytes.size();
                pending += InstallOutput::textUpToNul(bytes);
                const int lineEnd = pending.lastIndexOf(QLatin1Char('\n'));
                if (lineEnd >= 0) {
                    text = pending.left(lineEnd + 1);
                    pending.remove(0, lineEnd + 1);
                }
                if (outputBytes > Upgrade::maxInstallOutputBytes ||
                    pending.size() > Upgrade::maxInstallLineBytes) {
                    log(outputBytes > Upgrade::maxInstallOutputBytes
                                ? tr("CRITICAL: protocol error: the installation output is longer "
                                     "than %1 bytes")
                                          .arg(Upgrade::maxInstallOutputBytes)
                                : tr("CRITICAL: protocol error: a line of the installation output "
                                     "is longer than %1 bytes: \"%2\"")
                                          .arg(Upgrade::maxInstallLineBytes)
                                          .arg(InstallOutput::excerpt(pending)));
                    uploadSocket.close();
                    fail();
                    return;
                }
            }
            // A line without its LF counts as it stands once no more of it comes, or once it
            // already holds the success answer.
            if (!pending.isEmpty() &&
                (!arrived || uploadSocket.state() != QAbstractSocket::ConnectedState ||
                 pending.contains(QLatin1String(Upgrade::successAnswer)))) {
                text += pending;
                pending.clear();
            }
            const int marker = text.indexOf(QLatin1String(Upgrade::finalAnswerMarker));
            if (marker >= 0) {
                const int lineStart = text.lastIndexOf(QLatin1Char('\n'), marker) + 1;
                // Text that came with the answer is shown; its progress lines are over.
                const QString before = InstallOutput::withoutProgressLines(text.left(lineStart));
                if (!before.isEmpty())
                    log(before);
                const int lineEnd = text.indexOf(QLatin1Char('\n'), marker);
                finalRead = lineEnd < 0 ? text.mid(lineStart)
                                        : text.mid(lineStart, lineEnd + 1 - lineStart);
                timedOut = passInterrupted;
                break;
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

    if (interrupted)
        resetConnection(uploadSocket);
    else
        uploadSocket.close();
    log(tr("Update Socket Closed!"));

    if (timedOut) {
        endOnTimeOut();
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

    // The installation is over: the restart's answer is read also when the time-out expired
    // during the last pass.
    connectTo(commandSocket, deviceIp, Upgrade::commandPort);
    waitForConnected(&commandSocket, timing.connectWaitMs);
    const CommandReply rebootReply =
            exchange(&commandSocket, QLatin1String(Upgrade::rebootCommand), true);
    log(tr("\nFIRMWARE SUCCESSFULLY UPDATED!"));
    commandSocket.close();
    if (!rebootReply.text.contains(QLatin1String(Upgrade::acknowledgement)))
        log(tr("\nWARNING: CANNOT REBOOT! PLEASE REBOOT MANUALLY"));
    emit signalProcedureCompleted();
}

// The time-out ended the procedure before the upload, or during it.
void firmwareUpgrade::endOnTimeOut()
{
    log(tr("CRITICAL: update error: Timeout Error!"));
    log(tr("\nERROR: Unexpected Error"));
    failByTimeOut();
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
