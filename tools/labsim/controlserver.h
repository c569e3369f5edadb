#pragma once

#include <QObject>

class LabModel;
class LabStats;

QT_BEGIN_NAMESPACE
class QLocalServer;
class QLocalSocket;
QT_END_NAMESPACE

// The test's window into the running lab: a local socket with a line protocol ("stats",
// "reset", "lab", "firmware <ip>", "module <ip>", "quit"), one line of answer per request.
class ControlServer : public QObject
{
    Q_OBJECT

public:
    ControlServer(const LabModel &model, LabStats &stats, QObject *parent = nullptr);

    bool listen(const QString &path, QString *error);
    QByteArray answer(const QByteArray &request);

signals:
    void quitRequested();

private:
    void onNewConnection();
    void serve(QLocalSocket *socket);
    QByteArray firmwareAnswer(const QByteArray &address) const;
    QByteArray moduleAnswer(const QByteArray &address) const;

    const LabModel &m_model;
    LabStats &m_stats;
    QLocalServer *m_server;
};
