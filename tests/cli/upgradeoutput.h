#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What lumetra-cli upgrade prints, taken apart: the log lines, each headed by its instrument's
// address, then an empty line and the summary table.
struct UpgradeOutput
{
    struct Row
    {
        QString address;
        QString code;
        QString outcome;
        QString seconds;
    };

    QStringList log;     // as printed, addresses included
    QStringList summary; // the table's lines, the header and the closing count included
    QList<Row> rows;     // the table's rows, in order
    QString closing;     // the count under the table
    bool wellFormed = false;

    // The lines of one instrument, without their address, in the order they came.
    QStringList logOf(const QString &address) const
    {
        QStringList lines;
        const QString prefix = address + QStringLiteral(": ");
        for (const QString &line : log) {
            if (line.startsWith(prefix))
                lines << line.mid(prefix.size());
        }
        return lines;
    }

    // The addresses of the lines that equal text after their address, in the order they came.
    QStringList addressesOf(const QString &text) const
    {
        QStringList addresses;
        const QString suffix = QStringLiteral(": ") + text;
        for (const QString &line : log) {
            if (line.endsWith(suffix))
                addresses << line.left(line.size() - suffix.size());
        }
        return addresses;
    }

    // Where the first line of address equal to text stands in the log; -1 for none.
    int indexOf(const QString &address, const QString &text) const
    {
        return log.indexOf(address + QStringLiteral(": ") + text);
    }
};

// Every line of a log must carry an address.
inline bool readLogLines(const QStringList &lines, UpgradeOutput *output)
{
    static const QRegularExpression logLine(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+: "));
    for (const QString &line : lines) {
        if (!logLine.match(line).hasMatch())
            return false;
    }
    output->log = lines;
    return true;
}

// The log alone, as standard error holds it when the summary goes out as JSON or CSV.
inline UpgradeOutput readUpgradeLog(const QString &text)
{
    UpgradeOutput output;
    if (text.endsWith(QLatin1Char('\n')))
        output.wellFormed =
                readLogLines(text.left(text.size() - 1).split(QLatin1Char('\n')), &output);
    return output;
}

// The log, then the summary table after the first empty line.
inline UpgradeOutput readUpgradeOutput(const QString &text)
{
    UpgradeOutput output;
    if (!text.endsWith(QLatin1Char('\n')))
        return output;
    const QStringList lines = text.left(text.size() - 1).split(QLatin1Char('\n'));
    const int gap = lines.indexOf(QString());
    if (gap < 0 || !readLogLines(lines.mid(0, gap), &output))
        return output;
    output.summary = lines.mid(gap + 1);
    static const QRegularExpression columnGap(QStringLiteral("\\s{2,}"));
    if (output.summary.size() < 2 || output.summary.first().split(columnGap) !=
                                             QStringList({"Address", "Code", "Outcome", "Seconds"}))
        return output;
    output.closing = output.summary.last();
    for (const QString &line : output.summary.mid(1, output.summary.size() - 2)) {
        const QStringList cells = line.split(columnGap);
        if (cells.size() != 4)
            return output;
        output.rows << UpgradeOutput::Row{cells.at(0), cells.at(1), cells.at(2), cells.at(3)};
    }
    output.wellFormed = true;
    return output;
}
