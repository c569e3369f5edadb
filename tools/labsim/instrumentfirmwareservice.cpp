#include "instrumentfirmwareservice.h"

#include "devicelistener.h"
#include "firmwarerecord.h"
#include "instrumentcommandsession.h"
#include "ipv4.h"
#include "labmodel.h"
#include "labsimlog.h"
#include "labstats.h"
#include "uploadsession.h"
#include "wireconstants.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A throttled upload port keeps its kernel buffer small, so the sender's window fills soon.
const int ThrottledReceiveBuffer = 32 * 1024;

} // namespace

InstrumentFirmwareService::InstrumentFirmwareService(
        LabModel &model, LabStats &stats, int instrumentIndex, Port port, QObject *parent)
    : LabService(parent)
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

bool InstrumentFirmwareService::start(QString *error)
{
    return listen(error);
}

void InstrumentFirmwareService::rebind()
{
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    QString error;
    if (!listen(&error))
        qCDebug(lcLab).noquote() << error;
}

bool InstrumentFirmwareService::listen(QString *error)
{
    const LabInstrument &instrument = m_model.instruments().at(m_instrumentIndex);
    const LabFirmware &firmware = instrument.firmware;
    // A refusing port has no listener at all, so the kernel answers with a reset.
    if ((m_port == Port::Command && firmware.command == CommandFault::Refuse) ||
        (m_port == Port::Upload && firmware.upload == UploadFault::Refuse))
        return true;

    const quint16 port =
            m_port == Port::Command ? Wire::InstrumentCommandPort : Wire::FirmwareUploadPort;
    const int receiveBuffer =
            m_port == Port::Upload && firmware.uploadRateKBps > 0 ? ThrottledReceiveBuffer : 0;
    m_server = listenOnDeviceAddress(instrument.ip, port, receiveBuffer, this, error);
    if (!m_server)
        return false;
    connect(m_server,
            &QTcpServer::newConnection,
            this,
            &InstrumentFirmwareService::onNewConnection);
    return true;
}

void InstrumentFirmwareService::onNewConnection()
{
    const LabInstrument &instrument = m_model.instruments().at(m_instrumentIndex);
    FirmwareRecord &record = m_stats.firmware(m_instrumentIndex);
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_port == Port::Command) {
            record.countCommandConnection();
            new InstrumentCommandSession(socket, instrument.firmware, record, this);
        } else {
            new UploadSession(socket, instrument.firmware, record.addUpload(), this);
        }
        qCDebug(lcLab).noquote() << "connection to" << serviceName();
    }
}
