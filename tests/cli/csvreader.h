#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads RFC 4180 text back into records, so that tests compare fields and not text. A record
// ends at CR LF outside quotes; ok is false on a stray quote or a missing record end.
inline QList<QStringList> readCsv(const QString &text, bool *ok)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldWasQuoted = false;
    *ok = true;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            if (!field.isEmpty() || fieldWasQuoted)
                *ok = false;
            quoted = true;
            fieldWasQuoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
            fieldWasQuoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            fieldWasQuoted = false;
            ++i;
        } else if (c == '\r' || c == '\n') {
            *ok = false;
            field += c;
        } else {
            if (fieldWasQuoted)
                *ok = false;
            field += c;
        }
    }
    if (quoted || !field.isEmpty() || !record.isEmpty())
        *ok = false;
    return records;
}
