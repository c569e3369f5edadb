/*
 * Feeds the same INI bytes or entries to IniTextFormat and to QSettings and compares the results,
 * the toolkit serving as the reference wherever its versions agree. Where they differ, expected
 * results are recorded in the rows. The remaining tests cover values beginning with an at sign,
 * which must stay text and keep their written form, and the format's use through a QSettings
 * object. The comparisons go through describe(), which turns a settings map into sorted lines, and
 * each file gets a path of its own in a directory made anew for each row.
 */
#include "app/initextformat.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

using Entries = QVector<std::pair<QString, QVariant>>;
// Lets a QVariant carry the entries from addColumn to QFETCH.
Q_DECLARE_METATYPE(Entries)

// The settings file's text-only INI format against the toolkit's own INI reader and writer.
class tst_IniTextFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsAsQtReads_data();
    void readsAsQtReads();
    void writesAsQtWrites_data();
    void writesAsQtWrites();
    void readsAsQt5Reads_data();
    void readsAsQt5Reads();
    void writesAsQt5Writes_data();
    void writesAsQt5Writes();
    void storedTypesStayText_data();
    void storedTypesStayText();
    void throughSettings();

private:
    QString newPath();
    void writeFile(const QString &path, const QByteArray &data);
    static QByteArray readFile(const QString &path);
    QSettings::SettingsMap qtRead(const QByteArray &data);
    static QStringList describe(const QSettings::SettingsMap &map);

    QScopedPointer<QTemporaryDir> m_dir;
    // Counts on through all rows and is not reset with the directory, so no file name comes up
    // twice in a run.
    int m_files = 0;
};

void tst_IniTextFormat::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_IniTextFormat::cleanup()
{
    // Has to come before the reset, which deletes the directory along with its object. After a
    // failure the files stay on disk to be looked at.
    if (QTest::currentTestFailed())
        m_dir->setAutoRemove(false);
    m_dir.reset();
}

// A path of its own for every settings object: objects on one path share what was read.
QString tst_IniTextFormat::newPath()
{
    return m_dir->filePath(QStringLiteral("file-%1.ini").arg(++m_files));
}

void tst_IniTextFormat::writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // Opened without the Text flag, so that line ends reach the readers byte for byte on every
    // platform.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
}

QByteArray tst_IniTextFormat::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which then fails any comparison that expects
    // contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the toolkit's own INI reader makes of data.
QSettings::SettingsMap tst_IniTextFormat::qtRead(const QByteArray &data)
{
    const QString path = newPath();
    writeFile(path, data);
    // The file must be complete by now, as the settings object reads it when constructed.
    QSettings qt(path, QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (const QString &key : qt.allKeys())
        map.insert(key, qt.value(key));
    return map;
}

// One line per key with its kind, so that a text and a list of one text differ.
QStringList tst_IniTextFormat::describe(const QSettings::SettingsMap &map)
{
    QStringList lines;
    // The map iterates in key order, so the lines do not depend on the order in the file.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Both list types count as a list, and other values are compared by their text: the number
        // 200 and the text "200" both give "text: 200". This is what lets maps with typed entries
        // be compared with maps read from a file. A list of x and @y gives "list: x|@y".
        const bool list = it.value().userType() == QMetaType::QStringList
                || it.value().userType() == QMetaType::QVariantList;
        lines.append(it.key()
                     + (list ? QStringLiteral(" list: ")
                                       + it.value().toStringList().join(QStringLiteral("|"))
                             : QStringLiteral(" text: ") + it.value().toString()));
    }
    return lines;
}

void tst_IniTextFormat::readsAsQtReads_data()
{
    // Rows give input only, because the expected result comes from the toolkit at run time. Input
    // that Qt 5 and Qt 6 read differently belongs in readsAsQt5Reads_data() instead.
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("sections and top-level keys")
            << QByteArray("top=1\n[scan]\nscanTime=200\n[tcp]\nnThreads=10\n[General]\nalso=2\n");
    QTest::newRow("comments and blank lines")
            << QByteArray("; head\n\n[scan]\n  ; indented\n\t  scanTime = 350 \n\n;x=1\n");
    QTest::newRow("comment after a value") << QByteArray("[scan]\nstartIp=10.0.0.1 ; mine\n");
    QTest::newRow("CR LF line ends") << QByteArray("[scan]\r\nscanTime=7\r\nendIp=10.0.0.9\r\n");
    QTest::newRow("quoted separators") << QByteArray("[a]\nv=\"x;y,z=w\"\nw=\" both \"\n");
    QTest::newRow("trailing spaces dropped unless quoted or escaped")
            << QByteArray("[a]\nv=abc   \nw=\"abc \"  \nx=abc\\x20\ny=a\"b\" c  \n");
    QTest::newRow("character escapes")
            << QByteArray("[a]\nv=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\\q\n");
    // \x41 and \101 are the same letter A, as 4*16+1 and 64+1 are both 65. \xd83d\xde00 is one
    // character given as two UTF-16 units. The \x without digits stands once before a line end and
    // once as the last bytes of the file.
    QTest::newRow("numeric escapes")
            << QByteArray("[a]\nv=\\x41\\x1\\x31\\101\\0\\x20ac\\xd83d\\xde00\\x\nw=\\x");
    QTest::newRow("continued line") << QByteArray("[a]\nv=one\\\ntwo\\\r\nthree\nw=1\n");
    QTest::newRow("quoted line break") << QByteArray("[a]\nv=\"one\ntwo\"\nw=1\n");
    // Covers spaces around commas, a quoted comma that does not split, and a comma with nothing
    // after it.
    QTest::newRow("unquoted commas make a list")
            << QByteArray("[a]\nv=1, 2 ,3\nw=\"x,y\", z\nx=one,\n");
    QTest::newRow("doubled at sign and NUL text")
            << QByteArray("[a]\nv=@@at\nw=@String(a\\0b)\nx=a, @@b\n");
    // %E9 and %U20AC are the short and long escapes for a character in a key, here é and the euro
    // sign. A backslash in a key separates groups as a slash does in the program.
    QTest::newRow("escaped key characters")
            << QByteArray("[sp%20ace]\nk%E9%U20AC=1\nsub\\key=2\n[a\\b]\nc=3\n");
    // In QSettings files [General] holds the keys without a group, so a group really called
    // General needs the percent sign.
    QTest::newRow("group named General") << QByteArray("[%General]\nx=1\n[general]\ny=2\n");
    QTest::newRow("repeated section, later value wins")
            << QByteArray("[tcp]\nwaitRead=1\n[scan]\nscanTime=2\n[tcp]\nwaitRead=3\nnThreads=4\n");
    QTest::newRow("Windows path as written")
            << QByteArray("[update]\nfwDefaultDir=C:\\\\Program Files\\\\Quorvix fw\n");
    // With the mark in front, both toolkit versions take c3 b6 as the one letter ö, so this row
    // needs no recorded result.
    QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF[update]\nfwDefaultDir=/home/j\xc3\xb6rg\n");
    QTest::newRow("line without equals sign and broken header")
            << QByteArray("[scan]\nnoise\nscanTime=5\n[tcp\nnThreads=6\n");
    QTest::newRow("empty file") << QByteArray();
}

void tst_IniTextFormat::readsAsQtReads()
{
    QFETCH(QByteArray, data);
    QCOMPARE(describe(IniTextFormat::parse(data)), describe(qtRead(data)));
}

void tst_IniTextFormat::writesAsQtWrites_data()
{
    QTest::addColumn<Entries>("entries");

    QTest::newRow("the store's defaults") << Entries{
            {"scan/scanTime", 200},           {"scan/sendUnicast", false},
            {"scan/startIp", "192.168.0.1"},  {"scan/endIp", "192.168.0.254"},
            {"update/timeout", 120000},       {"update/manualIp", false},
            {"update/fwDefaultDir", "/home/u"}, {"tcp/nThreads", 10},
            {"tcp/waitWritten", 1000},        {"tcp/waitRead", 1000},
            {"tcp/waitConnected", 1000},
    };
    QTest::newRow("paths with backslashes and spaces") << Entries{
            {"update/fwDefaultDir", "C:\\Program Files\\Quorvix fw"},
            {"update/other", "/home/u/fw dir/v 2"},
    };
    QTest::newRow("leading and trailing spaces") << Entries{{"a/v", " x"}, {"a/w", "x "}};
    QTest::newRow("separators are quoted")
            << Entries{{"a/v", "x;y"}, {"a/w", "x,y"}, {"a/x", "x=y"}};
    QTest::newRow("quotes and backslashes") << Entries{{"a/v", "say \"hi\" \\ there"}};
    QTest::newRow("text starting with an at sign")
            << Entries{{"a/v", "@Variant(x)"}, {"a/w", "@@"}, {"a/x", "a@b"}};
    // The characters after NUL are all hexadecimal digits, which could be taken as part of the
    // escape if written plainly after it.
    QTest::newRow("text with NUL") << Entries{{"a/v", QString(QChar(0)) + QStringLiteral("0af")}};
    QTest::newRow("keys needing escapes")
            << Entries{{QString::fromLatin1("sp ace/k\xe9y"), 1},
                       {QString::fromUtf8("a/\xe2\x82\xac"), 2}};
    QTest::newRow("top-level keys and a group named General")
            << Entries{{"top", 1}, {"General/x", 2}, {"general/y", 3}};
    // Only the part before the first slash names the section, so b/c is a key within a. The group
    // a-b is there for the order: '-' sorts before '/', so the map has a-b/e ahead of a/b/c,
    // although a sorts before a-b as a group name.
    QTest::newRow("nested group") << Entries{{"a/b/c", 1}, {"a/d", 2}, {"a-b/e", 3}};
    // Each item but the first has its own reason for special treatment: a leading at sign, a
    // comma, a leading space.
    QTest::newRow("list") << Entries{{"a/v", QStringList{"x", "@y", "z,w", " s"}}};
    QTest::newRow("numbers") << Entries{{"a/v", -1}, {"a/w", 2147483647}, {"a/x", 0}};
    QTest::newRow("empty text") << Entries{{"a/v", ""}};
}

void tst_IniTextFormat::writesAsQtWrites()
{
    QFETCH(Entries, entries);
    const QString path = newPath();
    QSettings::SettingsMap map;
    {
        // The inner scope matters: the destructor writes the file, which is read for the
        // comparison below. The map receives the same entries for serialize().
        QSettings qt(path, QSettings::IniFormat);
        for (const auto &entry : entries) {
            qt.setValue(entry.first, entry.second);
            map.insert(entry.first, entry.second);
        }
    }
    const QByteArray written = IniTextFormat::serialize(map);
    // Compared byte for byte, so the order of sections and keys, the quoting and the line ends
    // must match as well.
    QCOMPARE(written, readFile(path));

    // Both readers read it back the same.
    QCOMPARE(describe(IniTextFormat::parse(written)), describe(qtRead(written)));
}

// The settings file keeps Qt 5's INI form, the one the program has always written, in every
// build. Qt 6's own INI reader and writer take the file as UTF-8: its writer writes non-ASCII
// text and DEL as they are where Qt 5's escapes them, and its reader reads bytes that are not
// UTF-8 as U+FFFD where Qt 5's reads them as Latin-1. Where the two differ, Qt 5's result is
// recorded here, and every build must give it; the Qt 5 build also checks it against its toolkit.
constexpr bool toolkitIsQt5 = QT_VERSION < QT_VERSION_CHECK(6, 0, 0);

void tst_IniTextFormat::readsAsQt5Reads_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("recorded");

    // The lone byte f6 is ö in Latin-1 but not valid UTF-8. The recorded text spells the same
    // letter as c3 b6 only because the literal is decoded with fromUtf8.
    QTest::newRow("latin-1 bytes")
            << QByteArray("[update]\nfwDefaultDir=/home/j\xf6rg\n")
            << QStringList{QString::fromUtf8("update/fwDefaultDir text: /home/j\xc3\xb6rg")};
    QTest::newRow("latin-1 bytes in a list")
            << QByteArray("[a]\nv=\xe9, b\xfc\n")
            << QStringList{QString::fromUtf8("a/v list: \xc3\xa9|b\xc3\xbc")};
}

void tst_IniTextFormat::readsAsQt5Reads()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, recorded);
    const QStringList read = describe(IniTextFormat::parse(data));
    // Checked first and in every build, so a Qt 6 build still tests the Qt 5 result without a Qt 5
    // toolkit at hand.
    QCOMPARE(read, recorded);
    if (toolkitIsQt5)
        QCOMPARE(read, describe(qtRead(data)));
}

void tst_IniTextFormat::writesAsQt5Writes_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QByteArray>("recorded");

    // A hexadecimal digit right after a numeric escape must be escaped too, or it would be read as
    // part of the number. So 1 and a after \x1 become \x31 and \x61, and f after \x7f becomes
    // \x66, while b after \t stays plain because \t takes no digits.
    QTest::newRow("control characters before digits")
            << Entries{{"a/v", QStringLiteral("\x01" "1a\tb\n\r\x7f" "f")}}
            << QByteArray("[a]\nv=\\x1\\x31\\x61\\tb\\n\\r\\x7f\\x66\n");
    // ö is f6 and the euro sign 20ac; the last character lies beyond U+FFFF and is written as its
    // two UTF-16 units. The r after \xf6 is no hexadecimal digit and stays plain.
    QTest::newRow("non-ASCII text")
            << Entries{{"a/v",
                        QString::fromUtf8("/home/j\xc3\xb6rg/\xe2\x82\xac/\xf0\x9f\x98\x80")}}
            << QByteArray("[a]\nv=/home/j\\xf6rg/\\x20ac/\\xd83d\\xde00\n");
}

void tst_IniTextFormat::writesAsQt5Writes()
{
    QFETCH(Entries, entries);
    QFETCH(QByteArray, recorded);
    const QString path = newPath();
    QSettings::SettingsMap map;
    {
        QSettings qt(path, QSettings::IniFormat);
        for (const auto &entry : entries) {
            qt.setValue(entry.first, entry.second);
            map.insert(entry.first, entry.second);
        }
    }
    const QByteArray written = IniTextFormat::serialize(map);
    // The recorded bytes are the measure in every build; the file written by QSettings above is
    // compared only under Qt 5.
    QCOMPARE(written, recorded);
    if (toolkitIsQt5)
        QCOMPARE(written, readFile(path));

    // It reads back as it was, and the toolkit's reader of either version agrees.
    QCOMPARE(describe(IniTextFormat::parse(written)), describe(map));
    // Holds under Qt 6 too, because the recorded output is pure ASCII and does not depend on the
    // encoding a reader assumes.
    QCOMPARE(describe(IniTextFormat::parse(written)), describe(qtRead(written)));
}

void tst_IniTextFormat::storedTypesStayText_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("rewritten");

    // value: the bytes after "v="; texts: what reads; rewritten: the line after a change of
    // another key (empty: as it stood).
    const QString nuls = QStringLiteral("@Variant(") + QString(3, QChar(0));
    // The escapes decode to three NULs and a tab, and the rest follows as plain characters.
    // Decoding stops at this text; no list is built from it.
    QTest::newRow("list of absurd length")
            << QByteArray("@Variant(\\0\\0\\0\\t(01)") << QStringList{nuls + "\t(01)"}
            << QByteArray();
    QTest::newRow("byte array") << QByteArray("@ByteArray(abc)") << QStringList{"@ByteArray(abc)"}
                                << QByteArray();
    QTest::newRow("rectangle") << QByteArray("@Rect(1 2 3 4)") << QStringList{"@Rect(1 2 3 4)"}
                               << QByteArray();
    QTest::newRow("invalid") << QByteArray("@Invalid()") << QStringList{"@Invalid()"}
                             << QByteArray();
    QTest::newRow("unclosed variant") << QByteArray("@Variant(") << QStringList{"@Variant("}
                                      << QByteArray();
    QTest::newRow("unknown name") << QByteArray("@foo") << QStringList{"@foo"} << QByteArray();
    // The comma still splits the value, and the item with the at sign stays text inside the list.
    QTest::newRow("in a list") << QByteArray("a, @Variant(\\0\\0\\0\\t(01)")
                               << QStringList{"a", nuls + "\t(01)"} << QByteArray();
    // The backslash is lost in reading because the file ends after it. Kept as it stood and
    // followed by a line break, it would join the next line to the value, so the line is written
    // anew from the text.
    QTest::newRow("final backslash gets the doubled at sign")
            << QByteArray("@Variant(x)\\") << QStringList{"@Variant(x)"}
            << QByteArray("@@Variant(x)");
    // An open quote kept as it stood would likewise take the following line break into the value.
    QTest::newRow("open quote gets the doubled at sign")
            << QByteArray("@Variant(\"x") << QStringList{"@Variant(x"}
            << QByteArray("@@Variant(x");
}

void tst_IniTextFormat::storedTypesStayText()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, rewritten);

    // The value is the file's last line: a final backslash or an open quote ends with the file.
    const QByteArray data = "[a]\nother=1\nv=" + value;
    const QSettings::SettingsMap read = IniTextFormat::parse(data);
    const QVariant stored = read.value(QStringLiteral("a/v"));
    // A single text converts to a list of one, so this comparison alone cannot tell the two apart.
    // The type check below does that.
    QCOMPARE(stored.toStringList(), texts);
    if (texts.size() == 1)
        QCOMPARE(stored.userType(), int(QMetaType::QString));

    QSettings::SettingsMap changed = read;
    changed.insert(QStringLiteral("a/other"), 2);
    const QByteArray expectedLine = "v=" + (rewritten.isEmpty() ? value : rewritten) + "\n";
    // The old file's bytes are passed along so that an unchanged value keeps its written form. For
    // @Rect(1 2 3 4) the result is other=2 followed by v=@Rect(1 2 3 4), with no second at sign,
    // and the last line now has a line end.
    QCOMPARE(IniTextFormat::serialize(changed, data), "[a]\nother=2\n" + expectedLine);
    // Once changed by the program it is text like any other, with the toolkit's second '@'.
    changed.insert(QStringLiteral("a/v"), QStringLiteral("@Variant(y)"));
    QCOMPARE(IniTextFormat::serialize(changed, data), QByteArray("[a]\nother=2\nv=@@Variant(y)\n"));
}

void tst_IniTextFormat::throughSettings()
{
    const QSettings::Format format = IniTextFormat::format();
    QVERIFY(format != QSettings::InvalidFormat);
    // Asking again must give the same format, not a further one.
    QCOMPARE(IniTextFormat::format(), format);

    // The extra section is never touched by the test and has to come through both writes
    // unchanged, list and quotes included.
    const QByteArray data = "[extra]\nlist=a, b\nname=\"x;y\"\n\n"
                            "[scan]\nscanTime=@Variant(\\0\\0\\0\\t(01)\nstartIp=10.0.0.1\n";
    const QString path = newPath();
    writeFile(path, data);
    {
        QSettings settings(path, format);
        QCOMPARE(settings.value(QStringLiteral("scan/scanTime")).toString(),
                 QStringLiteral("@Variant(") + QString(3, QChar(0)) + QStringLiteral("\t(01)"));
        // Changes a different key than the one with the stored type, so the first write has to
        // carry scanTime over as it stood. The new key lands before scanTime, as keys are written
        // in sorted order.
        settings.setValue(QStringLiteral("scan/endIp"), QStringLiteral("10.0.0.9"));
        // The toolkit's delayed write, as the event loop runs it.
        QCoreApplication::sendPostedEvents(&settings, QEvent::UpdateRequest);
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(readFile(path),
                 QByteArray("[extra]\nlist=a, b\nname=\"x;y\"\n\n[scan]\nendIp=10.0.0.9\n"
                            "scanTime=@Variant(\\0\\0\\0\\t(01)\nstartIp=10.0.0.1\n"));
        // Now the value itself changes, so its old form must go. The destructor at the end of this
        // scope writes it, which is why the last comparison stands outside.
        settings.setValue(QStringLiteral("scan/scanTime"), 350);
    }
    QCOMPARE(readFile(path),
             QByteArray("[extra]\nlist=a, b\nname=\"x;y\"\n\n[scan]\nendIp=10.0.0.9\n"
                        "scanTime=350\nstartIp=10.0.0.1\n"));
}

QTEST_GUILESS_MAIN(tst_IniTextFormat)
#include "tst_initextformat.moc"
