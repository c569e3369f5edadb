#pragma once

#include "flashimage.h"
#include "labrecords.h"
#include "loaderpacketreader.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>

#include <memory>

class BootStreamReader;
class ModuleRecord;

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

// One of the driver's two signal processors as its serial line sees it. Out of a reset with its
// boot pin low it runs its boot ROM: the autobaud echo, then an 8-bit boot stream; the program
// that stream loads is taken to be the loader, which erases and programs the flash image from
// its packets. Otherwise it runs its application (the driver) and the line is not its own.
class DspProcessor : public QObject
{
    Q_OBJECT

public:
    enum class State { Running, Reset, BootRom, Booting, Loader, Halted };

    DspProcessor(int number,
                 const LabModule &module,
                 ModuleRecord &record,
                 QObject *parent = nullptr);

    int number() const { return m_number; }
    State state() const { return m_state; }
    // running, reset, bootRom, booting, loader, erasing, hung, halted
    QString stateName() const;
    // The boot ROM or what it loaded has the serial line.
    bool inBootMode() const;

    void holdReset();
    // The reset line rises: the boot pin, sampled now, decides what runs.
    void releaseReset(bool bootPinLow);
    // Bytes from the serial line at the processor's rate, from one tunnel connection.
    void receive(const QByteArray &bytes, const void *source);
    // A tunnel connection went away; a boot stream it was carrying stays short.
    void connectionClosed(const void *source);
    // Power-up as the lab file describes it: running, the flash empty.
    void powerUp();

    const FlashImage &flash() const { return m_flash; }

signals:
    void transmit(const QByteArray &bytes);

private:
    void stopLoader();
    void takeStream(const QByteArray &bytes);
    void takeLoaderBytes(const QByteArray &bytes);
    void runLoader();
    void handlePacket(const LoaderPacketReader::Packet &packet);
    void erase();
    void onEraseDone();
    void program();
    void fault(const QString &text);

    int m_number;
    LabModule m_module;
    ModuleRecord &m_record;
    State m_state = State::Running;
    std::shared_ptr<BootStreamReader> m_stream;
    const void *m_streamSource = nullptr; // compared only, never followed
    FlashImage m_flash;
    LoaderPacketReader m_reader;
    QQueue<LoaderPacketReader::Packet> m_packets; // waiting while an erase runs
    QTimer *m_eraseTimer;
    bool m_erasing = false;
    bool m_hung = false; // an erase that never ends
    bool m_hasAddress = false;
    quint32 m_pageAddress = 0;
    QByteArray m_page;
};
