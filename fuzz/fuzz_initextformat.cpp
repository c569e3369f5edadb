// The settings file's own INI reader and writer: what is read from any file is written so that
// it reads back the same, with and without the replaced file's text to keep.

#include "fuzzsupport.h"

#include "app/initextformat.h"

namespace {

QString lookupKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// A key as the store writes one: no empty, leading or trailing group name ("a//b", "/a", "a/"
// are never asked for), and no group spelt as the file's General section in another case (the
// toolkit's writer spells that group "General" whatever it was).
bool isPlainKey(const QString &key)
{
    if (key.isEmpty() || lookupKey(key) != key)
        return false;
    return !key.contains(QLatin1Char('/')) ||
           key.section(QLatin1Char('/'), 0, 0)
                           .compare(QLatin1String("general"), Qt::CaseInsensitive) != 0;
}

// When every key read is plain, the file reads back exactly. Other keys (hand-edited, or junk)
// are written as the toolkit's writer writes them, which may merge or split them.
void checkRoundTrip(const QSettings::SettingsMap &read, const QByteArray &written)
{
    for (auto it = read.constBegin(); it != read.constEnd(); ++it) {
        if (!isPlainKey(it.key()))
            return;
    }
    FUZZ_CHECK(IniTextFormat::parse(written) == read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = FuzzSupport::bytes(data, size);
    const QSettings::SettingsMap read = IniTextFormat::parse(file);
    for (auto it = read.constBegin(); it != read.constEnd(); ++it) {
        FUZZ_CHECK(it.value().userType() == QMetaType::QString ||
                   it.value().userType() == QMetaType::QStringList);
    }

    const QByteArray written = IniTextFormat::serialize(read);
    checkRoundTrip(read, written);
    const QByteArray kept = IniTextFormat::serialize(read, file);
    checkRoundTrip(read, kept);
    FuzzSupport::keep(written);
    FuzzSupport::keep(kept);
    return 0;
}
