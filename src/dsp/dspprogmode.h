#pragma once

#include "dspbootprotocol.h"
#include "xportprotocol.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// Puts the driver's processors into normal mode or one of them into boot mode through three
// configurable pins of the serial bridge, and loads the bootloader image into the processor in
// boot mode through the bridge's data tunnel. Blocks its thread; lets the thread's pending
// events run between connection attempts and pin commands.
class dspProgMode : public QObject
{
    Q_OBJECT

public:
    // setState modes.
    enum Mode { Normal = 0, ProgCommunication = 1, ProgControl = 2 };

    // The module's and the boot ROM's pace; tests shorten it, the program never does.
    struct Timing
    {
        int pinConnectWaitMs = XPort::pinConnectWaitMs;
        int pinCommandPauseMs = XPort::pinCommandPauseMs;
        int pinReplyWaitMs = XPort::pinReplyWaitMs;
        int writeWaitMs = XPort::writeWaitMs;
        int tunnelConnectWaitMs = DspBoot::connectWaitMs;
        int tunnelRetryPauseMs = DspBoot::connectRetryPauseMs;
        int settlePauseMs = DspBoot::settlePauseMs;
        int echoWaitMs = DspBoot::echoWaitMs;
        int imageReplyWaitMs = DspBoot::imageReplyWaitMs;
        int drainQuietMs = DspBoot::drainQuietMs;
        int maxDrainMs = DspBoot::maxDrainMs;
    };

    explicit dspProgMode(QObject *parent = nullptr);

    void setTiming(const Timing &timing);
    // The boot stream to send; the embedded image unless a test gives another.
    void setBootloaderPath(const QString &path);

    // The four commands of a mode change (directions, levels, Reset, the mode's states) and
    // the exact replies they need; empty for an unknown mode.
    static QList<QByteArray> pinCommands(int mode);
    static QList<QByteArray> pinReplies(int mode);

    // Stores the bridge address and drives the pins into the mode, through Reset.
    void setState(int mode, const QString &address);
    // Autobaud and bootloader image, at the address of the last setState.
    void loadBootloader();

signals:
    void signalIncreaseProgressBar();
    void signalError(QString message);

private:
    void applyPinCommands(const QList<QByteArray> &commands, const QList<QByteArray> &replies);
    bool connectTunnel();
    // False when the processor did not fall silent within maxDrainMs.
    bool discardUntilQuiet();
    void step();

    QTcpSocket socket;
    QString hostAddress = QStringLiteral("192.168.10.10");
    QString bootloaderPath = QString::fromLatin1(DspBoot::bootloaderResource);
    Timing timing;
};
