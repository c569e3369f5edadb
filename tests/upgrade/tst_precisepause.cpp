/*
 * Checks that a pause is never shorter than asked, with the timer slack as it was and lowered, and
 * that a deadline already past does not block. A second test checks that the slack object changes
 * the setting only while it lives.
 */
#include "upgrade/precisepause.h"

#include <QtTest>

#include <chrono>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

class tst_PrecisePause : public QObject
{
    Q_OBJECT

private slots:
    void neverShorter_data();
    void neverShorter();
    void timerSlackLoweredAndRestored();
};

void tst_PrecisePause::neverShorter_data()
{
    QTest::addColumn<int>("microseconds");
    QTest::addColumn<bool>("slackLowered");

    QTest::newRow("1 ms") << 1000 << false;
    QTest::newRow("1 ms, slack lowered") << 1000 << true;
    QTest::newRow("shorter than the spin") << 50 << true;
    QTest::newRow("3 ms") << 3000 << true;
}

// A bound, not a timing goal: on the monotonic clock no pause ends early.
void tst_PrecisePause::neverShorter()
{
    QFETCH(int, microseconds);
    QFETCH(bool, slackLowered);
    using Clock = std::chrono::steady_clock;
    // Held at function scope, so a lowered slack covers all 50 pauses; a null pointer leaves the
    // thread's setting alone.
    std::unique_ptr<PrecisePause::TimerSlack> slack;
    if (slackLowered)
        slack = std::make_unique<PrecisePause::TimerSlack>();
    const std::chrono::microseconds duration(microseconds);
    for (int i = 0; i < 50; ++i) {
        const Clock::time_point start = Clock::now();
        PrecisePause::pauseFor(duration);
        const Clock::duration lasted = Clock::now() - start;
        QVERIFY2(lasted >= duration,
                 qPrintable(QString::number(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(lasted).count())));
    }
    // A deadline that has passed ends the pause at once.
    const Clock::time_point before = Clock::now();
    PrecisePause::pauseUntil(before - std::chrono::seconds(1));
    // A pause that took the distance to the deadline without its sign would wait a full second and
    // fail here.
    QVERIFY(Clock::now() - before < std::chrono::seconds(1));
}

void tst_PrecisePause::timerSlackLoweredAndRestored()
{
#ifdef Q_OS_LINUX
    // This prctl call returns the calling thread's slack in nanoseconds as its result, and a
    // negative result means failure.
    const long before = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    QVERIFY(before > 0);
    {
        const PrecisePause::TimerSlack slack;
        // 1 ns is the smallest slack that can be set, since Linux takes 0 as a request for the
        // thread's default.
        QCOMPARE(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1L);
    }
    // The inner scope has ended, so the destructor has run on the same thread that was changed.
    QCOMPARE(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), before);
#else
    QSKIP("the timer slack is a Linux setting");
#endif
}

QTEST_GUILESS_MAIN(tst_PrecisePause)
#include "tst_precisepause.moc"
