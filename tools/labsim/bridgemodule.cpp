/*
 * Holds one module's pin registers and serial rate and derives from them who hears the tunnel. A
 * pin command changes a register in applyPinCommand(), and updateProcessors() turns the new levels
 * into reset and boot transitions of the two processors. Tunnel bytes enter through fromTunnel(),
 * go to the processor listeningProcessor() picks, and answers leave by the toTunnel() signal. Port
 * refusals are flags announced by listenersChanged(), which is emitted after the flag is set
 * because receivers read the flag.
 */
#include "bridgemodule.h"

#include "dspprocessor.h"
#include "labsimlog.h"
#include "modulewire.h"

#include <QJsonArray>
#include <QTimer>

// m_record is declared before m_processors, so it is already constructed when the processors are
// given it.
BridgeModule::BridgeModule(const LabModule &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_baud(config.baud)
    , m_processors{new DspProcessor(ModuleWire::CommunicationDsp, config, m_record, this),
                   new DspProcessor(ModuleWire::ControlDsp, config, m_record, this)}
{
    for (DspProcessor *processor : m_processors)
        connect(processor, &DspProcessor::transmit, this, &BridgeModule::toTunnel);
    m_tunnelOpening = new QTimer(this);
    m_tunnelOpening->setSingleShot(true);
    connect(m_tunnelOpening, &QTimer::timeout, this, [this] {
        m_tunnelRefused = false;
        qCDebug(lcLab) << "module tunnel open again";
        emit listenersChanged();
    });
}

void BridgeModule::storeBaud(int baud)
{
    m_baud = baud;
    qCDebug(lcLab) << "module baud rate stored:" << baud;
    // The flag stays set until powerUp(), so further stores change the rate without announcing the
    // refusal again.
    if (m_config.setup == SetupFault::RefuseAfterStore && !m_setupRefused) {
        m_setupRefused = true;
        emit listenersChanged();
    }
}

bool BridgeModule::applyPinCommand(quint8 command, quint32 mask, quint32 value, quint32 *result)
{
    quint32 *target = nullptr;
    switch (command) {
    case ModuleWire::SetDirections:
        target = &m_directions;
        break;
    case ModuleWire::SetActiveLevels:
        target = &m_activeLevels;
        break;
    case ModuleWire::SetStates:
        target = &m_states;
        break;
    default:
        return false;
    }
    // Bits outside the mask or outside PinBits keep their value. With both low bits in PinBits,
    // register 2, mask 3 and value 1 give (2 & ~3) | (1 & 3) = 1.
    const quint32 touched = mask & ModuleWire::PinBits;
    *target = (*target & ~touched) | (value & touched);
    *result = *target;
    // Runs after the register is written, since the levels are computed from all three registers;
    // it may emit listenersChanged() before this call returns.
    updateProcessors();
    return true;
}

quint32 BridgeModule::pinLevels() const
{
    // An output is high where state and active-level bits differ: state 1 with active level 0 is
    // high, state 1 with active level 1 is low. A pin whose direction bit is 0 reads high whatever
    // its state, so with all registers 0 the reset pin is high and nothing is held.
    const quint32 driven = m_directions & (m_states ^ m_activeLevels);
    return (driven | ~m_directions) & ModuleWire::PinBits;
}

void BridgeModule::updateProcessors()
{
    const quint32 levels = pinLevels();
    // Reset is active low. m_resetHeld makes this act on the edge, so further pin commands during
    // a reset do not call holdReset() again.
    if (!(levels & ModuleWire::ResetPin)) {
        if (!m_resetHeld) {
            m_resetHeld = true;
            for (DspProcessor *processor : m_processors)
                processor->holdReset();
        }
        return;
    }
    // Without a preceding reset a boot pin change has no effect. A client has to pull reset low,
    // set the boot pins, then let reset go high.
    if (!m_resetHeld)
        return;
    // Out of reset: each processor samples its boot pin once, now.
    m_resetHeld = false;
    // A boot pin is active low too: a low pin passes true. The samples must be taken before the
    // inBootMode() checks below, which decide whether the tunnel closes.
    m_processors[0]->releaseReset(!(levels & ModuleWire::CommunicationBootPin));
    m_processors[1]->releaseReset(!(levels & ModuleWire::ControlBootPin));
    if (m_config.tunnelClosedMs > 0 &&
        (m_processors[0]->inBootMode() || m_processors[1]->inBootMode())) {
        m_tunnelRefused = true;
        // Starting a timer that is already running begins the full interval again, so a second
        // boot entry extends the closed time.
        m_tunnelOpening->start(m_config.tunnelClosedMs);
        qCDebug(lcLab) << "module tunnel closed for" << m_config.tunnelClosedMs << "ms";
        emit listenersChanged();
    }
}

QString BridgeModule::pinMode() const
{
    if (m_resetHeld)
        return QStringLiteral("reset");
    const bool communication = m_processors[0]->inBootMode();
    const bool control = m_processors[1]->inBootMode();
    if (communication && control)
        return QStringLiteral("bootBoth");
    if (communication)
        return QStringLiteral("bootCommunication");
    if (control)
        return QStringLiteral("bootControl");
    return QStringLiteral("normal");
}

DspProcessor *BridgeModule::listeningProcessor() const
{
    // One processor in boot mode has the line; two would talk over each other.
    if (m_resetHeld || m_baud != ModuleWire::ProcessorBaud)
        return nullptr;
    const bool communication = m_processors[0]->inBootMode();
    const bool control = m_processors[1]->inBootMode();
    // Equal values mean neither or both are in boot mode, and neither case has a single processor
    // to hand the bytes to.
    if (communication == control)
        return nullptr;
    return communication ? m_processors[0] : m_processors[1];
}

BridgeModule::Listener BridgeModule::listener() const
{
    if (m_resetHeld)
        return Listener::Nobody;
    // With no processor in boot mode the driver listens at whatever rate is stored; the rate check
    // in listeningProcessor() matters only for boot mode.
    if (!m_processors[0]->inBootMode() && !m_processors[1]->inBootMode())
        return Listener::Driver;
    return listeningProcessor() ? Listener::Processor : Listener::Nobody;
}

void BridgeModule::fromTunnel(const QByteArray &bytes, const void *source)
{
    // Meant for callers that have already ruled out Listener::Driver, as in that state no
    // processor is found and the bytes would be counted as unheard.
    if (DspProcessor *processor = listeningProcessor())
        processor->receive(bytes, source);
    else
        m_record.countUnheard(bytes.size());
}

void BridgeModule::tunnelClosed(const void *source)
{
    // Both are told, because the processor on the line may have changed since this source last
    // sent.
    for (DspProcessor *processor : m_processors)
        processor->connectionClosed(source);
}

void BridgeModule::powerUp()
{
    m_baud = m_config.baud;
    m_directions = 0;
    m_activeLevels = 0;
    m_states = 0;
    m_resetHeld = false;
    for (DspProcessor *processor : m_processors)
        processor->powerUp();
    m_record.reset();
    // Remembered before the flags are cleared, so the signal is emitted only if a port was
    // refusing. Stopping the timer keeps an old timeout from announcing a change once more.
    const bool refusing = m_setupRefused || m_tunnelRefused;
    m_setupRefused = false;
    m_tunnelRefused = false;
    m_tunnelOpening->stop();
    if (refusing)
        emit listenersChanged();
}

QJsonObject BridgeModule::toJson() const
{
    QJsonObject processors;
    QJsonObject flash;
    for (const DspProcessor *processor : m_processors) {
        const QString key = QString::number(processor->number());
        processors.insert(key, processor->stateName());
        flash.insert(key, processor->flash().toJson());
    }
    QJsonObject object;
    object.insert(QStringLiteral("baud"), m_baud);
    object.insert(QStringLiteral("pinMode"), pinMode());
    // QJsonValue has no constructor for quint32 and the call would be ambiguous, hence the casts
    // to int.
    object.insert(QStringLiteral("pinDirections"), int(m_directions));
    object.insert(QStringLiteral("pinActiveLevels"), int(m_activeLevels));
    object.insert(QStringLiteral("pinStates"), int(m_states));
    object.insert(QStringLiteral("pinLevels"), int(pinLevels()));
    object.insert(QStringLiteral("processors"), processors);
    m_record.addTo(&object);
    object.insert(QStringLiteral("flash"), flash);
    return object;
}
