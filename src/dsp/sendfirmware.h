#pragma once

#include "flashloaderprotocol.h"
#include "parsehex.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// The PC side of the flash loader that runs on a processor once its bootloader is loaded:
// reads the firmware HEX file, has the loader erase the flash and writes the firmware page by
// page through the bridge's data tunnel. Blocks its thread; needs no event loop.
class SendFirmware : public QObject
{
    Q_OBJECT

public:
    // The processor's pace; tests shorten it, the program never does.
    struct Timing
    {
        int connectWaitMs = FlashLoader::connectWaitMs;
        int settlePauseMs = FlashLoader::settlePauseMs;
        int writeWaitMs = FlashLoader::writeWaitMs;
        int replyFirstWaitMs = FlashLoader::replyFirstWaitMs;
        int eraseQuietMs = FlashLoader::eraseQuietMs;
        int pagePauseMs = FlashLoader::pagePauseMs;
        int maxReplyMs = FlashLoader::maxReplyMs;
    };

    explicit SendFirmware(QObject *parent = nullptr);
    ~SendFirmware() override;

    void setTiming(const Timing &timing);

    // The whole programming of one processor; its outcome is whether signalErrorDetected was
    // emitted.
    void programFirmware(const QString &filePath, const QString &address);

    // The first error programFirmware would report for the file itself, in its words: the
    // reader refuses the file, the file holds no data byte, or a block starts outside the
    // programmable range or needs a page past it. Empty for a file that would be written whole.
    // Opens no connection.
    static QString checkFirmwareFile(const QString &filePath);

signals:
    void signalIncreaseProgressBar();
    void signalErrorDetected(QString errorMessage);
    void signalPrintMessage(QString errorMessage);

private:
    bool sendPacket(const QByteArray &bytes);
    QString readReply(int quietMs);
    QString eraseFlash();
    void writeMemory(const ParseHex::BlockList &blocks);
    // False when the connection was lost; a range error is reported and is not.
    bool writeBlock(qint32 address, const QByteArray &bytes);

    QTcpSocket socket;
    Timing timing;
};
