#include "bridgesession.h"

#include "bridgemodule.h"
#include "labstats.h"
#include "wireconstants.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// A peer that never ends its line does not grow the buffer without bound.
const int MaxLine = 4096;

} // namespace

BridgeSession::BridgeSession(QTcpSocket *socket,
                             const LabBridge &bridge,
                             LabStats &stats,
                             BridgeModule *module,
                             QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_bridge(bridge)
    , m_stats(stats)
    , m_module(module)
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &BridgeSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &BridgeSession::onDisconnected);
    if (m_module)
        connect(m_module, &BridgeModule::toTunnel, this, &BridgeSession::onSerialOutput);
    if (m_bridge.behaviour == BridgeBehaviour::Trickle) {
        // Every byte its own segment, as from a slow serial line.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_trickleTimer = new QTimer(this);
        m_trickleTimer->setInterval(m_bridge.trickleMs);
        connect(m_trickleTimer, &QTimer::timeout, this, &BridgeSession::onTrickle);
    }
}

void BridgeSession::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    if (m_module && m_module->listener() != BridgeModule::Listener::Driver) {
        // The driver is not on the line: half a command it had is lost with it.
        m_input.clear();
        m_module->fromTunnel(bytes, this);
        return;
    }
    m_input += bytes;
    // Commands end in CR LF; a lone CR or LF ends one too, and empty lines are skipped, so
    // however the bytes are split over reads each command is seen once.
    for (;;) {
        int end = -1;
        for (int i = 0; i < m_input.size(); ++i) {
            if (m_input.at(i) == '\r' || m_input.at(i) == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0)
            break;
        const QByteArray command = m_input.left(end);
        m_input.remove(0, end + 1);
        if (command.isEmpty())
            continue;
        m_stats.recordTcpCommand(m_bridge.ip, command);
        sendReply(replyTo(command));
    }
    if (m_input.size() > MaxLine)
        m_input.clear();
}

QByteArray BridgeSession::replyTo(const QByteArray &command) const
{
    QByteArray line;
    QByteArray ending("\r");
    switch (m_bridge.behaviour) {
    case BridgeBehaviour::Silent:
    case BridgeBehaviour::Refuse:
        return QByteArray();
    case BridgeBehaviour::NoDriver:
        return QByteArray(Wire::UnknownCommandReply) + ending;
    case BridgeBehaviour::Driver:
    case BridgeBehaviour::Trickle:
    case BridgeBehaviour::NoCr:
        break;
    }
    if (command == Wire::VersionCommand) {
        line = m_bridge.mver.toUtf8();
    } else if (command == Wire::SerialCommand) {
        line = m_bridge.mrg.toUtf8();
        ending = "\r\n";
    } else {
        line = Wire::UnknownCommandReply;
    }
    if (m_bridge.behaviour == BridgeBehaviour::NoCr)
        ending.clear();
    return line + ending;
}

void BridgeSession::sendReply(const QByteArray &reply)
{
    if (reply.isEmpty())
        return;
    if (!m_trickleTimer) {
        m_socket->write(reply);
        return;
    }
    m_pending += reply;
    if (!m_trickleTimer->isActive()) {
        onTrickle();
        m_trickleTimer->start();
    }
}

void BridgeSession::onDisconnected()
{
    if (m_module)
        m_module->tunnelClosed(this);
    deleteLater();
}

void BridgeSession::onSerialOutput(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void BridgeSession::onTrickle()
{
    if (m_pending.isEmpty()) {
        m_trickleTimer->stop();
        return;
    }
    m_socket->write(m_pending.left(1));
    m_socket->flush();
    m_pending.remove(0, 1);
}
