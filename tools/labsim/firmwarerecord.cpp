/*
 * Collects what an instrument's sessions report and turns it into one JSON object on request.
 * Lists stop growing at fixed limits, while the flash byte count and hash go on over everything
 * received. Upload records are shared with the sessions that fill them, and the gauge with the
 * other records of the lab.
 */
#include "firmwarerecord.h"

#include <QJsonArray>

#include <utility>

namespace {

// Keeps a runaway client from growing the simulator without bound.
const int MaxRecords = 10000;
const int MaxFlashLines = 200000;
// The control answer stays one readable line however large the image.
const int FlashLinesShown = 1000;
const int HeadLength = 64;

} // namespace

// Without a gauge, uploads are still recorded but their order stays 0.
FirmwareRecord::FirmwareRecord(std::shared_ptr<UploadGauge> uploadGauge)
    : m_uploadGauge(std::move(uploadGauge))
{}

// The head fills up across calls: two pieces of 40 bytes add 40 and then 24, which makes 64.
void FirmwareRecord::Upload::add(const QByteArray &data)
{
    bytes += data.size();
    sha256.addData(data);
    if (head.size() < HeadLength)
        head += data.left(HeadLength - head.size());
}

// May be called more than once; the flag makes sure the gauge counts the connection out a single
// time.
void FirmwareRecord::Upload::close()
{
    if (closed)
        return;
    closed = true;
    if (gauge)
        --gauge->open;
}

void FirmwareRecord::countCommandConnection()
{
    ++m_commandConnections;
}

void FirmwareRecord::recordCommand(const QByteArray &command)
{
    if (m_commands.size() >= MaxRecords) {
        ++m_recordsDropped;
        return;
    }
    m_commands << QString::fromLatin1(command);
}

// A record is returned even when the list is full, so the session can use it without a check. It
// is then counted as dropped and does not appear in the JSON.
std::shared_ptr<FirmwareRecord::Upload> FirmwareRecord::addUpload()
{
    ++m_uploadConnections;
    auto upload = std::make_shared<Upload>();
    if (m_uploadGauge) {
        upload->gauge = m_uploadGauge;
        upload->order = ++m_uploadGauge->made;
        // The new connection is counted in before the comparison, so the peak includes it.
        m_uploadGauge->atOnce = qMax(m_uploadGauge->atOnce, ++m_uploadGauge->open);
    }
    if (m_uploads.size() >= MaxRecords)
        ++m_recordsDropped;
    else
        m_uploads << upload;
    return upload;
}

void FirmwareRecord::recordErase(int sector)
{
    if (m_erased.size() >= MaxRecords) {
        ++m_recordsDropped;
        return;
    }
    m_erased << sector;
}

// Past the limit only the line's text is left out; count, size and hash still cover it, and it is
// not counted in m_recordsDropped.
void FirmwareRecord::appendFlashLine(const QByteArray &line)
{
    ++m_flashLines;
    m_flashBytes += line.size();
    m_flashSha256.addData(line);
    if (m_flash.size() < MaxFlashLines)
        m_flash << line;
}

void FirmwareRecord::extendFlashLine(const QByteArray &tail)
{
    m_flashBytes += tail.size();
    m_flashSha256.addData(tail);
    // The two sizes agree only while every line was kept. With 200001 lines counted and 200000
    // kept, the tail belongs to a line that is not there and must not be joined to an older one.
    if (m_flashLines == m_flash.size() && !m_flash.isEmpty())
        m_flash.last() += tail;
}

void FirmwareRecord::countRestart()
{
    ++m_restarts;
}

void FirmwareRecord::countReboot()
{
    ++m_reboots;
}

// The shared gauge is left alone, since it counts for other instruments too. Uploads still open go
// on filling their records, which are no longer listed here.
void FirmwareRecord::reset()
{
    m_commands.clear();
    m_commandConnections = 0;
    m_uploadConnections = 0;
    m_uploads.clear();
    m_erased.clear();
    m_flash.clear();
    m_flashLines = 0;
    m_flashBytes = 0;
    m_flashSha256.reset();
    m_restarts = 0;
    m_reboots = 0;
    m_recordsDropped = 0;
}

// Uploads still in progress are included with what they have so far. flashLines gives the full
// count, even when the flash array shows fewer.
QJsonObject FirmwareRecord::toJson() const
{
    QJsonArray uploads;
    for (const std::shared_ptr<Upload> &upload : m_uploads) {
        QJsonObject record;
        record.insert(QStringLiteral("bytes"), double(upload->bytes));
        // Reading a running hash leaves it running: the connection may still be adding.
        record.insert(QStringLiteral("sha256"),
                      QString::fromLatin1(upload->sha256.result().toHex()));
        record.insert(QStringLiteral("head"), QString::fromLatin1(upload->head.toHex()));
        record.insert(QStringLiteral("order"), upload->order);
        uploads.append(record);
    }
    QJsonArray erased;
    for (const int sector : m_erased)
        erased.append(sector);
    QJsonArray flash;
    for (int i = 0; i < qMin(m_flash.size(), FlashLinesShown); ++i)
        flash.append(QString::fromLatin1(m_flash.at(i)));

    QJsonObject object;
    object.insert(QStringLiteral("commands"), QJsonArray::fromStringList(m_commands));
    object.insert(QStringLiteral("commandConnections"), m_commandConnections);
    object.insert(QStringLiteral("uploadConnections"), m_uploadConnections);
    object.insert(QStringLiteral("uploads"), uploads);
    object.insert(QStringLiteral("erased"), erased);
    object.insert(QStringLiteral("flashLines"), double(m_flashLines));
    object.insert(QStringLiteral("flashBytes"), double(m_flashBytes));
    object.insert(QStringLiteral("flashSha256"),
                  QString::fromLatin1(m_flashSha256.result().toHex()));
    object.insert(QStringLiteral("flash"), flash);
    object.insert(QStringLiteral("restarts"), m_restarts);
    object.insert(QStringLiteral("reboots"), m_reboots);
    return object;
}
