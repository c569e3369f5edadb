#include "xportconfiguration.h"

#include "socketwaits.h"

#include <QElapsedTimer>

namespace {

QByteArray enter()
{
    return QByteArray(XPort::enterKey);
}

} // namespace

xPortConfiguration::xPortConfiguration(QObject *parent)
    : QObject(parent)
{}

void xPortConfiguration::setTiming(const Timing &newTiming)
{
    timing = newTiming;
}

bool xPortConfiguration::setBaudrate(const QString &address, int baudrate)
{
    lastError.clear();
    reached = false;
    baudText = QString::number(baudrate);
    answerPending = false;
    promptSeen = false;

    if (!DspSocket::connectWithin(socket, address, XPort::setupPort, timing.connectWaitMs))
        return true;
    reached = true;
    dialogue.start();

    // Enter for setup mode, then one read of the main menu.
    sendFirst = false;
    if (!exchange(enter(), XPort::setupModePrompt) || !exchange(QByteArray(), XPort::menuPrompt))
        return false;

    // The serial channel's questions: the rate, then Enter for each further question until the
    // main menu is back; then store and leave.
    sendFirst = true;
    answerPending = true;
    promptSeen = false;
    if (!exchange(XPort::channelMenuChoice, XPort::baudratePrompt))
        return false;
    answerPending = true;
    promptSeen = false;
    if (!exchange(baudText.toLocal8Bit(), XPort::menuPrompt))
        return false;
    answerPending = true;
    if (!exchange(XPort::saveAndExitChoice, QByteArray()))
        return false;

    DspSocket::pause(timing.settlePauseMs);
    return true;
}

// Without the awaited text (while no earlier step has seen its own), Enter is pressed again.
// Reading first, the answers of all the reads go out once the text has come: Enters for the
// repeated reads, then the step's own answer.
bool xPortConfiguration::exchange(const QByteArray &answer, const QByteArray &awaited)
{
    int reads = 0;
    if (sendFirst) {
        QByteArray next = answer;
        for (;;) {
            sendAnswer(next);
            readUntilQuiet();
            ++reads;
            if (received.contains(awaited)) {
                promptSeen = true;
                return true;
            }
            if (promptSeen)
                return true;
            if (!mayRetry(awaited, reads))
                return false;
            next = enter();
        }
    }

    for (;;) {
        readUntilQuiet();
        ++reads;
        if (received.contains(awaited)) {
            promptSeen = true;
            break;
        }
        if (promptSeen)
            break;
        if (!mayRetry(awaited, reads))
            return false;
    }
    for (int i = 1; i < reads; ++i)
        sendAnswer(enter());
    sendAnswer(answer);
    return true;
}

qint64 xPortConfiguration::dialogueLeftMs() const
{
    return timing.maxDialogueMs - dialogue.elapsed();
}

bool xPortConfiguration::mayRetry(const QByteArray &awaited, int reads)
{
    const QString text = QString::fromLatin1(awaited);
    if (dialogueLeftMs() <= 0) {
        lastError = tr("ERROR: Setup mode on port %1 did not show \"%2\" within %3 s!")
                            .arg(XPort::setupPort)
                            .arg(text)
                            .arg(timing.maxDialogueMs / 1000.0);
        return false;
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        lastError = tr("ERROR: Setup mode on port %1 closed before \"%2\"!")
                            .arg(XPort::setupPort)
                            .arg(text);
        return false;
    }
    if (reads >= XPort::maxReadsPerStep) {
        lastError = tr("ERROR: Setup mode on port %1 did not show \"%2\" after %3 reads!")
                            .arg(XPort::setupPort)
                            .arg(text)
                            .arg(reads);
        return false;
    }
    return true;
}

// An answer goes with its own text once, right after it was set pending; otherwise the key
// is a bare Enter. An empty answer writes nothing but still counts as a step.
void xPortConfiguration::sendAnswer(const QByteArray &answer)
{
    if (!answer.isEmpty()) {
        DspSocket::pause(timing.keyPauseMs);
        QByteArray bytes;
        if (answerPending) {
            bytes = answer + enter();
            answerPending = false;
        } else {
            bytes = enter();
        }
        socket.write(bytes);
        DspSocket::waitUntilWritten(socket, timing.writeWaitMs);
    }
    emit signalIncreaseProgressBar();
}

// Collects until one quiet wait passes without data, or the connection ends; a module that
// never falls silent is cut off after maxReadMs or maxReadBytes, and at the end of the
// dialogue's time.
void xPortConfiguration::readUntilQuiet()
{
    received = socket.readAll();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timing.maxReadMs && dialogueLeftMs() > 0 &&
           received.size() < XPort::maxReadBytes &&
           socket.waitForReadyRead(int(qMin<qint64>(timing.quietWaitMs, dialogueLeftMs()))))
        received += socket.readAll();
}
