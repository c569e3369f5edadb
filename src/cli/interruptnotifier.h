#pragma once

#include <QObject>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

// Turns the terminal's Ctrl+C (SIGINT) into a signal on the event loop while armed, so that a
// long run can end in order. Only the first SIGINT is taken: a second one ends the process as
// it would without the notifier. One notifier of the process may be armed at a time; on systems
// without POSIX signals arming fails and Ctrl+C keeps its usual effect.
class InterruptNotifier : public QObject
{
    Q_OBJECT

public:
    explicit InterruptNotifier(QObject *parent = nullptr);
    ~InterruptNotifier() override;

    // True when SIGINT now reaches signalInterrupted.
    bool arm();
    // Gives SIGINT back to the handling it had before arm().
    void disarm();
    bool isArmed() const { return m_armed; }

signals:
    void signalInterrupted();

private:
    void onWoken();

    QSocketNotifier *m_notifier = nullptr;
    bool m_armed = false;
};
