/*
 * Pins down, character by character, how TextOutput turns texts into CSV fields and records,
 * printable text, log lines and padded tables. For the data-driven checks a _data slot supplies
 * rows of input and expected output, and Qt runs the slot of the same name once for each row. In
 * the C++ literals "\x1b" is one control character, while "\\x1b" is the four visible characters
 * that replace it.
 */
#include "report/textoutput.h"

#include <QtTest>

// CSV fields after RFC 4180, terminal-safe texts, log lines and aligned tables.
class tst_TextOutput : public QObject
{
    Q_OBJECT

private slots:
    void csvField_data();
    void csvField();
    void csvRecordEndsWithCrLf();
    void printable_data();
    void printable();
    void logLines_data();
    void logLines();
    void tableAlignsColumns();
    void tableEscapesControlCharacters();
    void logLinesWithPrefix_data();
    void logLinesWithPrefix();
};

void tst_TextOutput::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "PS-0001" << "PS-0001";
    QTest::newRow("empty") << "" << "";
    // Only a comma, a double quote, a carriage return or a line feed leads to quoting in these
    // rows; blanks at the ends survive without it.
    QTest::newRow("blanks kept, not quoted") << "  a b  " << "  a b  ";
    QTest::newRow("semicolon and equals not quoted") << "a=b;c=d" << "a=b;c=d";
    QTest::newRow("non-ASCII not quoted") << QString::fromUtf8("Ångström µA 日本")
                                          << QString::fromUtf8("Ångström µA 日本");
    QTest::newRow("comma") << "Picoammeter, 4 channels" << "\"Picoammeter, 4 channels\"";
    QTest::newRow("quote doubled") << "rev \"A\"" << "\"rev \"\"A\"\"\"";
    // The one quote is doubled and then enclosed in two more, which makes four.
    QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
    QTest::newRow("line feed") << "line1\nline2" << "\"line1\nline2\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    QTest::newRow("comma and quote and CR LF") << "x,\"y\"\r\n" << "\"x,\"\"y\"\"\r\n\"";
}

void tst_TextOutput::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);

    QCOMPARE(TextOutput::csvField(text), field);
}

void tst_TextOutput::csvRecordEndsWithCrLf()
{
    QCOMPARE(TextOutput::csvRecord({"a", "b,c", "", "d"}), QStringLiteral("a,\"b,c\",,d\r\n"));
    // A record of one empty field is nothing but its line end, so it looks the same as a blank
    // line.
    QCOMPARE(TextOutput::csvRecord({""}), QStringLiteral("\r\n"));
}

void tst_TextOutput::printable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "MOD-A" << "MOD-A";
    QTest::newRow("non-ASCII unchanged") << QString::fromUtf8("Grüße µ 日本")
                                         << QString::fromUtf8("Grüße µ 日本");
    QTest::newRow("escape sequence") << "\x1b[2J" << "\\x1b[2J";
    QTest::newRow("zero characters") << QString(QChar(0)) + "B1" + QChar(0) << "\\x00B1\\x00";
    QTest::newRow("tab and line feed") << "a\tb\n" << "a\\x09b\\x0a";
    QTest::newRow("delete") << "a\x7f" << "a\\x7f";
    // 0x9b is the single-character form of ESC [, so a terminal may obey it as well. It is added
    // as a QChar because in a literal the digits of "31m" would be read as part of the hexadecimal
    // escape.
    QTest::newRow("C1 control") << QString("a") + QChar(0x9b) + "31m" << "a\\x9b31m";
}

void tst_TextOutput::printable()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QCOMPARE(TextOutput::printable(text), shown);
}

void tst_TextOutput::logLines_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("lines");

    QTest::newRow("one line") << "Try to connect..." << "Try to connect...\n";
    // One line feed is added to whatever the message holds, so a message that already ends in one
    // gives an empty line after it.
    QTest::newRow("empty message is an empty line") << "" << "\n";
    QTest::newRow("leading line feed kept") << "\nFIRMWARE UPDATE..." << "\nFIRMWARE UPDATE...\n";
    QTest::newRow("trailing line feed kept") << "Done!\n" << "Done!\n\n";
    // A CR directly before an LF belongs to the line break and is dropped; the rows below show any
    // other CR escaped.
    QTest::newRow("instrument reply with CR LF")
            << "Device name: #VER:PS:2.14\r\n" << "Device name: #VER:PS:2.14\n\n";
    QTest::newRow("installation output of two lines")
            << "Installing\r\nstep 2\n" << "Installing\nstep 2\n\n";
    QTest::newRow("bare CR escaped, it would overwrite the line")
            << "abc\rxy" << "abc\\x0dxy\n";
    // The line feed that logLines() appends does not turn this CR into part of a CR LF.
    QTest::newRow("CR at the end escaped") << "#AK\r" << "#AK\\x0d\n";
    QTest::newRow("escape sequence") << "\x1b[2Jreason" << "\\x1b[2Jreason\n";
    QTest::newRow("non-ASCII unchanged") << QString::fromUtf8("Grüße")
                                         << QString::fromUtf8("Grüße\n");
}

void tst_TextOutput::logLines()
{
    QFETCH(QString, message);
    QFETCH(QString, lines);

    QCOMPARE(TextOutput::logLines(message), lines);
}

void tst_TextOutput::tableAlignsColumns()
{
    const QString table = TextOutput::table({"Code", "IP", "DHCP"},
                                            {{"1100", "192.168.0.10", "1"},
                                             {"2100", "10.0.0.1", ""},
                                             {"4200", "10.20.0.50", "NA"}});
    const QStringList lines = table.split('\n');
    // Header and three rows each end in a line feed, so the split leaves a fifth, empty part.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.at(0), QStringLiteral("Code  IP            DHCP"));
    QCOMPARE(lines.at(1), QStringLiteral("1100  192.168.0.10  1"));
    // The last cell is empty, and no blanks may remain at the end of the line.
    QCOMPARE(lines.at(2), QStringLiteral("2100  10.0.0.1"));
    QCOMPARE(lines.at(3), QStringLiteral("4200  10.20.0.50    NA"));
}

void tst_TextOutput::tableEscapesControlCharacters()
{
    const QString table = TextOutput::table({"A", "B"}, {{"x\x1b[31my", "line1\nline2"}});
    // Widths count the escaped text: the first cell is shown with 10 characters, so "A" is
    // followed by 9 + 2 blanks.
    QCOMPARE(table, QStringLiteral("A           B\n"
                                   "x\\x1b[31my  line1\\x0aline2\n"));
}

void tst_TextOutput::logLinesWithPrefix_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("lines");

    const QString at = "192.168.0.10: ";
    QTest::newRow("one line") << "Try to connect..." << at + "Try to connect...\n";
    QTest::newRow("empty message: the address alone") << "" << at + "\n";
    QTest::newRow("every line of a message, an empty first one too")
            << "\nFIRMWARE UPDATE..." << at + "\n" + at + "FIRMWARE UPDATE...\n";
    // The message ends in a line feed, so a third, empty line follows, and it carries the address
    // too.
    QTest::newRow("installation output with CR LF")
            << "Installing\r\nstep 2\n" << at + "Installing\n" + at + "step 2\n" + at + "\n";
    QTest::newRow("bare CR escaped, the address stays in front")
            << "abc\rxy" << at + "abc\\x0dxy\n";
}

void tst_TextOutput::logLinesWithPrefix()
{
    QFETCH(QString, message);
    QFETCH(QString, lines);

    QCOMPARE(TextOutput::logLines(message, "192.168.0.10: "), lines);
    // A null prefix has to give the same as leaving the argument out.
    QCOMPARE(TextOutput::logLines(message, QString()), TextOutput::logLines(message));
}

QTEST_GUILESS_MAIN(tst_TextOutput)
#include "tst_textoutput.moc"
