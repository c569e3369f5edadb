#pragma once

#include "labrecords.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class BridgeModule;
class LabStats;

QT_BEGIN_NAMESPACE
class QTcpSocket;
class QTimer;
QT_END_NAMESPACE

// One connection to a bridge module's tunnel: reads CR LF commands and answers as the driver
// behind the module would, byte by byte when the module trickles. With a module whose pins put
// a processor in boot mode, the bytes go down its serial line instead and its answers come back.
class BridgeSession : public QObject
{
    Q_OBJECT

public:
    BridgeSession(QTcpSocket *socket,
                  const LabBridge &bridge,
                  LabStats &stats,
                  BridgeModule *module = nullptr,
                  QObject *parent = nullptr);

private:
    void onReadyRead();
    void onTrickle();
    void onDisconnected();
    void onSerialOutput(const QByteArray &bytes);
    QByteArray replyTo(const QByteArray &command) const;
    void sendReply(const QByteArray &reply);

    QTcpSocket *m_socket;
    LabBridge m_bridge;
    LabStats &m_stats;
    QPointer<BridgeModule> m_module;
    QByteArray m_input;
    QByteArray m_pending;
    QTimer *m_trickleTimer = nullptr;
};
