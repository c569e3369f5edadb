/*
 * Switches the processor's mode through the bridge's pin port and loads the bootloader through its
 * data tunnel. Both jobs block and use the same socket, so each disconnects after its exchange to
 * leave it free for the other. setState stores the host address that loadBootloader connects to,
 * so it has to come first. Failures are reported through signalError and not through a return
 * value.
 */
#include "dspprogmode.h"

#include "socketwaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE needs.
static void initBootloaderResource()
{
    Q_INIT_RESOURCE(core);
}

namespace {

void ensureBootloaderResource()
{
    // The resource is registered on first use, and once even if several threads arrive together.
    static std::once_flag once;
    std::call_once(once, initBootloaderResource);
}

// The states of the last step of each mode, indexed by mode.
constexpr quint32 modeStates[] = {
        XPort::statesNormal, XPort::statesProgCommunication, XPort::statesProgControl};

bool isMode(int mode)
{
    // Guards the index into modeStates, so the mode values must run from 0 in the order of that
    // table.
    return mode >= dspProgMode::Normal && mode <= dspProgMode::ProgControl;
}

} // namespace

dspProgMode::dspProgMode(QObject *parent)
    : QObject(parent)
{}

void dspProgMode::setTiming(const Timing &newTiming)
{
    timing = newTiming;
}

void dspProgMode::setBootloaderPath(const QString &path)
{
    bootloaderPath = path;
}

QList<QByteArray> dspProgMode::pinCommands(int mode)
{
    if (!isMode(mode))
        return {};
    // The order matters: directions and active levels are set before any state, and the reset
    // states go out before those of the mode.
    return {XPort::pinCommand(XPort::setDirectionsCommand, XPort::allOutputs),
            XPort::pinCommand(XPort::setActiveLevelsCommand, XPort::activeHigh),
            XPort::pinCommand(XPort::setStatesCommand, XPort::statesReset),
            XPort::pinCommand(XPort::setStatesCommand, modeStates[mode])};
}

// Must match pinCommands entry for entry, since applyPinCommands compares the reply at index i
// with the command at index i.
QList<QByteArray> dspProgMode::pinReplies(int mode)
{
    if (!isMode(mode))
        return {};
    return {XPort::pinReply(XPort::setDirectionsCommand, XPort::allOutputs),
            XPort::pinReply(XPort::setActiveLevelsCommand, XPort::activeHigh),
            XPort::pinReply(XPort::setStatesCommand, XPort::statesReset),
            XPort::pinReply(XPort::setStatesCommand, modeStates[mode])};
}

void dspProgMode::setState(int mode, const QString &address)
{
    // Stored before the mode is checked, so even a call with an unknown mode changes the address
    // for later calls.
    hostAddress = address;
    if (!isMode(mode)) {
        emit signalError(tr("ERROR: unknown DSP mode %1!").arg(mode));
        return;
    }
    applyPinCommands(pinCommands(mode), pinReplies(mode));
}

void dspProgMode::step()
{
    emit signalIncreaseProgressBar();
    // Keeps the interface responsive during the blocking waits, but it also means that other
    // handlers can run in the middle of a pin sequence.
    QCoreApplication::processEvents();
}

void dspProgMode::applyPinCommands(const QList<QByteArray> &commands,
                                   const QList<QByteArray> &replies)
{
    bool connected = false;
    for (int attempt = 0; attempt < XPort::pinConnectAttempts && !connected; ++attempt) {
        step();
        connected = DspSocket::connectWithin(
                socket, hostAddress, XPort::pinPort, timing.pinConnectWaitMs);
    }
    if (!connected) {
        emit signalError(tr("ERROR: Connection to port %1 failed!").arg(XPort::pinPort));
        return;
    }

    // A wrong reply is reported; the remaining commands still go out.
    for (int i = 0; i < commands.size(); ++i) {
        DspSocket::pause(timing.pinCommandPauseMs);
        socket.write(commands.at(i));
        DspSocket::waitUntilWritten(socket, timing.writeWaitMs);
        DspSocket::waitForData(socket, timing.pinReplyWaitMs);
        // Everything received so far must equal the expected reply, so a missing or partial one is
        // reported as well.
        if (socket.readAll() != replies.at(i))
            emit signalError(tr("ERROR: GPIO not configured correctly!"));
        step();
    }
    DspSocket::disconnectWithin(socket, timing.writeWaitMs);
}

bool dspProgMode::connectTunnel()
{
    for (int attempt = 1;; ++attempt) {
        if (DspSocket::connectWithin(
                    socket, hostAddress, XPort::tunnelPort, timing.tunnelConnectWaitMs))
            return true;
        step();
        if (attempt >= DspBoot::connectAttempts)
            return false;
        // Pauses lie between attempts and not after the last: 11 attempts make 10 pauses, or 5
        // seconds at 500 ms each.
        DspSocket::pause(timing.tunnelRetryPauseMs);
    }
}

void dspProgMode::loadBootloader()
{
    if (!connectTunnel()) {
        emit signalError(tr("ERROR: Connection to port %1 failed!").arg(XPort::tunnelPort));
        return;
    }
    emit signalIncreaseProgressBar();
    DspSocket::pause(timing.settlePauseMs);
    emit signalIncreaseProgressBar();

    // The boot ROM measures the rate on this character and echoes it.
    socket.write(QByteArray(1, DspBoot::autobaudCharacter));
    socket.flush();
    DspSocket::waitUntilWritten(socket, timing.writeWaitMs);
    DspSocket::waitForData(socket, timing.echoWaitMs);
    // Exactly one echoed character is accepted; with anything else the image is not sent.
    if (socket.readAll() != QByteArray(1, DspBoot::autobaudCharacter)) {
        DspSocket::disconnectWithin(socket, timing.writeWaitMs);
        emit signalError(tr("ERROR: autobaud failed!"));
        return;
    }

    emit signalIncreaseProgressBar();
    // Has to run before the file is opened, because a resource path cannot be found until its
    // resource is registered.
    ensureBootloaderResource();
    QFile image(bootloaderPath);
    if (!image.open(QIODevice::ReadOnly)) {
        DspSocket::disconnectWithin(socket, timing.writeWaitMs);
        emit signalError(tr("ERROR: Bootloader File not found!"));
        return;
    }
    const QByteArray stream = image.readAll();
    image.close();
    emit signalIncreaseProgressBar();
    socket.write(stream);
    DspSocket::waitUntilWritten(socket, timing.writeWaitMs);
    // The result is ignored on purpose of the flow: no answer yet is no error, and
    // discardUntilQuiet copes with both cases.
    socket.waitForReadyRead(timing.imageReplyWaitMs);

    // The socket stays connected until the output stops or the time limit is reached, and an error
    // is emitted only after disconnecting.
    const bool quiet = discardUntilQuiet();
    DspSocket::disconnectWithin(socket, timing.writeWaitMs);
    if (!quiet)
        emit signalError(tr("ERROR: DSP did not fall silent after the bootloader!"));
}

// What the processor prints once the loader starts is not read. A pass is one wait of at most
// drainQuietMs; the first passes move the progress bar.
bool dspProgMode::discardUntilQuiet()
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (int pass = 0;; ++pass) {
        // Pending data is emptied before the wait, so that the wait reports only new output.
        socket.readAll();
        if (pass < DspBoot::drainProgressPasses)
            emit signalIncreaseProgressBar();
        // A wait that ends without data counts as silence, and so does a connection closed by the
        // other side.
        if (!socket.waitForReadyRead(timing.drainQuietMs))
            return true;
        // Tested only after new data arrived, so the total can exceed maxDrainMs by up to one
        // wait: just under 65 seconds for 60000 and 5000.
        if (elapsed.elapsed() >= timing.maxDrainMs)
            return false;
    }
}
