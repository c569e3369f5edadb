#include "bridgecommandservice.h"

#include "bridgesession.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "wireconstants.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int ListenBacklog = 64;

} // namespace

BridgeCommandService::BridgeCommandService(LabModel &model,
                                           LabStats &stats,
                                           int bridgeIndex,
                                           QObject *parent)
    : LabService(parent)
    , m_model(model)
    , m_stats(stats)
    , m_bridgeIndex(bridgeIndex)
{}

QString BridgeCommandService::serviceName() const
{
    return QStringLiteral("bridge %1 tunnel")
            .arg(Ipv4::toString(m_model.bridges().at(m_bridgeIndex).ip));
}

bool BridgeCommandService::start(QString *error)
{
    return listen(error);
}

void BridgeCommandService::rebind()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    QString error;
    if (!listen(&error))
        qCDebug(lcLab).noquote() << error;
}

bool BridgeCommandService::listen(QString *error)
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    // A refusing module has no listener at all, so the kernel answers with a reset.
    if (bridge.behaviour == BridgeBehaviour::Refuse)
        return true;

    // Bound by hand: IP_FREEBIND lets a module moved outside the local nets keep a listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(Wire::BridgeTunnelPort);
    address.sin_addr.s_addr = htonl(bridge.ip);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, ListenBacklog) != 0) {
        *error = QStringLiteral("TCP %1:%2: %3")
                         .arg(Ipv4::toString(bridge.ip))
                         .arg(Wire::BridgeTunnelPort)
                         .arg(QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_server = new QTcpServer(this);
    if (!m_server->setSocketDescriptor(fd)) {
        *error = QStringLiteral("TCP %1:%2: %3")
                         .arg(Ipv4::toString(bridge.ip))
                         .arg(Wire::BridgeTunnelPort)
                         .arg(m_server->errorString());
        ::close(fd);
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &BridgeCommandService::onNewConnection);
    return true;
}

void BridgeCommandService::onNewConnection()
{
    const LabBridge &bridge = m_model.bridges().at(m_bridgeIndex);
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_stats.countTcpConnection(bridge.ip);
        new BridgeSession(socket, bridge, m_stats, this);
        qCDebug(lcLab).noquote() << "connection to bridge" << Ipv4::toString(bridge.ip);
    }
}
