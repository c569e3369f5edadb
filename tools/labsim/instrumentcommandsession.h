#pragma once

#include "labrecords.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>

class FirmwareRecord;

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

// One connection to an instrument's command channel: answers its ASCII commands one line each,
// and in flash write mode takes every line as part of the image until "E".
class InstrumentCommandSession : public QObject
{
    Q_OBJECT

public:
    InstrumentCommandSession(QTcpSocket *socket,
                             const LabFirmware &firmware,
                             FirmwareRecord &record,
                             QObject *parent = nullptr);

private:
    // What a CR just ended: an LF right after it belongs to the same line.
    enum class AfterCr { Nothing, Command, ImageLine };

    void onReadyRead();
    void handleLine(const QByteArray &line);
    void handleImageLine(const QByteArray &line);
    QByteArray replyTo(const QByteArray &command);
    void queueReply(const QByteArray &reply);
    void sendReplies();
    void write(const QByteArray &bytes);
    // Writes the bytes over and over, without end, as fast as the peer reads them.
    void flood(const QByteArray &bytes);
    // Writes the reply a byte at a time, without its line end, then goes on with the queue.
    void trickle(const QByteArray &rest);

    QTcpSocket *m_socket;
    LabFirmware m_firmware;
    FirmwareRecord &m_record;
    QByteArray m_input;
    AfterCr m_afterCr = AfterCr::Nothing;
    bool m_writing = false;
    int m_imageLines = 0; // lines of the current write mode
    bool m_closing = false;
    QQueue<QByteArray> m_replies;
    bool m_sending = false;
    bool m_delayDone = false; // the reply delay of the first queued reply has passed
    bool m_flooding = false;
};
