/*
 * Keeps at most one current server, opened by start() or rebind() through the shared listen(). The
 * subclass says where to listen and takes each accepted socket.
 */
#include "devicetcpservice.h"

#include "devicelistener.h"
#include "labsimlog.h"

#include <QTcpServer>
#include <QTcpSocket>

bool DeviceTcpService::start(QString *error)
{
    return listen(error);
}

void DeviceTcpService::rebind()
{
    if (m_server) {
        // close() frees the port at once for the new bind, while deletion waits for the event
        // loop. Sockets still parented to the server are deleted with it.
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    QString error;
    // A failure is only logged; m_server stays null and a later rebind() tries again.
    if (!listen(&error))
        qCDebug(lcLab).noquote() << error;
}

bool DeviceTcpService::listen(QString *error)
{
    const std::optional<Listener> where = listener();
    // A refusing port counts as success, with m_server left null.
    if (!where)
        return true;
    m_server =
            listenOnDeviceAddress(where->address, where->port, where->receiveBuffer, this, error);
    if (!m_server)
        return false;
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            accept(socket);
            qCDebug(lcLab).noquote() << "connection to" << serviceName();
        }
    });
    return true;
}
