/*
 * Sleeps to shortly before a deadline, then spins on the steady clock until it is reached. A
 * relative pause is turned into a deadline first and shares that wait. On Linux, a slack object
 * alive on the same thread makes the sleep wake closer to its target.
 */
#include "precisepause.h"

#include "upgradeprotocol.h"

#include <QtGlobal>

#include <thread>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <ctime>
#include <sys/prctl.h>
#endif

namespace PrecisePause {

TimerSlack::TimerSlack()
{
#ifdef Q_OS_LINUX
    m_previous = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (m_previous >= 0)
        prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
#endif
}

TimerSlack::~TimerSlack()
{
#ifdef Q_OS_LINUX
    // Zero would select the default slack and -1 means the read failed, so neither is written
    // back.
    if (m_previous > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(m_previous), 0, 0, 0);
#endif
}

void pauseFor(std::chrono::nanoseconds duration)
{
    if (duration.count() > 0)
        pauseUntil(std::chrono::steady_clock::now() + duration);
}

void pauseUntil(std::chrono::steady_clock::time_point deadline)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point wake = deadline - std::chrono::microseconds(Upgrade::pauseSpinUs);
    if (wake > Clock::now()) {
#ifdef Q_OS_LINUX
        // The standard library's steady clock is CLOCK_MONOTONIC here.
        const auto sinceEpoch =
                std::chrono::duration_cast<std::chrono::nanoseconds>(wake.time_since_epoch())
                        .count();
        timespec until{};
        until.tv_sec = time_t(sinceEpoch / 1000000000);
        until.tv_nsec = long(sinceEpoch % 1000000000);
        // The deadline is absolute, so a sleep restarted after a signal does not grow longer.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
#else
        std::this_thread::sleep_until(wake);
#endif
    }
    while (Clock::now() < deadline) {
    }
}

} // namespace PrecisePause
