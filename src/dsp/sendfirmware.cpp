#include "sendfirmware.h"

#include "socketwaits.h"
#include "xportprotocol.h"

#include <QElapsedTimer>

namespace {

QString parsingFailedMessage()
{
    return SendFirmware::tr("ERROR: Parsing Failed!");
}

QString noDataMessage()
{
    return SendFirmware::tr("ERROR: the firmware file holds no data to program!");
}

// Whether any block carries a byte: a file that reads cleanly may still hold none (an empty
// file, an end-of-file record alone, a text without a single line feed).
bool holdsData(const ParseHex::BlockList &blocks)
{
    for (const QByteArray &bytes : blocks.second) {
        if (!bytes.isEmpty())
            return true;
    }
    return false;
}

QString rangeMessage()
{
    return SendFirmware::tr("ERROR: address are outside the programmable address range");
}

bool startsInRange(qint64 address)
{
    return address >= FlashLoader::firstProgrammableAddress &&
           address <= FlashLoader::lastProgrammableAddress;
}

// The first page address past the last page that may start at or below the end of the range,
// counting pages from the block's start.
qint64 limitAddress(qint64 start)
{
    const qint64 room = FlashLoader::lastProgrammableAddress - start;
    return start + room / FlashLoader::pageWords * FlashLoader::pageWords + FlashLoader::pageWords;
}

// Whether every page of a block of size bytes starting at start may be written.
bool fitsInRange(qint64 start, qint64 size)
{
    if (size == 0)
        return true;
    if (!startsInRange(start))
        return false;
    const qint64 pages = (size + FlashLoader::pageBytes - 1) / FlashLoader::pageBytes;
    return start + (pages - 1) * FlashLoader::pageWords < limitAddress(start);
}

} // namespace

SendFirmware::SendFirmware(QObject *parent)
    : QObject(parent)
{}

SendFirmware::~SendFirmware() = default;

void SendFirmware::setTiming(const Timing &newTiming)
{
    timing = newTiming;
}

QString SendFirmware::checkFirmwareFile(const QString &filePath)
{
    ParseHex reader;
    if (reader.parseFile(filePath) != ParseHex::fileRead)
        return parsingFailedMessage();
    const ParseHex::BlockList blocks = reader.mergeBlocks();
    if (!holdsData(blocks))
        return noDataMessage();
    for (int i = 0; i < blocks.first.size(); ++i) {
        if (!fitsInRange(blocks.first.at(i), blocks.second.at(i).size()))
            return rangeMessage();
    }
    return QString();
}

void SendFirmware::programFirmware(const QString &filePath, const QString &address)
{
    emit signalIncreaseProgressBar();
    ParseHex hexParser;
    const int read = hexParser.parseFile(filePath);
    emit signalIncreaseProgressBar();
    if (read != ParseHex::fileRead) {
        emit signalErrorDetected(parsingFailedMessage());
        return;
    }
    // The erase would leave the processor without any firmware.
    const ParseHex::BlockList blocks = hexParser.mergeBlocks();
    if (!holdsData(blocks)) {
        emit signalErrorDetected(noDataMessage());
        return;
    }

    if (!DspSocket::connectWithin(socket, address, XPort::tunnelPort, timing.connectWaitMs)) {
        emit signalErrorDetected(tr("ERROR: Connection Failed!!"));
        return;
    }
    DspSocket::pause(timing.settlePauseMs);

    if (eraseFlash() != QLatin1String(FlashLoader::eraseAcknowledgement)) {
        DspSocket::disconnectWithin(socket, timing.writeWaitMs);
        emit signalErrorDetected(tr("ERROR: Flash Erase failed!"));
        return;
    }
    emit signalPrintMessage(tr("Memory erased!"));
    writeMemory(blocks);
    DspSocket::disconnectWithin(socket, timing.writeWaitMs);
}

bool SendFirmware::sendPacket(const QByteArray &bytes)
{
    if (socket.write(bytes) != bytes.size())
        return false;
    socket.flush();
    return DspSocket::waitUntilWritten(socket, timing.writeWaitMs);
}

// Everything that arrives from the first wait on until one quiet wait passes without data, as
// text up to its first NUL. A loader that never falls silent is cut off after maxReplyMs or
// FlashLoader::maxReplyBytes; its reply is then no acknowledgement anyway.
QString SendFirmware::readReply(int quietMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    DspSocket::waitForData(socket, timing.replyFirstWaitMs);
    QByteArray reply = socket.readAll();
    while (elapsed.elapsed() < timing.maxReplyMs && reply.size() <= FlashLoader::maxReplyBytes &&
           socket.waitForReadyRead(quietMs))
        reply += socket.readAll();
    const int nul = reply.indexOf('\0');
    if (nul >= 0)
        reply.truncate(nul);
    return QString::fromLatin1(reply);
}

QString SendFirmware::eraseFlash()
{
    emit signalIncreaseProgressBar();
    emit signalPrintMessage(tr("Send Erase Packet..."));
    sendPacket(FlashLoader::erasePacket());
    emit signalPrintMessage(tr("Erase Timeout 20s"));
    return readReply(timing.eraseQuietMs);
}

void SendFirmware::writeMemory(const ParseHex::BlockList &blocks)
{
    emit signalPrintMessage(tr("Write memory..."));
    for (int i = 0; i < blocks.first.size(); ++i) {
        if (!writeBlock(blocks.first.at(i), blocks.second.at(i))) {
            emit signalErrorDetected(tr("ERROR: Connection lost while writing memory!"));
            return;
        }
    }
    emit signalPrintMessage(tr("Writing completed!"));
}

bool SendFirmware::writeBlock(qint32 address, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!startsInRange(address)) {
        emit signalErrorDetected(rangeMessage());
        return true;
    }

    const qint64 limit = limitAddress(address);
    int progressCounter = 0;
    int position = 0;
    for (qint64 page = address;;) {
        if (!sendPacket(FlashLoader::addressPacket(qint32(page))))
            return false;
        const int pageEnd = qMin(position + FlashLoader::pageBytes, bytes.size());
        while (position < pageEnd) {
            const int size = qMin(FlashLoader::maxDataPacketBytes, pageEnd - position);
            if (progressCounter > FlashLoader::dataPacketsPerProgressStep) {
                emit signalIncreaseProgressBar();
                progressCounter = 1;
            } else {
                ++progressCounter;
            }
            if (!sendPacket(FlashLoader::dataPacket(bytes.mid(position, size))))
                return false;
            position += size;
        }
        if (!sendPacket(FlashLoader::programPacket()))
            return false;
        DspSocket::pause(timing.pagePauseMs);

        page += FlashLoader::pageWords;
        if (position >= bytes.size())
            return true;
        if (page == limit) {
            // The pages already written stay written.
            emit signalErrorDetected(rangeMessage());
            return true;
        }
    }
}
