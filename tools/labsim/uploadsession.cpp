#include "uploadsession.h"

#include "labsimlog.h"
#include "wireconstants.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// What Qt buffers of a fast upload between two reads.
const qint64 ReadBuffer = 1024 * 1024;
// A throttled upload: a small buffer, so the rest waits in the kernel and fills the window.
const qint64 ThrottledReadBuffer = 16 * 1024;
const int ThrottleTickMs = 10;
// At most this much unused allowance carries over, so a pause is not followed by a burst.
const double ThrottleCarryS = 0.2;
const double BytesPerKiB = 1024.0;

} // namespace

UploadSession::UploadSession(QTcpSocket *socket,
                             const LabFirmware &firmware,
                             std::shared_ptr<FirmwareRecord::Upload> upload,
                             QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_firmware(firmware)
    , m_upload(std::move(upload))
    , m_idleTimer(new QTimer(this))
{
    m_socket->setParent(this);
    // Every write its own segment, so progress lines and the answer arrive as written.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(m_firmware.uploadIdleMs);
    connect(m_idleTimer, &QTimer::timeout, this, &UploadSession::onFileEnded);
    connect(m_socket, &QTcpSocket::disconnected, this, &UploadSession::onDisconnected);
    if (m_firmware.uploadRateKBps > 0) {
        m_socket->setReadBufferSize(ThrottledReadBuffer);
        m_throttleTimer = new QTimer(this);
        m_throttleTimer->setInterval(ThrottleTickMs);
        connect(m_throttleTimer, &QTimer::timeout, this, &UploadSession::onThrottleTick);
        m_throttleClock.start();
        m_throttleTimer->start();
    } else {
        m_socket->setReadBufferSize(ReadBuffer);
        connect(m_socket, &QTcpSocket::readyRead, this, &UploadSession::onReadyRead);
    }
    // A file of expectBytes ends with its last byte, however slow; otherwise silence ends it,
    // counted from the connection for an empty file.
    if (m_firmware.expectBytes == 0)
        QTimer::singleShot(0, this, &UploadSession::onFileEnded);
    else if (m_firmware.expectBytes < 0)
        m_idleTimer->start();
}

UploadSession::~UploadSession()
{
    m_upload->close();
}

void UploadSession::onReadyRead()
{
    take(m_socket->readAll());
}

void UploadSession::onThrottleTick()
{
    const double rate = m_firmware.uploadRateKBps * BytesPerKiB;
    m_allowance = qMin(m_allowance + rate * double(m_throttleClock.restart()) / 1000.0,
                       qMax(rate * ThrottleCarryS, 1.0));
    const qint64 size = qMin(qint64(m_allowance), m_socket->bytesAvailable());
    if (size <= 0)
        return;
    m_allowance -= double(size);
    take(m_socket->read(size));
}

void UploadSession::onDisconnected()
{
    // What the sender wrote before it closed still counts, throttled or not.
    take(m_socket->readAll());
    m_upload->close();
    deleteLater();
}

void UploadSession::take(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    m_upload->add(data);
    if (m_fileEnded)
        return;
    if (m_firmware.expectBytes < 0)
        m_idleTimer->start();
    else if (m_upload->bytes >= m_firmware.expectBytes)
        onFileEnded();
}

void UploadSession::onFileEnded()
{
    if (m_fileEnded || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_fileEnded = true;
    m_idleTimer->stop();
    qCDebug(lcLab) << "upload of" << m_upload->bytes << "bytes ended";
    if (m_firmware.upload == UploadFault::Silent)
        return;
    for (const QString &line : qAsConst(m_firmware.installText))
        write(line.toLatin1() + Wire::InstallLineEnd);
    if (m_firmware.upload == UploadFault::Flood) {
        flood();
        return;
    }
    m_installClock.start();
    m_step = 0;
    if (m_firmware.installBurst)
        QTimer::singleShot(m_firmware.installMs, this, &UploadSession::finish);
    else
        installStep();
}

void UploadSession::installStep()
{
    // The progress lines and the answer share installMs evenly, the answer at its end.
    const int steps = m_firmware.progress.size() + 1;
    if (m_step > 0 && m_step <= m_firmware.progress.size())
        write(Wire::ProgressPrefix + QByteArray::number(m_firmware.progress.at(m_step - 1)) +
              Wire::InstallLineEnd);
    if (m_step == steps) {
        finish();
        return;
    }
    ++m_step;
    const qint64 due = qint64(m_firmware.installMs) * m_step / steps;
    QTimer::singleShot(int(qMax<qint64>(0, due - m_installClock.elapsed())),
                       this,
                       &UploadSession::installStep);
}

void UploadSession::finish()
{
    QByteArray output;
    if (m_firmware.installBurst) {
        for (const int percent : qAsConst(m_firmware.progress))
            output += Wire::ProgressPrefix + QByteArray::number(percent) + Wire::InstallLineEnd;
    }
    if (m_firmware.upload == UploadFault::Close) {
        write(output);
        m_socket->disconnectFromHost();
        return;
    }
    const QByteArray answer =
            m_firmware.resultAck
                    ? QByteArray(Wire::InstallAcknowledge)
                    : Wire::InstallRefusalPrefix + m_firmware.nakReason.toLatin1() +
                              Wire::InstallLineEnd;
    if (m_firmware.splitResult) {
        // As a network may cut it: the answer's first bytes, the rest a little later.
        write(output + answer.left(Wire::SplitResultHead));
        const QByteArray rest = answer.mid(Wire::SplitResultHead);
        QTimer::singleShot(m_firmware.splitMs, this, [this, rest] { write(rest); });
        return;
    }
    write(output + answer);
}

// The installation output without end: a progress line that never gets its line feed.
void UploadSession::flood()
{
    QByteArray block;
    while (block.size() < Wire::FloodBlockBytes)
        block += Wire::InstallFlood;
    const auto refill = [this, block] {
        while (m_socket->state() == QAbstractSocket::ConnectedState &&
               m_socket->bytesToWrite() < Wire::FloodBlockBytes)
            m_socket->write(block);
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, refill);
    refill();
}

void UploadSession::write(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}
