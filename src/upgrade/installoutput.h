#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text a power supply prints while it installs an update file, and the chunk rule of the
// command channel.
namespace InstallOutput {

// Bytes received in one read, as text up to their first NUL byte.
QString textUpToNul(const QByteArray &bytes);

// The largest percentage reported by the progress lines ("$:" value LF) of one read; a value
// that is not a number counts as 0. Nothing when the text holds no progress line.
std::optional<int> reportedProgress(const QString &text);

// The text with every progress line removed, as it goes to the log.
QString withoutProgressLines(const QString &text);

// The first characters of a text too long for the log, control characters shown as dots.
QString excerpt(const QString &text);

} // namespace InstallOutput
