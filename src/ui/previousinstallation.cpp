/*
 * Decides by text alone whether a path lies in a folder, and deletes a tree depth first, with
 * removeEntry calling itself for each child.
 */
#include "previousinstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool PreviousInstallation::liesInFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    // The closing slash keeps siblings apart: for the folder /opt/app, /opt/app2/x does not start
    // with /opt/app/, but /opt/app/x does.
    const QString below = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.compare(folder, sensitivity) == 0 || path.startsWith(below, sensitivity);
}

bool PreviousInstallation::removeEntry(const QFileInfo &entry)
{
    const QString path = entry.absoluteFilePath();
    // Asked before isDir(), which follows links.
    if (entry.isSymLink() || entry.isJunction())
        return QFile::remove(path) || QDir().rmdir(path);
    if (!entry.isDir()) {
        if (QFile::remove(path))
            return true;
        // A read-only file cannot be deleted on Windows.
        return QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteUser) &&
               QFile::remove(path);
    }
    bool removedAll = true;
    // Hidden and system entries are listed too, since one left behind would make the rmdir below
    // fail.
    const QFileInfoList children = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children)
        removedAll = removeEntry(child) && removedAll;
    // Comes after the children because rmdir only takes an empty folder.
    return QDir().rmdir(path) && removedAll;
}
