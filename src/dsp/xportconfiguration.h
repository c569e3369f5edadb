#pragma once

#include "xportprotocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// Sets the serial baud rate of the driver's bridge through its text setup mode: walks the menu
// as a person at a terminal would, enters the new rate, keeps every other answer and stores the
// settings. Blocks its thread; needs no event loop.
class xPortConfiguration : public QObject
{
    Q_OBJECT

public:
    // The module's pace; tests shorten it, the program never does.
    struct Timing
    {
        int connectWaitMs = XPort::setupConnectWaitMs;
        int quietWaitMs = XPort::quietWaitMs;
        int keyPauseMs = XPort::keyPauseMs;
        int writeWaitMs = XPort::writeWaitMs;
        int settlePauseMs = XPort::settlePauseMs;
        int maxReadMs = XPort::maxReadMs;
        int maxDialogueMs = XPort::maxDialogueMs;
    };

    explicit xPortConfiguration(QObject *parent = nullptr);

    void setTiming(const Timing &timing);

    // The whole change. A setup port that cannot be reached skips it silently and is no
    // failure (true, nothing sent; setupPortReached() tells). False when the dialogue broke off:
    // the connection closed, an awaited text did not come within XPort::maxReadsPerStep reads,
    // or the dialogue did not end within maxDialogueMs; errorString() says which.
    bool setBaudrate(const QString &address, int baudrate);
    // Why the last setBaudrate returned false; empty after one that did not.
    QString errorString() const { return lastError; }
    // Whether the last setBaudrate reached the setup port; a skipped change left the rate as it
    // was.
    bool setupPortReached() const { return reached; }

signals:
    void signalIncreaseProgressBar();

private:
    bool exchange(const QByteArray &answer, const QByteArray &awaited);
    void sendAnswer(const QByteArray &answer);
    void readUntilQuiet();
    // After a read without the awaited text: whether the dialogue can still go on.
    bool mayRetry(const QByteArray &awaited, int reads);
    qint64 dialogueLeftMs() const;

    QTcpSocket socket;
    bool answerPending = false;
    bool sendFirst = false;
    bool promptSeen = false;
    QByteArray received;
    QString baudText;
    QString lastError;
    bool reached = false;
    QElapsedTimer dialogue;
    Timing timing;
};
