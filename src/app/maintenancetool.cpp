/*
 * Gives the update check plain Qt values for the tool's path, a failed call's message and the
 * answer's verdict; the three functions share no state and can be called in any order.
 */
#include "maintenancetool.h"

#include "updatecheckprotocol.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

// canonicalFilePath() resolves links and returns an empty string for a file that does not exist,
// so no separate test is needed.
QString MaintenanceTool::findTool(const QString &folder)
{
    return QFileInfo(QDir(folder).filePath(QLatin1String(UpdateCheck::toolFileName)))
            .canonicalFilePath();
}

// A number outside QProcess::ProcessError is allowed: 7 gives "Unknown error, code error 7".
QString MaintenanceTool::processErrorText(int error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return tr("The process failed to start. Either the invoked program is missing, or you may "
                  "have insufficient permissions to invoke the program.");
    case QProcess::Crashed:
        return tr("The process crashed some time after starting successfully.");
    case QProcess::Timedout:
        return tr("Timeout.");
    case QProcess::ReadError:
        return tr("An error occurred when attempting to read from the process. For example, the "
                  "process may not be running.");
    case QProcess::WriteError:
        return tr("An error occurred when attempting to write to the process. For example, the "
                  "process may not be running, or it may have closed its input channel.");
    case QProcess::UnknownError:
        return QString();
    default:
        break;
    }
    return tr("Unknown error, code error %1").arg(error);
}

bool MaintenanceTool::reportsUpdates(const QByteArray &output)
{
    // Without a NUL byte indexOf returns -1 and the whole output is searched.
    const int nul = output.indexOf('\0');
    const QString text = QString::fromLatin1(nul < 0 ? output : output.left(nul));
    return text.contains(QLatin1String(UpdateCheck::updatesMarker), Qt::CaseSensitive);
}
