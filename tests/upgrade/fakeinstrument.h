#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

// An instrument for one test on a loopback address of its own, served on a thread of its own so
// that a test may block in the worker's calls: the command channel and the firmware upload
// port, replaying scripted bytes and recording what it received.
class FakeInstrument
{
public:
    struct Script
    {
        // Reply to each command (its text without the line end); a command without an entry
        // gets no answer at all.
        QHash<QByteArray, QByteArray> replies;
        bool splitReplies = false; // every reply in two writes: 3 bytes, then the rest
        QByteArray greeting;       // written as soon as a command connection is accepted
        bool listenCommand = true;
        bool listenUpload = true;

        // The upload has ended once no byte arrived for this long; then installOutput follows,
        // one write per entry, installGapMs apart.
        int uploadIdleMs = 150;
        QList<QByteArray> installOutput;
        int installGapMs = 20;
        bool closeAfterInstallOutput = false;
        bool readUpload = true; // false: the upload is never read, the sender's buffers fill

        QByteArray flashAnswer = "#AK\r";
        int silentAfterLines = -1; // in write mode, no answer after this many image lines
        // Answers that replace flashAnswer: to every erase, to "EPCSWR", to image line n (from 1).
        QByteArray eraseAnswer;
        QByteArray writeAnswer;
        int refusedLine = -1;
        QByteArray lineRefusal = "#NAK\r";

        // Faults of a hostile or broken peer.
        QHash<QByteArray, int> replyDelayMs; // the reply to this command only after a pause
        int trickleMs = 0;          // above 0: every reply one byte at a time, this far apart
        QByteArray floodCommand;    // answered with floodBytes over and over, without end
        QByteArray floodBytes = "x";
        QByteArray installFlood;    // after the upload, written over and over, without end
    };

    explicit FakeInstrument(const Script &script);
    ~FakeInstrument();

    QString address() const;
    QStringList commands() const;
    QByteArray uploaded() const;
    QList<int> erased() const;
    QByteArray flash() const;
    int flashLines() const;
    int commandConnections() const;
    int uploadConnections() const;
    // The shortest time between an answer to an image line and the next line, in ns; -1 when
    // fewer than two lines came.
    qint64 shortestLineGapNs() const;
    // With readUpload false: how the sender ended the upload the instrument never read, once
    // what it holds has been drained: "reset", "closed" (the stream's normal end), "open" when
    // waitMs passed first, "none" without such an upload.
    QString unreadUploadEnd(int waitMs) const;

private:
    class Peer;
    QThread m_thread;
    Peer *m_peer = nullptr;
};

// A loopback address for one test run, so tests in parallel never share a port.
QString randomLoopbackAddress();
