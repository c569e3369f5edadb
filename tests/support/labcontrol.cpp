#include "labcontrol.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>

namespace {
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
    QLocalSocket socket;
    socket.connectToServer(qEnvironmentVariable("LUMETRA_LAB_CONTROL"));
    if (!socket.waitForConnected(controlTimeoutMs))
        return QByteArray();
    socket.write(command + '\n');
    if (!socket.waitForBytesWritten(controlTimeoutMs))
        return QByteArray();
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(controlTimeoutMs))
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
