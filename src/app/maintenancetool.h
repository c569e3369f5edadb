#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// What the application makes of the maintenance tool: where it is, what a failed call means to
// the user and whether an answer offers an update.
class MaintenanceTool
{
    Q_DECLARE_TR_FUNCTIONS(MaintenanceTool)

public:
    // The canonical path of the tool in the folder; empty when it is not there.
    static QString findTool(const QString &folder);

    // The user's text for a process error code of QProcess; empty for QProcess::UnknownError,
    // which is the code of a call that went well.
    static QString processErrorText(int error);

    // Whether the check's standard output, up to its first NUL byte, holds the updates marker.
    static bool reportsUpdates(const QByteArray &output);
};
