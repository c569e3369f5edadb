/*
 * Asks a running simulator for its state over a local socket, and reads the lab file and the
 * kernel's UDP counters. Each request opens its own connection, sends one line and takes one line
 * back, so calls share no state here. A failure at any step yields an empty reply, which the
 * callers turn into an empty object or false.
 */
#include "labcontrol.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>

namespace {
// For the whole exchange: connecting, writing and every read of the answer together.
constexpr int controlTimeoutMs = 5000;
}

bool LabControl::available()
{
    return !qEnvironmentVariableIsEmpty("LUMETRA_LAB_CONTROL");
}

QString LabControl::labFilePath()
{
    return qEnvironmentVariable("LUMETRA_LAB_FILE");
}

QJsonObject LabControl::labFile()
{
    QFile file(labFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray LabControl::request(const QByteArray &command)
{
    // One deadline covers all steps: if connecting takes 2000 ms, 3000 ms remain for writing and
    // reading.
    const QDeadlineTimer deadline(controlTimeoutMs);
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("LUMETRA_LAB_CONTROL"));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return QByteArray();
    socket.write(command + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return QByteArray();
    QByteArray reply;
    // The answer may arrive in pieces, so it is collected up to the first line feed; what follows
    // that is dropped.
    while (!reply.contains('\n')) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return QByteArray();
        reply += socket.readAll();
    }
    return reply.left(reply.indexOf('\n'));
}

QJsonObject LabControl::stats()
{
    return QJsonDocument::fromJson(request("stats")).object();
}

bool LabControl::reset()
{
    return request("reset") == "ok";
}

QJsonObject LabControl::currentLab()
{
    return QJsonDocument::fromJson(request("lab")).object();
}

QJsonObject LabControl::firmware(const QString &ip)
{
    return QJsonDocument::fromJson(request("firmware " + ip.toLatin1())).object();
}

QJsonObject LabControl::module(const QString &ip)
{
    return QJsonDocument::fromJson(request("module " + ip.toLatin1())).object();
}

qint64 LabControl::udpCounter(const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // A file of /proc has no size: read to its end rather than asking where that is. The first
    // "Udp:" line names the columns, the second holds the counters.
    QList<QByteArray> names;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The whole first word is compared, so a "UdpLite:" line does not match.
        if (fields.value(0) != "Udp:")
            continue;
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const int column = names.indexOf(name);
        bool ok = false;
        // Column 0 is the "Udp:" label and -1 means an unknown name, so both give -1.
        const qint64 value = column > 0 ? fields.value(column).toLongLong(&ok) : -1;
        return ok ? value : -1;
    }
    return -1;
}
