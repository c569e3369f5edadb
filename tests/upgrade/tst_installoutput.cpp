/*
 * Checks how installer output is divided between a progress number and text for the log, and how
 * raw bytes become text up to a NUL. Each row of the progress table goes through both progress
 * functions, so it ties the number found to the text left over.
 */
#include "upgrade/installoutput.h"

#include <QtTest>

class tst_InstallOutput : public QObject
{
    Q_OBJECT

private slots:
    void reportedProgress_data();
    void reportedProgress();
    void textUpToNul();
};

void tst_InstallOutput::reportedProgress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("progress"); // -1: no progress line
    QTest::addColumn<QString>("logged");

    QTest::newRow("one line") << "$:60\n" << 60 << "";
    QTest::newRow("two lines: the larger counts") << "$:60\n$:61\n" << 61 << "";
    QTest::newRow("falling values: the larger counts") << "$:70\n$:65\n" << 70 << "";
    QTest::newRow("text around a line") << "Erasing\n$:5\nWriting\n" << 5 << "Erasing\nWriting\n";
    QTest::newRow("not a number counts as 0") << "$:abc\n" << 0 << "";
    // The LF closes a progress line, so an unfinished one gives no value and stays in the text.
    QTest::newRow("line without its LF") << "$:80" << -1 << "$:80";
    QTest::newRow("plain text") << "Installing firmware\n" << -1 << "Installing firmware\n";
    QTest::newRow("empty marker is no line") << "$:\n" << -1 << "$:\n";
}

void tst_InstallOutput::reportedProgress()
{
    QFETCH(QString, text);
    QFETCH(int, progress);
    QFETCH(QString, logged);
    const std::optional<int> reported = InstallOutput::reportedProgress(text);
    // An absent value is mapped to -1, so a reported 0, as for "$:abc", stays distinct from no
    // progress line.
    QCOMPARE(reported ? *reported : -1, progress);
    QCOMPARE(InstallOutput::withoutProgressLines(text), logged);
}

void tst_InstallOutput::textUpToNul()
{
    QCOMPARE(InstallOutput::textUpToNul(QByteArray("#ACK\n")), QStringLiteral("#ACK\n"));
    // The length is passed because the constructor would otherwise stop at the NUL itself, and the
    // cut would go untested.
    QCOMPARE(InstallOutput::textUpToNul(QByteArray("#AC\0K\n", 6)), QStringLiteral("#AC"));
    QCOMPARE(InstallOutput::textUpToNul(QByteArray("\0", 1)), QString());
}

QTEST_GUILESS_MAIN(tst_InstallOutput)
#include "tst_installoutput.moc"
