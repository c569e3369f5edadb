/*
 * Opens an IPv4 listening socket with system calls, then hands it to a QTcpServer. Until that
 * handover succeeds the descriptor belongs to this function, and each failure path after its
 * creation closes it, fills in the error and returns null.
 */
#include "devicelistener.h"

#include "ipv4.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int ListenBacklog = 64;

QString reason(quint32 address, quint16 port, const QString &text)
{
    return QStringLiteral("TCP %1:%2: %3").arg(Ipv4::toString(address)).arg(port).arg(text);
}

} // namespace

QTcpServer *listenOnDeviceAddress(
        quint32 address, quint16 port, int receiveBuffer, QObject *parent, QString *error)
{
    // Bound by hand: QTcpServer offers no IP_FREEBIND.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Switches on both options below. SO_REUSEADDR allows binding again while old connections of
    // the port are still in TIME_WAIT.
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // The address is held in host byte order and converted only here.
    local.sin_addr.s_addr = htonl(address);
    // The receive buffer is set on the listener, so accepted connections start with it and
    // offer a window to match.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on) != 0 ||
        (receiveBuffer > 0 &&
         setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0) ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::listen(fd, ListenBacklog) != 0) {
        *error = reason(address, port, QString::fromLocal8Bit(strerror(errno)));
        // The error text is built first because close() may overwrite errno. The chain above stops
        // at its first failure, so errno is that call's.
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto *server = new QTcpServer(parent);
    // On failure the server has not taken the descriptor, so it is closed here; the error string
    // is read before the server is deleted.
    if (!server->setSocketDescriptor(fd)) {
        *error = reason(address, port, server->errorString());
        ::close(fd);
        delete server;
        return nullptr;
    }
    return server;
}
