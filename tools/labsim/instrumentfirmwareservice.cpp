/*
 * Serves one of an instrument's two TCP ports, the port chosen at construction deciding both where
 * it listens and which session type takes a connection. The instrument is looked up in the model
 * by index on each call, so an address or fault changed there shows in the next listener or
 * session. An accepted socket goes to a session that reports into that instrument's record in the
 * statistics.
 */
#include "instrumentfirmwareservice.h"

#include "firmwarerecord.h"
#include "instrumentcommandsession.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labstats.h"
#include "uploadsession.h"
#include "wireconstants.h"

#include <QTcpSocket>

namespace {

// A throttled upload port keeps its kernel buffer small, so the sender's window fills soon.
const int ThrottledReceiveBuffer = 32 * 1024;

} // namespace

InstrumentFirmwareService::InstrumentFirmwareService(
        LabModel &model, LabStats &stats, int instrumentIndex, Port port, QObject *parent)
    : DeviceTcpService(parent)
    , m_model(model)
    , m_stats(stats)
    , m_instrumentIndex(instrumentIndex)
    , m_port(port)
{}

QString InstrumentFirmwareService::serviceName() const
{
    return QStringLiteral("instrument %1 %2")
            .arg(Ipv4::toString(m_model.instruments().at(m_instrumentIndex).ip),
                 m_port == Port::Command ? QStringLiteral("command channel")
                                         : QStringLiteral("upload port"));
}

// A Refuse fault gives no listener for the port it names and leaves the instrument's other port as
// it is.
std::optional<DeviceTcpService::Listener> InstrumentFirmwareService::listener() const
{
    const LabInstrument &instrument = m_model.instruments().at(m_instrumentIndex);
    const LabFirmware &firmware = instrument.firmware;
    if ((m_port == Port::Command && firmware.command == CommandFault::Refuse) ||
        (m_port == Port::Upload && firmware.upload == UploadFault::Refuse))
        return std::nullopt;
    if (m_port == Port::Command)
        return Listener{instrument.ip, Wire::InstrumentCommandPort};
    // A rate of 0 means no throttling and passes 0 in place of the 32 KiB buffer.
    return Listener{instrument.ip,
                    Wire::FirmwareUploadPort,
                    firmware.uploadRateKBps > 0 ? ThrottledReceiveBuffer : 0};
}

void InstrumentFirmwareService::accept(QTcpSocket *socket)
{
    const LabInstrument &instrument = m_model.instruments().at(m_instrumentIndex);
    // The command session keeps this reference, so the record must stay in place while the session
    // lives.
    FirmwareRecord &record = m_stats.firmware(m_instrumentIndex);
    if (m_port == Port::Command) {
        record.countCommandConnection();
        // The service is the session's parent, so remaining sessions are deleted with it.
        new InstrumentCommandSession(socket, instrument.firmware, record, this);
    } else {
        new UploadSession(socket, instrument.firmware, record.addUpload(), this);
    }
}
