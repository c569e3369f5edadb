#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Building blocks of lumetra-cli's output: CSV fields after RFC 4180 and aligned text tables.
class TextOutput
{
public:
    // The field as it stands, or quoted with its quotes doubled when it holds a comma, a quote,
    // CR or LF.
    static QString csvField(const QString &text);
    // One CSV record with its CR LF ending.
    static QString csvRecord(const QStringList &fields);

    // The text with control characters written as \xNN, so that an instrument's texts cannot
    // move the cursor or recolour a terminal.
    static QString printable(const QString &text);

    // One log message as it shows in the window's log: its line breaks kept (CR LF as one), every
    // other control character written as \xNN, and a line end after its last line.
    static QString logLines(const QString &message);
    // The same with prefix before each of its lines.
    static QString logLines(const QString &message, const QString &prefix);

    // Columns padded to their widest cell, two spaces apart; every cell made printable.
    static QString table(const QStringList &headers, const QList<QStringList> &rows);
};
