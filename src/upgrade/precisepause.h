#pragma once

#include <chrono>

// Pauses that last at least their time and as little more as the host allows: the beamline's
// pause after each image line is most of a line's time, so a sleep's usual overshoot would add
// a tenth to every image.
namespace PrecisePause {

// Lowers the calling thread's timer slack while it lives, where the system has one, so that a
// sleep wakes close to its deadline.
class TimerSlack
{
public:
    TimerSlack();
    ~TimerSlack();
    TimerSlack(const TimerSlack &) = delete;
    TimerSlack &operator=(const TimerSlack &) = delete;

private:
    long m_previous = -1;
};

// Never ends before the deadline on the monotonic clock: sleeps until a little before it and
// spins the rest.
void pauseUntil(std::chrono::steady_clock::time_point deadline);
// Never shorter than the duration.
void pauseFor(std::chrono::nanoseconds duration);

} // namespace PrecisePause
