#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

// Runs the maintenance tool's check on a thread of its own and reports its process error code
// and standard output once, through signalResultReady. Destroying the object while the tool still
// runs ends the tool and the thread without a report.
class CheckUpdatesThread : public QThread
{
    Q_OBJECT

public:
    CheckUpdatesThread(QObject *parent, const QString &toolPath, const QStringList &arguments);
    ~CheckUpdatesThread() override;

    // The longest the tool may run before the check reports QProcess::Timedout; set before
    // start().
    void setTimeout(int milliseconds) { timeoutMs = milliseconds; }
    int timeout() const { return timeoutMs; }

signals:
    // error: a QProcess::ProcessError, QProcess::UnknownError when the call went well.
    void signalResultReady(int error, QByteArray data);

protected:
    void run() override;

private:
    const QString toolPath;
    const QStringList arguments;
    int timeoutMs;
};
