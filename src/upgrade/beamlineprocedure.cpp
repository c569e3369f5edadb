// The beamline procedure of the upgrade worker: the image's sectors erased, then its S-records
// written line by line.
#include "firmwareupgrade.h"

#include "installoutput.h"
#include "srecordimage.h"
#include "upgradeprotocol.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QVector>

#include <algorithm>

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
