/*
 * Checks the small decision functions behind an update queue: which rows may be updated together,
 * which files the dialog offers, how a progress number moves the bar, how a log file is named and
 * whether anything is queued. They are static calls whose results depend on their arguments alone,
 * so the rows need no window or device.
 */
#include "upgrade/updatequeue.h"

#include <QtTest>

class tst_UpdateQueue : public QObject
{
    Q_OBJECT

private slots:
    void compatible_data();
    void compatible();
    void firmwareFileFilter_data();
    void firmwareFileFilter();
    void progressValue_data();
    void progressValue();
    void logFileName();
    void hasQueued();
};

void tst_UpdateQueue::compatible_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("referenceRow");
    QTest::addColumn<bool>("compatible");

    QTest::newRow("same code") << "1900"
                               << "1900" << false << true;
    QTest::newRow("other code of the family") << "1900"
                                              << "1100" << false << false;
    // The comparison is case-sensitive, so differing letter case makes two codes differ.
    QTest::newRow("codes compared exactly") << "1A00"
                                            << "1a00" << false << false;
    QTest::newRow("driver: its own row") << "4200"
                                         << "4200" << true << true;
    // The codes are equal here as in the row above, and only referenceRow differs: a driver
    // matches itself and no other row, even one of the same code.
    QTest::newRow("driver: another driver") << "4200"
                                            << "4200" << false << false;
    QTest::newRow("bridge: another device") << "4100"
                                            << "1100" << false << false;
}

void tst_UpdateQueue::compatible()
{
    QFETCH(QString, reference);
    QFETCH(QString, code);
    QFETCH(bool, referenceRow);
    QFETCH(bool, compatible);
    QCOMPARE(UpdateQueue::compatible(reference, code, referenceRow), compatible);
}

void tst_UpdateQueue::firmwareFileFilter_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("filter");

    QTest::newRow("driver") << "4200"
                            << "Firmware files (*.hex);;All files (*.*)";
    QTest::newRow("bridge") << "4100"
                            << "Firmware files (*.hex);;All files (*.*)";
    // The leading digit does not decide the suffix: 1600 takes .flash, while 1100 and 1F80 take
    // .updt.
    QTest::newRow("quench detector") << "1600"
                                     << "Firmware files (*.flash);;All files (*.*)";
    QTest::newRow("power supply") << "1100"
                                  << "Firmware files (*.updt);;All files (*.*)";
    QTest::newRow("recovery power supply") << "1F80"
                                           << "Firmware files (*.updt);;All files (*.*)";
    QTest::newRow("beamline") << "2100"
                              << "Firmware files (*.flash);;All files (*.*)";
    // A code without a firmware suffix of its own is offered the general filter alone, as an
    // unknown code is.
    QTest::newRow("current transducer") << "3100"
                                        << "All files (*.*)";
    QTest::newRow("unknown code") << "ZZZZ"
                                  << "All files (*.*)";
}

void tst_UpdateQueue::firmwareFileFilter()
{
    QFETCH(QString, code);
    QFETCH(QString, filter);
    QCOMPARE(UpdateQueue::firmwareFileFilter(code), filter);
}

void tst_UpdateQueue::progressValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");

    // The values 0, 50, 70 and 100 replace the current one, even when that moves the bar back, as
    // from 90 to 70.
    QTest::newRow("0 sets") << 0 << 37 << 0;
    QTest::newRow("50 sets") << 50 << 3 << 50;
    QTest::newRow("70 sets") << 70 << 90 << 70;
    QTest::newRow("100 sets") << 100 << 4 << 100;
    QTest::newRow("1 adds") << 1 << 3 << 4;
    QTest::newRow("2 adds") << 2 << 1 << 3;
    // Other values are added and wrap modulo 101, since 100 is itself a valid position: 1 + 100 =
    // 101 gives 0.
    QTest::newRow("1 at 100 wraps to 0") << 1 << 100 << 0;
    // 60 + 50 = 110, and 110 - 101 = 9.
    QTest::newRow("60 adds to 50") << 60 << 50 << 9;
}

void tst_UpdateQueue::progressValue()
{
    QFETCH(int, value);
    QFETCH(int, current);
    QFETCH(int, expected);
    QCOMPARE(UpdateQueue::progressValue(value, current), expected);
}

void tst_UpdateQueue::logFileName()
{
    // The seconds are dropped, not rounded: 05:06:59 stays 05_06, so two logs begun in the same
    // minute get the same name.
    QCOMPARE(UpdateQueue::logFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 59))),
             QStringLiteral("update_log_2026_03_04_05_06.txt"));
}

void tst_UpdateQueue::hasQueued()
{
    // The second argument is the number of rows, which may differ from the number of flags; an
    // empty list has nothing queued whatever the row count.
    QVERIFY(!UpdateQueue::hasQueued({}, 3));
    // The flag that is set has index 2, outside the first two rows, so it does not count.
    QVERIFY(!UpdateQueue::hasQueued({false, false, true}, 2));
    // More rows than flags: the search must stop at the end of the list, and the flag at index 1
    // is found before that.
    QVERIFY(UpdateQueue::hasQueued({false, true}, 5));
}

QTEST_GUILESS_MAIN(tst_UpdateQueue)
#include "tst_updatequeue.moc"
