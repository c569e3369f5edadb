#pragma once

#include "labrecords.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class BridgeModule;

QT_BEGIN_NAMESPACE
class QTcpSocket;
QT_END_NAMESPACE

// One connection to a bridge module's configurable-pin control port: every 9 bytes are one
// command, applied to the pins and answered with 5 bytes (the command byte and the register's
// resulting value), wrongly or not at all as the lab file says.
class PinControlSession : public QObject
{
    Q_OBJECT

public:
    PinControlSession(QTcpSocket *socket, BridgeModule &module, QObject *parent = nullptr);

private:
    void onReadyRead();
    void handleCommand(const QByteArray &command);

    QTcpSocket *m_socket;
    PinFault m_fault;
    QPointer<BridgeModule> m_module;
    QByteArray m_input;
};
