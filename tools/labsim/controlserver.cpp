/*
 * Answers newline-ended requests on a local socket from the lab's model and statistics. A new
 * connection is wired to serve(), which passes each complete line to answer(); requests with an
 * address go on to a lookup among the instruments or bridges. Each answer is compact JSON, "ok" or
 * an error text, and ends in a newline so that the client can read it by line.
 */
#include "controlserver.h"

#include "bridgemodule.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labstats.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// Limits the bytes that may wait without a newline.
const int MaxRequest = 4096;
// The trailing space is part of the prefix. A request without an address loses that space in
// trimmed() and ends up as an unknown command.
const QByteArray FirmwareRequest("firmware ");
const QByteArray ModuleRequest("module ");

} // namespace

ControlServer::ControlServer(const LabModel &model, LabStats &stats, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_stats(stats)
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &ControlServer::onNewConnection);
}

bool ControlServer::listen(const QString &path, QString *error)
{
    // A socket file left by a run that crashed would make listen() fail.
    QLocalServer::removeServer(path);
    // Takes effect only when set before listen(); it limits access to the user running the
    // process.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        *error = QStringLiteral("control socket %1: %2").arg(path, m_server->errorString());
        return false;
    }
    return true;
}

QByteArray ControlServer::answer(const QByteArray &request)
{
    const QByteArray command = request.trimmed();
    if (command == "stats")
        return QJsonDocument(m_stats.toJson()).toJson(QJsonDocument::Compact) + '\n';
    if (command == "lab")
        return QJsonDocument(m_model.toJson()).toJson(QJsonDocument::Compact) + '\n';
    if (command == "reset") {
        m_stats.reset();
        return "ok\n";
    }
    if (command.startsWith(FirmwareRequest))
        return firmwareAnswer(command.mid(FirmwareRequest.size()).trimmed());
    if (command.startsWith(ModuleRequest))
        return moduleAnswer(command.mid(ModuleRequest.size()).trimmed());
    if (command == "quit") {
        // Emitted before serve() writes "ok", so a receiver that tears the server down at once
        // would lose that answer.
        emit quitRequested();
        return "ok\n";
    }
    return "error unknown command\n";
}

QByteArray ControlServer::firmwareAnswer(const QByteArray &address) const
{
    // The instrument at that address now, after any set datagram that moved it.
    quint32 ip = 0;
    // An address that does not parse gets the same error as one no instrument has.
    if (Ipv4::parseAddress(QString::fromLatin1(address), &ip)) {
        const QVector<LabInstrument> &instruments = m_model.instruments();
        for (int i = 0; i < instruments.size(); ++i) {
            // The index in the model's list also selects the firmware in the statistics, so both
            // must keep the same order.
            if (instruments.at(i).hasFirmware && instruments.at(i).ip == ip)
                return QJsonDocument(m_stats.firmware(i).toJson()).toJson(QJsonDocument::Compact) +
                       '\n';
        }
    }
    return "error unknown instrument\n";
}

QByteArray ControlServer::moduleAnswer(const QByteArray &address) const
{
    // The bridge at that address now, after any IP-SETUP datagram that moved it.
    quint32 ip = 0;
    if (Ipv4::parseAddress(QString::fromLatin1(address), &ip)) {
        const QVector<LabBridge> &bridges = m_model.bridges();
        for (int i = 0; i < bridges.size(); ++i) {
            if (bridges.at(i).hasModule && bridges.at(i).ip == ip)
                return QJsonDocument(m_stats.module(i)->toJson()).toJson(QJsonDocument::Compact) +
                       '\n';
        }
    }
    return "error unknown module\n";
}

void ControlServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ControlServer::serve(QLocalSocket *socket)
{
    // One read can bring several requests or part of one; an unfinished line stays in the socket
    // until more arrives.
    while (socket->canReadLine()) {
        socket->write(answer(socket->readLine()));
        socket->flush();
    }
    // Only an unfinished line is left here: 5000 bytes without a newline end the connection, while
    // a complete line of that size has been answered above.
    if (socket->bytesAvailable() > MaxRequest)
        socket->disconnectFromServer();
}
