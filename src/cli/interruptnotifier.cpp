#include "interruptnotifier.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

// The handler's only work is one byte into this pair; the event loop reads the other end.
int wakePair[2] = {-1, -1};
struct sigaction previousAction;
bool taken = false; //!< one armed notifier in the process; GUI thread only

void onInterruptSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    const ssize_t written = ::write(wakePair[1], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

// Made once and kept open for the life of the process: a handler still running on another
// thread while the notifier is disarmed must never write into a reused descriptor.
bool openPair()
{
    if (wakePair[0] >= 0)
        return true;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return false;
    for (const int fd : pair) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wakePair[0] = pair[0];
    wakePair[1] = pair[1];
    return true;
}

void drainPair()
{
    char bytes[16];
    while (::read(wakePair[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace
#endif

InterruptNotifier::InterruptNotifier(QObject *parent)
    : QObject(parent)
{}

InterruptNotifier::~InterruptNotifier()
{
    disarm();
}

bool InterruptNotifier::arm()
{
#ifdef Q_OS_UNIX
    if (m_armed)
        return true;
    if (taken)
        return false;
    if (!openPair())
        return false;
    // A byte left from an earlier arming is no new interruption.
    drainPair();
    m_notifier = new QSocketNotifier(wakePair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptNotifier::onWoken);

    struct sigaction action = {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    // The handler runs once; the next SIGINT has the default effect again.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    if (::sigaction(SIGINT, &action, &previousAction) != 0) {
        delete m_notifier;
        m_notifier = nullptr;
        return false;
    }
    taken = true;
    m_armed = true;
    return true;
#else
    return false;
#endif
}

void InterruptNotifier::disarm()
{
#ifdef Q_OS_UNIX
    if (!m_armed)
        return;
    ::sigaction(SIGINT, &previousAction, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    taken = false;
    m_armed = false;
#endif
}

void InterruptNotifier::onWoken()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    bool woken = false;
    while (::read(wakePair[0], bytes, sizeof bytes) > 0)
        woken = true;
    if (woken)
        emit signalInterrupted();
#endif
}
