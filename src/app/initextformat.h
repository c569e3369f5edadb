#pragma once

#include <QByteArray>
#include <QSettings>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

// The toolkit's INI layout, read and written as text only. Sections, keys, escaping, quoting and
// lists are those of the toolkit's own INI reader and writer, but a value is never decoded as a
// stored type: "@Variant(...)" and its kind stay the text they are, so a damaged or hand-edited
// value cannot stop the program.
class IniTextFormat
{
public:
    // Registered with the toolkit once per process; InvalidFormat if it has no room left.
    static QSettings::Format format();

    // Every value as a QString, or a QStringList where the file has a list (unquoted commas).
    static QSettings::SettingsMap parse(const QByteArray &data);
    // What the toolkit's INI writer writes for the same values. A stored type's text that is
    // unchanged since it was read from previous (the file being replaced) is written back as it
    // stood; any other text starting with '@' gets the toolkit's second '@'.
    static QByteArray serialize(const QSettings::SettingsMap &map,
                                const QByteArray &previous = QByteArray());

private:
    static bool read(QIODevice &device, QSettings::SettingsMap &map);
    static bool write(QIODevice &device, const QSettings::SettingsMap &map);
};
