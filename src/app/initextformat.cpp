#include "initextformat.h"

#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QStringList>

namespace {

#ifdef Q_OS_WIN
constexpr char lineEnd[] = "\r\n";
#else
constexpr char lineEnd[] = "\n";
#endif

constexpr char utf8Mark[] = "\xEF\xBB\xBF";
constexpr char upperHexDigits[] = "0123456789ABCDEF";

// One line of the file: [start, end), with the first unquoted '=' or -1.
struct Line
{
    int start = 0;
    int end = 0;
    int equals = -1;
};

bool isLineBreak(char ch) { return ch == '\n' || ch == '\r'; }
bool isBlank(char ch) { return ch == ' ' || ch == '\t' || isLineBreak(ch); }
bool isSpaceOrTab(char ch) { return ch == ' ' || ch == '\t'; }

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

uint hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return uint(ch - '0');
    return uint((ch | 0x20) - 'a' + 10);
}

bool isOctalDigit(char ch) { return ch >= '0' && ch <= '7'; }

// The next line from pos, delimited as the toolkit's reader does: white space before a line and
// comment lines (';' first, with the white space after them) are skipped, a line ends at an
// unquoted line break or ';', a quoted part runs over line breaks, and a backslash keeps the next
// character (a CR LF or LF CR pair as one) in the line.
bool nextLine(const QByteArray &data, int &pos, Line &line)
{
    const int size = data.size();
    int start = pos;
    while (start < size && isBlank(data.at(start)))
        ++start;

    bool inQuotes = false;
    int equals = -1;
    int i = start;
    while (i < size) {
        const char ch = data.at(i++);
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (isLineBreak(ch)) {
            if (i == start + 1) {
                ++start; // the line break after a skipped comment
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size && isLineBreak(escaped) && isLineBreak(data.at(i))
                    && data.at(i) != escaped) {
                    ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == start + 1) {
                while (i < size && !isLineBreak(data.at(i)))
                    ++i;
                while (i < size && isBlank(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line = {start, i, equals};
    return i > start;
}

// A key or section name: '\' stands for '/', %XX and %UXXXX for one character.
QString unescapedKey(const QByteArray &data, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            key += QLatin1Char(ch);
            ++i;
            continue;
        }
        const bool wide = data.at(i + 1) == 'U';
        const int first = i + (wide ? 2 : 1);
        const int digits = wide ? 4 : 2;
        bool ok = false;
        const int code = first + digits <= to ? data.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            key += QLatin1Char('%');
            ++i;
            continue;
        }
        key += QChar(ushort(code & 0xFFFF));
        i = first + digits;
    }
    return key;
}

// The section that a '[' line opens, as the prefix of its keys.
QString sectionPrefix(const QByteArray &data, const Line &line)
{
    const int close = data.indexOf(']', line.start);
    const int end = close == -1 || close >= line.end ? line.end : close;
    const QByteArray name = data.mid(line.start + 1, end - line.start - 1).trimmed();
    if (qstricmp(name.constData(), "general") == 0)
        return QString();
    // "[%General]" is the section of a group named General, as the toolkit writes it.
    const QString section = qstricmp(name.constData(), "%general") == 0
            ? QString::fromLatin1(name.constData() + 1)
            : unescapedKey(name, 0, name.size());
    return section + QLatin1Char('/');
}

void chopSpacesAndTabs(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

QChar escapedCharacter(char code)
{
    switch (code) {
    case 'a':
        return QLatin1Char('\a');
    case 'b':
        return QLatin1Char('\b');
    case 'f':
        return QLatin1Char('\f');
    case 'n':
        return QLatin1Char('\n');
    case 'r':
        return QLatin1Char('\r');
    case 't':
        return QLatin1Char('\t');
    case 'v':
        return QLatin1Char('\v');
    case '"':
    case '?':
    case '\'':
    case '\\':
        return QLatin1Char(code);
    default:
        return QChar();
    }
}

// The toolkit writes a text starting with '@' with a second '@' in front, and one holding a NUL
// character as @String(...). Any other '@' text would name a stored type there; here it stays
// the text it is, and raw says so.
QString itemText(const QString &item, bool &raw)
{
    if (item.startsWith(QLatin1String("@@")))
        return item.mid(1);
    if (item.startsWith(QLatin1String("@String(")) && item.endsWith(QLatin1Char(')')))
        return item.mid(8, item.size() - 9);
    if (item.startsWith(QLatin1Char('@')))
        raw = true;
    return item;
}

// A value with the toolkit's escapes, quotes and lists: one text, or a QStringList where the
// value has unquoted commas. Unquoted white space around each text is dropped.
QVariant unescapedValue(const QByteArray &data, int from, int to, bool utf8, bool &raw)
{
    QStringList list;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool chopAtEnd = true;
    QString text;
    int chopLimit = 0;
    int i = from;

    const auto skipSpaces = [&] {
        while (i < to && isSpaceOrTab(data.at(i)))
            ++i;
        chopLimit = text.size();
    };

    skipSpaces();
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            if (++i >= to) {
                chopAtEnd = false;
                break;
            }
            const char code = data.at(i++);
            const QChar escaped = escapedCharacter(code);
            if (!escaped.isNull()) {
                text += escaped;
            } else if ((code == 'x' && i < to && isHexDigit(uchar(data.at(i))))
                       || isOctalDigit(code)) {
                const bool hex = code == 'x';
                uint value = hex ? 0 : uint(code - '0');
                while (i < to && (hex ? isHexDigit(uchar(data.at(i))) : isOctalDigit(data.at(i))))
                    value = hex ? (value << 4) + hexValue(data.at(i++))
                                : (value << 3) + uint(data.at(i++) - '0');
                text += QChar(ushort(value & 0xFFFF));
                if (i >= to) {
                    chopAtEnd = false;
                    break;
                }
            } else if (code == 'x' && i >= to) {
                chopAtEnd = false;
                break;
            } else if (isLineBreak(code) && i < to && isLineBreak(data.at(i))
                       && data.at(i) != code) {
                ++i; // a continued line; any other escaped character is dropped
            }
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopSpacesAndTabs(text, chopLimit);
            isList = true;
            list.append(itemText(text, raw));
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            int j = i + 1;
            while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                ++j;
            const char *run = data.constData() + i;
            text += utf8 ? QString::fromUtf8(run, j - i) : QString::fromLatin1(run, j - i);
            i = j;
        }
    }
    if (chopAtEnd && !quoted)
        chopSpacesAndTabs(text, chopLimit);

    if (!isList)
        return itemText(text, raw);
    list.append(itemText(text, raw));
    return list;
}

// The bytes of a value that is to be written back as it stood, or nothing if they would not read
// back the same on a line of their own (an open quote, a final backslash, text after a byte
// order mark that the written file does not have).
QByteArray keptValue(const QByteArray &data, const Line &line, bool utf8)
{
    int from = line.equals + 1;
    while (from < line.end && isSpaceOrTab(data.at(from)))
        ++from;
    const QByteArray bytes = data.mid(from, line.end - from);
    if (utf8) {
        for (const char ch : bytes) {
            if (uchar(ch) >= 0x80)
                return QByteArray();
        }
    }
    const QByteArray probe = "k=" + bytes + "\nk=";
    int pos = 0;
    Line probed;
    if (!nextLine(probe, pos, probed) || probed.start != 0 || probed.end != 2 + bytes.size())
        return QByteArray();
    return bytes;
}

// kept, if given, receives the bytes of each value that holds a stored type's text.
QSettings::SettingsMap parseFile(const QByteArray &data, QHash<QString, QByteArray> *kept)
{
    QSettings::SettingsMap map;
    const bool utf8 = data.startsWith(utf8Mark);
    int pos = utf8 ? int(sizeof(utf8Mark)) - 1 : 0;
    QString section;
    Line line;
    while (nextLine(data, pos, line)) {
        if (data.at(line.start) == '[') {
            section = sectionPrefix(data, line);
            continue;
        }
        if (line.equals == -1)
            continue;
        int keyEnd = line.equals;
        while (keyEnd > line.start && isSpaceOrTab(data.at(keyEnd - 1)))
            --keyEnd;
        const QString key = section + unescapedKey(data, line.start, keyEnd);
        bool raw = false;
        map.insert(key, unescapedValue(data, line.equals + 1, line.end, utf8, raw));
        if (kept) {
            const QByteArray bytes = raw ? keptValue(data, line, utf8) : QByteArray();
            if (bytes.isEmpty())
                kept->remove(key);
            else
                kept->insert(key, bytes);
        }
    }
    return map;
}

void appendEscapedKey(const QString &key, QByteArray &out)
{
    for (const QChar c : key) {
        const uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += upperHexDigits[ch / 16];
            out += upperHexDigits[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += upperHexDigits[(ch >> shift) & 0xF];
        }
    }
}

void appendEscapedText(const QString &text, QByteArray &out)
{
    const int start = out.size();
    bool needsQuotes = false;
    // After a numeric escape a following hex digit is escaped too, or it would join the number.
    bool escapeNextIfDigit = false;
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.endsWith(' ')))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString fileItem(const QString &text)
{
    if (text.contains(QChar::Null))
        return QLatin1String("@String(") + text + QLatin1Char(')');
    if (text.startsWith(QLatin1Char('@')))
        return QLatin1Char('@') + text;
    return text;
}

// Every value is written as its text: numbers and booleans as the toolkit spells them, lists as
// their items.
void appendValue(const QVariant &value, QByteArray &out)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        out += "@Invalid()";
        return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QStringList items = value.toStringList();
        if (items.isEmpty())
            out += "@Invalid()";
        for (int i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            appendEscapedText(fileItem(items.at(i)), out);
        }
        return;
    }
    default:
        appendEscapedText(fileItem(value.toString()), out);
    }
}

} // namespace

QSettings::Format IniTextFormat::format()
{
    static const QSettings::Format registered =
            QSettings::registerFormat(QStringLiteral("ini"), &IniTextFormat::read,
                                      &IniTextFormat::write, Qt::CaseSensitive);
    return registered;
}

QSettings::SettingsMap IniTextFormat::parse(const QByteArray &data)
{
    return parseFile(data, nullptr);
}

QByteArray IniTextFormat::serialize(const QSettings::SettingsMap &map, const QByteArray &previous)
{
    QHash<QString, QByteArray> kept;
    const QSettings::SettingsMap before = parseFile(previous, &kept);

    // Sections in the order of their names and keys in the order of theirs, as the toolkit
    // writes them; a key's section is the part before its first '/'.
    QMap<QString, QMap<QString, QString>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash == -1 ? QString() : it.key().left(slash);
        sections[section].insert(it.key().mid(slash + 1), it.key());
    }

    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (section != sections.cbegin())
            out += lineEnd;
        QByteArray header;
        appendEscapedKey(section.key(), header);
        if (header.isEmpty())
            header = "[General]";
        else if (qstricmp(header.constData(), "general") == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        out += header + lineEnd;

        for (auto entry = section->cbegin(); entry != section->cend(); ++entry) {
            appendEscapedKey(entry.key(), out);
            out += '=';
            const QVariant &value = map.value(entry.value());
            const auto unchanged = kept.constFind(entry.value());
            const QVariant read = before.value(entry.value());
            if (unchanged != kept.cend() && read.userType() == value.userType() && read == value)
                out += *unchanged;
            else
                appendValue(value, out);
            out += lineEnd;
        }
    }
    return out;
}

// Keys that the file has but cannot be read are left out and the rest is kept, as the toolkit's
// own reader does; the toolkit drops every key if this returns false.
bool IniTextFormat::read(QIODevice &device, QSettings::SettingsMap &map)
{
    map = parse(device.readAll());
    return true;
}

bool IniTextFormat::write(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The toolkit writes through a save file: the file on disk is still the one that it read.
    QByteArray previous;
    if (const auto *target = qobject_cast<QFileDevice *>(&device)) {
        QFile current(target->fileName());
        if (current.open(QIODevice::ReadOnly))
            previous = current.readAll();
    }
    const QByteArray data = serialize(map, previous);
    return device.write(data) == data.size();
}
