#include "cli/interruptnotifier.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

volatile std::sig_atomic_t earlierHandlerCalls = 0;

void earlierHandler(int)
{
    earlierHandlerCalls = earlierHandlerCalls + 1;
}

void (*currentHandler())(int)
{
    struct sigaction action = {};
    ::sigaction(SIGINT, nullptr, &action);
    return action.sa_handler;
}

} // namespace

// Ctrl+C as an event while the notifier is armed: reported once, the next one left to its
// usual effect, the earlier handling back after disarming.
class tst_InterruptNotifier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstInterruptionReported();
    void disarmGivesBackTheEarlierHandling();
    void oneArmedAtATime();
    void nothingBeforeArming();

private:
    struct sigaction m_saved = {};
};

void tst_InterruptNotifier::init()
{
    // A handler of the test's own stands for what the process had before.
    earlierHandlerCalls = 0;
    struct sigaction action = {};
    action.sa_handler = earlierHandler;
    sigemptyset(&action.sa_mask);
    QCOMPARE(::sigaction(SIGINT, &action, &m_saved), 0);
}

void tst_InterruptNotifier::cleanup()
{
    ::sigaction(SIGINT, &m_saved, nullptr);
}

void tst_InterruptNotifier::firstInterruptionReported()
{
    InterruptNotifier notifier;
    QSignalSpy spy(&notifier, &InterruptNotifier::signalInterrupted);
    QVERIFY(notifier.arm());
    QVERIFY(notifier.isArmed());
    QVERIFY(currentHandler() != earlierHandler);

    QCOMPARE(std::raise(SIGINT), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(earlierHandlerCalls, 0);
    // Taken once: a second Ctrl+C would end the process as without the notifier.
    QVERIFY(currentHandler() == SIG_DFL);
    QVERIFY(!spy.wait(100));
}

void tst_InterruptNotifier::disarmGivesBackTheEarlierHandling()
{
    InterruptNotifier notifier;
    QSignalSpy spy(&notifier, &InterruptNotifier::signalInterrupted);
    QVERIFY(notifier.arm());
    notifier.disarm();
    QVERIFY(!notifier.isArmed());
    QVERIFY(currentHandler() == earlierHandler);

    QCOMPARE(std::raise(SIGINT), 0);
    QCOMPARE(earlierHandlerCalls, 1);
    QVERIFY(!spy.wait(100));

    // Armed again later, it reports again.
    QVERIFY(notifier.arm());
    QCOMPARE(std::raise(SIGINT), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    notifier.disarm();
    QVERIFY(currentHandler() == earlierHandler);
}

void tst_InterruptNotifier::oneArmedAtATime()
{
    InterruptNotifier first;
    InterruptNotifier second;
    QVERIFY(first.arm());
    QVERIFY(!second.arm());
    QVERIFY(!second.isArmed());
    first.disarm();
    QVERIFY(second.arm());
    second.disarm();
    {
        // Destroyed while armed: the earlier handling comes back.
        InterruptNotifier scoped;
        QVERIFY(scoped.arm());
    }
    QVERIFY(currentHandler() == earlierHandler);
}

void tst_InterruptNotifier::nothingBeforeArming()
{
    InterruptNotifier notifier;
    QSignalSpy spy(&notifier, &InterruptNotifier::signalInterrupted);
    QCOMPARE(std::raise(SIGINT), 0);
    QCOMPARE(earlierHandlerCalls, 1);
    // A Ctrl+C from before arming is no interruption of what follows.
    QVERIFY(notifier.arm());
    QVERIFY(!spy.wait(200));
    notifier.disarm();
}

QTEST_GUILESS_MAIN(tst_InterruptNotifier)
#include "tst_interruptnotifier.moc"
