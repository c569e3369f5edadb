/*
 * Plain text formatting without any state: CSV records, escaped log lines and aligned tables.
 * csvRecord() sends its fields through csvField(), which only quotes, while logLines() and table()
 * send their texts through printable(), which rewrites control characters. Scripts thus get the
 * data unchanged and people get text that fits on a screen.
 */
#include "textoutput.h"

#include <algorithm>

namespace {

const QString csvLineEnd = QStringLiteral("\r\n");
const QString columnGap = QStringLiteral("  ");

// Covers the codes below the space, DEL (0x7F) and the range up to 0x9F. Tab and line feed count
// as control characters too.
bool isControl(ushort u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

QString TextOutput::csvField(const QString &text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TextOutput::csvRecord(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')) + csvLineEnd;
}

QString TextOutput::printable(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // Two hex digits, padded with a zero: an escape character, 0x1B, becomes the four
        // characters \x1b and a tab becomes \x09.
        if (isControl(c.unicode()))
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QString TextOutput::logLines(const QString &message)
{
    return logLines(message, QString());
}

QString TextOutput::logLines(const QString &message, const QString &prefix)
{
    QStringList lines = message.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        // Only a CR that stood before a line feed is dropped. The last piece had no line feed
        // after it, so a CR there shows as \x0d.
        if (i + 1 < lines.size() && line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = prefix + printable(line);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TextOutput::table(const QStringList &headers, const QList<QStringList> &rows)
{
    QList<QStringList> cells{headers};
    // Escaping comes before measuring because it lengthens the text: one control character takes
    // four places.
    for (const QStringList &row : rows) {
        QStringList printableRow;
        for (const QString &cell : row)
            printableRow << printable(cell);
        cells << printableRow;
    }
    QList<int> widths;
    for (const QStringList &row : qAsConst(cells)) {
        for (int column = 0; column < row.size(); ++column) {
            // Rows may differ in length; the list of widths grows to the longest one.
            if (column >= widths.size())
                widths << 0;
            widths[column] = std::max(widths.at(column), int(row.at(column).size()));
        }
    }
    QString text;
    for (const QStringList &row : qAsConst(cells)) {
        QString line;
        for (int column = 0; column < row.size(); ++column) {
            if (column > 0)
                line += columnGap;
            // The last cell is not padded. If it is empty, the padding and gap before it would
            // still trail, so the loop below cuts them.
            line += column + 1 < row.size() ? row.at(column).leftJustified(widths.at(column))
                                            : row.at(column);
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}
