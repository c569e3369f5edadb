// The beamline procedure of the upgrade worker: the image's sectors erased, then its S-records
// written line by line.
#include "firmwareupgrade.h"

#include "installoutput.h"
#include "precisepause.h"
#include "srecordimage.h"
#include "upgradeprotocol.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QVector>

#include <algorithm>

// One reply: up to a few waits for data, ending at the first CR; never more than a reply's
// bytes. Too long counts the bytes that came, also those a NUL kept out of the text.
firmwareUpgrade::CommandReply firmwareUpgrade::beamlineReply(QTcpSocket *socket)
{
    CommandReply reply;
    qint64 received = 0;
    for (int wait = 0; wait < timing.beamlineReplyWaits && !stopping(); ++wait) {
        if (!waitForReadyRead(socket, timing.beamlineReplyWaitMs))
            continue;
        const QByteArray bytes = socket->read(Upgrade::maxReplyBytes + 1 - received);
        received += bytes.size();
        reply.text += InstallOutput::textUpToNul(bytes);
        reply.tooLong = received > Upgrade::maxReplyBytes;
        if (reply.tooLong || reply.text.contains(QLatin1String(Upgrade::carriageReturn)))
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

// Only an explicit refusal is read into a reply; what names the command or line it answers, and
// is empty where a refusal is not looked for.
bool firmwareUpgrade::awaitFlashReply(QTcpSocket *socket, const QString &what)
{
    const CommandReply reply = beamlineReply(socket);
    flashReplyAt = std::chrono::steady_clock::now();
    if (reply.tooLong) {
        logProtocolError(what.isEmpty() ? QStringLiteral("E") : what, reply.text);
        fail();
        return false;
    }
    if (reply.text.isEmpty()) {
        log(tr("ERROR: No response from the device!"));
        fail();
        return false;
    }
    if (!what.isEmpty() && reply.text.startsWith(QLatin1String(Upgrade::flashRefusal))) {
        log(tr("ERROR: the device refused %1: \"%2\"")
                    .arg(what, InstallOutput::excerpt(reply.text.trimmed())));
        fail();
        return false;
    }
    return true;
}

bool firmwareUpgrade::beamlineExchange(QTcpSocket *socket, const QByteArray &bytes)
{
    writeFlashBytes(socket, bytes);
    return awaitFlashReply(socket,
                           bytes == Upgrade::flashEndCommand
                                   ? QString()
                                   : QString::fromLatin1(bytes).trimmed());
}

namespace {

// Progress steps of one phase: step i of count (from 1) gives the bar an increment when it
// moves the phase's share, so that count items give min(count, steps) increments in all.
bool progressStep(int done, int count, int steps)
{
    const qint64 share = std::min(count, steps);
    return count > 0 && (qint64(done) * share / count) > (qint64(done - 1) * share / count);
}

} // namespace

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
    // starts a line can name sectors (its type, byte count and address) and is counted as a
    // line, the rest of a longer line is never read as an address. Every sector that a record's
    // data lands in is erased, each once, in the order first seen.
    QVector<quint8> sectors;
    int wholeLines = 0;
    bool atLineStart = true;
    char buffer[Upgrade::maxRecordLineChars + 1];
    while (!firmwareFile.atEnd()) {
        const qint64 length = firmwareFile.readLine(buffer, sizeof buffer);
        if (length <= 0)
            break;
        const QByteArray piece(buffer, int(length));
        if (atLineStart) {
            ++wholeLines;
            for (const int sector : SRecord::sectorsOf(piece)) {
                if (sector < Upgrade::flashSectors && !sectors.contains(quint8(sector)))
                    sectors.append(quint8(sector));
            }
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

    // The bar takes one step for the reading, at most the rest of its room before the writing's
    // steps for the erasing, and at most beamlineProgressSteps for the writing: it never wraps.
    const int eraseSteps =
            Upgrade::beamlineProgressTotal - 1 - Upgrade::beamlineProgressSteps;
    for (int i = 0; i < sectors.size(); ++i) {
        pause(timing.erasePauseMs);
        if (progressStep(i + 1, int(sectors.size()), eraseSteps))
            emit signalProgressBarUpdate(1);
        if (!beamlineExchange(&socket,
                              Upgrade::eraseSectorCommand + QByteArray::number(sectors.at(i)) +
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

    // The thread's own slack, lowered for the writing only.
    const PrecisePause::TimerSlack slack;
    int linesSent = 0;
    while (!firmwareFile.atEnd()) {
        // The pause counts from the reply before, so that reading the line and reporting take
        // place within it: the instrument gets at least the pause between its answer and the
        // next line, and little more.
        if (linesSent == 0)
            log(tr("Programming Device memory..."));
        const QByteArray line = firmwareFile.readLine();
        pausePrecisely(flashReplyAt, timing.linePauseMs);
        writeFlashBytes(&socket, line);
        ++linesSent;
        if (linesSent <= wholeLines &&
            progressStep(linesSent, wholeLines, Upgrade::beamlineProgressSteps))
            emit signalProgressBarUpdate(1);
        if (!awaitFlashReply(&socket, tr("line %1").arg(linesSent))) {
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
