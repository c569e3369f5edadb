#include "checkupdatesthread.h"

#include "updatecheckprotocol.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <optional>

CheckUpdatesThread::CheckUpdatesThread(QObject *parent,
                                       const QString &toolPath,
                                       const QStringList &arguments)
    : QThread(parent)
    , toolPath(toolPath)
    , arguments(arguments)
    , timeoutMs(UpdateCheck::checkTimeoutMs)
{}

CheckUpdatesThread::~CheckUpdatesThread()
{
    requestInterruption();
    wait();
}

void CheckUpdatesThread::run()
{
    QProcess process;
    // The toolkit marks every wait that runs out as Timedout, also one after which the check goes
    // on waiting; the errors it really met are taken from its signal instead.
    std::optional<QProcess::ProcessError> reported;
    connect(&process,
            &QProcess::errorOccurred,
            &process,
            [&reported](QProcess::ProcessError error) {
                if (!reported)
                    reported = error;
            });
    process.start(toolPath, arguments, QIODevice::ReadWrite);

    // Waits in short steps, so that the destructor need not wait for the whole bound.
    // Never without a bound: a bound below zero would be the toolkit's "forever".
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    bool interrupted = false;
    while (process.state() != QProcess::NotRunning) {
        if (isInterruptionRequested()) {
            interrupted = true;
            break;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        process.waitForFinished(int(qMin<qint64>(left, UpdateCheck::interruptionPollMs)));
    }
    QProcess::ProcessError error = QProcess::Timedout;
    if (reported)
        error = *reported;
    else if (process.state() == QProcess::NotRunning)
        error = QProcess::UnknownError;
    const QByteArray output = process.readAllStandardOutput();

    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(UpdateCheck::killWaitMs);
    }
    if (!interrupted)
        emit signalResultReady(int(error), output);
}
