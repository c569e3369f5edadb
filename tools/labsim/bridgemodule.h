#pragma once

#include "labrecords.h"
#include "modulerecord.h"

#include <QJsonObject>
#include <QObject>

class DspProcessor;

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

// One bridge module's state behind its ports: the stored serial rate, the three configurable
// pins and what they do to the driver's two processors, and who hears the serial tunnel: the
// driver, the processor in boot mode (only at the processors' rate), or nobody.
class BridgeModule : public QObject
{
    Q_OBJECT

public:
    enum class Listener { Driver, Processor, Nobody };

    explicit BridgeModule(const LabModule &config, QObject *parent = nullptr);

    const LabModule &config() const { return m_config; }
    int baud() const { return m_baud; }
    void storeBaud(int baud);

    // Whether the setup mode and the tunnel refuse connections now: the setup mode once it has
    // stored (fault refuseAfterStore), the tunnel for tunnelClosedMs after the pins put a
    // processor in boot mode. listenersChanged() follows every change.
    bool setupRefused() const { return m_setupRefused; }
    bool tunnelRefused() const { return m_tunnelRefused; }

    // Applies a pin command to the pins of its mask; false for a command the module does not
    // know. *result is the command's register (directions, active levels or states) after it.
    bool applyPinCommand(quint8 command, quint32 mask, quint32 value, quint32 *result);
    // The pins' levels as the processors see them: an input floats high, an output drives its
    // state, inverted where its active level is low.
    quint32 pinLevels() const;
    // normal, reset, bootCommunication, bootControl or bootBoth
    QString pinMode() const;

    Listener listener() const;
    // Bytes a tunnel connection sends down the serial line.
    void fromTunnel(const QByteArray &bytes, const void *source);
    void tunnelClosed(const void *source);

    ModuleRecord &record() { return m_record; }
    // Back to the lab file's state: its rate, the pins as at power-up, both processors running,
    // the flash images empty, the record cleared.
    void powerUp();
    QJsonObject toJson() const;

signals:
    // Bytes the serial line sends to the tunnel's connections.
    void toTunnel(const QByteArray &bytes);
    void listenersChanged();

private:
    void updateProcessors();
    DspProcessor *listeningProcessor() const;

    LabModule m_config;
    int m_baud;
    quint32 m_directions = 0; // every pin an input at power-up
    quint32 m_activeLevels = 0;
    quint32 m_states = 0;
    bool m_resetHeld = false;
    bool m_setupRefused = false;
    bool m_tunnelRefused = false;
    QTimer *m_tunnelOpening;
    ModuleRecord m_record;
    DspProcessor *m_processors[2];
};
