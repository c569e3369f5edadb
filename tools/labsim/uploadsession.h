#pragma once

#include "firmwarerecord.h"
#include "labrecords.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

QT_BEGIN_NAMESPACE
class QTcpSocket;
class QTimer;
QT_END_NAMESPACE

// One connection to a power supply's firmware upload port: takes the file (raw, no length
// given, so it has ended when the expected bytes are in or the sender has gone quiet), then
// sends the installation output and the final answer.
class UploadSession : public QObject
{
    Q_OBJECT

public:
    UploadSession(QTcpSocket *socket,
                  const LabFirmware &firmware,
                  std::shared_ptr<FirmwareRecord::Upload> upload,
                  QObject *parent = nullptr);
    ~UploadSession() override;

private:
    void onReadyRead();
    void onThrottleTick();
    void onDisconnected();
    void take(const QByteArray &data);
    void onFileEnded();
    void installStep();
    void finish();
    void write(const QByteArray &bytes);
    void flood();

    QTcpSocket *m_socket;
    LabFirmware m_firmware;
    std::shared_ptr<FirmwareRecord::Upload> m_upload;
    QTimer *m_idleTimer;
    QTimer *m_throttleTimer = nullptr;
    QElapsedTimer m_throttleClock;
    double m_allowance = 0; // bytes the throttle lets through now
    bool m_fileEnded = false;
    QElapsedTimer m_installClock;
    int m_step = 0; // next progress line of the installation
};
