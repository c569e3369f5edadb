/*
 * Stores the references a service works with and registers it with its port on start.
 */
#include "udpservice.h"

#include "udpport.h"

UdpService::UdpService(LabModel &model, LabStats &stats, UdpPort &port, QObject *parent)
    : LabService(parent)
    , m_model(model)
    , m_stats(stats)
    , m_port(port)
{}

bool UdpService::start(QString *)
{
    m_port.addService(this);
    return true;
}
