/*
 * Turns bytes from a power supply's installation output into log text and a progress figure,
 * finding and removing progress lines with one shared pattern so that both agree on what such a
 * line is.
 */
#include "installoutput.h"

#include "upgradeprotocol.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &progressLine()
{
    static const QRegularExpression pattern{QLatin1String(Upgrade::progressPattern)};
    return pattern;
}

} // namespace

namespace InstallOutput {

QString textUpToNul(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

std::optional<int> reportedProgress(const QString &text)
{
    std::optional<int> largest;
    QRegularExpressionMatchIterator it = progressLine().globalMatch(text);
    while (it.hasNext()) {
        bool ok = false;
        int value = it.next().captured(1).trimmed().toInt(&ok);
        if (!ok)
            value = 0;
        // Values 10, 40 and 20 in one read give 40, whatever their order.
        largest = largest ? std::max(*largest, value) : value;
    }
    return largest;
}

QString withoutProgressLines(const QString &text)
{
    return QString(text).remove(progressLine());
}

QString excerpt(const QString &text)
{
    QString shown = text.left(Upgrade::excerptChars);
    for (QChar &c : shown) {
        // Replacing one for one keeps the length, and a CR or LF cannot split the log line.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('.');
    }
    return text.size() > Upgrade::excerptChars ? shown + QStringLiteral("...") : shown;
}

} // namespace InstallOutput
