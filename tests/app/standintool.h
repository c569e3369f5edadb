#pragma once

#include "app/updatecheckprotocol.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QString>

// A stand-in for the installer's maintenance tool: a shell script of the test's own, written into
// a folder as the tool's file. Its body sees the folder as $dir.
namespace StandInTool {

// Files the scripts below leave in their folder.
inline constexpr char updaterMarkFile[] = "updater-ran";
inline constexpr char pidFile[] = "pid";

// Writes the tool; false if the file could not be written. A tool that is not executable cannot
// be started.
inline bool write(const QString &folder, const QByteArray &body, bool executable = true)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile file(QDir(folder).filePath(QLatin1String(UpdateCheck::toolFileName)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray script = "#!/bin/sh\ndir=$(dirname \"$0\")\n" + body + "\n";
    if (file.write(script) != script.size())
        return false;
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    return file.setPermissions(permissions);
}

// Script lines. The files are written whole, then renamed, so a test never reads half of one.
inline QByteArray writesPid()
{
    return "echo $$ > \"$dir/pid.part\" && mv \"$dir/pid.part\" \"$dir/pid\"\n";
}

// Started with "--updater": leaves its arguments in updaterMarkFile and ends.
inline QByteArray recordsUpdater()
{
    return "if [ \"$1\" = --updater ]; then\n"
           "    echo \"$*\" > \"$dir/updater.part\" && mv \"$dir/updater.part\" "
           "\"$dir/updater-ran\"\n"
           "    exit 0\n"
           "fi\n";
}

// Runs until it is killed; one process, so that killing it ends the tool.
inline QByteArray hangs()
{
    return writesPid() + "exec sleep 120\n";
}

// An answer that offers an update, as the tool prints it.
inline QByteArray updatesDocument()
{
    return "<updates>\n"
           "    <update name=\"Lumetra\" version=\"1.1.0\" size=\"52428800\"/>\n"
           "</updates>\n";
}

// Prints updatesDocument().
inline QByteArray printsUpdates()
{
    return "printf '" + updatesDocument().replace('\n', "\\n") + "'\n";
}

} // namespace StandInTool
