#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QFileInfo;
QT_END_NAMESPACE

// The file work of the start-up cleanup of a previous installation; the window asks the user.
namespace PreviousInstallation {

// True when the path is the folder or anything below it.
bool liesInFolder(const QString &path, const QString &folder);

// Removes an entry without ever following a link: a link goes as a link (never its target), a
// folder with everything in it. Returns false when anything stayed; the rest is removed anyway.
bool removeEntry(const QFileInfo &entry);

} // namespace PreviousInstallation
