/*
 * Feeds UpgradePace fixed step times and small generated files and compares its answers with
 * figures that follow from the rows. No clock is read: the times are milliseconds passed in, so
 * the results are exact and do not depend on the speed of the host. The tests that need files
 * share one temporary folder, which initTestCase() checks before any of them runs. A missing value
 * and a zero are kept apart throughout, the first meaning that nothing can be said.
 */
#include "ui/upgradepace.h"

#include "../upgrade/driverlab.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The time left of an upgrade's long phase: the pace of its steps, the steps a driver's HEX file
// and a beamline image give, and how the time is written.
class tst_UpgradePace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void estimateFromThePace_data();
    void estimateFromThePace();
    void driverSteps_data();
    void driverSteps();
    void beamlineSteps_data();
    void beamlineSteps();
    void unreadableFilesGiveNoSteps();
    void durationText_data();
    void durationText();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

void tst_UpgradePace::initTestCase()
{
    QVERIFY(dir.isValid());
}

// Returns an empty path if the file cannot be opened or fewer bytes were written than asked. An
// existing file of that name is replaced, so rows can use the same name again.
QString tst_UpgradePace::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void tst_UpgradePace::estimateFromThePace_data()
{
    QTest::addColumn<int>("expected");
    // Milliseconds that the work after this phase is expected to take; they are added to the
    // estimate.
    QTest::addColumn<qint64>("tail");
    QTest::addColumn<QList<qint64>>("steps"); // times of the steps; the phase starts at 1000
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("left"); // -1: no estimate

    QTest::newRow("two steps: too few for an estimate")
            << 10 << qint64(0) << QList<qint64>{2000, 3000} << qint64(3000) << qint64(-1);
    // Three steps between 1000 and 4000 make 1000 ms a step. Seven of the ten are left, hence
    // 7000.
    QTest::newRow("three steps of a second: seven seconds left")
            << 10 << qint64(0) << QList<qint64>{2000, 3000, 4000} << qint64(4000) << qint64(7000);
    // The estimate runs from the last step and shrinks with the clock: 4000 + 7 * 1000 - 4500 =
    // 6500. The pace stays at 1000 ms until another step comes.
    QTest::newRow("half a second after the last step: less")
            << 10 << qint64(0) << QList<qint64>{2000, 3000, 4000} << qint64(4500) << qint64(6500);
    QTest::newRow("what follows the phase is added")
            << 10 << qint64(10000) << QList<qint64>{2000, 3000, 4000} << qint64(4000)
            << qint64(17000);
    // (7000 - 1000) / 3 gives 2000 ms a step, and three steps are left: 6000. The last gap of 4000
    // ms alone would give 12000.
    QTest::newRow("uneven steps: their mean pace")
            << 6 << qint64(0) << QList<qint64>{1500, 3000, 7000} << qint64(7000) << qint64(6000);
    // The one step left was due at 5000, so at 60000 the sum is -55000 and is held at 0.
    QTest::newRow("late past the expected pace: nothing below zero")
            << 4 << qint64(0) << QList<qint64>{2000, 3000, 4000} << qint64(60000) << qint64(0);
    QTest::newRow("every expected step gone: no estimate")
            << 3 << qint64(0) << QList<qint64>{2000, 3000, 4000} << qint64(4000) << qint64(-1);
    QTest::newRow("a phase of no steps is not measured")
            << 0 << qint64(0) << QList<qint64>{2000, 3000, 4000} << qint64(4000) << qint64(-1);
}

void tst_UpgradePace::estimateFromThePace()
{
    QFETCH(int, expected);
    QFETCH(qint64, tail);
    QFETCH(QList<qint64>, steps);
    QFETCH(qint64, now);
    QFETCH(qint64, left);

    UpgradePace pace;
    // Before start() there is no estimate, not even zero.
    QVERIFY(!pace.remainingMs(now));
    pace.start(expected, 1000, tail);
    // A phase with no expected steps is not taken up, and the steps reported to it below must
    // leave it so.
    QCOMPARE(pace.isMeasuring(), expected > 0);
    for (qint64 at : steps)
        pace.step(at);
    const std::optional<qint64> remaining = pace.remainingMs(now);
    QCOMPARE(remaining.has_value(), left >= 0);
    if (remaining)
        QCOMPARE(*remaining, left);

    // After reset() the steps already seen no longer count, even where an estimate stood a moment
    // before.
    pace.reset();
    QVERIFY(!pace.isMeasuring());
    QVERIFY(!pace.remainingMs(now));
}

void tst_UpgradePace::driverSteps_data()
{
    QTest::addColumn<QList<int>>("blockSizes"); // bytes, each block at a page boundary of its own
    QTest::addColumn<int>("steps");

    // As the flash loader counts them: a step before packet 52, 103, ... of each block.
    QTest::newRow("one page: sixteen packets, no step") << QList<int>{512} << 0;
    // A packet carries 32 bytes. The number of steps in a block is (packets - 1) / 51, rounded
    // down: 50 / 51 is 0 here, and 51 / 51 is 1 in the next row.
    QTest::newRow("51 packets: no step") << QList<int>{51 * 32} << 0;
    QTest::newRow("52 packets: one step") << QList<int>{52 * 32} << 1;
    QTest::newRow("2000 bytes: 63 packets over four pages, one step") << QList<int>{2000} << 1;
    // 255 / 51 = 5, the fifth step coming right before the last packet.
    QTest::newRow("8 KiB: 256 packets, five steps") << QList<int>{8192} << 5;
    QTest::newRow("each block counts on its own") << QList<int>{52 * 32, 52 * 32, 40} << 2;
}

void tst_UpgradePace::driverSteps()
{
    QFETCH(QList<int>, blockSizes);
    QFETCH(int, steps);

    QList<DriverLab::Block> blocks;
    // Counts words of two bytes, 256 to a page. After 2000 bytes, or 1000 words, the next block
    // starts 1000 / 256 + 2 = 5 pages on; the data reaches into the fourth, so the fifth stays
    // free.
    qint32 address = DriverLab::firstProgrammableWord;
    for (int size : blockSizes) {
        blocks.append({address, DriverLab::pattern(size, quint32(size))});
        // A gap of one page keeps the blocks apart.
        address += (size / 2 / 256 + 2) * 256;
    }
    const QString path = dir.filePath(QStringLiteral("Varnox_Control_DSP.hex"));
    QVERIFY(DriverLab::writeHexFile(path, blocks));
    QCOMPARE(UpgradePace::driverSteps(path), std::optional<int>(steps));
}

void tst_UpgradePace::beamlineSteps_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("steps");

    // A step covers lines / 70 lines, rounded down but at least one. For 139 that is 1 and gives
    // 139 steps, for 140 it is 2 and gives 70, for 7001 it is 100 and gives 70.
    QTest::newRow("fewer than 70 lines: a step a line") << 6 << 6;
    QTest::newRow("70 lines") << 70 << 70;
    QTest::newRow("139 lines: still a step a line") << 139 << 139;
    QTest::newRow("140 lines: a step every two") << 140 << 70;
    QTest::newRow("7001 lines: a step every hundred") << 7001 << 70;
}

void tst_UpgradePace::beamlineSteps()
{
    QFETCH(int, lines);
    QFETCH(int, steps);

    // The counter is cut to four digits and padded with zeros, so the lines are equally long; each
    // ends in CR LF.
    QByteArray image;
    for (int line = 0; line < lines; ++line)
        image +=
                "S3090000" + QByteArray::number(line % 10000).rightJustified(4, '0') + "0102F0\r\n";
    const QString path = writeFile(QStringLiteral("image.flash"), image);
    QVERIFY(!path.isEmpty());
    QCOMPARE(UpgradePace::beamlineSteps(path), std::optional<int>(steps));
}

void tst_UpgradePace::unreadableFilesGiveNoSteps()
{
    // These give no value at all, unlike a readable driver of one page, whose answer is a real 0.
    const QString missing = dir.filePath(QStringLiteral("missing.hex"));
    QVERIFY(!UpgradePace::driverSteps(missing));
    QVERIFY(!UpgradePace::beamlineSteps(missing));
    // A folder exists but has no content to read as a file.
    QVERIFY(!UpgradePace::driverSteps(dir.path()));
    const QString broken = writeFile(QStringLiteral("broken.hex"), ":10000000NOTHEX\n");
    QVERIFY(!UpgradePace::driverSteps(broken));
}

void tst_UpgradePace::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << qint64(0) << "0 s";
    // Parts of a second round up, so "0 s" is shown for zero and not while time is still left.
    QTest::newRow("a part of a second is a second") << qint64(1) << "1 s";
    QTest::newRow("42 s") << qint64(42000) << "42 s";
    // Rounding comes before the split into minutes: 59500 ms becomes 60 s and then "1 min 00 s",
    // not "60 s". Beside minutes the seconds have two digits.
    QTest::newRow("59.5 s rounds up to a minute") << qint64(59500) << "1 min 00 s";
    QTest::newRow("a driver's run") << qint64(88000) << "1 min 28 s";
    QTest::newRow("ten minutes and five seconds") << qint64(605000) << "10 min 05 s";
}

void tst_UpgradePace::durationText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(UpgradePace::durationText(ms), text);
}

// Nothing here needs a window, so the test runs on a plain core application.
QTEST_GUILESS_MAIN(tst_UpgradePace)
#include "tst_upgradepace.moc"
