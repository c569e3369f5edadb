/*
 * Plays an instrument's command channel on one TCP connection. Incoming bytes are cut into lines,
 * and each line is either a command, answered through replyTo(), or, after the flash write
 * command, a line of the image until the end command comes. Answers wait in a queue that
 * sendReplies() works off one at a time, with the delays, splits and trickling the lab's firmware
 * settings ask for. The flood goes round the queue and writes to the socket directly. What happens
 * is noted in the FirmwareRecord, which must outlive the session.
 */
#include "instrumentcommandsession.h"

#include "firmwarerecord.h"
#include "labsimlog.h"
#include "wireconstants.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A peer that never ends its line does not grow the buffer without bound.
const int MaxLine = 65536;
// Nor one that sends commands and never reads the answers.
const int MaxQueuedReplies = 10000;

QByteArray latin1(const QString &text)
{
    return text.toLatin1();
}

QByteArray withLineEnd(const QString &text)
{
    return text.toLatin1() + Wire::LineEnd;
}

} // namespace

InstrumentCommandSession::InstrumentCommandSession(QTcpSocket *socket,
                                                   const LabFirmware &firmware,
                                                   FirmwareRecord &record,
                                                   QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_firmware(firmware)
    , m_record(record)
{
    // The socket becomes a child, so the deleteLater() on disconnect removes both.
    m_socket->setParent(this);
    // Every write its own segment, so a split reply reaches the reader in two pieces.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &InstrumentCommandSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

// Keeps an unfinished line in m_input for the next read. Once the session is closing, input is
// read and thrown away.
void InstrumentCommandSession::onReadyRead()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    m_input += m_socket->readAll();
    // Lines end in CR, LF or CR LF. A CR ends its line at once (the flash commands end in CR
    // alone); an LF right after it, in this read or the next, completes the same line.
    int start = 0;
    for (int i = 0; i < m_input.size() && !m_closing; ++i) {
        const char c = m_input.at(i);
        // Holds for the one byte after a CR, whatever that byte is. In "AB\r\nCD\r" the first line
        // is "AB\r", the LF only moves start from 3 to 4, and the second line is "CD\r". For an
        // image line the LF is added to the record, so that its bytes and hash match what was
        // sent.
        if (m_afterCr != AfterCr::Nothing) {
            const AfterCr after = m_afterCr;
            m_afterCr = AfterCr::Nothing;
            if (c == '\n') {
                if (after == AfterCr::ImageLine)
                    m_record.extendFlashLine(QByteArray(1, c));
                start = i + 1;
                continue;
            }
        }
        if (c != '\r' && c != '\n')
            continue;
        const QByteArray line = m_input.mid(start, i + 1 - start);
        start = i + 1;
        handleLine(line);
        // handleImageLine() may have set ImageLine already, and that must stay.
        if (c == '\r' && m_afterCr == AfterCr::Nothing)
            m_afterCr = AfterCr::Command;
    }
    m_input.remove(0, qMin(start, m_input.size()));
    // Only the unfinished rest is measured, as complete lines are gone from the buffer by now.
    if (m_input.size() > MaxLine) {
        qCDebug(lcLab) << "command channel: line of more than" << MaxLine << "bytes dropped";
        m_input.clear();
    }
}

void InstrumentCommandSession::handleLine(const QByteArray &line)
{
    if (m_writing) {
        handleImageLine(line);
        return;
    }
    // One byte is enough to cut: the LF of a CR LF never reaches this method.
    const QByteArray command = line.left(line.size() - 1);
    // An empty line between commands is nothing.
    if (command.isEmpty())
        return;
    // Recorded before the fault settings apply, so a command that gets no answer still shows.
    m_record.recordCommand(command);
    if (m_firmware.command == CommandFault::Close) {
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    }
    if (m_firmware.command == CommandFault::Flood) {
        // The answer's text over and over, never a line end.
        QByteArray text = replyTo(command);
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
        flood(text.isEmpty() ? QByteArray("?") : text);
        return;
    }
    queueReply(replyTo(command));
}

void InstrumentCommandSession::handleImageLine(const QByteArray &line)
{
    const bool silent =
            m_firmware.silentAfterLines >= 0 && m_imageLines >= m_firmware.silentAfterLines;
    const QByteArray text = line.left(line.size() - 1);
    if (text == Wire::FlashEndCommand) {
        // The image is complete; the instrument restarts with it.
        m_record.recordCommand(text);
        m_record.countRestart();
        m_writing = false;
        m_imageLines = 0;
        // Silence covers the end command too, though the restart has been counted.
        if (!silent)
            queueReply(latin1(m_firmware.flashAnswer));
        return;
    }
    m_record.appendFlashLine(line);
    ++m_imageLines;
    if (line.endsWith('\r'))
        m_afterCr = AfterCr::ImageLine;
    // refusedLine counts from 1, as the counter has already moved on. The refused line stays in
    // the record.
    if (!silent)
        queueReply(m_imageLines == m_firmware.refusedLine ? QByteArray(Wire::FlashRefusal)
                                                          : latin1(m_firmware.flashAnswer));
}

// Finds the answer and also carries out the command: erases and reboots are recorded here and the
// flash write changes the mode, so it must be called once per command. An empty result means no
// answer.
QByteArray InstrumentCommandSession::replyTo(const QByteArray &command)
{
    const LabFirmware &f = m_firmware;
    if (command == Wire::InstrumentVersionCommand || command == Wire::ModuleVersionCommand) {
        if (f.command == CommandFault::Nak)
            return Wire::VersionRefusalReply;
        return withLineEnd(command == Wire::InstrumentVersionCommand ? f.version : f.mver);
    }
    // A reply given in the settings is sent exactly as written, with no prefix or line end added.
    if (command == Wire::StatusCommand)
        return f.hasMstReply ? latin1(f.mstReply) : Wire::StatusReplyPrefix + withLineEnd(f.status);
    if (command == Wire::DcLinkCommand)
        return f.hasMrpReply ? latin1(f.mrpReply) : Wire::DcLinkReplyPrefix + withLineEnd(f.dcLink);
    if (command == Wire::DcLimitCommand)
        return f.hasMrgReply ? latin1(f.mrgReply)
                             : Wire::DcLimitReplyPrefix + withLineEnd(f.dcLimit);
    if (command == Wire::RebootCommand) {
        m_record.countReboot();
        switch (f.reboot) {
        case RebootAnswer::Ack:
            return Wire::AcknowledgeReply;
        case RebootAnswer::Nak:
            return Wire::RefusalReply;
        case RebootAnswer::Silent:
            break;
        }
        return QByteArray();
    }
    if (command.startsWith(Wire::EraseSectorCommand)) {
        // Nine digits at most keep toInt() within range: 999999999 fits in an int.
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,9}$"));
        // sizeof counts the terminating zero of the command text, hence the one less.
        const QString sector =
                QString::fromLatin1(command.mid(int(sizeof Wire::EraseSectorCommand) - 1));
        if (!decimal.match(sector).hasMatch())
            return Wire::UnknownInstrumentCommandReply;
        m_record.recordErase(sector.toInt());
        return latin1(f.flashAnswer);
    }
    if (command == Wire::FlashWriteCommand) {
        // From the next line on, handleLine() passes everything to handleImageLine().
        m_writing = true;
        m_imageLines = 0;
        return latin1(f.flashAnswer);
    }
    return Wire::UnknownInstrumentCommandReply;
}

// m_sending tells that a chain of timers or writes is under way. Replies that come meanwhile are
// only queued, which keeps them in order and stops two from mixing.
void InstrumentCommandSession::queueReply(const QByteArray &reply)
{
    if (reply.isEmpty() || m_firmware.command == CommandFault::Silent)
        return;
    if (m_replies.size() >= MaxQueuedReplies)
        return;
    m_replies.enqueue(reply);
    if (!m_sending) {
        m_sending = true;
        sendReplies();
    }
}

void InstrumentCommandSession::sendReplies()
{
    // One reply after the other, each after its delay and, when split, in two writes.
    while (!m_replies.isEmpty()) {
        // The first pass starts the timer and returns; the second finds the flag set, clears it
        // and sends. With a delay of 50 ms, two waiting replies go out at about 50 and 100 ms.
        if (m_firmware.replyDelayMs > 0 && !m_delayDone) {
            m_delayDone = true;
            QTimer::singleShot(
                    m_firmware.replyDelayMs, this, &InstrumentCommandSession::sendReplies);
            return;
        }
        m_delayDone = false;
        const QByteArray reply = m_replies.dequeue();
        if (m_firmware.command == CommandFault::Trickle) {
            QByteArray text = reply;
            // Without its line end the reply never becomes a complete line for the reader.
            text.replace('\r', QByteArray()).replace('\n', QByteArray());
            trickle(text);
            return;
        }
        if (m_firmware.splitReplies && reply.size() > Wire::SplitReplyHead) {
            write(reply.left(Wire::SplitReplyHead));
            const QByteArray tail = reply.mid(Wire::SplitReplyHead);
            QTimer::singleShot(m_firmware.splitMs, this, [this, tail] {
                write(tail);
                sendReplies();
            });
            return;
        }
        write(reply);
    }
    // Reached only with an empty queue; the early returns above leave the flag set because a timer
    // will come back.
    m_sending = false;
}

// Starts once per connection; further commands do not add a second flood.
void InstrumentCommandSession::flood(const QByteArray &bytes)
{
    if (m_flooding)
        return;
    m_flooding = true;
    QByteArray block;
    while (block.size() < Wire::FloodBlockBytes)
        block += bytes;
    const auto refill = [this, block] {
        // Tops up only while less than FloodBlockBytes waits, so a peer that does not read cannot
        // make the buffer grow without end. bytesWritten calls this again as data leaves.
        while (m_socket->state() == QAbstractSocket::ConnectedState &&
               m_socket->bytesToWrite() < Wire::FloodBlockBytes)
            m_socket->write(block);
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, refill);
    refill();
}

// Sends one byte per timer tick and then returns to the queue. "ABC" takes three waits, the last
// one after C, before sendReplies() goes on.
void InstrumentCommandSession::trickle(const QByteArray &rest)
{
    if (rest.isEmpty()) {
        sendReplies();
        return;
    }
    write(rest.left(1));
    const QByteArray next = rest.mid(1);
    QTimer::singleShot(m_firmware.trickleMs, this, [this, next] { trickle(next); });
}

void InstrumentCommandSession::write(const QByteArray &bytes)
{
    m_socket->write(bytes);
    // Hands the bytes to the system now; otherwise they could stay in Qt's buffer and leave
    // together with the next write.
    m_socket->flush();
}
